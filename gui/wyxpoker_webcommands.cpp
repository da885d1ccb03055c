#include "gui/wyxpoker.h"

#include <cstring>

#include "casino/atf/i18npstring.h"
#include "gui/i18n/i18n_enc.h"
#include "gui/i18n/i18n_str.h"
#include "gui/i18n/ustring.h"
#include "gui/lobbymodule.h"

namespace
{
// Lobby signals: the real-money form closed, and the exit request with its argument.
constexpr int32_t lobbySignalRealMoneyFormClosed = 45;
constexpr int32_t lobbySignalExit = 8;
constexpr intptr_t exitRequestArgument = 1;
// getUserLimit's number and value after the real-money form.
constexpr int32_t depositLimitNumber = 44;
constexpr int32_t depositLimitValue = 4;
constexpr uint32_t webFormTriggerPoint = 128;

const char* const cashierConnection = "the cashier connection";
const char* const homeGamesManager = "the home-games manager";
}

bool AppModule::realMoneyFormCompleted = false;

int32_t AppModule::onAwardStatus(const char*)
{
    getLobbyModule();
    logNotAvailableOnce(cashierConnection);
    return 1;
}

int32_t AppModule::onVipStore(const char*)
{
    // The lobby takes no loyalty-store request over while no gate of the user is pending.
    getLobbyModule();
    if (!AppModuleFacade::activateDialogById(loyaltyStoreDialogId))
        logNotAvailableOnce(cashierConnection);
    return 1;
}

int32_t AppModule::onDepositAfterRealMoneyForm(const char*)
{
    realMoneyFormCompleted = true;
    clearRealMoneyFormMark();
    getUserLimit(depositLimitNumber, depositLimitValue);
    getLobbyModule().postSignal(lobbySignalRealMoneyFormClosed, nullptr);
    return 1;
}

int32_t AppModule::onCloseRealMoneyForm(const char*)
{
    getLobbyModule().postSignal(lobbySignalRealMoneyFormClosed, nullptr);
    getUserLimit(0, 0);
    return 1;
}

int32_t AppModule::onReconnectClose(const char* text)
{
    onCloseRealMoneyForm(text);
    postReconnectAll(nullptr);
    return 1;
}

int32_t AppModule::onWebForm(const char* begin, const char* end)
{
    if (std::string_view(begin, static_cast<size_t>(end - begin)) != "realmoney")
        return 1;
    if (!AppModuleFacade::activateDialogById(realMoneyFormDialogId) &&
        !AppModuleFacade::activateDialogById(realMoneyFormOtherDialogId)) {
        LobbyModule& lobby = getLobbyModule();
        startUpdateRealMoneyAccount(lobby.getSignal(), lobby.getLobbyParentReference(), 0, realMoneyFormDialogId,
                                    webFormTriggerPoint);
    }
    return 1;
}

int32_t AppModule::onCloseWebForm(const char* begin, const char* end)
{
    getLobbyModule().closeWebForm(PString(begin, end).c_str());
    return 1;
}

int32_t AppModule::onExitClient(const char*)
{
    postExitRequest();
    return 1;
}

void AppModule::postExitRequest()
{
    getLobbyModule().postSignal(lobbySignalExit, reinterpret_cast<void*>(exitRequestArgument));
}

void AppModule::getUserLimit(int32_t, int32_t)
{
    getLobbyModule();
    logNotAvailableOnce(cashierConnection);
}

void AppModule::startUpdateRealMoneyAccount(HtmlSignalInterface&, const DialogParentReference&, int32_t, int32_t,
                                            uint32_t)
{
    getLobbyModule();
    logNotAvailableOnce(cashierConnection);
}

LobbyModule& AppModule::clearRealMoneyFormMark()
{
    LobbyModule& lobby = getLobbyModule();
    logNotAvailableOnce(cashierConnection);
    return lobby;
}

void AppModule::setTableStarterJoined(uint64_t, bool, uint32_t, const PString&)
{
    getLobbyModule();
    logNotAvailableOnce("the lobby's table-starter requests");
}

void AppModule::seatFinderCheckChips(uint32_t, const char*)
{
    getLobbyModule();
    logNotAvailableOnce("the lobby's seat finder");
}

// The lobby has no promo image until its image service exists: nothing to show or open.
bool AppModule::hasPromoImage()
{
    getLobbyModule();
    return false;
}

void AppModule::getPromoImageTitle(PString&)
{
    getLobbyModule();
}

void AppModule::openChangePromoImage()
{
    getLobbyModule();
}

PString AppModule::currentIceTitle() const
{
    return iceTitles ? iceTitles->get(i18nCurrentLocale) : PString();
}

const char* AppModule::getIceTitle(PString& out)
{
    out.append(currentIceTitle().c_str());
    return out.c_str();
}

ustring& AppModule::getIceTitleLine(ustring& out)
{
    const PString title = currentIceTitle();
    PString line;
    // CR and LF are the same bytes in the code page and in UTF-8.
    for (const char* c = title.c_str(); *c; ++c) {
        if (*c == '\n')
            line.appendChar(' ');
        else if (*c != '\r')
            line.appendChar(*c);
    }
    i18nToUni(out, line.c_str());
    return out;
}

DialogParentReference AppModule::getLobbyParent()
{
    return getLobbyModule().getLobbyParentReference();
}

void AppModule::findTournamentRequestURL(uint32_t)
{
    getLobbyModule();
    logNotAvailableOnce("the lobby's tournament requests");
}

void AppModule::shareHomeClubTable(const DialogParentReference&, uint32_t, uint64_t)
{
    getLobbyModule();
    logNotAvailableOnce(homeGamesManager);
}

void AppModule::shareHomeClubTourn(const DialogParentReference&, uint32_t, uint32_t)
{
    getLobbyModule();
    logNotAvailableOnce(homeGamesManager);
}

void AppModule::showHomeGamesShare(const DialogParentReference&, const char*, const char*)
{
    getLobbyModule();
    logNotAvailableOnce(homeGamesManager);
}

bool AppModule::isHomeGamesFlagSet()
{
    getLobbyModule();
    logNotAvailableOnce(homeGamesManager);
    return false;
}
