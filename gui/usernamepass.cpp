#include "gui/usernamepass.h"

#include "gui/wyxpoker.h"

UserNamePass::UserNamePass(bool loadStored)
{
    if (!loadStored)
        return;
    AppModule::AuthCredentials stored;
    AppModule::instance().getStoredCredentials(stored);
    userName.assign(stored.userName.c_str());
    password = stored.password.c_str();
}
