#include <string>

#include "gui/table.h"
#include "gui/tableframe.h"
#include "gui/tests/appmoduletestutil.h"
#include "plib/pclock.h"
#include "plib/perror.h"

namespace
{
TableAddress addressOf(int n)
{
    TableAddress address;
    address.server = "table.server";
    address.serverObject = ("table." + std::to_string(n)).c_str();
    return address;
}

// A started module with the clock in the test's hand.
class TableWindowsTest : public AppModuleTest
{
protected:
    explicit TableWindowsTest(uint64_t monotonicUsec = 1000000000) : clock(1700000000, monotonicUsec) {}

    void SetUp() override
    {
        AppModuleTest::SetUp();
        start();
        module->readTableOpenLimits();
    }

    // The lobby's way in: a table by id, of type 0.
    Table* open(int n, uint32_t key = 0)
    {
        return module->findOrCreateTable(addressOf(n), key, ObjectCreateReason{1, 0}, 1000 + n, 1, 2,
                                         tableTypeOrdinary, true);
    }

    // Opens tables first..last, each of which must open.
    void openAll(int first, int last)
    {
        for (int n = first; n <= last; ++n)
            ASSERT_NE(open(n), nullptr) << n;
    }

    PFakeClock clock;
};

// The tick near its wrap at 2^32 ms.
class WrappingTickTest : public TableWindowsTest
{
protected:
    WrappingTickTest() : TableWindowsTest((uint64_t(1) << 32) * 1000 - 5000000) {}
};
}

TEST_F(TableWindowsTest, OpenWindowIsFoundAgainShownWithTheNewKeyAndNotCountedAsOpening)
{
    Table* first = open(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getTableId(), 1001u);
    first->show(false);
    // createTable compares the server object name only, not the type.
    EXPECT_EQ(module->createTable(addressOf(1), 77, ObjectCreateReason{}, 1001, 1, 2, tableTypeLobbyMarked, false),
              first);
    EXPECT_TRUE(first->isShown());
    EXPECT_EQ(first->getSeatReservationKey(), 77u);
    EXPECT_EQ(open(1, 0), first);
    EXPECT_EQ(first->getSeatReservationKey(), 77u) << "a zero key leaves the reservation";
    openAll(2, 29);
    EXPECT_EQ(module->getTableOpenDelay(), 0u) << "re-used windows are no openings";
}

TEST_F(TableWindowsTest, OpenRateLimitRefusesOnlyNewWindowsUntilTheOldestOpeningIsOldEnough)
{
    openAll(1, 10);
    clock.advanceMs(30000);
    openAll(11, 30);
    EXPECT_EQ(module->getTableOpenDelay(), 90000u);
    EXPECT_EQ(open(31), nullptr);
    Table* again = open(5);
    ASSERT_NE(again, nullptr) << "an open table is still found";
    EXPECT_TRUE(again->isShown());
    clock.advanceMs(89990);
    EXPECT_EQ(module->getTableOpenDelay(), 10u);
    EXPECT_EQ(open(31), nullptr);
    clock.advanceMs(10);
    EXPECT_EQ(module->getTableOpenDelay(), 0u);
    ASSERT_NE(open(31), nullptr);
    // Once the first ten have left the last 30, the oldest is one of the later twenty.
    openAll(32, 39);
    EXPECT_EQ(module->getTableOpenDelay(), 0u);
    openAll(40, 40);
    EXPECT_EQ(module->getTableOpenDelay(), 30000u);
}

TEST_F(WrappingTickTest, LimitHoldsAcrossTheTickWrap)
{
    openAll(1, 30);
    EXPECT_EQ(module->getTableOpenDelay(), 120000u);
    clock.advanceMs(60000); // the tick wraps after 5000 ms
    EXPECT_EQ(module->getTableOpenDelay(), 60000u);
    EXPECT_EQ(open(31), nullptr);
    clock.advanceMs(60000);
    EXPECT_EQ(module->getTableOpenDelay(), 0u);
    EXPECT_NE(open(31), nullptr);
}

TEST_F(TableWindowsTest, FiftyOwnWindowsAreTheLimitOfFindOrCreateOnly)
{
    openAll(1, 30);
    clock.advanceMs(120000);
    openAll(31, 50);
    clock.advanceMs(120000);
    EXPECT_EQ(module->getTableOpenDelay(), 0u);
    EXPECT_EQ(open(51), nullptr);
    EXPECT_NE(open(50), nullptr);
    EXPECT_NE(module->createTable(addressOf(51), 0, ObjectCreateReason{}, 1051, 1, 2, tableTypeOrdinary, true),
              nullptr);
}

TEST_F(TableWindowsTest, ReplayWindowIsOneAndNoOpening)
{
    const uint32_t values[4] = {1, 2, 3, 4};
    TableAddress replay = addressOf(0);
    Table* first = module->createReplayTable(replay, 9, values, true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(module->createReplayTable(replay, 9, values, true), first);
    EXPECT_EQ(module->countReplayTables(), 1u);
    EXPECT_EQ(module->findTableByName(replay, tableTypeReplay), first);
    EXPECT_EQ(module->findTableByName(replay, tableTypeOrdinary), nullptr);
    openAll(1, 29);
    EXPECT_EQ(module->getTableOpenDelay(), 0u);
}

TEST_F(TableWindowsTest, ClosingTheLastWindowBringsUpTheLobby)
{
    Table* first = open(1);
    Table* second = open(2);
    ASSERT_TRUE(first && second);
    const size_t fronts = log.count(") to front");
    module->notifyAllTables(tableSignalClose, "");
    htmltest::pumpMainLoop();
    EXPECT_EQ(module->findTable(1001, tableTypeOrdinary), nullptr);
    EXPECT_EQ(module->findTable(1002, tableTypeOrdinary), nullptr);
    EXPECT_EQ(LayoutManager::windowCount(), 0u);
    EXPECT_EQ(log.count(") to front"), fronts + 1);
    EXPECT_NE(open(1), nullptr) << "a closed table opens again";
}

TEST_F(AppModuleTest, FailedTableCreationIsLoggedAndReported)
{
    // No lobby module: the creation step asserts, the failure is logged, and the report (a lobby
    // dialog) asserts in turn.
    EXPECT_THROW(module->createTable(addressOf(1), 0, ObjectCreateReason{}, 1, 1, 2, tableTypeOrdinary, true),
                 PAssert);
    EXPECT_EQ(log.count("catch '"), 1u);
    EXPECT_EQ(log.count("in AppModule::createTable()"), 1u);
    EXPECT_EQ(module->findTable(1, tableTypeOrdinary), nullptr);
}

TEST_F(TableWindowsTest, TableLimitsByLogInState)
{
    Table* seated = open(1);
    Table* watched = open(2);
    ASSERT_TRUE(seated && watched);
    seated->setUserSeated(true);
    module->setTableLimits(1, 1);
    // Logged out: every real-money window counts against the first limit.
    EXPECT_FALSE(module->isWithinTableLimits(*watched));
    module->setTableLimits(2, 0);
    EXPECT_TRUE(module->isWithinTableLimits(*watched));
    watched->setPlayMoney(true);
    module->setTableLimits(0, 0);
    EXPECT_TRUE(module->isWithinTableLimits(*watched)) << "play money passes";
}
