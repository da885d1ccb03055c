#ifndef gui_tests_recordingcomponent_h_included
#define gui_tests_recordingcomponent_h_included

#include <cstdint>
#include <memory>
#include <vector>

#include "gui/fairplaycomponent.h"
#include "gui/wyxpoker.h"

// A fair-play component that records the values handed to it.
class RecordingComponent : public FairPlayComponent
{
public:
    explicit RecordingComponent(std::vector<uint32_t>& values_) : values(values_) {}
    void notify(uint32_t value) override { values.push_back(value); }

    // A component recording into values, to hand to AppModule::replaceFairPlayComponent.
    static std::unique_ptr<FairPlayComponent, AppModule::FairPlayComponentDeleter> make(std::vector<uint32_t>& values)
    {
        return std::unique_ptr<FairPlayComponent, AppModule::FairPlayComponentDeleter>(new RecordingComponent(values));
    }

private:
    std::vector<uint32_t>& values;
};

#endif
