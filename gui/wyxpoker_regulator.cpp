#include "gui/lobbymodule.h"
#include "gui/regulatornullconnection.h"
#include "gui/wyxpoker.h"
#include "plib/plog.h"

void AppModule::recoverPin(const DialogParentReference& parent)
{
    getLobbyModule().getRegulatorNullConnection().recoverPin(parent);
}

void AppModule::getChallengeQuestions(HtmlSignalInterface& signal, const DialogParentReference& parent,
                                      const char* userId, int32_t dialogId, int32_t popupType)
{
    getLobbyModule().getRegulatorNullConnection().getChallengeQuestions(signal, parent, userId, dialogId, popupType);
}

void AppModule::clearStrongAuth(HtmlSignalInterface& signal, AuthClientConnectionImpl& conn, const char* userId,
                                const char* answer1, const char* answer2, const char* extra)
{
    LobbyModule& lobby = getLobbyModule();
    lobby.getRegulatorNullConnection().clearStrongAuth(signal, lobby.getLobbyParentReference(), conn, userId, answer1,
                                                       answer2, extra);
}

void AppModule::getAvailableRevalidationMethods(HtmlSignalInterface& signal, const DialogParentReference& parent,
                                                const char* userId, int32_t dlgType)
{
    getLobbyModule().getRegulatorNullConnection().getAvailableRevalidationMethods(signal, parent, userId, dlgType);
}

void AppModule::revalidateAccount(HtmlSignalInterface& signal, AuthClientConnectionImpl& conn, const char* userId,
                                  int32_t method, const char* text1, const char* text2)
{
    LobbyModule& lobby = getLobbyModule();
    lobby.getRegulatorNullConnection().revalidateAccount(signal, lobby.getLobbyParentReference(), conn, userId, method,
                                                         text1, text2);
}

void AppModule::revalidateAccountSendSMS(HtmlSignalInterface& signal, const DialogParentReference& parent,
                                         const char* userId)
{
    getLobbyModule().getRegulatorNullConnection().revalidateAccountSendSMS(signal, parent, userId);
}

void AppModule::revalidateAccountGetLastUsedCards(HtmlSignalInterface& signal, const DialogParentReference& parent,
                                                  const char* userId)
{
    getLobbyModule().getRegulatorNullConnection().revalidateAccountGetLastUsedCards(signal, parent, userId);
}

void AppModule::revalidateAccountCancelled(HtmlSignalInterface& signal, const DialogParentReference& parent,
                                           const char* userId)
{
    getLobbyModule().getRegulatorNullConnection().revalidateAccountCancelled(signal, parent, userId);
}

void AppModule::updateToLicense(const DialogParentReference&, uint32_t site)
{
    getLobbyModule();
    // The lobby's null connection comes with the lobby server connections.
    if (!updateToLicenseLogged)
        PLog("updateToLicense not available: %u", site);
    updateToLicenseLogged = true;
}

void AppModule::connectLobbyIfLoggedIn(bool force)
{
    getLobbyModule();
    // The lobby's authenticated connection comes with the lobby server connections.
    if (!connectLobbyLogged)
        PLog("connectLobbyIfLoggedIn not available: %d", force ? 1 : 0);
    connectLobbyLogged = true;
}
