#ifndef gui_authserverconn_targets_h_included
#define gui_authserverconn_targets_h_included

#include <cstdint>

#include "gui/dialogparent.h"

// The lobby's location dialogs that the close reports hand over to. Each needs the lobby module
// (PAssert without one); until the lobby's location dialogs are there, each logs once
// "<name> not available" and does nothing more.
namespace authtargets
{
void showLocationPending(const DialogParentReference& parent);
// Replaces an open one.
void showLocationError(const DialogParentReference& parent, int32_t code, bool playMoney);
}

#endif
