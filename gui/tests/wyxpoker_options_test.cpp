#include <cstring>
#include <string>
#include <vector>

#include "gui/broadcaster.h"
#include "gui/tests/appmoduletestutil.h"
#include "gui/useroptions.h"

namespace
{
// The options read at start with the value each takes for a user whose user.ini holds none of
// them, as the option table lists them (defaults after their rules).
struct DefaultRow
{
    const char* key;
    int32_t value;
};

const DefaultRow optionDefaults[] = {
    {"CardBack", 13}, {"Color4", 0}, {"TextSize", 0}, {"LobbyListFontXX", 0}, {"VipShowMyStatus", 0},
    {"VipShowPlayerStatus", 1}, {"VipImageStyle", 0}, {"VipShowLobbyLink", 1}, {"VipShowLustroProgress", 1},
    {"FppBundleSwitchedTo", 0}, {"FppBundleShowWarningsAndNotifications", 1}, {"FppBundleShowCtrlsOnTable", 1},
    {"RM", 1}, {"Sound", 1}, {"Animate", 13}, {"AnimateVezov", 0}, {"DisplayFoldAndWatch", 0},
    {"ShowTimeLeftToAct", 1}, {"MarkActivePlayer", 0}, {"ChatBubbles", 1}, {"Emoticons", 1},
    {"ShowFinalTableGraphics", 1}, {"ChatMyBubbles", 1}, {"ShowMilestoneHandInfo", 1}, {"Folded", 1},
    {"LargeHoleCards", 0}, {"FullFaceCards", 0}, {"Cartoons", 1}, {"ShowAmounts", 1}, {"ShowHoleCards", 1},
    {"ShowObserverCount", 1}, {"ShowChipShading", 1}, {"TableShowMoreGames", 1}, {"ShowPlayerInfoOnHover", 1},
    {"OptionsPanelExpanded", 1}, {"OptionsTournWidgetExpanded", 1}, {"OptionsTableDimPlayers", 1},
    {"TableChatExpanded", 1}, {"MuckLoseDef", 0}, {"DefaultChatTabCash", 256}, {"DefaultChatTabTourn", 256},
    {"LargerFontsOnSmallTables", 1}, {"RoundPercentOfPotToBlind", 0}, {"MuckLose", 0}, {"DontShowFoldedCards", 0},
    {"DontShowWin", 0}, {"ShowChansesOfWinning", 1}, {"AskToPostBlindsOnGameStart", 0}, {"PopupTables", 1},
    {"SingleClick", 1}, {"MinimizeLobby", 1}, {"CloseSitGo", 0}, {"OpenSitGoTournLobby", 1},
    {"NewTournsTakeFocus", 1}, {"HighlightBet", 0}, {"AutoSeat", 1}, {"DisableTableSideGames", 0},
    {"TableStarterAutoClickPlayNow", 0}, {"CloseOnBigBlind", 0}, {"SkipBuyIn", 0}, {"AutoSitGoReady", 0},
    {"BetaSounds", 0}, {"ShowSports", 1}, {"TableStarterPromptForMinPlrsSeated", 0},
    {"TableStarterPromptForBuyInAmount", 1}, {"LobbyGameView", 0}, {"LobbyGameViewPm", 2}, {"AltLobbyTournList", 1},
    {"ShowMyBalanceInLobby", 1}, {"TournColor", 1}, {"HideCrRingGames", 1}, {"HideCrTourn", 1}, {"RunItTwice", 0},
    {"LargeNoteIcon", 1}, {"ApplyLabelToNewNote", 1}, {"AutoSelectNote", 0}, {"LeftClickAssignLabel", 0},
    {"NoteColoredBorder", 1}, {"TableTooltips", 1}, {"TournamentTooltips", 0}, {"TournamentMinutes", 1},
    {"ShowGuideBar", 1}, {"FrontBanners", 1}, {"AlwaysChooseMaxStacks", 0}, {"AutoBuyIn-Limit", -20},
    {"AutoBuyIn-20-100", -60}, {"AutoBuyIn-40-100", -80}, {"AutoBuyIn-60-100", -80}, {"AutoBuyIn-100-250", -200},
    {"AutoBuyIn-40-250", -120}, {"AutoBuyIn-10-200", -60}, {"AutoBuyIn-50-100", -100},
    {"AutoBuyIn-With-Required-Min", 0}, {"AutoRebuyTournMode", 0}, {"UseTournAutoRebuy", 0},
    {"UseTournAutoAddon", 0}, {"InplaceControls", 1}, {"MergeDetachControls", 1}, {"ShareOnFacebook", 0},
    {"ShareOnTwitter", 1}, {"ShareOnVKontakte", 0}, {"ShareOnOrkut", 0}, {"VezovMultiBuyIn", 1}, {"ShareOnZark", 1},
    {"SaveMyHands", 0}, {"SaveMyTournSummaries", 0}, {"ShowAnnouncements", 1}, {"ShowPopupAnnouncements", 1},
    {"ShowChatAnnouncements", 1}, {"ShowPmWaitForBB", 0}, {"viruvChatWheelEnable", 1}, {"DeclineRematch", 0},
    {"TableThemeOnRightClickApplyToThisTable", 0}, {"TableThemeOnRightClick", 1}, {"BlinkRate", 3},
    {"AutoCenterSeatOption", 1}, {"AdjustBetSizeWithBigBlind", 1}, {"BetSliderInvertMouseWheel", 0},
    {"BetSliderJumpToClickedPosition", 0}, {"BetSliderEnableShortcutButtons", 1}, {"CloseTableWhenSeatMeFails", 0},
    {"KeepChatFocus", 0}, {"controlTime", 2}, {"controlTables", 30},
};

// A stored value, the value the option takes, and the value written back to VizuOption (null: none).
struct ConversionRow
{
    const char* name;
    const char* key;
    const char* stored;
    int32_t value;
    const char* writtenBack;
};

const ConversionRow conversions[] = {
    {"AnimateZeroBecomesTen", "Animate", "0", 10, "10"},
    {"AnimateOneBecomesEleven", "Animate", "1", 11, "11"},
    {"AnimateFiveBecomesThirteen", "Animate", "5", 13, "13"},
    {"AnimateTwelveStays", "Animate", "12", 12, nullptr},
    {"AnimateNegativeStays", "Animate", "-5", -5, nullptr},
    {"TextSizeThreeIsRefused", "TextSize", "3", 0, nullptr},
    {"TextSizeMinusTwoIsTaken", "TextSize", "-2", -2, nullptr},
    {"ListFontFourIsRefused", "LobbyListFontXX", "4", 0, nullptr},
    {"ListFontThreeIsTaken", "LobbyListFontXX", "3", 3, nullptr},
    {"MultiBuyInZeroIsOne", "VezovMultiBuyIn", "0", 1, nullptr},
    {"MultiBuyInTwentyIsEight", "VezovMultiBuyIn", "20", 8, nullptr},
    {"BlinkRateOneIsTwo", "BlinkRate", "1", 2, nullptr},
    {"BlinkRateZeroIsTwo", "BlinkRate", "0", 2, nullptr},
    {"BlinkRateSevenStays", "BlinkRate", "7", 7, nullptr},
    {"Color4KeepsItsLowestBit", "Color4", "3", 1, nullptr},
    {"LustroProgressOffIsThree", "VipShowLustroProgress", "0", 3, nullptr},
    {"LustroProgressOnIsOne", "VipShowLustroProgress", "5", 1, nullptr},
    {"ChatTabKeepsBitEight", "DefaultChatTabCash", "2", 258, nullptr},
    {"SwitchIsOneWhenNonZero", "Sound", "5", 1, nullptr},
    {"SwitchIsZeroWhenZero", "ChatBubbles", "0", 0, nullptr},
    {"NumberIsKept", "CardBack", "7", 7, nullptr},
    {"HexNumberIsRead", "LobbyGameView", "x10", 16, nullptr},
    {"MuckLoseDefIsWrittenBack", "MuckLoseDef", "3", 1, "1"},
};

class UserOptionConversion : public AppModuleTest, public testing::WithParamInterface<ConversionRow>
{
};
}

TEST_F(AppModuleTest, EveryOptionTakesItsDefaultForAReturningUser)
{
    start("[User]\n");
    module->loadUserOptions();
    for (const DefaultRow& row : optionDefaults)
        EXPECT_EQ(module->getUserOption(row.key), row.value) << row.key;
}

TEST_F(AppModuleTest, TheOptionTableReadsEveryOptionOfThePartOnce)
{
    std::vector<std::string> keys;
    for (const UserOptionRow& row : userOptionTable())
        keys.push_back(row.key);
    std::vector<std::string> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    const auto position = [&](const char* key) { return std::find(keys.begin(), keys.end(), key) - keys.begin(); };
    EXPECT_LT(position("MuckLoseDef"), position("MuckLose"));
    EXPECT_LT(position("MuckLose"), position("DontShowFoldedCards"));
    EXPECT_LT(position("Animate"), position("AnimateVezov"));
    EXPECT_LT(position("Country"), position("ShareOnFacebook"));
    EXPECT_LT(position("ShowAnnouncements"), position("ShowPopupAnnouncements"));
}

TEST_P(UserOptionConversion, StoredValueIsConvertedAndWrittenBackAsTheTableSays)
{
    const ConversionRow& row = GetParam();
    start(("[VizuOption]\n" + std::string(row.key) + "=" + row.stored + "\n").c_str());
    module->loadUserOptions();
    EXPECT_EQ(module->getUserOption(row.key), row.value);
    const std::string file = userIniFile();
    const std::string line = std::string(row.key) + "=" + (row.writtenBack ? row.writtenBack : row.stored) + "\n";
    EXPECT_NE(file.find(line), std::string::npos) << file;
}

INSTANTIATE_TEST_SUITE_P(, UserOptionConversion, testing::ValuesIn(conversions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppModuleTest, NewUserMucksLosingHandsAndHidesWins)
{
    start();
    module->loadUserOptions();
    EXPECT_EQ(module->getUserOption("MuckLoseDef"), 1);
    EXPECT_EQ(module->getUserOption("MuckLose"), 1);
    EXPECT_EQ(module->getUserOption("DontShowWin"), 1);
    EXPECT_EQ(module->getUserOption("DontShowFoldedCards"), 0);
    EXPECT_EQ(module->getVizuOptionInt("MuckLoseDef", -1), 1);
}

TEST_F(AppModuleTest, RawMuckLoseIsTheDefaultOfDontShowFoldedCards)
{
    start("[Options]\nMuckLose=1\n");
    module->loadUserOptions();
    EXPECT_EQ(module->getUserOption("DontShowFoldedCards"), 1);
    EXPECT_EQ(module->getUserOption("DontShowWin"), 0);
}

TEST_F(AppModuleTest, AnimationModesAreLogged)
{
    start("[VizuOption]\nAnimateVezov=2\n");
    module->loadUserOptions();
    EXPECT_TRUE(log.has("Animation mode: 13 Quop animation mode: 2"));
}

TEST_F(AppModuleTest, AutoRebuySettingsAreCheckedPerIndex)
{
    start("[VizuOption]\nAutoRebuyIf-0=15\nAutoRebuy-0=1\nAutoRebuyIf-1=50\nAutoRebuy-1=3\n");
    module->loadUserOptions();
    EXPECT_EQ(module->getAutoRebuyThreshold(0), 0u);
    EXPECT_EQ(module->getAutoRebuy(0), 0u);
    EXPECT_EQ(module->getAutoRebuyThreshold(1), 50u);
    EXPECT_EQ(module->getAutoRebuy(1), 3u);
    EXPECT_TRUE(log.has("Auto-rebuy 0 (0,0 - 0,0)"));
    EXPECT_TRUE(log.has("Auto-rebuy 1 (50,0 - 3,0)"));
}

TEST_F(AppModuleTest, AutoRebuyThreeIsTooManyForTheFirstIndex)
{
    start("[VizuOption]\nAutoRebuyIf-0=50\nAutoRebuy-0=3\n");
    module->loadUserOptions();
    EXPECT_EQ(module->getAutoRebuyThreshold(0), 0u);
    EXPECT_EQ(module->getAutoRebuy(0), 0u);
}

TEST_F(AppModuleTest, OldAutoReloadSwitchBecomesTheNewSettings)
{
    start("[VizuOption]\nAutoReload=1\n");
    module->loadUserOptions();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(module->getAutoRebuyThreshold(i), 0u);
        EXPECT_EQ(module->getAutoRebuy(i), 1u);
    }
    const std::string file = userIniFile();
    EXPECT_EQ(file.find("AutoReload"), std::string::npos) << file;
    for (const char* line : {"AutoRebuyIf-0=0\n", "AutoRebuy-0=1\n", "AutoRebuyIf-1=0\n", "AutoRebuy-1=1\n"})
        EXPECT_NE(file.find(line), std::string::npos) << line;
}

TEST_F(AppModuleTest, AnnouncementsTwoMeansPopUpsOnly)
{
    start("[VizuOption]\nShowAnnouncements=2\n");
    module->loadUserOptions();
    EXPECT_EQ(module->getUserOption("ShowPopupAnnouncements"), 1);
    EXPECT_EQ(module->getUserOption("ShowChatAnnouncements"), 0);
}

TEST_F(AppModuleTest, AnnouncementsOnlyWhenExactlyOne)
{
    start("[VizuOption]\nShowAnnouncements=0\nShowChatAnnouncements=2\n");
    module->loadUserOptions();
    EXPECT_EQ(module->getUserOption("ShowPopupAnnouncements"), 0);
    EXPECT_EQ(module->getUserOption("ShowChatAnnouncements"), 0);
}

TEST_F(AppModuleTest, BetSliderShortcutsFromTheCombinedKeyWhenOnePhaseIsMissing)
{
    start("[VizuOption]\nBetSliderShortcutsPreflop=9 9\nBetSliderShortcuts=1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n");
    module->loadUserOptions();
    const int32_t* shortcuts = module->getBetSliderShortcuts();
    EXPECT_EQ(std::vector<int32_t>(shortcuts, shortcuts + 16),
              (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
}

TEST_F(AppModuleTest, BetSliderShortcutsHaveDefaultsAndTheOlderTwelveMoveUp)
{
    start();
    module->loadUserOptions();
    const int32_t* shortcuts = module->getBetSliderShortcuts();
    EXPECT_EQ(std::vector<int32_t>(shortcuts, shortcuts + 16),
              (std::vector<int32_t>{4, 100, 1, 300, 2, 100, 3, 100, 3, 100, 4, 100, 7, 100, 2, 100}));
    module->setVizuOptionString("BetSliderShortcuts", "1 2 3 4 5 6 7 8 9 10 11 12");
    module->loadUserOptions();
    EXPECT_EQ(std::vector<int32_t>(shortcuts, shortcuts + 16),
              (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 0, 8, 7, 8, 9, 10, 11, 12, 0, 0}));
    module->setVizuOptionString("BetSliderShortcutsPreflop", "1 1");
    module->setVizuOptionString("BetSliderShortcutsPostflop", "2 2 2");
    module->loadUserOptions();
    EXPECT_EQ(std::vector<int32_t>(shortcuts, shortcuts + 16),
              (std::vector<int32_t>{1, 1, 0, 0, 0, 0, 0, 0, 2, 2, 2, 0, 0, 0, 0, 0}));
}

TEST_F(AppModuleTest, SeatCentringIsComputedFromTheOlderKeysAndWrittenBack)
{
    start("[VizuOption]\nAutoCenterTableSeat=1\n");
    module->loadUserOptions();
    EXPECT_EQ(module->getUserOption("AutoCenterSeatOption"), 2);
    EXPECT_EQ(module->getVizuOptionInt("AutoCenterSeatOption", -1), 2);
}

TEST_F(AppModuleTest, SeatPreferencesReadUpToNineNumbers)
{
    start("[VizuOption]\nSeatPref=3 4 5\n");
    module->loadUserOptions();
    const int32_t* seats = module->getSeatPref();
    EXPECT_EQ(std::vector<int32_t>(seats, seats + 9), (std::vector<int32_t>{3, 4, 5, -1, -1, -1, -1, -1, -1}));
}

TEST_F(AppModuleTest, OldTournamentDialogSwitchMovesToTheRememberedAnswers)
{
    start("[VizuOption]\nIgnoreTournRegCompleteDialog=1\n");
    module->loadUserOptions();
    EXPECT_EQ(module->getDontShowDialog("TournUnregConfirmation", 0), 1);
    EXPECT_EQ(userIniFile().find("IgnoreTournRegCompleteDialog"), std::string::npos);
}

TEST_F(AppModuleTest, OldAutoBuyInKeyIsMigratedWithinItsLimits)
{
    start("[VizuOption]\nAutoBuyIn-35-100=120\n");
    module->loadUserOptions();
    EXPECT_EQ(module->getUserOption("AutoBuyIn-40-100"), 100);
    EXPECT_EQ(module->getVizuOptionInt("AutoBuyIn-40-100", 0), 100);
    EXPECT_EQ(userIniFile().find("AutoBuyIn-35-100"), std::string::npos);
}

TEST_F(AppModuleTest, SavingHandsNeedsAFolder)
{
    start("[VizuOption]\nSaveMyHands=1\nSaveMyTournSummaries=1\nSaveMyTournSummariesPath=/tmp/summaries/\n");
    module->loadUserOptions();
    EXPECT_EQ(module->getUserOption("SaveMyHands"), 0);
    EXPECT_EQ(module->getUserOption("SaveMyTournSummaries"), 1);
    EXPECT_STREQ(module->getTournSummaryPath().c_str(), "/tmp/summaries/");
}

TEST_F(AppModuleTest, SharingFollowsAvailabilityCountryAndLocale)
{
    start("[User]\nCountry=RU\n");
    const char appIni[] = "[Config]\nShareOnFacebook=1\nShareOnOrkut=1\n";
    module->appIniTable().loadFromBuffer(appIni, strlen(appIni));
    module->loadUserOptions();
    EXPECT_EQ(module->getUserOption("ShareOnFacebook"), 1);
    EXPECT_EQ(module->getUserOption("ShareOnTwitter"), 1);
    EXPECT_EQ(module->getUserOption("ShareOnVKontakte"), 1);
    EXPECT_EQ(module->getUserOption("ShareOnOrkut"), 0);
    EXPECT_STREQ(module->getUserTextOption("Country").c_str(), "RU");
}

namespace
{
class AccountFlagsListener : public Observer
{
public:
    void onAccountFlagsChanged(uint32_t changed) override { seen.push_back(changed); }
    std::vector<uint32_t> seen;
};
}

TEST_F(AppModuleTest, TestCashierSwitchSetsItsAccountBitAndRefreshesTheMailSwitches)
{
    start("[ClientFeature]\nTestCashier=x8000000\n");
    AccountFlagsListener listener;
    module->loadUserOptions();
    EXPECT_EQ(module->getAccountFlags(), 0x8000000u);
    EXPECT_EQ(listener.seen, std::vector<uint32_t>{0x8000000u});
    const std::string file = userIniFile();
    EXPECT_NE(file.find("[User]\nmailIn=1\nmailInPoker=1\nmailInCasino=1\nmailInSports=1\n"), std::string::npos)
        << file;
    module->loadUserOptions();
    EXPECT_EQ(listener.seen.size(), 1u);
}

TEST_F(AppModuleTest, OptionDefaultsSwitchTheLobbySelectorOnForItsFirstStart)
{
    start();
    module->prepareOptionDefaults();
    EXPECT_EQ(module->getVizuOptionInt("lobby-selector", 0), 1);
    EXPECT_EQ(module->getVizuOptionInt("apply-startup-default-tab", 0), 1);
    module->setVizuOptionInt("apply-startup-default-tab", 0);
    module->prepareOptionDefaults();
    EXPECT_EQ(module->getVizuOptionInt("apply-startup-default-tab", 1), 0);
}
