#include "gui/wyxpoker.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "gui/broadcaster.h"
#include "gui/i18n/i18n_str.h"
#include "gui/useraccount.h"
#include "gui/useroptions.h"
#include "plib/plog.h"

namespace
{
using R = UserOptionRule;

const UserOptionRow optionRows[] = {
    {"CardBack", nullptr, 13, R::number},
    {"Color4", nullptr, 0, R::lowBit},
    {"TextSize", nullptr, 0, R::textSize},
    {"LobbyListFontXX", nullptr, 0, R::listFont},
    {"VipShowMyStatus", nullptr, 0, R::switchValue},
    {"VipShowPlayerStatus", nullptr, 1, R::switchValue},
    {"VipImageStyle", nullptr, 0, R::number},
    {"VipShowLobbyLink", nullptr, 1, R::switchValue},
    {"VipShowLustroProgress", nullptr, 3, R::lustroProgress},
    {"FppBundleSwitchedTo", nullptr, 0, R::switchValue},
    {"FppBundleShowWarningsAndNotifications", nullptr, 1, R::switchValue},
    {"FppBundleShowCtrlsOnTable", nullptr, 1, R::switchValue},
    {"TestCashier", "ClientFeature", 0, R::testCashier},
    {"Country", "User", 0, R::userText},
    {"State", "User", 0, R::userText},
    {"mailIn", "User", 0, R::mailSwitch},
    {"mailInPoker", "User", 0, R::mailSwitch},
    {"mailInCasino", "User", 0, R::mailSwitch},
    {"mailInSports", "User", 0, R::mailSwitch},
    {"RM", "User", 0, R::realMoney},
    {"PrefHomePhoneCountry", nullptr, 0, R::vizuText},
    {"PrefMobilePhoneCountry", nullptr, 0, R::vizuText},
    {"Sound", nullptr, 1, R::switchValue},
    {"Animate", nullptr, 13, R::animate},
    {"AnimateVezov", nullptr, 0, R::animateVezov},
    {"DisplayFoldAndWatch", nullptr, 0, R::switchValue},
    {"ShowTimeLeftToAct", nullptr, 1, R::switchValue},
    {"MarkActivePlayer", nullptr, 0, R::switchValue},
    {"ChatBubbles", nullptr, 1, R::switchValue},
    {"Emoticons", nullptr, 1, R::switchValue},
    {"ShowFinalTableGraphics", nullptr, 1, R::switchValue},
    {"ChatMyBubbles", nullptr, 1, R::switchValue},
    {"ShowMilestoneHandInfo", nullptr, 1, R::switchValue},
    {"Folded", nullptr, 1, R::switchValue},
    {"LargeHoleCards", nullptr, 0, R::switchValue},
    {"FullFaceCards", nullptr, 0, R::switchValue},
    {"Cartoons", nullptr, 1, R::switchValue},
    {"ShowAmounts", nullptr, 1, R::switchValue},
    {"ShowHoleCards", nullptr, 1, R::switchValue},
    {"ShowObserverCount", nullptr, 1, R::switchValue},
    {"ShowChipShading", nullptr, 1, R::switchValue},
    {"TableShowMoreGames", nullptr, 1, R::switchValue},
    {"ShowPlayerInfoOnHover", nullptr, 1, R::number},
    {"OptionsPanelExpanded", nullptr, 1, R::switchValue},
    {"OptionsTournWidgetExpanded", nullptr, 1, R::switchValue},
    {"OptionsTableDimPlayers", nullptr, 1, R::switchValue},
    {"TableChatExpanded", nullptr, 1, R::switchValue},
    {"MuckLoseDef", nullptr, 0, R::muckLoseDef},
    {"DefaultChatTabCash", nullptr, 256, R::chatTab},
    {"DefaultChatTabTourn", nullptr, 256, R::chatTab},
    {"LargerFontsOnSmallTables", nullptr, 1, R::switchValue},
    {"RoundPercentOfPotToBlind", nullptr, 0, R::switchValue},
    {"MuckLose", nullptr, 0, R::muckLose},
    {"DontShowFoldedCards", nullptr, 0, R::dontShowFolded},
    {"DontShowWin", nullptr, 0, R::dontShowWin},
    {"ShowChansesOfWinning", nullptr, 1, R::switchValue},
    {"AskToPostBlindsOnGameStart", nullptr, 0, R::switchValue},
    {"PopupTables", nullptr, 1, R::switchValue},
    {"SingleClick", nullptr, 1, R::switchValue},
    {"MinimizeLobby", nullptr, 1, R::switchValue},
    {"CloseSitGo", nullptr, 0, R::switchValue},
    {"OpenSitGoTournLobby", nullptr, 1, R::switchValue},
    {"NewTournsTakeFocus", nullptr, 1, R::switchValue},
    {"HighlightBet", nullptr, 0, R::switchValue},
    {"AutoSeat", nullptr, 1, R::switchValue},
    {"DisableTableSideGames", nullptr, 0, R::switchValue},
    {"TableStarterAutoClickPlayNow", nullptr, 0, R::switchValue},
    {"CloseOnBigBlind", nullptr, 0, R::switchValue},
    {"SkipBuyIn", nullptr, 0, R::switchValue},
    {"AutoSitGoReady", nullptr, 0, R::switchValue},
    {"IgnoreTournRegCompleteDialog", nullptr, 0, R::ignoreTournReg},
    {"BetaSounds", "Options", 0, R::optionsOnlySwitch},
    {"ShowSports", nullptr, 1, R::switchValue},
    {"TableStarterPromptForMinPlrsSeated", nullptr, 0, R::switchValue},
    {"TableStarterPromptForBuyInAmount", nullptr, 1, R::switchValue},
    {"LobbyGameView", nullptr, 0, R::number},
    {"LobbyGameViewPm", nullptr, 2, R::number},
    {"AltLobbyTournList", nullptr, 1, R::switchValue},
    {"ShowMyBalanceInLobby", nullptr, 1, R::switchValue},
    {"TournColor", "TournColor", 1, R::sectionSwitch},
    {"HideCrRingGames", nullptr, 1, R::switchValue},
    {"HideCrTourn", nullptr, 1, R::switchValue},
    {"RunItTwice", nullptr, 0, R::number},
    {"LargeNoteIcon", nullptr, 1, R::switchValue},
    {"ApplyLabelToNewNote", nullptr, 1, R::switchValue},
    {"AutoSelectNote", nullptr, 0, R::switchValue},
    {"LeftClickAssignLabel", nullptr, 0, R::switchValue},
    {"NoteColoredBorder", nullptr, 1, R::switchValue},
    {"TableTooltips", nullptr, 1, R::switchValue},
    {"TournamentTooltips", nullptr, 0, R::switchValue},
    {"TournamentMinutes", nullptr, 1, R::switchValue},
    {"ShowGuideBar", nullptr, 1, R::switchValue},
    {"FrontBanners", nullptr, 1, R::switchValue},
    {"AlwaysChooseMaxStacks", nullptr, 0, R::switchValue},
    {"AutoBuyIn-Limit", nullptr, -20, R::number},
    {"AutoBuyIn-20-100", nullptr, -60, R::number},
    {"AutoBuyIn-40-100", nullptr, -80, R::autoBuyIn40},
    {"AutoBuyIn-60-100", nullptr, -80, R::number},
    {"AutoBuyIn-100-250", nullptr, -200, R::number},
    {"AutoBuyIn-40-250", nullptr, -120, R::number},
    {"AutoBuyIn-10-200", nullptr, -60, R::number},
    {"AutoBuyIn-50-100", nullptr, -100, R::number},
    {"AutoBuyIn-With-Required-Min", nullptr, 0, R::switchValue},
    {"AutoRebuyTournMode", nullptr, 0, R::number},
    {"UseTournAutoRebuy", nullptr, 0, R::switchValue},
    {"UseTournAutoAddon", nullptr, 0, R::switchValue},
    {"InplaceControls", nullptr, 1, R::switchValue},
    {"MergeDetachControls", nullptr, 1, R::switchValue},
    {"ShareOnFacebook", nullptr, 0, R::sharing},
    {"VezovMultiBuyIn", nullptr, 1, R::multiBuyIn},
    {"AutoReload", nullptr, -1, R::autoReload},
    {"ShareOnZark", nullptr, 1, R::switchValue},
    {"SaveMyHands", nullptr, 0, R::saveMyHands},
    {"SaveMyTournSummaries", nullptr, 0, R::saveSummaries},
    {"ShowAnnouncements", nullptr, 1, R::showAnnouncements},
    {"ShowPopupAnnouncements", nullptr, 0, R::popupAnnouncements},
    {"ShowChatAnnouncements", nullptr, 0, R::chatAnnouncements},
    {"ShowPmWaitForBB", nullptr, 0, R::switchValue},
    {"viruvChatWheelEnable", nullptr, 1, R::switchValue},
    {"NoteFilePath", nullptr, 0, R::noteFilePath},
    {"DeclineRematch", nullptr, 0, R::switchValue},
    {"TableThemeOnRightClickApplyToThisTable", nullptr, 0, R::switchValue},
    {"TableThemeOnRightClick", nullptr, 1, R::switchValue},
    {"BlinkRate", nullptr, 3, R::blinkRate},
    {"SeatPref", nullptr, -1, R::seatPref},
    {"AutoCenterSeatOption", nullptr, 1, R::autoCenterSeat},
    {"BetSliderShortcuts", nullptr, 0, R::betSlider},
    {"AdjustBetSizeWithBigBlind", nullptr, 1, R::switchValue},
    {"BetSliderInvertMouseWheel", nullptr, 0, R::switchValue},
    {"BetSliderJumpToClickedPosition", nullptr, 0, R::switchValue},
    {"BetSliderEnableShortcutButtons", nullptr, 1, R::switchValue},
    {"CloseTableWhenSeatMeFails", nullptr, 0, R::switchValue},
    {"KeepChatFocus", nullptr, 0, R::switchValue},
    {"controlTime", "open", 2, R::appIniNumber},
    {"controlTables", "open", 30, R::appIniNumber},
};

constexpr uint32_t testCashierBit = 0x8000000;
constexpr uint32_t noMailBit = 1u << 5;
constexpr uint32_t russianLocale = 6;
constexpr uint32_t ukrainianLocale = 23;

// Up to max whitespace-separated decimal numbers; the count read.
int readNumbers(const char* text, int32_t* out, int max)
{
    int count = 0;
    const char* p = text;
    while (count < max) {
        char* end = nullptr;
        const long value = strtol(p, &end, 10);
        if (end == p)
            break;
        out[count++] = static_cast<int32_t>(value);
        p = end;
    }
    return count;
}

bool oneOf(const PString& text, std::initializer_list<const char*> values)
{
    for (const char* value : values)
        if (strcmp(text.c_str(), value) == 0)
            return true;
    return false;
}
}

std::span<const UserOptionRow> userOptionTable()
{
    return optionRows;
}

int32_t AppModule::getUserOption(const char* key) const
{
    auto it = options.find(key);
    return it == options.end() ? 0 : it->second;
}

const PString& AppModule::getUserTextOption(const char* key) const
{
    static const PString none;
    auto it = textOptions.find(key);
    return it == textOptions.end() ? none : it->second;
}

void AppModule::setOptionValue(const char* key, int32_t value)
{
    options[key] = value;
}

void AppModule::prepareOptionDefaults()
{
    if (!hasVizuOption("lobby-selector")) {
        setVizuOptionInt("lobby-selector", 1);
        setVizuOptionInt("apply-startup-default-tab", 1);
    }
    setOptionValue("lobby-selector", getVizuOptionInt("lobby-selector", 1));
    setOptionValue("Locale", getVizuOptionInt("Locale", static_cast<int32_t>(i18nCurrentLocale)));
    setOptionValue("TimeZone", getVizuOptionInt("TimeZone", getUserOption("TimeZone")));
    setOptionValue("LandingScreen", getVizuOptionInt("LandingScreen", 0));
}

void AppModule::loadUserOptions()
{
    for (const UserOptionRow& row : optionRows)
        applyOptionRow(row);
    optionsLoaded = true;
}

void AppModule::applyOptionRow(const UserOptionRow& row)
{
    const char* key = row.key;
    auto vizu = [&](int32_t def) { return getVizuOptionInt(key, def); };
    switch (row.rule) {
    case R::switchValue:
        setOptionValue(key, vizu(row.defaultValue) != 0);
        break;
    case R::number:
        setOptionValue(key, vizu(row.defaultValue));
        break;
    case R::sectionSwitch:
    case R::optionsOnlySwitch:
        setOptionValue(key, getUserIniInt(row.section, key, row.defaultValue) != 0);
        break;
    case R::lowBit:
        setOptionValue(key, vizu(row.defaultValue) & 1);
        break;
    case R::textSize: {
        const int32_t value = vizu(row.defaultValue);
        setOptionValue(key, value >= -2 && value <= 2 ? value : 0);
        break;
    }
    case R::listFont: {
        const int32_t value = vizu(row.defaultValue);
        setOptionValue(key, value >= 0 && value <= 3 ? value : 0);
        break;
    }
    case R::lustroProgress:
        setOptionValue(key, vizu(row.defaultValue) != 0 ? 1 : 3);
        break;
    case R::animate: {
        int32_t value = vizu(row.defaultValue);
        if (value >= 0 && value <= 9) {
            value = value == 0 ? 10 : value == 1 ? 11 : 13;
            setVizuOptionInt(key, value);
        }
        setOptionValue(key, value);
        break;
    }
    case R::animateVezov:
        setOptionValue(key, vizu(row.defaultValue));
        PLog("Animation mode: %d Quop animation mode: %d", getUserOption("Animate"), getUserOption(key));
        break;
    case R::chatTab:
        setOptionValue(key, vizu(row.defaultValue) | 256);
        break;
    case R::muckLoseDef: {
        const int32_t value = vizu(userIniExisted ? 0 : 1) != 0;
        setOptionValue(key, value);
        setVizuOptionInt(key, value);
        break;
    }
    case R::muckLose:
    case R::dontShowWin:
        setOptionValue(key, vizu(getUserOption("MuckLoseDef")) != 0);
        break;
    case R::dontShowFolded:
        setOptionValue(key, vizu(getVizuOptionInt("MuckLose", 0)) != 0);
        break;
    case R::multiBuyIn:
        setOptionValue(key, std::clamp(vizu(row.defaultValue), 1, 8));
        break;
    case R::blinkRate: {
        const int32_t value = vizu(row.defaultValue);
        setOptionValue(key, value >= 0 && value <= 2 ? 2 : value);
        break;
    }
    case R::ignoreTournReg:
        if (hasVizuOption(key)) {
            setDontShowDialog("TournUnregConfirmation", vizu(0));
            setUserIniString("VizuOption", key, nullptr);
        }
        break;
    case R::testCashier:
        loadTestCashier();
        break;
    case R::userText:
        textOptions[key] = getUserIniString(row.section, key, "");
        break;
    case R::mailSwitch: {
        const bool mailOff = (accountFlags & noMailBit) != 0;
        const int bit = strcmp(key, "mailInPoker") == 0 ? 0 : strcmp(key, "mailInCasino") == 0 ? 1 : 2;
        const bool current = strcmp(key, "mailIn") == 0 ? !mailOff : !mailOff && !((mailFlags >> bit) & 1);
        setOptionValue(key, getUserIniInt(row.section, key, current) != 0);
        break;
    }
    case R::realMoney:
        setOptionValue(key, getUserIniInt(row.section, key, 0) != 0 ? 2 : 1);
        break;
    case R::vizuText:
        textOptions[key] = getVizuOptionString(key, "");
        break;
    case R::autoBuyIn40: {
        int32_t value = vizu(row.defaultValue);
        const int32_t older = getVizuOptionInt("AutoBuyIn-35-100", 0);
        if (value < 1 && older > 0) {
            value = std::clamp(older, 40, 100);
            setVizuOptionInt(key, value);
            setUserIniString("VizuOption", "AutoBuyIn-35-100", nullptr);
        }
        setOptionValue(key, value);
        break;
    }
    case R::sharing:
        initSharingOptions();
        break;
    case R::autoReload:
        loadAutoRebuy();
        break;
    case R::saveMyHands:
        loadSaveFolder(key, "SaveMyHandsPath", handHistoryPath);
        break;
    case R::saveSummaries:
        loadSaveFolder(key, "SaveMyTournSummariesPath", tournSummaryPath);
        break;
    case R::showAnnouncements:
        setOptionValue(key, vizu(row.defaultValue));
        break;
    case R::popupAnnouncements: {
        const int32_t announcements = getUserOption("ShowAnnouncements");
        setOptionValue(key, vizu(announcements == 1 || announcements == 2 ? 1 : 0) == 1);
        break;
    }
    case R::chatAnnouncements:
        setOptionValue(key, vizu(getUserOption("ShowAnnouncements") != 2 ? 1 : 0) == 1);
        break;
    case R::noteFilePath:
        if (hasVizuOption(key))
            notesPath = getVizuOptionString(key, "");
        break;
    case R::seatPref:
        loadSeatPref();
        break;
    case R::autoCenterSeat:
        loadSeatCentring();
        break;
    case R::betSlider:
        loadBetSliderShortcuts();
        break;
    case R::appIniNumber:
        setOptionValue(key, getAppIniInt(row.section, key, row.defaultValue));
        break;
    }
}

void AppModule::loadTestCashier()
{
    const uint32_t stored = static_cast<uint32_t>(getUserIniInt("ClientFeature", "TestCashier", 0));
    const uint32_t old = accountFlags;
    accountFlags = (old & ~testCashierBit) | (stored & testCashierBit);
    if (accountFlags == old)
        return;
    setUserIniInt("ClientFeature", "TestCashier", static_cast<int32_t>(accountFlags & testCashierBit));
    writeMailSwitches();
    Broadcaster::instance().notifyAccountFlagsChanged(old ^ accountFlags);
}

void AppModule::writeMailSwitches()
{
    currentUserAccount.setContactPreferences();
    storeMailFlags();
}

void AppModule::initSharingOptions()
{
    const PString& country = getUserTextOption("Country");
    const uint32_t locale = static_cast<uint32_t>(getUserOption("Locale"));
    const struct
    {
        const char* key;
        int32_t available;
        int32_t userDefault;
    } services[] = {
        {"ShareOnFacebook", 0, 1},
        {"ShareOnTwitter", 1, 1},
        {"ShareOnVKontakte", 1,
         oneOf(country, {"RU", "UA", "BY"}) || locale == russianLocale || locale == ukrainianLocale ? 1 : 0},
        {"ShareOnOrkut", 0, oneOf(country, {"BR", "IN"}) ? 1 : 0},
    };
    for (const auto& service : services) {
        const bool available = getAppIniInt("Config", service.key, service.available) != 0;
        setOptionValue(service.key, available && getVizuOptionInt(service.key, service.userDefault) != 0);
    }
}

void AppModule::loadAutoRebuy()
{
    const int32_t autoReload = getVizuOptionInt("AutoReload", -1);
    char thresholdKey[32];
    char rebuyKey[32];
    for (unsigned i = 0; i < 2; ++i) {
        snprintf(thresholdKey, sizeof thresholdKey, "AutoRebuyIf-%u", i);
        snprintf(rebuyKey, sizeof rebuyKey, "AutoRebuy-%u", i);
        if (autoReload == -1) {
            uint32_t threshold = static_cast<uint32_t>(getVizuOptionInt(thresholdKey, 0));
            uint32_t rebuy = static_cast<uint32_t>(getVizuOptionInt(rebuyKey, 0));
            const uint32_t maxRebuy = i == 0 ? 2 : 3;
            if ((threshold & 0xFFFF) != 0 && (threshold > 100 || threshold % 10 != 0)) {
                threshold = rebuy = 0;
            } else if ((rebuy & 0xFFFF) != 0 && (rebuy < 1 || rebuy > maxRebuy)) {
                threshold = rebuy = 0;
            } else if (rebuy == 0) {
                threshold = 0;
            }
            autoRebuyThreshold[i] = threshold;
            autoRebuy[i] = rebuy;
        } else {
            autoRebuyThreshold[i] = 0;
            autoRebuy[i] = autoReload != 0 ? 1 : 0;
            setVizuOptionInt(thresholdKey, 0);
            setVizuOptionInt(rebuyKey, static_cast<int32_t>(autoRebuy[i]));
        }
    }
    for (unsigned i = 0; i < 2; ++i)
        PLog("Auto-rebuy %u (%u,%u - %u,%u)", i, autoRebuyThreshold[i] & 0xFFFF, autoRebuyThreshold[i] >> 16,
             autoRebuy[i] & 0xFFFF, autoRebuy[i] >> 16);
    setUserIniString("VizuOption", "AutoReload", nullptr);
}

void AppModule::loadSeatCentring()
{
    if (hasVizuOption("AutoCenterSeatOption")) {
        setOptionValue("AutoCenterSeatOption", getVizuOptionInt("AutoCenterSeatOption", 1));
        return;
    }
    const int32_t value = (getVizuOptionInt("AutoCenterTableSeat", 0) != 0 ? 1 : 0) +
                          (getVizuOptionInt("AutoCenterTournSeat", 1) != 0 ? 1 : 0);
    setOptionValue("AutoCenterSeatOption", value);
    setVizuOptionInt("AutoCenterSeatOption", value);
}

void AppModule::loadBetSliderShortcuts()
{
    std::fill(std::begin(betSliderShortcuts), std::end(betSliderShortcuts), 0);
    int32_t preflop[8];
    int32_t postflop[8];
    const int preflopCount = readNumbers(getVizuOptionString("BetSliderShortcutsPreflop", "").c_str(), preflop, 8);
    const int postflopCount = readNumbers(getVizuOptionString("BetSliderShortcutsPostflop", "").c_str(), postflop, 8);
    if (preflopCount > 0 && postflopCount > 0) {
        std::copy(preflop, preflop + preflopCount, betSliderShortcuts);
        std::copy(postflop, postflop + postflopCount, betSliderShortcuts + 8);
        return;
    }
    const int count = readNumbers(getVizuOptionString("BetSliderShortcuts", "").c_str(), betSliderShortcuts, 16);
    if (count == 0) {
        static const int32_t defaults[16] = {4, 100, 1, 300, 2, 100, 3, 100, 3, 100, 4, 100, 7, 100, 2, 100};
        std::copy(std::begin(defaults), std::end(defaults), betSliderShortcuts);
    } else if (count == 12) {
        // The older three pairs per phase: the second phase's pairs move up one place.
        for (int pair = 5; pair >= 3; --pair) {
            betSliderShortcuts[(pair + 1) * 2] = betSliderShortcuts[pair * 2];
            betSliderShortcuts[(pair + 1) * 2 + 1] = betSliderShortcuts[pair * 2 + 1];
        }
        betSliderShortcuts[3 * 2] = 0;
    }
}

void AppModule::loadSeatPref()
{
    std::fill(std::begin(seatPref), std::end(seatPref), -1);
    readNumbers(getVizuOptionString("SeatPref", "").c_str(), seatPref, 9);
}

void AppModule::loadSaveFolder(const char* option, const char* pathKey, PString& folder)
{
    const PString path = getVizuOptionString(pathKey, "");
    if (*path.c_str())
        folder = path;
    setOptionValue(option, getVizuOptionInt(option, 0) != 0 && *folder.c_str());
}
