#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "gui/appfeaturevisibility.h"
#include "gui/commclientprocessor.h"
#include "gui/systemhealth.h"
#include "gui/tests/appmoduletestutil.h"
#include "gui/tests/rulebodyutil.h"
#include "gui/useraccount.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/tests/commcliconntest.h"

namespace
{
TEST(SystemHealthChannelTest, LocaleZeroKeepsThePlainChannel)
{
    EXPECT_STREQ(SystemHealthSubscriber::channelFor(0).c_str(), "restart");
    EXPECT_STREQ(SystemHealthSubscriber::channelFor(3).c_str(), "restart.3");
    EXPECT_STREQ(SystemHealthSubscriber::channelFor(12).c_str(), "restart.12");
}

// The system-health subscriber on the application's subscriber pool, whose link is up; the test
// plays the lobby server's side of the subscription.
class SystemHealthSubscriberTest : public AppModuleTest
{
protected:
    void SetUp() override
    {
        AppModuleTest::SetUp();
        start();
        processor = &module->createConnectionPoolHolder(transport);
        CommMsgBody up;
        _CommMsg connect(_COMM_MSGTYPE_PHYSICAL_CONNECT, 0, up);
        processor->processMessage(connect);
        transport.posted.clear();
    }
    void TearDown() override
    {
        module->destroyConnectionPoolHolder();
        AppModuleTest::TearDown();
    }
    // The id the subscriber's request names.
    uint32_t requestId()
    {
        _CommMsg request = transport.take();
        EXPECT_EQ(request.type, _COMM_MSGTYPE_SUBSCRIPTION_REQUEST);
        CommMsgParser parser(request.body);
        uint32_t id = 0;
        const char* server = "";
        const char* object = "";
        const char* channel = "";
        parser.parseUINT32(id).parseString(server).parseString(object).parseString(channel);
        EXPECT_STREQ(server, AppModule::getLobbyModule().serverAddress().c_str());
        EXPECT_STREQ(object, "LobbyServerInstance");
        EXPECT_STREQ(channel, "restart");
        return id;
    }

    CliConnTestInterface transport;
    _CommClientProcessor* processor = nullptr;
};

TEST_F(SystemHealthSubscriberTest, AChannelClosedBeforeAnyNoticeReleasesTheSubscriberSilently)
{
    new SystemHealthSubscriber();
    ASSERT_NE(SystemHealthSubscriber::current(), nullptr);
    const uint32_t id = requestId();

    CommMsgBody error;
    error.composeUINT16(12).composeString("no such channel");
    _CommMsg closed = serverMsg(_COMM_MSGTYPE_SUBSCRIPTION_FATALERROR, {id, 0}, std::move(error));
    processor->processMessage(closed);

    EXPECT_EQ(SystemHealthSubscriber::current(), nullptr) << "deleted by the pool";
    std::vector<Dialog*> notices;
    EXPECT_EQ(module->collectDialogsById(SystemHealthSubscriber::dialogIdValue, notices), 0u);
    EXPECT_FALSE(log.has("SystemHealth "));
    EXPECT_EQ(transport.timerCount(_COMM_MSGTYPE_CLISUBSCRPOOL_TIMER), 0) << "no new attempt";
}

TEST(CountryRuleTest, CasesOfTheCountryRule)
{
    const struct
    {
        const char* name;
        const char* country;
        std::vector<PString> list;
        bool deny;
        bool passes;
    } cases[] = {
        {"no country passes a deny list", "", {"DE", "FR"}, true, true},
        {"no country passes an allow list", "", {"DE"}, false, true},
        {"empty list passes", "GB", {}, false, true},
        {"denied country, other case", "fr", {"DE", "FR"}, true, false},
        {"allowed country, other case", "de", {"DE"}, false, true},
        {"denied country", "FR", {"DE", "FR"}, true, false},
        {"country past a deny list", "GB", {"DE", "FR"}, true, true},
        {"country past an allow list", "GB", {"DE"}, false, false},
        {"allowed country", "DE", {"DE"}, false, true},
        {"country before the allow list's entry", "AT", {"DE"}, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppModule::passesCountryRule(c.country, c.list, c.deny), c.passes) << c.name;
}

class PlayMoneyTable : public PokerFeatureInter
{
public:
    uint32_t gameDescriptor() const override { return 0; }
    uint64_t gameVariantBits() const override { return 1; }
    bool isQuop() const override { return false; }
    bool isPlayMoney() const override { return true; }
    const char* currencyCode() const override { return ""; }
    uint32_t stakes() const override { return 0; }
    uint32_t buyIn() const override { return 0; }
    uint32_t tournamentKind() const override { return 1; }
    int32_t entrants() const override { return 0; }
    int32_t tableSize() const override { return 9; }
    bool isReplay() const override { return false; }
};

class FeatureItemTest : public AppModuleTest
{
protected:
    void SetUp() override
    {
        AppModuleTest::SetUp();
        start();
        app::store(ruleBody({{"On", "class: 'user'"},
                             {"Off", "class: 'user'; flag: 'banned'"},
                             {"PlayMoney", "class: 'poker'; play-money"},
                             {"RealMoney", "class: 'poker'; real-money"}}));
        item.brandMask = 0x1;
        item.siteMask = 0x200;
        item.userRuleList = "On";
        item.gameRuleList = "PlayMoney";
    }
    void TearDown() override
    {
        app::store(CommMsgBody());
        AppFeatureVisibility::instance().detach();
        currentUserAccount.country = "";
        AppModuleTest::TearDown();
    }
    FeatureItemConditions item;
};

TEST_F(FeatureItemTest, ItemsNeedTheEditionTheCountryAndAUserListAnsweringOne)
{
    const struct
    {
        const char* name;
        void (*change)(FeatureItemConditions&);
        bool visible;
    } cases[] = {
        {"as published", [](FeatureItemConditions&) {}, true},
        {"another brand", [](FeatureItemConditions& c) { c.brandMask = 0x2; }, false},
        {"another site", [](FeatureItemConditions& c) { c.siteMask = 0x1; }, false},
        {"empty user list name", [](FeatureItemConditions& c) { c.userRuleList = ""; }, false},
        {"user list answering 0", [](FeatureItemConditions& c) { c.userRuleList = "Off"; }, false},
        {"unknown user list", [](FeatureItemConditions& c) { c.userRuleList = "Missing"; }, false},
        {"denied country", [](FeatureItemConditions& c) { c.denyCountries = true, c.countries = {"NL"}; }, false},
        {"allowed country", [](FeatureItemConditions& c) { c.countries = {"NL"}; }, true},
    };
    currentUserAccount.country = "nl";
    for (const auto& c : cases) {
        FeatureItemConditions conditions = item;
        c.change(conditions);
        EXPECT_EQ(isFeatureItemVisible(conditions), c.visible) << c.name;
    }
}

TEST_F(FeatureItemTest, GameObjectsAreAskedOnlyThroughANamedGameList)
{
    PlayMoneyTable table;
    EXPECT_TRUE(isFeatureItemVisibleFor(item, table));
    item.gameRuleList = "RealMoney";
    EXPECT_FALSE(isFeatureItemVisibleFor(item, table));
    item.gameRuleList = "";
    EXPECT_FALSE(isFeatureItemVisibleFor(item, table));
}

TEST_F(FeatureItemTest, EntryKindsDecideWhoMaySeeThem)
{
    PlayMoneyTable table;
    FeatureEntry entry;
    entry.conditions = item;
    const struct
    {
        int32_t kind;
        bool flag;
        bool visible;
    } cases[] = {{1, false, true}, {1, true, true}, {2, false, true}, {2, true, false}, {0, false, false}, {3, false, false}};
    for (const auto& c : cases) {
        entry.kind = c.kind;
        EXPECT_EQ(isFeatureEntryVisible(entry, c.flag), c.visible) << c.kind << " " << c.flag;
        EXPECT_EQ(isFeatureEntryVisibleFor(entry, table, c.flag), c.visible) << c.kind << " " << c.flag;
    }
}
} // namespace
