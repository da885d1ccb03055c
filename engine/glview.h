#ifndef engine_glview_h_included
#define engine_glview_h_included

#include <cstdint>

#include "engine/geometry.h"

namespace cocos2d
{
// How a design size is fitted into the view's frame.
enum class ResolutionPolicy
{
    EXACT_FIT = 0,
    NO_BORDER = 1,
    SHOW_ALL = 2,
    FIXED_HEIGHT = 3,
    FIXED_WIDTH = 4,
    FIT_AND_EXPAND = 5,
    UNKNOWN = 6,
};

// The view of one engine window. The platform view derives from it and names its native window.
class GLView
{
public:
    virtual ~GLView() = default;

    // The native window's handle; the window's key in the context manager.
    virtual uint64_t getWindowId() const = 0;

    // Stores the design size and policy. Ignored when width or height is not above 0, or when
    // nothing would change.
    virtual void setDesignSize(float width, float height, int policy);
    // The design size last stored.
    virtual const Size& designSize() const { return requestedDesignSize; }

    int resolutionPolicy() const { return policy; }

private:
    Size requestedDesignSize;
    int policy = static_cast<int>(ResolutionPolicy::UNKNOWN);
};
}

#endif
