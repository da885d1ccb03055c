#include <memory>
#include <string>
#include <vector>

#include "gui/myvipstatus.h"
#include "gui/tests/lobbyrecordingfixture.h"
#include "plib/perror.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
struct TierCase
{
    int32_t level;
    int32_t tier;
};

class VipTierCases : public testing::TestWithParam<TierCase>
{
};

TEST_P(VipTierCases, FollowsTheLevelOrder)
{
    EXPECT_EQ(vipTierOfLevel(GetParam().level), GetParam().tier);
}

INSTANTIATE_TEST_SUITE_P(Levels, VipTierCases,
                         testing::Values(TierCase{0, 0}, TierCase{8, 1}, TierCase{1, 2}, TierCase{2, 3},
                                         TierCase{3, 4}, TierCase{4, 5}, TierCase{5, 6}, TierCase{6, 0},
                                         TierCase{7, 0}, TierCase{9, 0}, TierCase{100, 0}, TierCase{-1, 0}),
                         [](const testing::TestParamInfo<TierCase>& info) {
                             return "Level" + (info.param.level < 0 ? std::string("Unknown")
                                                                    : std::to_string(info.param.level));
                         });

std::vector<uint8_t> bytesOf(const CommMsgBody& body)
{
    return std::vector<uint8_t>(body._readPtr(), body._readPtr() + body._size());
}

CommMsgBody bodyOf(const std::vector<uint8_t>& bytes)
{
    CommMsgBody body;
    if (!bytes.empty())
        memcpy(body._append(bytes.size()), bytes.data(), bytes.size());
    return body;
}

TEST(MyVipStatusTest, StartsWithTheDefaultsOfTheOptionDialogs)
{
    const MyVipStatus status;
    EXPECT_EQ(status.currentLevel, MyVipStatusProgress::levelUnknown);
    EXPECT_EQ(status.barKind, MyVipStatusProgress::barNone);
    EXPECT_FALSE(status.publish);
    EXPECT_FALSE(status.myStatus);
    EXPECT_TRUE(status.playerStatus);
    EXPECT_TRUE(status.lobbyLink);
    CommMsgBody body;
    status.compose(body);
    EXPECT_EQ(bytesOf(body), (std::vector<uint8_t>{3, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
}

TEST(MyVipStatusTest, ComposesTheOptionBodyInItsOrderWithoutThePublishFlag)
{
    MyVipStatus status;
    status.barKind = MyVipStatusProgress::barVppGoal;
    status.targetLevel = 8;
    status.goalCounter = 3;
    status.goalValue = 0x01020304;
    status.goalSound = true;
    status.myStatus = true;
    status.playerStatus = false;
    status.imageStyle = 0xA0B0C0D0;
    status.lobbyLink = false;
    status.publish = true;
    CommMsgBody body;
    status.compose(body);
    EXPECT_EQ(bytesOf(body), (std::vector<uint8_t>{2, 8, 3, 1, 2, 3, 4, 1, 1, 0, 0xA0, 0xB0, 0xC0, 0xD0, 0}));
}

TEST(MyVipStatusTest, PeriodEndOfTheYearlyLevelsIsTheSecondDate)
{
    MyVipStatusProgress progress;
    progress.counters.periodEnd._year = 2026;
    progress.counters.secondPeriodEnd._year = 2027;
    for (int32_t level : {-1, 0, 8, 1, 2, 3, 6})
        EXPECT_EQ(progress.periodEnd()._year, 2026) << level;
    for (int32_t level : {4, 5}) {
        progress.currentLevel = level;
        EXPECT_EQ(progress.periodEnd()._year, 2027) << level;
    }
}

class MyVipStatusParseTest : public LobbyRecordingTest
{
protected:
    std::vector<std::string> redraws() const { return {"( LobbyModule ) Signal: 15"}; }
};

TEST_F(MyVipStatusParseTest, ReadsWhatItComposesAndRedrawsTheLobbyStatus)
{
    MyVipStatus written;
    written.barKind = MyVipStatusProgress::barLevel;
    written.targetLevel = 4;
    written.goalCounter = 2;
    written.goalValue = -7;
    written.goalSound = true;
    written.myStatus = true;
    written.playerStatus = false;
    written.imageStyle = 9;
    written.lobbyLink = false;
    CommMsgBody body;
    written.compose(body);

    MyVipStatus read;
    read.parse(body);
    CommMsgBody again;
    read.compose(again);
    EXPECT_EQ(bytesOf(again), bytesOf(body));
    EXPECT_EQ(read.goalValue, -7);
    EXPECT_EQ(lobbyEngine->posted, redraws());
}

struct TargetLevelCase
{
    uint8_t received;
    int8_t kept;
};

class TargetLevelCases : public MyVipStatusParseTest, public testing::WithParamInterface<TargetLevelCase>
{
};

TEST_P(TargetLevelCases, KeepsOnlyTheDefinedLevels)
{
    MyVipStatus status;
    status.parse(bodyOf({1, GetParam().received, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    EXPECT_EQ(status.targetLevel, GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(Levels, TargetLevelCases,
                         testing::Values(TargetLevelCase{0, 0}, TargetLevelCase{3, 3}, TargetLevelCase{5, 5},
                                         TargetLevelCase{6, 5}, TargetLevelCase{7, 5}, TargetLevelCase{8, 8},
                                         TargetLevelCase{9, 5}, TargetLevelCase{0xFF, 5}),
                         [](const testing::TestParamInfo<TargetLevelCase>& info) {
                             return "Received" + std::to_string(info.param.received);
                         });

TEST_F(MyVipStatusParseTest, EmptyBodyChangesNothingButTheLobbyStillRedraws)
{
    MyVipStatus status;
    status.barKind = MyVipStatusProgress::barRewards;
    status.imageStyle = 4;
    status.parse(CommMsgBody());
    EXPECT_EQ(status.barKind, MyVipStatusProgress::barRewards);
    EXPECT_EQ(status.imageStyle, 4u);
    EXPECT_EQ(lobbyEngine->posted, redraws());
}

TEST_F(MyVipStatusParseTest, DamagedBodyThrowsAndKeepsEveryField)
{
    const std::vector<std::vector<uint8_t>> damaged = {
        {1, 2, 3},                                           // ends inside the goal value
        {1, 2, 3, 0, 0, 0, 5, 2, 0, 0, 0, 0, 0, 0, 1},       // a switch that is neither 0 nor 1
        {1, 2, 3, 0, 0, 0, 5, 1, 1, 1, 0, 0, 0, 7},          // ends before the lobby link
    };
    for (const auto& bytes : damaged) {
        MyVipStatus status;
        EXPECT_THROW(status.parse(bodyOf(bytes)), PError);
        CommMsgBody after;
        status.compose(after);
        CommMsgBody defaults;
        MyVipStatus().compose(defaults);
        EXPECT_EQ(bytesOf(after), bytesOf(defaults));
    }
    EXPECT_TRUE(lobbyEngine->posted.empty());
}

using MyVipStatusNoLobbyTest = AppModuleTest;

TEST_F(MyVipStatusNoLobbyTest, ParseNeedsTheLobbyModule)
{
    MyVipStatus status;
    EXPECT_THROW(status.parse(CommMsgBody()), PAssert);
}
} // namespace
