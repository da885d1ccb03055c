#ifndef gui_fairplaycomponent_h_included
#define gui_fairplaycomponent_h_included

#include <cstdint>

// The platform fair-play component as the application module sees it: the monitor of subsystem 64
// implements it; the module owns the one started.
class FairPlayComponent
{
public:
    virtual ~FairPlayComponent() = default;
    // A value for the bot detector (its event 99).
    virtual void notify(uint32_t value) = 0;
};

#endif
