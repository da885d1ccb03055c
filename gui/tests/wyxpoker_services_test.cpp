#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gui/broadcaster.h"
#include "gui/lobbyselection.h"
#include "gui/simplesignal.h"
#include "gui/tests/analyticstestutil.h"
#include "gui/tests/appmoduletestutil.h"
#include "plib/perror.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
uint64_t bit(int n)
{
    return uint64_t{1} << n;
}

// The module with the targeting lists, the clipboard, the browser and the lobby window's selection
// answered by the test.
class ServicesModule : public AppModule
{
public:
    int32_t evaluateUserRule(const char* listName, int32_t def) override
    {
        const auto found = rules.find(listName);
        return found == rules.end() ? def : found->second;
    }
    void copyTextToClipboard(const char* text) override
    {
        clipboard.push_back(text);
        AppModule::copyTextToClipboard(text);
    }
    void openBrowserRequest(const DialogParentReference& parent, int32_t context, const char* page) override
    {
        pages.push_back(std::to_string(context) + " " + page);
        AppModule::openBrowserRequest(parent, context, page);
    }
    bool getLobbySelection(LobbySelection& out) override
    {
        if (!selection)
            return AppModule::getLobbySelection(out);
        getLobbyModule();
        out = *selection;
        return true;
    }

    std::map<std::string, int32_t> rules;
    std::vector<std::string> clipboard;
    std::vector<std::string> pages;
    std::optional<LobbySelection> selection;
};

class SlotRecorder : public Observer
{
public:
    void onUserFlagsChanged(uint64_t changed) override { seen.push_back("5:" + std::to_string(changed)); }
    void onAppEvent6(uint32_t changed) override { seen.push_back("6:" + std::to_string(changed)); }
    void onAppEvent7(uint64_t changed) override { seen.push_back("7:" + std::to_string(changed)); }
    void onAppEvent9(uint64_t changed) override { seen.push_back("9:" + std::to_string(changed)); }
    void onPointsBalanceChanged(int64_t cents) override { seen.push_back("points:" + std::to_string(cents)); }
    std::vector<std::string> seen;
};

class OwnerSignal : public SimpleSignal
{
public:
    const char* className() const override { return "OwnerSignal"; }
};

class ServicesTest : public AppModuleTest
{
protected:
    void SetUp() override
    {
        AppModuleTest::SetUp();
        module.reset();
        module = std::make_unique<ServicesModule>();
        module->initPaths();
        module->createSignalEngine();
        module->createDialogEngine();
    }
    ServicesModule& services() { return static_cast<ServicesModule&>(*module); }
    void logIn(uint32_t level, const char* password)
    {
        AppModule::AuthCredentials credentials;
        credentials.userName = "alice";
        credentials.password = password;
        module->setAuth(credentials);
        module->confirmAuth(nullptr, level, false);
    }
};
}

TEST_F(ServicesTest, PointsBalanceKeepsWholePointsOfTheNonNegativeValueAndAnnouncesTheValueAsPassed)
{
    SlotRecorder recorder;
    struct Row
    {
        int64_t value;
        int64_t kept;
    };
    const Row rows[] = {{-250, 0}, {12345, 123}, {99, 0}, {100, 1}, {0, 0}};
    for (const Row& row : rows) {
        module->setPointsBalance(row.value);
        EXPECT_EQ(module->getPointsBalance(), row.kept) << row.value;
    }
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"points:-250", "points:12345", "points:99", "points:100",
                                                       "points:0"}));
}

TEST_F(ServicesTest, EachObserverSlotOperationRaisesItsOwnNotificationOnly)
{
    SlotRecorder recorder;
    module->broadcastObserverSlot5(bit(36));
    module->broadcastObserverSlot6(6);
    module->broadcastObserverSlot7(bit(40));
    module->broadcastObserverSlot9(9);
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"5:" + std::to_string(bit(36)), "6:6",
                                                       "7:" + std::to_string(bit(40)), "9:9"}));
    EXPECT_EQ(module->getUserFlags(), 0u);
}

TEST_F(ServicesTest, AWritableFolderPassesAndKeepsNoProbeNorTouchesTheUsersOwnTestFolder)
{
    start();
    OwnerSignal owner;
    const std::string writable = folder.path("writable/");
    std::filesystem::create_directories(writable + "test");
    htmltest::writeFile(writable + "test/keep.txt", "mine");
    const size_t before = openDialogs();
    EXPECT_TRUE(module->checkFolderWritable(owner, writable.c_str(), DialogParentReference()));
    EXPECT_EQ(htmltest::readFile(writable + "test/keep.txt"), "mine");
    EXPECT_EQ(std::vector<std::filesystem::path>(std::filesystem::directory_iterator(writable),
                                                 std::filesystem::directory_iterator()),
              std::vector<std::filesystem::path>{writable + "test"});
    std::filesystem::remove_all(writable + "test");
    EXPECT_TRUE(module->checkFolderWritable(owner, writable.c_str(), DialogParentReference()));
    EXPECT_TRUE(std::filesystem::is_empty(writable));
    EXPECT_EQ(openDialogs(), before);
    EXPECT_FALSE(log.has("Can't write into folder"));
}

TEST_F(ServicesTest, AFolderThatCannotBeWrittenShowsTheReadOnlyMessageAndAnswersFalse)
{
    start();
    OwnerSignal owner;
    // A file where the folder should be: no user, not even the superuser, can create below it.
    const std::string file = folder.path("plain-file");
    htmltest::writeFile(file, "x");
    const std::string below = file + "/";
    EXPECT_FALSE(module->checkFolderWritable(owner, below.c_str(), DialogParentReference()));
    EXPECT_NE(log.text().find("Can't write into folder: cannot create " + below + "test: "), std::string::npos)
        << log.text();
    EXPECT_TRUE(log.has("Headless dialog 0 (MSGBOX) shown: text 'TXTCLI_This_folder_is_Xread_onlyX_and_ELL', "
                        "caption 'TXTCLI_Error', buttons 0:TXTCLI_Close, icon 64"))
        << log.text();
}

TEST_F(ServicesTest, LiveChatSupportNeedsTheLogInTheFeatureBitTheRuleAndNoHidingPrivilege)
{
    start();
    struct Row
    {
        const char* name;
        uint32_t level;
        uint64_t word6;
        uint64_t features2;
        int32_t privateRule;
        int32_t publicRule;
        bool privateVisible;
        bool publicVisible;
    };
    const Row rows[] = {
        {"everything on", 1, 0, bit(4) | bit(19), 1, 1, true, true},
        {"not logged in", 0, 0, bit(4) | bit(19), 1, 1, false, false},
        {"hidden by W6 bit 55", 1, bit(55), bit(4) | bit(19), 1, 1, false, false},
        {"other W6 bits", 1, bit(54) | bit(56), bit(4) | bit(19), 1, 1, true, true},
        {"only bit 4", 1, 0, bit(4), 1, 1, true, false},
        {"only bit 19", 1, 0, bit(19), 1, 1, false, true},
        {"rules answer 0", 1, 0, bit(4) | bit(19), 0, 0, false, false},
        {"rules answer -1", 1, 0, bit(4) | bit(19), -1, -1, false, false},
        {"rules not sent", 1, 0, bit(4) | bit(19), 99, 99, false, false},
        {"limited log-in", 3, 0, bit(4) | bit(19), 1, 1, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        module->clearAuth(nullptr, 0);
        if (row.level)
            logIn(row.level, "pw");
        module->setAccountFlags64(row.word6);
        AppModule::getLobbyModule().storeClientFeatures(0, row.features2);
        services().rules.clear();
        if (row.privateRule != 99)
            services().rules["live-chat-support"] = row.privateRule;
        if (row.publicRule != 99)
            services().rules["public-live-chat-support"] = row.publicRule;
        EXPECT_EQ(module->isLiveChatSupportVisible(), row.privateVisible);
        EXPECT_EQ(module->isPublicLiveChatSupportVisible(), row.publicVisible);
    }
}

TEST_F(ServicesTest, SupportMessageShowsTheEscapedTextUnderTheTwoHeadingsWithTheCaption)
{
    EXPECT_THROW(module->showSupportMessage("hello", 4135), PAssert);
    start();
    module->setCaption("Kestrune");
    module->showSupportMessage("Dear <player> & co\nline two", 4135);
    EXPECT_TRUE(log.has("Headless dialog 4135 (MSGBOX) shown: text 'TXTCLI_AttentionX<br>"
                        "TXTCLI_Message_from_Kestrune_Suppor_ELL<br><br>Dear &lt;player&gt; &amp; co<br>line two', "
                        "caption 'Kestrune', buttons 1:TXTCLI_OK, icon 64"))
        << log.text();
}

TEST_F(ServicesTest, BrowserPagesGoToTheirContextWithEscapedCrmArguments)
{
    EXPECT_THROW(module->openRewardsInfo(), PAssert);
    EXPECT_THROW(module->openCrmLink("a", "b"), PAssert);
    start();
    module->openRewardsInfo();
    module->openCrmLink("s c&1", "z/\xe9"); // the client encoding: code page 1252
    module->openCrmLink("", "");
    EXPECT_EQ(services().pages, (std::vector<std::string>{"9 orvelrewards_info", "16 RT_CRM?z=z%2F%C3%A9&sc=s%20c%261",
                                                          "16 RT_CRM?z=&sc="}));
    EXPECT_EQ(log.count("the embedded browser's page request not available"), 1u);
}

TEST_F(ServicesTest, LocateLinksPutThreeLinesOnTheClipboard)
{
    module->appIniTable().getOrCreateSection("App")->setValue("Domain", "www.kestrune.example");
    module->copyLocateLinks("AB12");
    module->appIniTable().getOrCreateSection("App")->setValue("Domain", "changed.example");
    module->copyLocateLinks("x");
    EXPECT_EQ(services().clipboard,
              (std::vector<std::string>{"http://www.kestrune.example/locate/kestrunebe/AB12\nkestrunebe://AB12\n"
                                        "://AB12\n",
                                        "http://www.kestrune.example/locate/kestrunebe/x\nkestrunebe://x\n://x\n"}));
    EXPECT_EQ(log.count("the clipboard not available"), 1u);
}

TEST_F(ServicesTest, TemporaryPasswordIsTmpInAnyCaseForALoggedInUserNotLimited)
{
    start();
    struct Row
    {
        uint32_t level;
        const char* password;
        bool temporary;
    };
    const Row rows[] = {
        {1, "TMP", true},     {1, "tmp123", true}, {2, "tMpX", true}, {4, "Tmp", true}, {1, "tm", false},
        {1, "atmp", false},   {1, "", false},      {3, "tmp", false}, {0, "tmp", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.level) + " " + row.password);
        module->clearAuth(nullptr, 0);
        if (row.level)
            logIn(row.level, row.password);
        EXPECT_EQ(module->isTemporaryPassword(), row.temporary);
    }
}

TEST_F(ServicesTest, InstanceFlagsRecomposeTheModeWordOnlyWhenTheyChange)
{
    start();
    auto modeWord = [&] {
        CommMsgParser parser(module->getInstanceParam());
        const char* text = "";
        for (int i = 0; i < 6; ++i)
            parser.parseString(text);
        uint32_t site, platform, mode;
        parser.parseUINT32(site).parseUINT32(platform).parseUINT32(mode);
        return mode;
    };
    module->_composeInstanceParam();
    EXPECT_EQ(modeWord(), 3u | 0x2BA0u);
    const size_t composed = log.count("GUID");
    module->setInstanceFlagA(true);
    EXPECT_EQ(modeWord(), 4099u | 0x2BA0u);
    module->setInstanceFlagB(true);
    EXPECT_EQ(modeWord(), 4099u | 8u | 0x2BA0u);
    EXPECT_EQ(log.count("GUID"), composed + 2);
    module->setInstanceFlagA(true);
    module->setInstanceFlagB(true);
    EXPECT_EQ(log.count("GUID"), composed + 2);
    module->setInstanceFlagA(false);
    EXPECT_EQ(modeWord(), 3u | 8u | 0x2BA0u);
    module->setInstanceFlagB(false);
    EXPECT_EQ(modeWord(), 3u | 0x2BA0u);
}

TEST_F(ServicesTest, LobbyQueriesAskTheLobbyWindowsSelection)
{
    using Query = bool (AppModule::*)();
    const Query queries[] = {&AppModule::lobbyStatusQuery, &AppModule::isAllGamesTab2,  &AppModule::isAllGamesSitGo,
                             &AppModule::isAllGamesTourney, &AppModule::isAllGamesEvents, &AppModule::isFavourites};
    for (Query query : queries)
        EXPECT_THROW((module.get()->*query)(), PAssert);
    start();
    for (Query query : queries)
        EXPECT_FALSE((module.get()->*query)());
    EXPECT_EQ(log.count("the lobby window's selection not available"), 1u);

    struct Row
    {
        int32_t section;
        int32_t tab;
        const char* answers; // one per query, in their order
    };
    const Row rows[] = {
        {2, 1, "100000"}, {2, 2, "010000"}, {2, 3, "001000"}, {2, 4, "000100"}, {2, 6, "000010"},
        {2, 9, "000010"}, {2, 7, "000000"}, {3, 0, "000001"}, {3, 3, "000001"}, {1, 3, "000000"},
        {1, 1, "000000"},
    };
    for (const Row& row : rows) {
        LobbySelection selection;
        selection.section = row.section;
        selection.tab = row.tab;
        services().selection = selection;
        std::string answers;
        for (Query query : queries)
            answers += (module.get()->*query)() ? '1' : '0';
        EXPECT_EQ(answers, row.answers) << row.section << "/" << row.tab;
    }
}

class LobbyViewTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        start();
        endpoint = std::make_unique<AnalyticsEndpoint>(*module);
    }
    void TearDown() override
    {
        endpoint.reset();
        ServicesTest::TearDown();
    }
    // The screen names of the views sent, as the recorder received them.
    std::vector<std::string> sentViews()
    {
        GoogleAnalyticsConnection* connection = module->getAnalyticsConnection();
        if (!connection)
            return {};
        const size_t count = connection->queuedViews();
        EXPECT_TRUE(endpoint->pumpUntilIdle());
        std::vector<std::string> names;
        for (const RecordedHit& hit : endpoint->recorder.takeHits(count)) {
            const size_t at = hit.body.find("&cd=");
            names.push_back(hit.body.substr(at + 4, hit.body.find('&', at + 4) - at - 4));
        }
        return names;
    }
    static std::string onTheWire(const std::string& name)
    {
        return AnalyticsEndpoint::formEncoded(AnalyticsEndpoint::formEncoded(name));
    }
    std::unique_ptr<AnalyticsEndpoint> endpoint;
};

TEST_F(LobbyViewTest, ARegistrationFromTheTournamentLobbyIsSentUrlEncoded)
{
    module->trackLobbyView(true, true, true, true);
    const std::vector<std::string> first = sentViews();
    ASSERT_FALSE(first.empty());
    for (const std::string& name : first)
        EXPECT_EQ(name, onTheWire("PM/tournament_lobby/sit&ko?action=registration-success"));
    module->trackLobbyView(false, false, true, true);
    for (const std::string& name : sentViews())
        EXPECT_EQ(name, onTheWire("RM/tournament_lobby/ko_tournament?action=registration-success"));
}

TEST_F(LobbyViewTest, ARegistrationFromTheLobbyNamesTheSelectionAndNothingGoesWhileTheLobbyCannotTell)
{
    module->trackLobbyView(true, false, false, false);
    EXPECT_EQ(module->getAnalyticsConnection(), nullptr);
    EXPECT_TRUE(log.has("the lobby window's selection not available"));

    LobbySelection selection;
    selection.section = LobbySelection::sectionAllGames;
    selection.tab = 7;
    selection.lotteryGame = 1;
    services().selection = selection;
    module->trackLobbyView(false, true, false, false);
    const std::vector<std::string> names = sentViews();
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names)
        EXPECT_EQ(name, onTheWire("RM/all_games/rallo/omaha"));
}
