#ifndef gui_instanthandhistorywindow_h_included
#define gui_instanthandhistorywindow_h_included

#include <cstdint>

#include "plib/pstring.h"

// The instant hand-history window as the hand-history store sees it: the window of subsystem 43
// registers itself with the application module while it exists and hears each stored and each
// evicted hand. Main thread only.
class InstantHandHistoryWindow
{
public:
    virtual ~InstantHandHistoryWindow() = default;
    virtual void historyItemAdded(const PString& title, uint64_t handId) = 0;
    virtual void historyItemRemoved(uint64_t handId) = 0;
};

#endif
