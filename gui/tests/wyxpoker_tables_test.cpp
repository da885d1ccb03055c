#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "gui/table.h"
#include "gui/tests/appmoduletestutil.h"

namespace
{
// A module whose wall clock and sound channel the test holds.
class HeldModule : public AppModule
{
public:
    int64_t now = 1000;
    std::vector<int32_t> sounds;

protected:
    void playSound(int32_t soundId) override { sounds.push_back(soundId); }
    int64_t wallClockSeconds() const override { return now; }
};

class Listener : public AppModule::CountdownListener
{
public:
    void onCountdown(uint32_t id, int32_t kind, uint32_t value) override { fired.emplace_back(id, kind, value); }
    std::vector<std::tuple<uint32_t, int32_t, uint32_t>> fired;
};

using Entry = AppModule::ServerWaitingEntry;

// A started module with own table windows opened as the lobby opens them.
class TableWalksTest : public AppModuleTest
{
protected:
    void SetUp() override
    {
        AppModuleTest::SetUp();
        start();
    }

    Table* open(int n, uint64_t tableId, bool seated)
    {
        TableAddress address;
        address.server = "table.server";
        address.serverObject = ("table." + std::to_string(n)).c_str();
        Table* table = module->createTable(address, 0, ObjectCreateReason{1, 0}, tableId, 1, 2, tableTypeOrdinary,
                                           true);
        if (table)
            table->setUserSeated(seated);
        return table;
    }
};
}

TEST_F(AppModuleTest, AutoSeatKindsAndKindElevenFollowsTheOption)
{
    start("[VizuOption]\nAutoSeat=0\n");
    module->loadUserOptions();
    for (uint32_t kind : {4u, 6u, 9u, 12u, 13u, 14u, 49u, 50u})
        EXPECT_TRUE(module->isAutoSeatKind(kind)) << kind;
    for (uint32_t kind : {0u, 1u, 5u, 11u, 48u, 51u, 200u})
        EXPECT_FALSE(module->isAutoSeatKind(kind)) << kind;
    module->setVizuOptionInt("AutoSeat", 1);
    module->loadUserOptions();
    EXPECT_TRUE(module->isAutoSeatKind(11));
    EXPECT_FALSE(module->isAutoSeatKind(51));
}

TEST(AppModuleKinds, TournamentKindSet)
{
    std::vector<uint32_t> set;
    for (uint32_t kind = 0; kind < 100; ++kind)
        if (AppModule::isTournKindSet(kind))
            set.push_back(kind);
    EXPECT_EQ(set, (std::vector<uint32_t>{2, 3, 4, 7, 8, 15, 16, 17, 19, 20, 23, 37, 38, 45, 48, 49, 50, 54, 55, 57,
                                          59}));
}

TEST_F(AppModuleTest, WaitingListNeverHoldsTableZero)
{
    module->addWaitingList(0);
    module->addWaitingList(77);
    EXPECT_FALSE(module->isOnWaitingList(0));
    EXPECT_TRUE(module->isOnWaitingList(77));
    EXPECT_TRUE(module->hasWaitingOrCountdown());
    module->removeWaitingList(77);
    module->clearWaitingList();
    EXPECT_FALSE(module->isOnWaitingList(77));
    EXPECT_FALSE(module->hasWaitingOrCountdown());
}

TEST_F(AppModuleTest, ServerWaitingListInStepChangesNothing)
{
    module->addWaitingList(10);
    module->getPoolWaitingEntries().push_back({7, {}, {}});
    EXPECT_TRUE(module->isInPoolWaiting(7));
    EXPECT_FALSE(module->isInPoolWaiting(10));
    module->syncWaitingList({Entry{7, true}, Entry{10, false}});
    EXPECT_EQ(log.count("waiting list is out of sync"), 0u);
    EXPECT_TRUE(module->isOnWaitingList(10));
}

TEST_F(AppModuleTest, ServerWaitingListWithOneMoreEntryIsReportedAndRebuilt)
{
    module->addWaitingList(10);
    module->addWaitingList(11);
    module->getPoolWaitingEntries().push_back({7, {}, {}});
    module->syncWaitingList({Entry{7, true}, Entry{10, false}, Entry{12, false}, Entry{13, false}});
    EXPECT_TRUE(log.has("waiting list is out of sync"));
    EXPECT_TRUE(module->isOnWaitingList(12));
    EXPECT_TRUE(module->isOnWaitingList(13));
    EXPECT_FALSE(module->isOnWaitingList(11));
    std::vector<AppModule::PoolWaitingEntry> pools;
    module->copyPoolWaiting(pools);
    ASSERT_EQ(pools.size(), 1u);
    EXPECT_EQ(pools[0].poolId, 7u);
}

TEST_F(AppModuleTest, CountdownFiresAtZeroOnlyWithAValue)
{
    Listener listener;
    module->addCountdownListener(&listener);
    module->setCountdown(1, 2, 40);
    module->setCountdown(2, 1, 0);
    EXPECT_TRUE(module->tickCountdowns());
    EXPECT_TRUE(listener.fired.empty());
    // Countdown 2 has no value: it waits at 1 and keeps the timer alive.
    EXPECT_TRUE(module->tickCountdowns());
    EXPECT_EQ(listener.fired, (std::vector<std::tuple<uint32_t, int32_t, uint32_t>>{{1, 2, 40}}));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(module->tickCountdowns());
    EXPECT_EQ(listener.fired.size(), 1u);

    module->setCountdown(2, 1, 9);
    EXPECT_FALSE(module->tickCountdowns());
    EXPECT_EQ(listener.fired.back(), std::make_tuple(2u, 2, 9u));
    module->removeCountdownListener(&listener);
}

TEST(AppModuleSound, AttentionSoundAtMostOnceEveryThirtySeconds)
{
    HeldModule module;
    module.playAttentionSound();
    module.now += 29;
    module.playAttentionSound();
    EXPECT_EQ(module.sounds, std::vector<int32_t>{17});
    module.now += 1;
    module.playAttentionSound();
    EXPECT_EQ(module.sounds, (std::vector<int32_t>{17, 17}));
    // A clock set back does not silence it.
    module.now -= 3600;
    module.playAttentionSound();
    EXPECT_EQ(module.sounds.size(), 3u);
}

TEST_F(AppModuleTest, LobbyForwardersNeedTheLobby)
{
    EXPECT_THROW(module->lobbyVirtualQuery(), PAssert);
    EXPECT_THROW(module->minimizeLobbyLater(true), PAssert);
    EXPECT_THROW(module->minimizeLobbyIfActive(), PAssert);
    EXPECT_THROW(module->executeMenuCommand("FILE.EXIT"), PAssert);
    EXPECT_THROW(module->isLobbyCapable(1), PAssert);
    EXPECT_THROW(module->lobbyNotify(1), PAssert);
    module->lobbyVirtualAction();
    start();
    EXPECT_STREQ(module->lobbyVirtualQuery().c_str(), "LobbyModule");
}

TEST_F(AppModuleTest, LobbyIsMinimisedLaterWhenTheOptionIsOn)
{
    start("[VizuOption]\nMinimizeLobby=1\n");
    module->loadUserOptions();
    HtmlDialogImpl* frame = AppModule::getLobbyModule().getLobbyFrame()->getImpl();
    ASSERT_NE(frame, nullptr);
    module->minimizeLobbyLater(false);
    htmltest::pumpMainLoop();
    EXPECT_NE(frame->visibleState(), 3);
    module->minimizeLobbyLater(true);
    EXPECT_NE(frame->visibleState(), 3);
    htmltest::pumpMainLoop();
    EXPECT_EQ(frame->visibleState(), 3);
    module->lobbyVirtualAction();
    EXPECT_EQ(frame->visibleState(), 6);
}

TEST_F(TableWalksTest, SeatedWindowsAreAppendedInListOrder)
{
    Table* first = open(1, 1001, true);
    Table* watched = open(2, 1002, false);
    Table* third = open(3, 1003, true);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(watched, nullptr);
    ASSERT_NE(third, nullptr);
    std::vector<Table*> seated{watched};
    module->collectSeatedTables(seated);
    EXPECT_EQ(seated, (std::vector<Table*>{watched, first, third}));
}

TEST_F(TableWalksTest, NoSeatedWindowAppendsNothing)
{
    ASSERT_NE(open(1, 1001, false), nullptr);
    std::vector<Table*> seated;
    module->collectSeatedTables(seated);
    EXPECT_TRUE(seated.empty());
}

TEST_F(TableWalksTest, CollectTablesTakesTheOwnWindowsOnlyWithTheOwnFlag)
{
    Table* first = open(1, 1001, true);
    Table* second = open(2, 1002, false);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    struct Case
    {
        bool own;
        bool tourn;
        std::vector<Table*> expected;
    };
    const Case cases[] = {
        {true, true, {nullptr, first, second}},
        {true, false, {nullptr, first, second}},
        {false, true, {nullptr}},
        {false, false, {nullptr}},
    };
    for (const Case& c : cases) {
        std::vector<Table*> tables{nullptr};
        module->collectTables(tables, c.own, c.tourn);
        EXPECT_EQ(tables, c.expected) << c.own << c.tourn;
    }
}

TEST_F(TableWalksTest, SeatedAtTableByIdAndNeverForIdZero)
{
    ASSERT_NE(open(1, 1001, true), nullptr);
    ASSERT_NE(open(2, 1002, false), nullptr);
    // A seated window whose id is not known yet.
    ASSERT_NE(open(3, 0, true), nullptr);
    const std::pair<uint64_t, bool> cases[] = {{1001, true}, {1002, false}, {1003, false}, {0, false}};
    for (const auto& [tableId, seated] : cases)
        EXPECT_EQ(module->isSeatedAtTable(tableId), seated) << tableId;
}

TEST_F(TableWalksTest, ClosedWindowNoLongerCounts)
{
    Table* table = open(1, 1001, true);
    ASSERT_NE(table, nullptr);
    table->close();
    htmltest::pumpMainLoop();
    EXPECT_FALSE(module->isSeatedAtTable(1001));
    std::vector<Table*> seated;
    module->collectSeatedTables(seated);
    EXPECT_TRUE(seated.empty());
}
