#include <string>

#include "gui/dialog.h"
#include "gui/table.h"
#include "gui/tableframe.h"
#include "gui/tests/appmoduletestutil.h"
#include "gui/tournframe.h"
#include "plib/pclock.h"
#include "plib/perror.h"

namespace
{
TournServerAddress tournAddress(uint32_t chainValue = 0)
{
    TournServerAddress address;
    address.server = "tourn.server";
    address.serverObject = "tourn.object";
    address.chainValue = chainValue;
    return address;
}

TableAddress tableAt(const char* object)
{
    TableAddress address;
    address.server = "table.server";
    address.serverObject = object;
    return address;
}

TournLobbyData dataOf(uint32_t tournId, uint32_t extFlags = 0)
{
    TournLobbyData data;
    data.tournId = tournId;
    data.extFlags = extFlags;
    data.gameBytes[0] = 0x12;
    data.gameBytes[1] = 0x34;
    return data;
}

// A started module with its options loaded; tournaments open through createTourn.
class TournWindowsTest : public AppModuleTest
{
protected:
    TournWindowsTest() : clock(1700000000, 1000000000) {}

    void SetUp() override
    {
        AppModuleTest::SetUp();
        start();
        module->loadUserOptions();
        module->readTableOpenLimits();
    }

    TournFrame* openTourn(uint32_t tournId, int32_t request, uint32_t reason = 1, uint32_t tournFlags = 0,
                          const char* player = "bob", int32_t related = 0, uint32_t chainValue = 0,
                          const TournServerAddress& address = tournAddress())
    {
        return module->createTourn(ObjectCreateReason{reason, 0}, address, tournId, player, request, -1, related,
                                   tableAt("table.7"), 0, tournFlags, false, nullptr, 0, chainValue);
    }

    // A window whose tournament data has arrived.
    TournFrame* syncedTourn(uint32_t tournId, uint32_t extFlags = 0, int32_t related = 0)
    {
        TournFrame* frame = openTourn(tournId, 1, 1, 0, nullptr, related);
        EXPECT_NE(frame, nullptr);
        htmltest::pumpMainLoop();
        frame->tournInfoSynchronized(dataOf(tournId, extFlags));
        return frame;
    }

    Table* tournTable(TournFrame* frame, const char* object, uint8_t flagByte1 = 0)
    {
        return module->createTournTable(frame, tableAt(object), ObjectCreateReason{55, 0}, flagByte1, 0, false);
    }

    size_t tournDialogs()
    {
        size_t n = 0;
        for (HtmlDialog* dialog : engine().dialogs()) {
            HtmlDialogSummary summary;
            dialog->summarize(summary);
            n += summary.dialogId == TournFrame::dialogIdValue;
        }
        return n;
    }

    PFakeClock clock;
};

// One new window per open request: how it shows and what it was asked.
struct NewWindowCase
{
    const char* name;
    int32_t request;
    uint32_t reason;
    uint32_t tournFlags;
    bool openSitGoLobby;
    int32_t showState;
    bool restored;        // signal 2 was posted
    int32_t openTableMode; // signal 3's number (-1 none)
    const char* foundPlayer;
};

const NewWindowCase newWindowCases[] = {
    {"LotteryRequestStaysHiddenAndAsksForTheFirstTable", 0, 53, 0x80, true, 0, true, 1, ""},
    {"PlayerSearchShowsTheWindow", 0, 1, 0, true, 1, true, -1, "bob"},
    {"ReasonThirtyNineShowsEvenAHiddenRequest", 0, 39, 0x80, true, 1, true, -1, "bob"},
    {"ReasonFiftyNineAsksForTheTableItNamed", 9, 59, 0, true, 0, true, 9, ""},
    {"SitAndGoRequestOpensMinimised", 2, 1, 0, true, 3, false, 2, ""},
    {"SitAndGoRequestStaysHiddenWithoutTheOption", 2, 1, 0, false, 0, false, 2, ""},
    {"PowerUpReasonStaysHidden", 4, 61, 0, true, 0, false, 4, ""},
    {"RegistrationRequestIsShown", 6, 1, 0, true, 1, true, -1, ""},
};

class NewTournWindowTest : public TournWindowsTest, public testing::WithParamInterface<NewWindowCase>
{
};
}

TEST_P(NewTournWindowTest, ShowsAndAsksAsTheRequestSays)
{
    const NewWindowCase& c = GetParam();
    module->setVizuOptionInt("OpenSitGoTournLobby", c.openSitGoLobby ? 1 : 0);
    module->loadUserOptions();
    TournFrame* frame = openTourn(500, c.request, c.reason, c.tournFlags);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(module->findTournFrame(500), frame);
    htmltest::pumpMainLoop();
    EXPECT_EQ(frame->showState(), c.showState);
    EXPECT_EQ(frame->isMinimised(), !c.restored);
    EXPECT_EQ(frame->getOpenTableMode(), c.openTableMode);
    EXPECT_STREQ(frame->getFindPlayerRequest().c_str(), c.foundPlayer);
    EXPECT_EQ(frame->getWindowKind(), 2);
    EXPECT_STREQ(frame->getTemplateId(), "VIZU-TOURN-LOBBY");
    EXPECT_EQ(log.count("TournFrame '500' "), 1u);
}

INSTANTIATE_TEST_SUITE_P(Requests, NewTournWindowTest, testing::ValuesIn(newWindowCases),
                         [](const testing::TestParamInfo<NewWindowCase>& info) { return info.param.name; });

TEST_F(TournWindowsTest, WithoutServerAddressTheLobbyIsAskedAndNothingOpens)
{
    TournServerAddress none;
    EXPECT_EQ(openTourn(500, 0, 1, 0, "bob", 0, 0, none), nullptr);
    EXPECT_EQ(log.count("the lobby's tournament address request"), 1u);
    EXPECT_EQ(tournDialogs(), 0u);
    EXPECT_EQ(module->findTournFrame(500), nullptr);
}

TEST_F(TournWindowsTest, AnOpenWindowIsAskedAgainAndFollowsItsChain)
{
    TournFrame* frame = syncedTourn(500, 0);
    Table* table = tournTable(frame, "t.1");
    ASSERT_NE(table, nullptr);
    // Another request for the same tournament re-uses the window and activates it.
    EXPECT_EQ(openTourn(500, 0, 1, 0, "alice"), frame);
    htmltest::pumpMainLoop();
    EXPECT_EQ(frame->showState(), 6);
    EXPECT_STREQ(frame->getFindPlayerRequest().c_str(), "alice");
    EXPECT_EQ(openTourn(500, 7), frame);
    EXPECT_EQ(openTourn(500, 8), frame);
    htmltest::pumpMainLoop();
    EXPECT_TRUE(frame->isFlightsRequested());
    EXPECT_EQ(module->countTournTables(frame), 2u) << "signal 4 opened the table at the address";
    EXPECT_EQ(tournDialogs(), 1u);

    // A window of a chain moves to the chain's next tournament with its tables.
    TournFrame* chained = openTourn(600, 1, 1, 0, nullptr, 0, 77, tournAddress(77));
    ASSERT_NE(chained, nullptr);
    htmltest::pumpMainLoop();
    chained->tournInfoSynchronized(dataOf(600));
    Table* chainTable = tournTable(chained, "c.1");
    ASSERT_NE(chainTable, nullptr);
    EXPECT_EQ(openTourn(601, 3, 1, 0, nullptr, 0, 77, tournAddress(77)), chained);
    EXPECT_EQ(chained->getTournId(), 601u);
    EXPECT_EQ(chainTable->getTournId(), 601u);
    EXPECT_FALSE(chained->isSynchronized()) << "the window restarts for its new tournament";
    htmltest::pumpMainLoop();
    EXPECT_EQ(chained->getOpenTableMode(), 3);
    EXPECT_EQ(module->findTournFrame(600), nullptr);
}

TEST_F(TournWindowsTest, LotteryWindowIsNotActivatedByAPlayerSearch)
{
    TournFrame* frame = syncedTourn(500, TournLobbyData::flagLottery);
    frame->show(0);
    EXPECT_EQ(openTourn(500, 9), frame);
    htmltest::pumpMainLoop();
    EXPECT_EQ(frame->showState(), 0);
    EXPECT_EQ(frame->getOpenTableMode(), 9);
}

TEST_F(TournWindowsTest, TableKindsFollowTheFirstMatchingRule)
{
    struct Case
    {
        uint32_t extFlags;
        uint8_t formatFlags;
        uint64_t bounty;
        uint8_t kind;
    } cases[] = {
        {0x2000 | 0x100000, 0, 5, 16}, {0x100000, 0, 5, 8}, {0x100000 | 0x4000000, 0, 0, 9},
        {0x4000000 | 0x80, 0x10, 0, 10}, {0x80, 0x10, 0, 5}, {0x80, 0, 0, 7}, {0, 0, 0, 4},
    };
    for (const Case& c : cases) {
        TournLobbyData data;
        data.extFlags = c.extFlags;
        data.formatFlags = c.formatFlags;
        data.bounty = c.bounty;
        EXPECT_EQ(data.tableKind(), c.kind) << std::hex << c.extFlags;
    }
}

TEST_F(TournWindowsTest, TablesOfAWindowAreReusedAndNeverCountAsOpenings)
{
    TournFrame* frame = syncedTourn(500);
    Table* first = tournTable(frame, "t.1");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getTableKey(), 4u | 0x12u << 8 | 0x34u << 16 | uint64_t(500) << 32);
    EXPECT_EQ(first->getTournId(), 500u);
    EXPECT_EQ(first->getCreationInfo().reasonCode, 55u);
    EXPECT_EQ(module->findTable(0, tableTypeOrdinary), first) << "tournament tables are found after the own ones";
    // The same table again: re-used, joined again only with flag byte 1.
    EXPECT_EQ(tournTable(frame, "t.1"), first);
    EXPECT_EQ(first->joinAgainCount(), 0u);
    EXPECT_EQ(tournTable(frame, "t.1", 1), first);
    EXPECT_EQ(first->joinAgainCount(), 1u);
    // A single-window table without a table takes the requested one.
    Table* second = module->createTournTable(frame, TableAddress(), ObjectCreateReason{}, 0, 0, false);
    ASSERT_NE(second, nullptr);
    first->setSingleWindow(false);
    second->setSingleWindow(true);
    EXPECT_EQ(tournTable(frame, "t.9"), second) << "rules are tested table by table";
    EXPECT_STREQ(second->serverObjectName(), "t.9");
    EXPECT_EQ(tournTable(frame, "t.8"), second) << "a single window takes every other table of its tournament";
    EXPECT_STREQ(second->serverObjectName(), "t.9");
    second->setSingleWindow(false);
    for (int n = 0; n < 40; ++n)
        ASSERT_NE(tournTable(frame, ("x." + std::to_string(n)).c_str()), nullptr);
    EXPECT_EQ(module->getTableOpenDelay(), 0u);
    EXPECT_EQ(module->countTournTables(frame), 42u);
}

TEST_F(TournWindowsTest, TableOfTheNextTournamentTakesOverThePredecessor)
{
    TournFrame* before = syncedTourn(500);
    Table* old = tournTable(before, "t.1");
    ASSERT_NE(old, nullptr);
    TournFrame* after = syncedTourn(501, 0, 500);
    Table* next = tournTable(after, "t.2");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->getCreationInfo().neighbourViewHandle, old->getViewHandle());
    EXPECT_EQ(module->findTournFrame(500), nullptr) << "the predecessor's group closed";
    EXPECT_TRUE(old->isClosing());
    htmltest::pumpMainLoop();
    EXPECT_EQ(module->findTournFrame(501), after);
    EXPECT_EQ(tournDialogs(), 1u);

    // A table still of the predecessor's tournament moves to the window's tournament.
    next->setTournId(500);
    EXPECT_EQ(tournTable(after, "t.3"), next);
    EXPECT_EQ(next->getTournId(), 501u);
    EXPECT_STREQ(next->serverObjectName(), "t.3");
    EXPECT_EQ(log.count("RESIT"), 1u);
}

TEST_F(TournWindowsTest, TablesNeedTheWindowsOwnTournamentData)
{
    TournFrame* frame = openTourn(500, 1);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(tournTable(frame, "t.1"), nullptr);
    EXPECT_EQ(log.count("in AppModule::createTournTable()"), 1u);
    frame->tournInfoSynchronized(dataOf(999));
    EXPECT_EQ(module->createTournTable(frame, 0, false), nullptr);
    EXPECT_EQ(log.count("in AppModule::createTournTable()"), 2u);
    EXPECT_EQ(log.count("text 'TXTCLI_Low_System_Resources', caption 'TXTCLI_Table_Initialization_Failed'"), 2u);
    EXPECT_EQ(module->countTournTables(frame), 0u);
}

TEST_F(TournWindowsTest, OwnTableIsTheSeatedOneOrOneThatAsksTheServer)
{
    TournFrame* frame = syncedTourn(500);
    Table* watched = tournTable(frame, "t.1");
    Table* mine = module->createTournTable(frame, 0, false);
    ASSERT_TRUE(watched && mine && watched != mine);
    EXPECT_STREQ(mine->serverObjectName(), "");
    EXPECT_EQ(mine->getCreationInfo().reasonCode, 18u);
    EXPECT_EQ(mine->getCreationInfo().flagByte1, 1u);
    watched->setUserSeated(true);
    EXPECT_EQ(module->createTournTable(frame, 0, false), watched);
    EXPECT_EQ(module->findUserTournTable(500), watched);
}

TEST_F(TournWindowsTest, EngineTableIsRefusedWithTheRestartBox)
{
    TournFrame* frame = syncedTourn(500, TournLobbyData::flagPowerUp);
    EXPECT_EQ(module->createTournTable(frame, tableAt("p.1"), ObjectCreateReason{60, 0}, 0, 0, true), nullptr);
    EXPECT_EQ(log.count("Cocos application instance is null FileContext="), 1u);
    EXPECT_EQ(log.count("text 'Please restart your client.', caption 'An error has occurred.'"), 1u);
    EXPECT_EQ(module->countTournTables(frame), 0u);
    EXPECT_EQ(LayoutManager::windowCount(), 0u);
}

TEST_F(TournWindowsTest, LastTableClosingKeepsAVisibleWindowButNotALotteryOne)
{
    TournFrame* visible = syncedTourn(500);
    visible->show(2);
    Table* table = tournTable(visible, "t.1");
    TournFrame* lottery = syncedTourn(600, TournLobbyData::flagLottery);
    lottery->show(2);
    Table* lotteryTable = tournTable(lottery, "l.1");
    ASSERT_TRUE(table && lotteryTable);
    table->close();
    lotteryTable->close();
    htmltest::pumpMainLoop();
    EXPECT_EQ(module->findTournFrame(500), visible);
    EXPECT_EQ(module->countTournTables(visible), 0u);
    EXPECT_EQ(module->findTournFrame(600), nullptr);
    EXPECT_EQ(tournDialogs(), 1u);

    // An idle hidden window goes; a visible one is only shown.
    module->closeTournFrameIfIdle(500);
    EXPECT_EQ(module->findTournFrame(500), visible);
    visible->show(0);
    module->getLobbyModule().getLobbyFrame()->getImpl()->show(0);
    const size_t fronts = log.count("(LOBBY) to front");
    module->closeTournFrameIfIdle(500);
    htmltest::pumpMainLoop();
    EXPECT_EQ(module->findTournFrame(500), nullptr);
    EXPECT_EQ(tournDialogs(), 0u);
    EXPECT_EQ(log.count("(LOBBY) to front"), fronts + 1) << "no window left: the lobby comes up";
}

TEST_F(TournWindowsTest, ClosingATournamentClosesItsTablesAndWindow)
{
    TournFrame* frame = syncedTourn(500);
    ASSERT_TRUE(tournTable(frame, "t.1") && tournTable(frame, "t.2"));
    module->closeTournTables(500);
    EXPECT_EQ(module->findTournFrame(500), nullptr);
    htmltest::pumpMainLoop();
    EXPECT_EQ(LayoutManager::windowCount(), 0u);
    EXPECT_EQ(tournDialogs(), 0u);

    // Closed by its answer 1: the tables go, the window is the dialog engine's to delete.
    frame = syncedTourn(501);
    ASSERT_NE(tournTable(frame, "t.3"), nullptr);
    EXPECT_TRUE(module->onTournFrameAnswer(frame, 2));
    EXPECT_EQ(module->countTournTables(frame), 1u);
    EXPECT_FALSE(module->onTournFrameAnswer(frame, 1));
    EXPECT_EQ(module->findTournFrame(501), nullptr);
    htmltest::pumpMainLoop();
    EXPECT_EQ(LayoutManager::windowCount(), 0u);
}

TEST_F(TournWindowsTest, OtherWindowsOfAMovedTableClose)
{
    TournFrame* frame = syncedTourn(500);
    Table* moved = tournTable(frame, "t.1");
    Table* other = tournTable(frame, "t.2");
    Table* elsewhere = tournTable(frame, "t.3");
    ASSERT_TRUE(moved && other && elsewhere);
    other->setTableId(42);
    moved->reseat(tableAt("t.2"), 0, false);
    module->closeOtherTournTables(moved);
    EXPECT_EQ(log.count("Closing other tourn table 42 @ 500"), 1u);
    htmltest::pumpMainLoop();
    EXPECT_EQ(module->countTournTables(frame), 2u);
    EXPECT_EQ(module->findTable(42, tableTypeOrdinary), nullptr);
    EXPECT_THROW(module->closeOtherTournTables(nullptr), PAssert);
}

TEST_F(TournWindowsTest, CloseAllClosesEveryGroupButLeavesTheLobby)
{
    TournFrame* first = syncedTourn(500);
    TournFrame* second = syncedTourn(600);
    ASSERT_TRUE(tournTable(first, "t.1") && tournTable(second, "t.2"));
    ASSERT_TRUE(module->closeAll());
    EXPECT_EQ(module->findTournFrame(500), nullptr);
    EXPECT_EQ(module->findTournFrame(600), nullptr);
    EXPECT_EQ(tournDialogs(), 0u);
    htmltest::pumpMainLoop();
    EXPECT_EQ(LayoutManager::windowCount(), 0u);
    EXPECT_NE(module->getLobbyModule().getLobbyFrame(), nullptr);
}

TEST_F(TournWindowsTest, LookupsAndNotificationsReachTheGroups)
{
    EXPECT_FALSE(module->getTournFrameParent(500, true).isAlive());
    TournFrame* frame = syncedTourn(500);
    frame->show(0);
    EXPECT_TRUE(module->getTournFrameParent(500, true) == frame->getParentReference());
    EXPECT_EQ(frame->showState(), 6);
    Table* first = tournTable(frame, "t.1");
    Table* seated = tournTable(frame, "t.2");
    ASSERT_TRUE(first && seated);
    EXPECT_TRUE(module->getTournFrameParent(500, false) == first->getParentReference());
    seated->setUserSeated(true);
    EXPECT_TRUE(module->getTournFrameParent(500, true) == seated->getParentReference());
    EXPECT_TRUE(seated->isActive());

    module->requestTournPlayerInfo("carol", 500, DialogParentReference());
    EXPECT_STREQ(frame->getPlayerInfoRequest().c_str(), "carol");
    module->notifyTournTablesById(500, tableSignalHomeGamesChange, "");
    module->notifyTournTables(nullptr, tableSignalHomeGamesChange, "");
    module->notifyTournFrame(500, TournFrame::signalRegister, 0);
    module->notifyAllTournFrames(TournFrame::signalFlights, 0);
    module->notifyAllTables(tableSignalNotice, "hello");
    htmltest::pumpMainLoop();
    EXPECT_EQ(first->homeGamesChanges(), 2u);
    EXPECT_STREQ(seated->getNotice().c_str(), "hello");
    EXPECT_TRUE(frame->isRegistrationStarted());
    EXPECT_TRUE(frame->isFlightsRequested());
}

TEST_F(TournWindowsTest, SignalsBeforeTheDataWaitForIt)
{
    TournFrame* frame = openTourn(500, 7);
    ASSERT_NE(frame, nullptr);
    frame->postTournSignal(TournFrame::signalOpenTable, TournFrame::openOwnTable);
    frame->postTournSignal(TournFrame::signalRegister, 0);
    htmltest::pumpMainLoop();
    EXPECT_TRUE(frame->isOpenTablePending());
    EXPECT_TRUE(frame->isCreateTablePending());
    EXPECT_TRUE(frame->isRestrictionCheckPending());
    EXPECT_FALSE(frame->getTableOpenFlag());
    EXPECT_STREQ(frame->getPendingTableAddress().serverObject.c_str(), "table.7");
    frame->tournInfoSynchronized(dataOf(500));
    EXPECT_EQ(module->countTournTables(frame), 2u) << "the table at the address and the user's own";
    EXPECT_TRUE(frame->isRegistrationStarted());
    EXPECT_FALSE(frame->isOpenTablePending());
}

TEST_F(TournWindowsTest, LimitsCountTournamentTablesOnlyAsRealMoneyWindows)
{
    TournFrame* frame = syncedTourn(500);
    Table* tourn = tournTable(frame, "t.1");
    ASSERT_NE(tourn, nullptr);
    module->setTableLimits(1, 1);
    EXPECT_TRUE(module->isWithinTableLimits(*tourn));
    ASSERT_NE(module->findOrCreateTable(tableAt("own.1"), 0, ObjectCreateReason{}, 1, 1, 2, tableTypeOrdinary, true),
              nullptr);
    EXPECT_FALSE(module->isWithinTableLimits(*tourn)) << "logged out: own and tournament windows count";
}
