#ifndef gui_authserverconn_targets_h_included
#define gui_authserverconn_targets_h_included

#include <cstdint>

#include "gui/dialogparent.h"

// The location dialogs of the lobby's connections that the close reports open. Each needs the
// lobby module (PAssert without one); until the lobby's connections bring them, each logs once
// "<name> not available" and does nothing.
namespace authtargets
{
void showLocationPending(const DialogParentReference& parent);
// Replaces an open one.
void showLocationError(const DialogParentReference& parent, int32_t code, bool playMoney);
}

#endif
