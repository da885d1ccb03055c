#include "gui/wyxpoker.h"

#include "gui/broadcaster.h"
#include "gui/earnplaymoney.h"
#include "gui/i18n/i18n_str.h"
#include "gui/lobbymodule.h"
#include "gui/msgbox.h"
#include "gui/useraccount.h"

namespace
{
const char* const earnChipsTitle = "TXTCLI_Earn_Chips";
// The purchase's action kind and flag for the regulated-site check.
constexpr int32_t purchaseActionKind = 12;
constexpr bool purchaseActionFlag = true;
}

void AppModule::getEarnPlayMoneyInfo(const EarnPlayMoneyInfo*& out)
{
    getLobbyModule();
    logNotAvailableOnce("getEarnPlayMoneyInfo");
    out = nullptr;
}

bool AppModule::isEarnPlayMoneyAvailable()
{
    if (evaluateUserRule("video-ads", 1) != 1)
        return false;
    const EarnPlayMoneyInfo* info = nullptr;
    getEarnPlayMoneyInfo(info);
    return info && info->hasOffer();
}

void AppModule::offerEarnPlayMoney()
{
    LobbyModule& lobby = getLobbyModule();
    const EarnPlayMoneyInfo* info = nullptr;
    getEarnPlayMoneyInfo(info);
    if (!info || !info->hasOffer())
        return;
    PString amount;
    formatEarnPlayMoneyAmount(amount, info->cents);
    PString text;
    i18nFormat(text, i18nCurrentLocale, CliMsgId("TXTCLI_Watch_a_short_video_for_N0_pla_ELL"), amount.c_str());
    reportMsgBox(lobby.getSignal(), CliMsgIdOrString::literal(text.c_str()), earnChipsTitle,
                 lobby.getLobbyParentReference(), MsgBoxButtonsOkCancel, msgBoxIconInformation,
                 earnPlayMoneyOfferDialogId, 1);
}

void AppModule::lobbyParentRequest(const DialogParentReference&, int32_t, uint64_t)
{
    getLobbyModule();
    logNotAvailableOnce("rqEarnPlayMoney");
}

void AppModule::finishEarnPlayMoney(const DialogParentReference&, int32_t)
{
    getLobbyModule();
    logNotAvailableOnce("rqFinishEarnPlayMoney");
}

void AppModule::openEarnPlayMoneyPage(uint64_t viewingId, uint64_t cents)
{
    getLobbyModule();
    PString amount;
    formatEarnPlayMoneyAmount(amount, cents);
    PString address;
    composeEarnPlayMoneyAddress(address, viewingId, amount.c_str(), currentUserAccount.webId.c_str(),
                                getAppIniInt("Debug", "EPMTesting", 0) == 1);
    openBrowser(address.c_str());
    Broadcaster::instance().notifyPlayMoneyChanged();
}

int32_t AppModule::onEarnPlayMoneyResult(const char* begin, const char* end)
{
    uint64_t viewingId = 0;
    uint32_t result = 0;
    if (!parseEarnPlayMoneyVerdict(begin, end, viewingId, result))
        return 1;
    const DialogParentReference parent = getLobbyModule().getLobbyParentReference();
    switch (result) {
    case ePlayMoneyAdWatched:
        finishEarnPlayMoney(parent, ePlayMoneyAdWatched);
        break;
    case ePlayMoneyAdStopped:
        finishEarnPlayMoney(parent, ePlayMoneyAdStopped);
        report("TXTCLI_You_must_watch_the_entire_vide_ELL", earnChipsTitle, parent, 0, 0);
        break;
    case ePlayMoneyAdNoVideo:
        finishEarnPlayMoney(parent, ePlayMoneyAdNoVideo);
        showNoVideosBox(parent);
        break;
    default:
        break;
    }
    return 1;
}

void AppModule::showNoVideosBox(const DialogParentReference& parent)
{
    report("TXTCLI_SorryX_no_videos_are_available_ELL", earnChipsTitle, parent, 0, 0);
}

bool AppModule::trySiteOffer(const DialogParentReference&, int32_t, bool)
{
    getLobbyModule();
    logNotAvailableOnce("checkMigrationRequired");
    return false;
}

void AppModule::offerPlayMoneyPurchase(const DialogParentReference& parent)
{
    if (trySiteOffer(parent, purchaseActionKind, purchaseActionFlag))
        return;
    logNotAvailableOnce("the lobby's play-chip purchase");
}

void AppModule::openBrowser(const char*)
{
    getLobbyModule();
    logNotAvailableOnce("openBrowser");
}
