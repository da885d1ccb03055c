#include "gui/wyxpoker.h"

#include <algorithm>
#include <cstring>

#include "gui/countries.h"
#include "gui/lobbymodule.h"
#include "plib/commsrvtime.h"
#include "plib/perror.h"
#include "plib/ptime.h"
#include "rovazuz2a/commcliconn.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{

const char* const sourceName = "gui/WyxPoker.cpp";

constexpr int32_t lobbySignalTimeChanged = 10;
constexpr int32_t signalLobbyTimeChanged = 7;
constexpr uint32_t msgInstallValidationCode = 597;
constexpr uint32_t msgInstallValidationRequest = 599;

static_assert(sizeof(CommSrvTime) == 8, "the lobby's server time is kept as its 8 bytes");

const char* serverAddress(LobbyServerKind kind)
{
    return AppModule::getLobbyModule().getServerAddress(kind).c_str();
}

const char* serverObject(LobbyServerKind kind)
{
    return AppModule::getLobbyModule().getServerObject(kind).c_str();
}

bool isServerKnown(LobbyServerKind kind)
{
    return *serverAddress(kind) && *serverObject(kind);
}

// The product names of the "icecontext=" parameter by product kind; others are poker.
const char* const iceProducts[] = {nullptr, "casino", "sports", "dfs", "casino", "social-casino"};

} // namespace

// The server directory, one accessor per text of a server kind.
#define APP_SERVER_TEXT(name, reader, kind)                                                                            \
    const char* AppModule::name()                                                                                      \
    {                                                                                                                  \
        return reader(LobbyServerKind::kind);                                                                          \
    }
#define APP_SERVER_KNOWN(name, kind)                                                                                   \
    bool AppModule::name()                                                                                             \
    {                                                                                                                  \
        return isServerKnown(LobbyServerKind::kind);                                                                   \
    }
APP_SERVER_TEXT(getCashierServer, serverAddress, cashier)
APP_SERVER_TEXT(getCashierObject, serverObject, cashier)
APP_SERVER_KNOWN(hasCashierServer, cashier)
APP_SERVER_TEXT(getFileServer, serverAddress, fileServer)
APP_SERVER_TEXT(getVipStoreServer, serverAddress, loyaltyStore)
APP_SERVER_TEXT(getVipStoreObject, serverObject, loyaltyStore)
APP_SERVER_TEXT(getHomeGamesServer, serverAddress, homeGames)
APP_SERVER_TEXT(getHomeGamesObject, serverObject, homeGames)
APP_SERVER_TEXT(getRegulatorServer, serverAddress, regulator)
APP_SERVER_TEXT(getRegulatorObject, serverObject, regulator)
APP_SERVER_TEXT(getReporterServer, serverAddress, reporter)
APP_SERVER_TEXT(getReporterObject, serverObject, reporter)
APP_SERVER_TEXT(getTemplateServer, serverAddress, templateServer)
APP_SERVER_TEXT(getTemplateObject, serverObject, templateServer)
APP_SERVER_TEXT(getWebTokenServer, serverAddress, webToken)
APP_SERVER_TEXT(getWebTokenObject, serverObject, webToken)
APP_SERVER_TEXT(getAuxLobbyServer, serverAddress, auxiliaryLobby)
APP_SERVER_TEXT(getAuxLobbyObject, serverObject, auxiliaryLobby)
APP_SERVER_TEXT(getMiniGameAddress, serverAddress, miniGames)
APP_SERVER_TEXT(getMiniGameObject, serverObject, miniGames)
APP_SERVER_KNOWN(hasMiniGameAddress, miniGames)
APP_SERVER_TEXT(getRewardsChestServer, serverAddress, rewardsChest)
APP_SERVER_TEXT(getRewardsChestObject, serverObject, rewardsChest)
APP_SERVER_KNOWN(hasRewardsChestServer, rewardsChest)
APP_SERVER_TEXT(getPublicationServer, serverAddress, publications)
APP_SERVER_TEXT(getPublicationObject, serverObject, publications)
APP_SERVER_KNOWN(hasPublicationServer, publications)
APP_SERVER_TEXT(getAuthServer, serverAddress, logInServer)
APP_SERVER_TEXT(getAuthObject, serverObject, logInServer)
APP_SERVER_KNOWN(hasAuthServer, logInServer)
APP_SERVER_TEXT(getRloTourneyServer, serverAddress, lotteryTourneys)
APP_SERVER_TEXT(getRloTourneyObject, serverObject, lotteryTourneys)
APP_SERVER_KNOWN(hasRloTourneyServer, lotteryTourneys)
APP_SERVER_TEXT(getSitGoStarterServer, serverAddress, sitGoStarter)
APP_SERVER_TEXT(getSitGoStarterObject, serverObject, sitGoStarter)
APP_SERVER_KNOWN(hasSitGoStarterServer, sitGoStarter)
APP_SERVER_TEXT(getGameStarterServer, serverAddress, gameStarter)
APP_SERVER_TEXT(getGameStarterObject, serverObject, gameStarter)
#undef APP_SERVER_TEXT
#undef APP_SERVER_KNOWN

void AppModule::iceContextParam(PString& out, uint32_t productKind, const char* statusFilter)
{
    const bool named = productKind < std::size(iceProducts) && iceProducts[productKind];
    out.append("icecontext=").append(named ? iceProducts[productKind] : "poker");
    if (statusFilter)
        out.append("&statusFilter=").append(statusFilter);
}

const char* AppModule::getMigrationObjectInstance()
{
    const EncIniFile::Section* update = appIni.getSection("Update");
    const char* value = update ? update->getValue("migration-object-instance") : nullptr;
    return value && *value ? value : nullptr;
}

bool AppModule::isChatPasteAllowed() const
{
    constexpr uint32_t pasteAccountFlags = (1u << 7) | (1u << 10) | (1u << 11) | (1u << 12);
    constexpr uint64_t pasteAccountFlag64 = uint64_t{1} << 37;
    return (accountFlags & pasteAccountFlags) != 0 || (accountFlags64 & pasteAccountFlag64) != 0;
}

uint32_t AppModule::getLobbyIceValue()
{
    return lobbyModule ? lobbyModule->getIceValue() : 0;
}

uint32_t AppModule::getPlayerImageId(const char* userName)
{
    return getLobbyModule().findPlayerImage(userName);
}

void AppModule::shareOnSocialNetwork(const DialogParentReference&, int32_t, const char*)
{
    getLobbyModule();
    logNotAvailableOnce("the lobby's social-network sharing");
}

void AppModule::openContactSupport(const char*, const char*)
{
    getLobbyModule();
    trackView("ContactSupport", nullptr, false);
    logNotAvailableOnce("the lobby's contact-support page");
}

void AppModule::openContactSupportFor(const char* category)
{
    openContactSupport(category, nullptr);
}

void AppModule::handleLogInRefusal3848(CommClientConnection*, const DialogParentReference&, bool flag)
{
    getLobbyModule();
    if (!flag)
        logNotAvailableOnce("the lobby's handling of log-in refusal 3848");
}

void AppModule::sendInstallValidationCode(uint32_t code)
{
    CommClientConnection* connection = getLobbyModule().getClientConnection();
    if (!connection)
        throw PAssert("", sourceName, __LINE__);
    CommMsgBody body;
    body.composeUINT32(code);
    connection->post(msgInstallValidationCode, body);
}

void AppModule::requestInstallValidationCode()
{
    CommClientConnection* connection = getLobbyModule().getClientConnection();
    if (!connection)
        throw PAssert("", sourceName, __LINE__);
    CommMsgBody body;
    connection->post(msgInstallValidationRequest, body);
}

void AppModule::setLobbyTime(const CommSrvTime& serverTime, int32_t offset)
{
    LobbyModule& lobby = getLobbyModule();
    memcpy(lobbyServerTime, &serverTime, sizeof lobbyServerTime);
    lobbyTimeOffset = offset;
    lobbyTimeTicks = getSystemTicksMs();
    lobby.postSignal(lobbySignalTimeChanged, nullptr);
    for (HtmlSignalInterface* signal : registeredSignals)
        signal->postSignal(signalLobbyTimeChanged, nullptr);
}

void AppModule::getLobbyServerTime(CommSrvTime& out) const
{
    memcpy(&out, lobbyServerTime, sizeof lobbyServerTime);
}

void AppModule::registerSignal(HtmlSignalInterface* signal)
{
    if (signal && std::find(registeredSignals.begin(), registeredSignals.end(), signal) == registeredSignals.end())
        registeredSignals.push_back(signal);
}

void AppModule::unregisterSignal(HtmlSignalInterface* signal)
{
    registeredSignals.erase(std::remove(registeredSignals.begin(), registeredSignals.end(), signal),
                            registeredSignals.end());
}

void AppModule::setDataMiningSettings(uint32_t first, uint32_t second)
{
    dataMiningSettings[0] = first;
    dataMiningSettings[1] = second;
}

bool AppModule::installFlagClear(const std::vector<PNameValue>& systemInfo, uint8_t mask)
{
    for (const PNameValue& entry : systemInfo)
        if (strcmp(entry.name.c_str(), "INSTALL") == 0)
            return (static_cast<uint8_t>(entry.value.c_str()[0]) & mask) == 0;
    return true;
}

uint32_t AppModule::getCountryCount()
{
    return countryCount;
}
