#include <memory>
#include <string>
#include <vector>

#include "gui/broadcaster.h"
#include "gui/myvipstatus.h"
#include "gui/orvelrewards.h"
#include "gui/tests/lobbyrecordingfixture.h"
#include "plib/commsrvtime.h"
#include "plib/perror.h"
#include "rovazuz2a/commcliconn.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
constexpr uint64_t featureRewardsProgramme = uint64_t{1} << 22; // second set
constexpr uint64_t featureTopLevelCapped = uint64_t{1} << 5;    // first set
constexpr uint64_t featureFppBundles = uint64_t{1} << 56;
constexpr uint64_t featureBit48 = uint64_t{1} << 48;
constexpr uint64_t accountExcluded = uint64_t{1} << 14;

// Counts the notifications the rewards and VIP operations raise.
class VipObserver : public Observer
{
public:
    void onRewardsModeChanged() override { ++modeChanges; }
    void onTableLookChanged() override { ++lookChanges; }
    int modeChanges = 0;
    int lookChanges = 0;
};

// The lobby's client connection: connected or not as the test says; keeps what is posted.
class LobbyConnection : public CommClientConnection
{
public:
    LobbyConnection(CommClientGuardFactory& factory, bool up) : CommClientConnection(factory)
    {
        if (up)
            state = _StateConnOk;
    }
    void post(uint32_t msgId, CommMsgBody& body) override
    {
        posted.push_back({msgId, std::string(reinterpret_cast<const char*>(body._readPtr()), body._size())});
    }
    std::vector<std::pair<uint32_t, std::string>> posted;
};

class VipTest : public LobbyRecordingTest
{
protected:
    void TearDown() override
    {
        OrvelRewards::destroyInstance();
        LobbyRecordingTest::TearDown();
    }
    void features(uint64_t first, uint64_t second) { AppModule::getLobbyModule().storeClientFeatures(first, second); }
    MyVipStatus& status() { return module->getMyVipStatus(); }

    VipObserver observer;
};

const char* const rejection = "Attempted change to 'OrvelRewards' was rejected! Mode currently set to 'NotSet'!";

struct ModeCase
{
    const char* name;
    bool feature;
    bool excluded;
    int32_t before;
    int32_t asked;
    int32_t after;
    int notifications;
    bool rejected;
};

class RewardsModeCases : public VipTest, public testing::WithParamInterface<ModeCase>
{
};

TEST_P(RewardsModeCases, ChangesOnlyWhenAllowedAndTellsTheObserversOfEachChange)
{
    const ModeCase& row = GetParam();
    features(0, featureRewardsProgramme);
    module->setRewardsMode(row.before);
    features(0, row.feature ? featureRewardsProgramme : 0);
    module->setMailFlags(row.excluded ? accountExcluded : 0);
    observer.modeChanges = 0;

    module->setRewardsMode(row.asked);
    EXPECT_EQ(module->getRewardsMode(), row.after);
    EXPECT_EQ(observer.modeChanges, row.notifications);
    EXPECT_EQ(log.count(rejection), row.rejected ? 1u : 0u);
    // The set-up's own call logged the feature on once.
    EXPECT_EQ(log.count("ORVEL_REWARDS: eCvl -> 1\n"), row.feature ? 2u : 1u);
    EXPECT_EQ(log.count("ORVEL_REWARDS: eCvl -> 0\n"), row.feature ? 0u : 1u);
    EXPECT_EQ(log.count("ORVEL_REWARDS: excluded\n"), row.excluded ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, RewardsModeCases,
    testing::Values(ModeCase{"ExcludedWhileNotSet", true, true, 0, 1, 0, 0, true},
                    ModeCase{"AgainWhileAllowed", true, false, 1, 1, 1, 0, false},
                    ModeCase{"OffWhileOn", true, false, 1, 0, 0, 1, false},
                    ModeCase{"OffWhileOnWithoutTheFeature", false, true, 1, 0, 0, 1, false},
                    ModeCase{"OnWhileAllowed", true, false, 0, 1, 1, 1, false},
                    ModeCase{"OnAfterTheFeatureWentOff", false, false, 1, 1, 0, 1, true},
                    ModeCase{"OffWhileOff", false, false, 0, 0, 0, 0, false},
                    ModeCase{"UndefinedValueIsKept", false, false, 0, 7, 7, 1, false}),
    [](const testing::TestParamInfo<ModeCase>& info) { return info.param.name; });

TEST(RewardsModeNameTest, NamesEachMode)
{
    EXPECT_STREQ(AppModule::rewardsModeName(0), "NotSet");
    EXPECT_STREQ(AppModule::rewardsModeName(1), "OrvelRewards");
    EXPECT_STREQ(AppModule::rewardsModeName(2), "Undefined");
    EXPECT_STREQ(AppModule::rewardsModeName(-1), "Undefined");
}

TEST_F(VipTest, FeatureBitsAreReadFromTheirSets)
{
    EXPECT_FALSE(module->isClientFeature2Bit22());
    EXPECT_FALSE(module->isFppBundlesOn());
    EXPECT_FALSE(module->isClientFeatureBit48());
    EXPECT_TRUE(log.has("FPPB: eFppBundles -> 0"));
    features(featureFppBundles | featureBit48 | featureRewardsProgramme, 0);
    EXPECT_FALSE(module->isClientFeature2Bit22());
    EXPECT_TRUE(module->isFppBundlesOn());
    EXPECT_TRUE(module->isClientFeatureBit48());
    EXPECT_TRUE(log.has("FPPB: eFppBundles -> 1"));
    features(0, featureRewardsProgramme);
    EXPECT_TRUE(module->isClientFeature2Bit22());
    EXPECT_EQ(log.count("ORVEL_REWARDS"), 0u);
    EXPECT_TRUE(module->isRewardsProgrammeOn());
    module->setMailFlags(accountExcluded);
    EXPECT_FALSE(module->isRewardsProgrammeOn());
}

struct BarCase
{
    const char* name;
    bool tableExcluded;
    int32_t mode;
    int32_t state;
    const char* option; // the user option, or null for its default
    bool shown;
};

class RewardsBarCases : public VipTest, public testing::WithParamInterface<BarCase>
{
};

TEST_P(RewardsBarCases, ShowsTheBarOnlyInRewardsModeWithAStateAndTheOptionOn)
{
    const BarCase& row = GetParam();
    if (row.option)
        module->setVizuOptionInt(OrvelRewards::showOnTableOption, atoi(row.option));
    features(0, featureRewardsProgramme);
    module->setRewardsMode(row.mode);
    OrvelRewards::instance().setState(row.state);
    EXPECT_EQ(module->isRewardsBarShownAtTable(row.tableExcluded), row.shown);
}

INSTANTIATE_TEST_SUITE_P(Bars, RewardsBarCases,
                         testing::Values(BarCase{"Shown", false, 1, 1, nullptr, true},
                                         BarCase{"SecondState", false, 1, 2, "1", true},
                                         BarCase{"ExcludedTable", true, 1, 1, nullptr, false},
                                         BarCase{"ModeNotSet", false, 0, 1, nullptr, false},
                                         BarCase{"NoStateYet", false, 1, 0, nullptr, false},
                                         BarCase{"OptionOff", false, 1, 1, "0", false}),
                         [](const testing::TestParamInfo<BarCase>& info) { return info.param.name; });

struct ProgressCase
{
    const char* name;
    bool onYear;
    uint64_t month;
    uint64_t year;
    uint64_t start;
    uint64_t threshold;
    int32_t percent;
};

class VipProgressCases : public VipTest, public testing::WithParamInterface<ProgressCase>
{
};

TEST_P(VipProgressCases, PercentOfTheWayToTheNextLevel)
{
    const ProgressCase& row = GetParam();
    status().currentLevel = 8;
    status().monthVpp = row.month;
    status().yearVpp = row.year;
    status().counters.onYear = row.onYear;
    status().counters.levelStart = row.start;
    status().counters.nextThreshold = row.threshold;
    int32_t percent = -1, tier = -1;
    uint64_t value = 0;
    module->getVipProgress(percent, value, tier);
    EXPECT_EQ(percent, row.percent);
    EXPECT_EQ(value, row.onYear ? row.year : row.month);
    EXPECT_EQ(tier, 1);
}

INSTANTIATE_TEST_SUITE_P(Counters, VipProgressCases,
                         testing::Values(ProgressCase{"Quarter", false, 150, 999, 100, 300, 25},
                                         ProgressCase{"AboveTheThreshold", false, 301, 0, 100, 300, 100},
                                         ProgressCase{"AtTheThreshold", false, 300, 0, 100, 300, 100},
                                         ProgressCase{"BelowTheStart", false, 99, 0, 100, 300, 0},
                                         ProgressCase{"NoPoints", false, 0, 0, 0, 300, 0},
                                         ProgressCase{"Truncated", false, 2, 0, 0, 3, 66},
                                         ProgressCase{"YearCounter", true, 999, 250, 100, 300, 75},
                                         ProgressCase{"EmptySpanAtItsStart", false, 100, 0, 100, 100, 100}),
                         [](const testing::TestParamInfo<ProgressCase>& info) { return info.param.name; });

CommSrvTime serverTime(uint16_t year, uint8_t month, uint8_t day, uint8_t hour)
{
    CommSrvTime time;
    time._year = year;
    time._month = month;
    time._day = day;
    time._hour = hour;
    return time;
}

TEST_F(VipTest, TimeLeftRunsToThePeriodEndInTheUsersZone)
{
    module->setLobbyTime(serverTime(2026, 3, 1, 12), 0);
    status().currentLevel = 3;
    status().counters.periodEnd = serverTime(2026, 4, 1, 12);
    status().counters.secondPeriodEnd = serverTime(2026, 12, 31, 12);
    module->setVizuOptionInt("TimeZone", 1);
    int64_t seconds = 0, days = 0;
    EXPECT_TRUE(module->getVipStatusTimeLeft(seconds, &days));
    EXPECT_EQ(seconds, 31 * 86400);
    EXPECT_EQ(days, 31);

    // In UTC the summer time that began meanwhile takes an hour off.
    module->setVizuOptionInt("TimeZone", 71);
    EXPECT_TRUE(module->getVipStatusTimeLeft(seconds, &days));
    EXPECT_EQ(seconds, 31 * 86400 - 3600);
    EXPECT_EQ(days, 30);
    EXPECT_TRUE(module->getVipStatusTimeLeft(seconds, nullptr));

    status().currentLevel = 4;
    module->setVizuOptionInt("TimeZone", 1);
    EXPECT_TRUE(module->getVipStatusTimeLeft(seconds, &days));
    EXPECT_EQ(days, 305);
}

TEST_F(VipTest, TimeLeftIsFalseOnceTheEndHasPassed)
{
    module->setVizuOptionInt("TimeZone", 1);
    module->setLobbyTime(serverTime(2026, 3, 1, 12), 0);
    status().currentLevel = 1;
    status().counters.periodEnd = serverTime(2026, 3, 1, 12);
    int64_t seconds = -1;
    EXPECT_TRUE(module->getVipStatusTimeLeft(seconds, nullptr));
    EXPECT_EQ(seconds, 0);
    status().counters.periodEnd = serverTime(2026, 3, 1, 11);
    EXPECT_FALSE(module->getVipStatusTimeLeft(seconds, nullptr));
    EXPECT_EQ(seconds, -3600);
}

TEST_F(VipTest, ExpiringWhenFewerDaysAreLeftThanTheWarning)
{
    module->setVizuOptionInt("TimeZone", 1);
    module->setLobbyTime(serverTime(2026, 6, 1, 0), 0);
    status().currentLevel = 2;
    status().counters.warningDays = 7;
    status().counters.periodEnd = serverTime(2026, 6, 8, 0);
    EXPECT_FALSE(module->isVipStatusExpiring());
    status().counters.periodEnd = serverTime(2026, 6, 7, 23);
    EXPECT_TRUE(module->isVipStatusExpiring());
}

struct StepCase
{
    const char* name;
    int32_t level;
    bool capped; // the top level is not offered
    uint32_t step;
    uint32_t count;
    const char* stepText;
    const char* countText;
};

class StepTextCases : public VipTest, public testing::WithParamInterface<StepCase>
{
};

TEST_P(StepTextCases, SteppedStatusCountsFiveSteps)
{
    const StepCase& row = GetParam();
    features(row.capped ? featureTopLevelCapped : 0, 0);
    status().currentLevel = row.level;
    status().counters.currentStep = row.step;
    status().counters.stepCount = row.count;
    PString text("old");
    module->getVipCurrentStepText(text);
    EXPECT_STREQ(text.c_str(), row.stepText);
    module->getVipStepCountText(text);
    EXPECT_STREQ(text.c_str(), row.countText);
}

INSTANTIATE_TEST_SUITE_P(Steps, StepTextCases,
                         testing::Values(StepCase{"SteppedLevel4", 4, true, 7, 12, "3", "5"},
                                         StepCase{"SteppedLevel5", 5, true, 4, 12, "5", "5"},
                                         StepCase{"SteppedFirstStep", 4, true, 0, 0, "1", "5"},
                                         StepCase{"Level4TopOffered", 4, false, 7, 12, "8", "12"},
                                         StepCase{"Level3Capped", 3, true, 7, 12, "8", "12"},
                                         StepCase{"Level8Capped", 8, true, 0, 3, "1", "3"},
                                         StepCase{"UnknownLevel", -1, true, 2, 4, "3", "4"}),
                         [](const testing::TestParamInfo<StepCase>& info) { return info.param.name; });

TEST_F(VipTest, SaveWithoutTheLobbysConnectionsStillRedrawsLobbyAndTables)
{
    module->saveVipStatusOptions();
    module->saveVipStatusOptions();
    EXPECT_EQ(log.count("the lobby's publish-status message 381 not available"), 1u);
    EXPECT_EQ(log.count("sendClientPersistentOptions not available"), 1u);
    EXPECT_EQ(lobbyEngine->posted,
              (std::vector<std::string>{"( LobbyModule ) Signal: 15", "( LobbyModule ) Signal: 15"}));
    EXPECT_EQ(observer.lookChanges, 2);
}

TEST_F(VipTest, SavePublishesTheFlagOnlyWhileTheLobbysConnectionIsUp)
{
    module->setAuth(AppModule::AuthCredentials{PString("ann"), PString("secret"), false});
    status().publish = true;
    LobbyConnection down(module->getUniformGuardFactory(), false);
    AppModule::getLobbyModule().setClientConnection(&down);
    module->saveVipStatusOptions();
    EXPECT_TRUE(down.posted.empty());

    LobbyConnection up(module->getUniformGuardFactory(), true);
    AppModule::getLobbyModule().setClientConnection(&up);
    module->saveVipStatusOptions();
    status().publish = false;
    module->saveVipStatusOptions();
    AppModule::getLobbyModule().setClientConnection(nullptr);
    ASSERT_EQ(up.posted.size(), 2u);
    EXPECT_EQ(up.posted[0], (std::pair<uint32_t, std::string>{381, std::string("ann\0\1", 5)}));
    EXPECT_EQ(up.posted[1], (std::pair<uint32_t, std::string>{381, std::string("ann\0\0", 5)}));
    EXPECT_EQ(log.count("381 not available"), 0u);
    EXPECT_EQ(observer.lookChanges, 3);
}

using VipNoLobbyTest = AppModuleTest;

TEST_F(VipNoLobbyTest, SaveNeedsTheLobbyModule)
{
    VipObserver observer;
    EXPECT_THROW(module->saveVipStatusOptions(), PAssert);
    EXPECT_EQ(observer.lookChanges, 0);
}
} // namespace
