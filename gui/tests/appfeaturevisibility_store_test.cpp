#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "gui/appfeaturevisibility.h"
#include "gui/tests/appmoduletestutil.h"
#include "gui/tests/rulebodyutil.h"
#include "plib/perror.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
// A real-money cash table.
class CashTable : public PokerFeatureInter
{
public:
    uint32_t gameDescriptor() const override { return 0; }
    uint64_t gameVariantBits() const override { return 1; }
    bool isQuop() const override { return false; }
    bool isPlayMoney() const override { return false; }
    const char* currencyCode() const override { return "EUR"; }
    uint32_t stakes() const override { return 200; }
    uint32_t buyIn() const override { return 0; }
    uint32_t tournamentKind() const override { return 1; }
    int32_t entrants() const override { return 0; }
    int32_t tableSize() const override { return 6; }
    bool isReplay() const override { return false; }
};

const RuleEntries publishedRules = {
    {"Always", "class: 'user'"},
    {"Never", "class: 'user'; flag: 'banned'"},
    {"Always", "class: 'user'; platform: 'web'"},
    {"--table-theme-dark", "class: 'poker'; real-money"},
    {"--table-theme-dark", "class: 'user'"},
    {"--table-theme-light", "class: 'poker'; real-money"},
    {"--table-theme-light", "class: 'user'; flag: 'banned'"},
    {"--table-theme-pm", "class: 'poker'; play-money"},
    {"Hidden", "class: 'disabled'"},
};

// The process-wide holder over a started module; every test starts and ends with no rules.
class AppFeatureVisibilityTest : public AppModuleTest, public Observer
{
protected:
    void SetUp() override
    {
        AppModuleTest::SetUp();
        start();
        // The process-wide holder listens only while a test of it runs.
        holder().attach();
        clearRules();
        for (int i = 0; i < 4; ++i)
            targetingBduaValue(i) = -1;
        notifications.clear();
    }
    void TearDown() override
    {
        clearRules();
        holder().detach();
        detach();
        AppModuleTest::TearDown();
    }
    static void clearRules()
    {
        app::store(CommMsgBody());
        app::loadSiteRules(CommMsgBody());
    }
    static std::string storeFile() { return AppFeatureVisibility::storePath().c_str(); }

    void onFeatureVisibilityChanged(const AppFeatureVisibility* previous) override
    {
        notifications.push_back(previous ? previous->getUserRules().evaluate("Always", -5) : 100);
    }

    AppFeatureVisibility& holder() { return AppFeatureVisibility::instance(); }
    // What each published list answers now.
    std::vector<int32_t> answers(const AppFeatureVisibility& rules)
    {
        CashTable table;
        return {rules.getUserRules().evaluate("Always", -5), rules.getUserRules().evaluate("Never", -5),
                rules.getUserRules().evaluate("--table-theme-dark", -5),
                rules.getUserRules().evaluate("Hidden", -5),
                rules.getGameRules().evaluateOther(table, "--table-theme-dark", -5),
                rules.getGameRules().evaluateOther(table, "--table-theme-pm", -5)};
    }

    // The previous holder's answer to "Always" per notification; 100 for one without rules.
    std::vector<int32_t> notifications;
};

TEST_F(AppFeatureVisibilityTest, AStoredBodyComesBackByteForByteAndAnswersTheSame)
{
    const CommMsgBody body = ruleBody(publishedRules);
    app::store(body);
    EXPECT_EQ(htmltest::readFile(storeFile()), bytesOf(body));
    const std::vector<int32_t> before = answers(holder());
    EXPECT_EQ(before, (std::vector<int32_t>{1, 0, 1, -5, 1, 0}));

    AppFeatureVisibility restored;
    app::restore(restored);
    EXPECT_EQ(answers(restored), before);
    EXPECT_EQ(notifications, std::vector<int32_t>{-5}) << "the previous holder had no rules";
}

TEST_F(AppFeatureVisibilityTest, AnEmptyBodyDeletesTheStoreAndStillHandsOverThePreviousRules)
{
    app::store(ruleBody(publishedRules));
    ASSERT_EQ(access(storeFile().c_str(), F_OK), 0);
    notifications.clear();
    app::store(CommMsgBody());
    EXPECT_NE(access(storeFile().c_str(), F_OK), 0);
    EXPECT_TRUE(holder().getUserRules().isEmpty());
    EXPECT_TRUE(holder().getGameRules().isEmpty());
    EXPECT_EQ(notifications, std::vector<int32_t>{1}) << "the previous rules answer as before";
}

TEST_F(AppFeatureVisibilityTest, ABodyThatDoesNotParseLeavesTheRulesEmptyAndTheStoreUntouched)
{
    const CommMsgBody good = ruleBody(publishedRules);
    app::store(good);
    notifications.clear();
    CommMsgBody broken;
    broken.composeUINT32(2);
    EXPECT_THROW(app::store(broken), PError);
    EXPECT_TRUE(holder().getUserRules().isEmpty());
    EXPECT_EQ(htmltest::readFile(storeFile()), bytesOf(good));
    EXPECT_TRUE(notifications.empty());
}

TEST_F(AppFeatureVisibilityTest, ADamagedOrEmptyStoreIsLoggedAndRestoresNothing)
{
    const std::string whole = bytesOf(ruleBody(publishedRules));
    for (const std::string& content : {std::string(), whole.substr(0, whole.size() - 3)}) {
        htmltest::writeFile(storeFile(), content);
        AppFeatureVisibility restored;
        app::restore(restored);
        EXPECT_TRUE(restored.getUserRules().isEmpty()) << content.size();
        EXPECT_TRUE(restored.getGameRules().isEmpty()) << content.size();
    }
    EXPECT_EQ(log.count("' in app::restore"), 2u);
}

TEST_F(AppFeatureVisibilityTest, BduaUpdatesOfKind20SetTheFourBytes)
{
    app::store(ruleBody(publishedRules));
    notifications.clear();
    Broadcaster::instance().notifyBduaUpdated(20, 0x04030201);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(targetingBduaValue(i), i + 1);
    EXPECT_EQ(module->getUserIniInt("User", "Bdua20", -1), 0x04030201);
    EXPECT_EQ(notifications, std::vector<int32_t>{100});
    Broadcaster::instance().notifyBduaUpdated(20, 0x04030201);
    EXPECT_EQ(notifications.size(), 1u) << "nothing changed";

    Broadcaster::instance().notifyBduaUpdated(19, 0x05050505);
    EXPECT_EQ(targetingBduaValue(0), 1);
    EXPECT_EQ(module->getUserIniInt("User", "Bdua20", -1), 0x04030201);
    EXPECT_EQ(notifications.size(), 1u);

    for (int i = 0; i < 4; ++i)
        targetingBduaValue(i) = -1;
    AppFeatureVisibility restored;
    app::restore(restored);
    EXPECT_EQ(targetingBduaValue(3), 4) << "restored from user.ini";
}

TEST_F(AppFeatureVisibilityTest, AccountNotificationsTellOnlyWhileUserRulesAreLoaded)
{
    holder();
    Broadcaster::instance().notifyAccountFlagsChanged(1);
    EXPECT_TRUE(notifications.empty());
    app::store(ruleBody(publishedRules));
    notifications.clear();
    Broadcaster& hub = Broadcaster::instance();
    hub.notifyRewardsFlagsStored(1);
    hub.notifyUserFlagsChanged(1);
    hub.notifyAppEvent6(1);
    hub.notifyAccountFlagsChanged(1);
    hub.notifyAppEvent9(1);
    hub.notifyMailFlagsChanged(1);
    hub.notifyLobbyConnectionMessage();
    hub.notifyAuthConnectionChanged(nullptr);
    hub.notifyLobbyModuleRecreated();
    EXPECT_EQ(notifications, std::vector<int32_t>(9, 100));
}

TEST_F(AppFeatureVisibilityTest, SiteRulesKeepOnlyUserEntriesAndAreNeitherStoredNorTold)
{
    app::loadSiteRules(ruleBody(publishedRules));
    EXPECT_EQ(holder().getSiteRules().evaluate("Always", -5), 1);
    EXPECT_EQ(holder().getSiteRules().evaluate("--table-theme-pm", -5), -5) << "a poker entry is dropped";
    EXPECT_NE(access(storeFile().c_str(), F_OK), 0);
    EXPECT_TRUE(notifications.empty());
}

TEST_F(AppFeatureVisibilityTest, CollectFeaturesNamesTheMatchingListsWithoutThePrefix)
{
    app::store(ruleBody(publishedRules));
    CashTable table;
    std::vector<PString> names;
    EXPECT_EQ(holder().collectFeatures(table, names, "--table-theme-"), 1u);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_STREQ(names[0].c_str(), "dark") << "light's user list answers 0, pm's game list does not match";
}
} // namespace
