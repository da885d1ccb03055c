#include "gui/wyxpoker.h"

#include "gui/authserverconn.h"
#include "gui/lobbymodule.h"
#include "gui/regulatorconnection.h"
#include "gui/simplesignal.h"
#include "plib/plog.h"

namespace
{
// Logs out on behalf of request when the main loop deletes it, unless the lobby module it was made
// for has gone meanwhile.
class _LogOutHelper
{
public:
    _LogOutHelper(LobbyModule* lobby_, const Observable* request_, bool clearUserData_)
        : lobby(lobby_), request(request_), clearUserData(clearUserData_)
    {
    }
    _LogOutHelper(const _LogOutHelper&) = delete;
    _LogOutHelper& operator=(const _LogOutHelper&) = delete;
    ~_LogOutHelper()
    {
        AppModule* module = AppModule::instanceOrNull();
        if (module && module->isLobbyModule(lobby))
            lobby->logOut(request, clearUserData);
    }

private:
    LobbyModule* lobby;
    const Observable* request;
    bool clearUserData;
};
}

void AppModule::logNotAvailableOnce(const char* operation)
{
    if (unavailableLogged.insert(std::string(operation) + " not available").second)
        PLog("%s not available", operation);
}

bool AppModule::checkPlayerStatusFirst(AuthClientConnectionImpl& connection, ConnectionCredentials mode,
                                       const DialogParentReference& parent)
{
    return getLobbyModule().getRegulatorConnection().admitConnection(connection, mode, parent);
}

void AppModule::onForeignAuthConnection(AuthClientConnectionImpl&)
{
    getLobbyModule();
    logNotAvailableOnce("onForeignAuthConnection");
}

void AppModule::setLobbyAuthAndConnect(const AuthCredentials&)
{
    getLobbyModule();
    logNotAvailableOnce("setLobbyAuthAndConnect");
}

bool AppModule::logOut(const Observable* request, bool clearUserData, bool later)
{
    LobbyModule& lobby = getLobbyModule();
    if (later) {
        postAsyncDelete(new AsyncDeleteSignalMessage(new _LogOutHelper(&lobby, request, clearUserData)));
        return true;
    }
    lobby.logOut(request, clearUserData);
    return true;
}

void AppModule::setUserCountryAndState(const char* country, const char* state)
{
    getLobbyModule().setUserCountryAndState(country, state);
}

void AppModule::openMigrationForm(uint32_t)
{
    getLobbyModule();
    logNotAvailableOnce("openMigrationForm");
}

void AppModule::setMigrationSite(uint32_t site, uint32_t minClientVersion)
{
    LobbyModule& lobby = getLobbyModule();
    if (showOlderVersionNotice(minClientVersion))
        return;
    lobby.setMigrationSite(site);
    logNotAvailableOnce("setMigrationSite");
}

bool AppModule::isMigrationStep(int32_t, bool)
{
    const LobbyModule& lobby = getLobbyModule();
    if (authLevel <= 0 || lobby.getMigrationSite() == 0)
        return false;
    logNotAvailableOnce("isMigrationStep");
    return false;
}

void AppModule::tryCreateNewAccount(DialogParentReference& parent)
{
    LobbyModule& lobby = getLobbyModule();
    if (!parent.isAlive())
        parent = lobby.getLobbyParentReference();
    logNotAvailableOnce("tryCreateNewAccount");
}

void AppModule::openForgotPassword(const DialogParentReference&, const char*)
{
    getLobbyModule();
    logNotAvailableOnce("openForgotPassword");
}

void AppModule::openSocialPasswordReset(const DialogParentReference&)
{
    getLobbyModule();
    logNotAvailableOnce("openSocialPasswordReset");
}
