#include "gui/clientsettings.h"

#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/appfeaturevisibility.h"
#include "gui/lobbymodule.h"
#include "gui/platformqueries.h"
#include "gui/tests/appmoduletestutil.h"
#include "gui/tests/rulebodyutil.h"
#include "gui/tests/targetingtestobjects.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
constexpr uint64_t bit(unsigned n)
{
    return uint64_t{1} << n;
}

// A rule that applies to everybody, and one that excludes the user (whose web id is empty).
constexpr const char* everybody = "";
constexpr const char* excluded = "web-id-filter: '9'";

// The client settings over a started module; the process-wide rule holder starts and ends empty.
// Records the settings' notifications in the order they arrive.
class ClientSettingsTest : public AppModuleTest, public Observer
{
protected:
    void SetUp() override
    {
        AppModuleTest::SetUp();
        start();
        AppFeatureVisibility::instance().attach();
        settings().attach();
        app::store(CommMsgBody());
        heard.clear();
    }
    void TearDown() override
    {
        app::store(CommMsgBody());
        // The process-wide observers listen only while a test of them runs.
        settings().detach();
        AppFeatureVisibility::instance().detach();
        detach();
        AppModuleTest::TearDown();
    }

    static ClientSettings& settings() { return ClientSettings::instance(); }
    void logIn(bool in)
    {
        if (in)
            module->confirmAuth(nullptr, 1, false);
        else
            module->clearAuth(nullptr, 0);
    }
    static void features(uint64_t on) { AppModule::getLobbyModule().storeClientFeatures(on, 0); }

    void onClientSettingChanged(int32_t value) override { heard.push_back("setting " + std::to_string(value)); }
    void onClientSwitch44Changed(bool on) override { heard.push_back("cv " + std::to_string(on)); }
    void onClientSwitch45Changed(bool on) override { heard.push_back("vv " + std::to_string(on)); }
    void onClientSwitch47Changed(bool on) override { heard.push_back("sv " + std::to_string(on)); }
    void onClientSwitch48Changed(bool on) override { heard.push_back("dv " + std::to_string(on)); }
    void onClientSettingsChanged() override { heard.push_back("live events"); }

    std::vector<std::string> heard;
};

struct ValueCase
{
    const char* name;
    bool loggedIn;
    uint64_t features;
    bool showSports;
    bool showCasinoGames;
    bool sportsExcluded;
    RuleEntries rules;
    int32_t sports;       // sportsValue, also "sa"
    int32_t socialCasino; // socialCasinoValue, also "sca"
    int32_t sv;
    int32_t scv;
    int32_t sxa;
};

const ValueCase valueCases[] = {
    {"no lists: sports by its default, social casino not", true, bit(41), true, true, false, {}, 0, 6, 0, 6, 19},
    {"no lists, logged in without the logged-in sports feature", true, 0, true, true, false, {}, 18, 6, 18, 6, 19},
    {"server rules refuse sports and grant social casino", true, bit(41), true, true, false,
     {{"sports", excluded}, {"social-casino", everybody}}, 6, 0, 6, 0, 19},
    {"not logged in: sports through sports-non-auth by its default", false, bit(40), true, true, false, {}, 0, 4, 0,
     4, 19},
    {"not logged in without the not-logged-in sports feature", false, bit(41), true, true, false, {}, 4, 4, 4, 4, 19},
    {"not logged in, sports-non-auth refuses", false, bit(40) | bit(41), true, true, false,
     {{"sports-non-auth", excluded}}, 4, 4, 4, 4, 19},
    {"not logged in: social casino through social-casino-non-auth", false, 0, true, true, false,
     {{"social-casino-non-auth", everybody}}, 4, 0, 4, 0, 19},
    {"the account is excluded from sports", true, bit(40) | bit(41), true, true, true, {}, 17, 6, 17, 6, 19},
    {"show-sports option off: sv 16, sa the sports value", true, bit(41), false, true, false, {}, 0, 6, 16, 6, 19},
    {"show-sports option off with sports refused", true, bit(41), false, true, false, {{"sports", excluded}}, 6, 6,
     16, 6, 19},
    {"show-casino-games option off: scv 2, sca the value", true, 0, true, false, false,
     {{"social-casino", everybody}}, 18, 0, 18, 2, 19},
    {"external sportsbook feature on: sxa as sv", true, bit(41) | bit(47), true, true, false, {}, 0, 6, 0, 6, 0},
    {"external sportsbook feature on, option off", true, bit(41) | bit(47), false, true, false, {}, 0, 6, 16, 6, 16},
};

class ClientSettingsValues : public ClientSettingsTest, public testing::WithParamInterface<ValueCase>
{
};

} // namespace

TEST_P(ClientSettingsValues, CombineTheRulesWithTheApplication)
{
    const ValueCase& c = GetParam();
    logIn(c.loggedIn);
    features(c.features);
    module->setVizuOptionInt("ShowSports", c.showSports ? 1 : 0);
    module->setVizuOptionInt("ShowCasinoGames", c.showCasinoGames ? 1 : 0);
    module->setMailFlags(c.sportsExcluded ? bit(4) : 0);
    app::store(ruleBody(c.rules));

    EXPECT_EQ(settings().sportsValue(), c.sports);
    EXPECT_EQ(settings().socialCasinoValue(), c.socialCasino);
    EXPECT_EQ(settings().switchValue(ClientSettings::switchSa), c.sports);
    EXPECT_EQ(settings().switchValue(ClientSettings::switchSca), c.socialCasino);
    EXPECT_EQ(settings().switchValue(ClientSettings::switchSv), c.sv);
    EXPECT_EQ(settings().switchValue(ClientSettings::switchScv), c.scv);
    EXPECT_EQ(settings().switchValue(ClientSettings::switchSxa), c.sxa);
    EXPECT_EQ(settings().saSwitch(), c.sports == 0);
    EXPECT_EQ(settings().scaSwitch(), c.socialCasino == 0);
    EXPECT_EQ(settings().svSwitch(), c.sv == 0);
    EXPECT_EQ(settings().scvSwitch(), c.scv == 0);
    EXPECT_EQ(settings().sxaSwitch(), c.sxa == 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClientSettingsValues, testing::ValuesIn(valueCases),
                         [](const testing::TestParamInfo<ValueCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             return name;
                         });

TEST_F(ClientSettingsTest, TheReservedSwitchesAreFixedOff)
{
    logIn(true);
    features(~uint64_t{0});
    app::store(ruleBody({{"sports", everybody}, {"social-casino", everybody}}));
    // "da" is left to the log test.
    const ClientSettings::SwitchCode reserved[] = {ClientSettings::switchCv, ClientSettings::switchVv,
                                                   ClientSettings::switchDv, ClientSettings::switchCa,
                                                   ClientSettings::switchVa};
    for (ClientSettings::SwitchCode code : reserved) {
        EXPECT_EQ(settings().switchValue(code), 1) << code;
        EXPECT_FALSE(settings().isSwitchOn(code)) << code;
    }
}

TEST_F(ClientSettingsTest, ASwitchLogsItsValueOnlyWhenItChanged)
{
    // "da" is asked nowhere else: its first query meets the start value -1.
    EXPECT_EQ(settings().switchValue(ClientSettings::switchDa), 1);
    EXPECT_EQ(settings().switchValue(ClientSettings::switchDa), 1);
    EXPECT_EQ(log.count("{da} value 1\n"), 1u);

    logIn(true);
    features(bit(41));
    module->setVizuOptionInt("ShowSports", 1);
    EXPECT_TRUE(settings().svSwitch());
    module->setVizuOptionInt("ShowSports", 0);
    EXPECT_FALSE(settings().svSwitch());
    EXPECT_FALSE(settings().svSwitch());
    EXPECT_EQ(log.count("{sv} value 16\n"), 1u);
    module->setVizuOptionInt("ShowSports", 1);
    EXPECT_TRUE(settings().svSwitch());
    EXPECT_EQ(log.count("{sv} value 0\n"), 2u) << log.text();
}

TEST_F(ClientSettingsTest, OnlyMacOs106AndOlderIsTooOldForSports)
{
    struct Case
    {
        OsVersion os;
        bool tooOld;
    };
    const Case cases[] = {
        {{"macOS", 10, 6, 8}, true},  {{"macOS", 10, 0, 0}, true},   {{"macOS", 10, 7, 0}, false},
        {{"macOS", 10, 15, 7}, false}, {{"macOS", 11, 0, 0}, false}, {{"macOS", 14, 2, 1}, false},
        {{"Linux", 10, 6, 0}, false}, {{"Linux", 2, 6, 32}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClientSettings::isOsTooOldForSports(c.os), c.tooOld)
            << c.os.name << " " << c.os.major << "." << c.os.minor;
    const OsVersion here = getOsVersion();
    EXPECT_STREQ(here.name, "Linux");
    EXPECT_GT(here.major, 0);
    EXPECT_FALSE(ClientSettings::isOsTooOldForSports(here));
}

TEST_F(ClientSettingsTest, HelpPortalModeAndLiveEventsFollowTheRules)
{
    logIn(true);
    app::store(ruleBody({{"help-support-portal", everybody}, {"live-events-on-top", everybody}}));
    EXPECT_EQ(settings().helpSupportPortalMode(), 0) << "without the client feature";
    EXPECT_TRUE(settings().isLiveEventsOnTop());
    features(bit(24));
    EXPECT_EQ(settings().helpSupportPortalMode(), 1);
    EXPECT_TRUE(module->isHelpSupportPortal());
    EXPECT_TRUE(module->isPlainHelpSupportPortal());
    app::store(ruleBody({{"help-support-portal-cs-after-search", everybody}, {"live-events-on-top", excluded}}));
    EXPECT_EQ(settings().helpSupportPortalMode(), 3);
    EXPECT_FALSE(module->isPlainHelpSupportPortal());
    EXPECT_FALSE(settings().isLiveEventsOnTop());
    app::store(CommMsgBody());
    EXPECT_EQ(settings().helpSupportPortalMode(), 0);
    EXPECT_FALSE(module->isHelpSupportPortal());
    EXPECT_TRUE(module->isPlainHelpSupportPortal());
}

TEST_F(ClientSettingsTest, TheModuleAsksThePublishedUserLists)
{
    EXPECT_EQ(module->evaluateUserRule("Pupil", 7), 7);
    app::store(ruleBody({{"Pupil", everybody}, {"Other", excluded}}));
    EXPECT_EQ(module->evaluateUserRule("pupil", 7), 1);
    EXPECT_EQ(module->evaluateUserRule("Other", 7), -1);
}

TEST_F(ClientSettingsTest, TheRulesSwitchKeywordsReadTheSwitches)
{
    logIn(true);
    features(bit(41));
    app::store(ruleBody({{"promo", "sports-visible"},
                         {"casino-promo", "social-casino-visible"},
                         // A switch's own list asking for the switch: answered off inside.
                         {"social-casino", "social-casino-visible"},
                         {"sports", "sports-visible"}}));
    const TargetingRuleSet& rules = AppFeatureVisibility::instance().getUserRules();
    EXPECT_EQ(settings().socialCasinoValue(), 6);
    EXPECT_EQ(rules.evaluate("casino-promo", 9), 0);
    EXPECT_EQ(settings().sportsValue(), 6);
    EXPECT_EQ(rules.evaluate("promo", 9), 0);

    app::store(ruleBody({{"promo", "sports-visible"}, {"casino-promo", "social-casino-visible"}}));
    EXPECT_TRUE(settings().svSwitch());
    EXPECT_EQ(rules.evaluate("promo", 9), 1);
    EXPECT_EQ(rules.evaluate("casino-promo", 9), 0) << "social casino is not granted";
    module->setVizuOptionInt("ShowSports", 0);
    EXPECT_EQ(rules.evaluate("promo", 9), 0);
}

TEST_F(ClientSettingsTest, ARuleUpdateRaisesTheChangedSettingsInOrder)
{
    logIn(true);
    features(bit(24) | bit(41));
    app::store(ruleBody({{"sports", excluded}}));
    EXPECT_EQ(heard, std::vector<std::string>{"sv 0"});
    heard.clear();
    app::store(ruleBody({{"help-support-portal-no-cs", everybody}, {"live-events-on-top", everybody}}));
    EXPECT_EQ(heard, (std::vector<std::string>{"setting 4", "sv 1", "live events"}));
    heard.clear();
    app::store(ruleBody({{"help-support-portal-no-cs", everybody}}));
    EXPECT_EQ(heard, std::vector<std::string>{"live events"}) << "only live events on top changed";
    heard.clear();
    app::store(ruleBody({{"help-support-portal-no-cs", everybody}, {"unrelated", everybody}}));
    EXPECT_TRUE(heard.empty());
}

TEST_F(ClientSettingsTest, NothingHappensWithoutPreviousRules)
{
    logIn(true);
    features(bit(24) | bit(41));
    app::store(ruleBody({{"live-events-on-top", everybody}, {"sports", excluded}}));
    heard.clear();
    const size_t lines = log.count("} value ");
    Broadcaster::instance().notifyFeatureVisibilityChanged(nullptr);
    Broadcaster::instance().notifyUserFlagsChanged(1);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(log.count("} value "), lines);
}

// A body loaded, stored byte for byte in "app.store" and restored by a new holder answers the same in
// every list; on the next body the replaced rules reach the client settings, which compare each
// switch with the new rules first and the old ones second.
TEST_F(ClientSettingsTest, RulesThroughTheWholePathReachTheClientSettings)
{
    logIn(true);
    features(bit(24) | bit(41) | bit(47));
    const RuleEntries published = {
        {"sports", "class: 'user'; web-id-filter: '9'"},
        {"live-events-on-top", "class: 'user'"},
        {"help-support-portal-cs", "class: 'user'; platform: 'ios'"},
        {"help-support-portal", "class: 'user'; platform: 'mac'"},
        {"--table-theme-dark", "class: 'poker'; real-money"},
        {"--table-theme-dark", "class: 'user'"},
        {"--table-theme-pm", "class: 'poker'; play-money"},
        {"Hidden", "class: 'disabled'"},
    };
    const CommMsgBody body = ruleBody(published);
    app::store(body);
    EXPECT_EQ(htmltest::readFile(AppFeatureVisibility::storePath().c_str()), bytesOf(body));

    AppFeatureVisibility restored;
    app::restore(restored);
    const AppFeatureVisibility& current = AppFeatureVisibility::instance();
    const TestPokerFeature table; // a real-money cash table
    for (const auto& [name, text] : published) {
        const char* list = name.c_str();
        EXPECT_EQ(restored.getUserRules().evaluate(list, -5), current.getUserRules().evaluate(list, -5)) << list;
        EXPECT_EQ(restored.getGameRules().evaluateOther(table, list, -5),
                  current.getGameRules().evaluateOther(table, list, -5))
            << list;
    }
    EXPECT_EQ(settings().helpSupportPortalMode(&restored), 1);
    EXPECT_EQ(settings().switchValue(ClientSettings::switchSv, &restored), 6);
    EXPECT_TRUE(settings().isLiveEventsOnTop(&restored));
    EXPECT_EQ(settings().switchValue(ClientSettings::switchSxa, &restored), 6);

    heard.clear();
    const size_t svLinesBefore = log.count("{sv} value ");
    app::store(ruleBody({{"help-support-portal-cs", "class: 'user'"}}));
    EXPECT_EQ(heard, (std::vector<std::string>{"setting 2", "sv 1", "live events"}));
    const std::string text = log.text();
    const size_t available = text.rfind("{sv} value 0\n");
    const size_t refused = text.rfind("{sv} value 6\n");
    ASSERT_NE(available, std::string::npos);
    ASSERT_NE(refused, std::string::npos);
    EXPECT_LT(available, refused) << "the new rules are asked first";
    EXPECT_EQ(log.count("{sv} value "), svLinesBefore + 2);
    EXPECT_EQ(access(AppFeatureVisibility::storePath().c_str(), F_OK), 0);
}
