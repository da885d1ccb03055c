#include "gui/authserverconn_targets.h"

#include <set>
#include <string>

#include "gui/wyxpoker.h"
#include "plib/plog.h"

namespace
{
void notAvailable(const char* name)
{
    AppModule::getLobbyModule();
    // Once per module: the module's own user folder tells it from a module made before.
    static std::set<std::string> logged;
    if (logged.insert(std::string(AppModule::instance().getUserDataPath().c_str()) + name).second)
        PLog("%s not available", name);
}
}

namespace authtargets
{
void onForeignAuthConnection(AuthClientConnectionImpl&)
{
    notAvailable("onForeignAuthConnection");
}

bool isMigrationStep(int32_t, bool)
{
    notAvailable("isMigrationStep");
    return false;
}

void tryCreateNewAccount(DialogParentReference&)
{
    notAvailable("tryCreateNewAccount");
}

void openForgotPassword(const DialogParentReference&, const char*)
{
    notAvailable("openForgotPassword");
}

void openSocialPasswordReset(const DialogParentReference&)
{
    notAvailable("openSocialPasswordReset");
}

void showLocationPending(const DialogParentReference&)
{
    notAvailable("showLocationPending");
}

void showLocationError(const DialogParentReference&, int32_t, bool)
{
    notAvailable("showLocationError");
}
}
