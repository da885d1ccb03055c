#ifndef engine_tests_enginetestutil_h_included
#define engine_tests_enginetestutil_h_included

#include <cstdint>

#include "engine/glview.h"

// A view standing for one native window.
class TestView : public cocos2d::GLView
{
public:
    explicit TestView(uint64_t id_) : id(id_) {}
    uint64_t getWindowId() const override { return id; }

    // Records every call that reached the view.
    void setDesignSize(float width, float height, int policy) override
    {
        ++setCalls;
        GLView::setDesignSize(width, height, policy);
    }

    int setCalls = 0;

private:
    uint64_t id;
};

#endif
