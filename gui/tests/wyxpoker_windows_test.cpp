#include <string>

#include "gui/dialog.h"
#include "gui/hotkeycontainer.h"
#include "gui/table.h"
#include "gui/tableframe.h"
#include "gui/tournframe.h"
#include "gui/tests/appmoduletestutil.h"
#include "plib/pclock.h"
#include "plib/perror.h"
#include "rovazuz2a/commmsgbody.h"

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
    // Tournament tables neither count nor are limited.
    TournServerAddress tourn;
    tourn.server = "tourn.server";
    TournFrame* frame = module->createTourn(ObjectCreateReason{}, tourn, 500, nullptr, 1, -1, 0, TableAddress(), 0, 0,
                                            false, nullptr, 0, 0);
    ASSERT_NE(frame, nullptr);
    TournLobbyData data;
    data.tournId = 500;
    frame->tournInfoSynchronized(data);
    EXPECT_NE(module->createTournTable(frame, addressOf(60), ObjectCreateReason{}, 0, 0, true), nullptr);
    EXPECT_EQ(open(51), nullptr);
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

namespace
{
TableGameDescr poolOf(uint32_t id)
{
    TableGameDescr descr;
    descr.id = id;
    descr.gameType = 2;
    descr.seatClass = 9;
    return descr;
}

class PoolWindowsTest : public TableWindowsTest
{
protected:
    std::pair<Table*, uint8_t> pool(uint32_t poolId, uint32_t entry, const TableAddress& address,
                                    uint32_t tableType = tableTypeOrdinary)
    {
        return module->createVezovTable(poolOf(poolId), entry, address, ObjectCreateReason{1, 0}, tableType, true);
    }
};
}

TEST_F(PoolWindowsTest, PoolWindowIsCreatedOnceAndMovesToTheNextTable)
{
    auto [window, clubFlag] = pool(7, 0x1234, addressOf(1));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(clubFlag, 0);
    EXPECT_EQ(window->getTableKey(), 6u | 9u << 8 | 2u << 16 | 0x34u << 24 | uint64_t(7) << 32);
    EXPECT_EQ(window->getPoolId(), 7u);
    EXPECT_EQ(window->getPoolEntry(), 0x1234u);
    EXPECT_EQ(module->findPoolTable(7, 0x1234), window);
    EXPECT_EQ(module->findPoolTable(7, 1), nullptr);

    // The pool seats the user elsewhere: the window keeps its table until kicked, unless it may move.
    window->publishedData().clubTable = true;
    auto again = pool(7, 0x1234, addressOf(2));
    EXPECT_EQ(again.first, window);
    EXPECT_EQ(again.second, 1) << "the club-table flag of a window whose table changed";
    EXPECT_EQ(log.count("Attempted moving to another table before vezov kick"), 1u);
    EXPECT_STREQ(window->getCarriedAddress().serverObject.c_str(), "table.2");
    EXPECT_STREQ(window->serverObjectName(), "table.1");
    window->setMovable(true);
    pool(7, 0x1234, addressOf(3));
    EXPECT_STREQ(window->serverObjectName(), "table.3");
    EXPECT_EQ(log.count("RESIT"), 1u);
    EXPECT_EQ(pool(7, 0x1234, addressOf(3)).second, 0) << "same table: nothing changed";

    // Half an address neither moves the window nor closes any other.
    TableAddress half = addressOf(4);
    half.server = "";
    Table* other = open(4);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(pool(7, 0x1234, half).first, window);
    EXPECT_STREQ(window->serverObjectName(), "table.3");
    htmltest::pumpMainLoop();
    EXPECT_EQ(module->findTable(1004, tableTypeOrdinary), other);
    // A full one closes every other window of that table.
    pool(7, 0x1234, addressOf(4));
    htmltest::pumpMainLoop();
    EXPECT_EQ(module->findTable(1004, tableTypeOrdinary), nullptr);
    EXPECT_STREQ(window->serverObjectName(), "table.4");
}

TEST_F(PoolWindowsTest, PoolLookupsNoticesAndErrors)
{
    Table* lobbyPool = pool(8, 0, addressOf(1), tableTypePoolFromLobby).first;
    Table* seatPool = pool(9, 5, addressOf(2)).first;
    ASSERT_TRUE(lobbyPool && seatPool);
    EXPECT_EQ(module->findPoolTable(8, 3), lobbyPool) << "a lobby pool window answers for any entry";
    EXPECT_TRUE(module->getPoolTableParent(9, 5) == seatPool->getParentReference());
    EXPECT_TRUE(module->getPoolParent(9) == seatPool->getParentReference());
    EXPECT_TRUE(module->getPoolParent(10) == module->getLobbyParentReference());
    EXPECT_TRUE(module->getPoolTableParent(10, 0) == module->getLobbyParentReference());

    module->sendPoolTableNotice(9, 5, "moved");
    EXPECT_THROW(module->sendPoolTableNotice(9, 5, ""), PAssert);
    htmltest::pumpMainLoop();
    EXPECT_STREQ(seatPool->getNotice().c_str(), "moved");

    CommMsgBody closed;
    closed.composeUINT16(99);
    EXPECT_TRUE(module->reportPoolTableError(9, 5, closed, "server text"));
    EXPECT_STREQ(seatPool->getNotice().c_str(), "TXTCLI_This_table_has_been_closed");
    CommMsgBody other;
    other.composeUINT16(12);
    EXPECT_TRUE(module->reportPoolTableError(9, 5, other, "server text"));
    EXPECT_STREQ(seatPool->getNotice().c_str(), "server text");
    EXPECT_FALSE(module->reportPoolTableError(10, 5, other, "server text"));
}

TEST_F(TableWindowsTest, SeatRequestsGoToTheFoundOrTheNewWindow)
{
    Table* found = open(1);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(module->openTableAndSit(addressOf(9), ObjectCreateReason{}, 1001, 1, 2, 3, true), found);
    EXPECT_EQ(found->getRequestedSeat(), 3);
    EXPECT_FALSE(found->getSeatFlag()) << "a found window sits without the flag";
    EXPECT_FALSE(found->isSeatRequestSent());
    Table* byName = module->openTableAndSit(addressOf(1), ObjectCreateReason{}, 0, 1, 2, 4, true);
    EXPECT_EQ(byName, found);
    Table* made = module->openTableAndSit(addressOf(2), ObjectCreateReason{}, 1002, 1, 2, 5, true);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, found);
    EXPECT_EQ(made->getRequestedSeat(), 5);
    EXPECT_TRUE(made->getSeatFlag());

    made->publishedData().clubTable = true;
    EXPECT_EQ(module->openTableAndSitEx(addressOf(2), ObjectCreateReason{}, 1002, 6, 0xABCD, false), made);
    EXPECT_EQ(made->getSeatOpaque(), 0xABCDu);
    EXPECT_TRUE(made->isSeatRequestSent()) << "a club table sits at once";
    Table* ex = module->openTableAndSitEx(addressOf(3), ObjectCreateReason{}, 1003, 1, 7, false);
    ASSERT_NE(ex, nullptr);
    EXPECT_FALSE(ex->isShown());
    EXPECT_EQ(ex->getSeatOpaque(), 7u);
}

TEST_F(TableWindowsTest, ClubValuesHomeGamesAndNotificationsByData)
{
    Table* club = open(1);
    Table* otherClub = open(2);
    Table* plain = open(3);
    ASSERT_TRUE(club && otherClub && plain);
    club->publishedData() = TablePublishedData{1001, true, 5};
    otherClub->publishedData() = TablePublishedData{1002, true, 6};
    module->setClubTableValue(5, 99);
    EXPECT_EQ(club->getAddress().value2, 99u);
    EXPECT_EQ(otherClub->getAddress().value2, 0u);
    EXPECT_EQ(plain->getAddress().value2, 0u);

    module->postHomeGamesChange();
    module->notifyTableByData(&otherClub->getPublishedData(), tableSignalNotice, "yours");
    htmltest::pumpMainLoop();
    EXPECT_EQ(club->homeGamesChanges(), 1u);
    EXPECT_EQ(plain->homeGamesChanges(), 1u);
    EXPECT_STREQ(otherClub->getNotice().c_str(), "yours");
    EXPECT_STREQ(club->getNotice().c_str(), "");

    module->onTableSitReply(1001);
    EXPECT_EQ(log.count("the lobby's table preview"), 1u);
}

TEST_F(TableWindowsTest, ViewsAndActivationSkipReplaysAndPreferADialogOverTheTable)
{
    const uint32_t values[4] = {0, 0, 0, 0};
    Table* replay = module->createReplayTable(addressOf(0), 1001, values, true);
    Table* live = open(1);
    ASSERT_TRUE(replay && live);
    replay->setTableId(1001);
    EXPECT_EQ(module->findTableView(1001), live->getViewHandle());
    EXPECT_EQ(module->findTableView(5), 0u);

    live->show(false);
    EXPECT_TRUE(module->activateTableById(1001));
    EXPECT_TRUE(live->isActive());
    EXPECT_EQ(log.count("(WYXTableFrameWindow) to front"), 1u);
    // A dialog open over the table comes to the front instead.
    live->show(false);
    auto box = std::make_unique<SimpleDialog>(nullptr, "TABLE-DIALOG", 77);
    ASSERT_TRUE(module->openDialog(box.get(), live->getParentReference(), 1, 0, nullptr, 1,
                                   HtmlDialogCreateParam::defaultPlacement));
    Dialog* dialog = box.release();
    module->activateTable(live);
    EXPECT_FALSE(live->isShown());
    EXPECT_EQ(dialog->getImpl()->visibleState(), 6);
}

TEST_F(TableWindowsTest, TableWindowsAreDialogEngineRecordsKnownToTheHotKeys)
{
    HotKeyContainer hotKeys;
    const size_t before = openDialogs();
    Table* table = open(1);
    Table* hidden = module->createTable(addressOf(2), 0, ObjectCreateReason{}, 1002, 1, 2, tableTypeOrdinary, false);
    ASSERT_TRUE(table && hidden);
    EXPECT_EQ(openDialogs(), before + 2);
    EXPECT_TRUE(table->isShown());
    EXPECT_FALSE(hidden->isShown());
    EXPECT_TRUE(hotKeys.knowsWindow(table->getViewHandle()));
    EXPECT_TRUE(hotKeys.knowsWindow(hidden->getViewHandle()));
    const uint64_t view = table->getViewHandle();
    table->close();
    htmltest::pumpMainLoop();
    EXPECT_EQ(openDialogs(), before + 1);
    EXPECT_FALSE(hotKeys.knowsWindow(view));
    EXPECT_EQ(hotKeys.tableWindowCount(), 1u);
}
