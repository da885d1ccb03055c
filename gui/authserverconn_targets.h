#ifndef gui_authserverconn_targets_h_included
#define gui_authserverconn_targets_h_included

#include <cstdint>

#include "gui/dialogparent.h"

class AuthClientConnectionImpl;

// The lobby's services that the close reports and the log-in dialogs' answers hand over to. Each
// needs the lobby module (PAssert without one); until the lobby's own connections, account dialogs,
// location dialogs and migration wizard are there, each logs once "<name> not available" and does
// nothing more.
namespace authtargets
{
// The lobby's main connection connects again, unless connection is that one.
void onForeignAuthConnection(AuthClientConnectionImpl& connection);
// Whether the migration wizard takes close code 3852 itself; false.
bool isMigrationStep(int32_t step, bool value);
void tryCreateNewAccount(DialogParentReference& parent);
void openForgotPassword(const DialogParentReference& parent, const char* userName);
void openSocialPasswordReset(const DialogParentReference& parent);
void showLocationPending(const DialogParentReference& parent);
// Replaces an open one.
void showLocationError(const DialogParentReference& parent, int32_t code, bool playMoney);
}

#endif
