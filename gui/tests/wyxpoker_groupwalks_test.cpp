#include <vector>

#include "gui/table.h"
#include "gui/tests/appmoduletestutil.h"
#include "gui/tournframe.h"
#include "plib/pclock.h"

namespace
{
TableAddress tableAt(const char* object)
{
    TableAddress address;
    address.server = "table.server";
    address.serverObject = object;
    return address;
}

// Two own windows and a tournament window with two tables; the user sits at one of each.
class TournGroupWalksTest : public AppModuleTest
{
protected:
    void SetUp() override
    {
        AppModuleTest::SetUp();
        start();
        module->loadUserOptions();
        module->readTableOpenLimits();
        own[0] = module->createTable(tableAt("table.1"), 0, ObjectCreateReason{}, 1, 1, 2, tableTypeOrdinary, false);
        own[1] = module->createTable(tableAt("table.2"), 0, ObjectCreateReason{}, 2, 1, 2, tableTypeOrdinary, false);
        TournServerAddress address;
        address.server = "tourn.server";
        address.serverObject = "tourn.object";
        TournFrame* frame = module->createTourn(ObjectCreateReason{1, 0}, address, 500, nullptr, 1, -1, 0,
                                                tableAt("table.7"), 0, 0, false, nullptr, 0, 0);
        ASSERT_NE(frame, nullptr);
        htmltest::pumpMainLoop();
        TournLobbyData data;
        data.tournId = 500;
        frame->tournInfoSynchronized(data);
        tourn[0] = module->createTournTable(frame, tableAt("t.1"), ObjectCreateReason{55, 0}, 0, 0, false);
        tourn[1] = module->createTournTable(frame, tableAt("t.2"), ObjectCreateReason{55, 0}, 0, 0, false);
        for (Table* table : {own[0], own[1], tourn[0], tourn[1]})
            ASSERT_NE(table, nullptr);
        own[1]->setUserSeated(true);
        tourn[0]->setUserSeated(true);
    }

    PFakeClock clock;
    Table* own[2] = {};
    Table* tourn[2] = {};
};
}

TEST_F(TournGroupWalksTest, WalksTakeTheOwnWindowsFirstThenTheTournamentGroups)
{
    std::vector<Table*> seated;
    module->collectSeatedTables(seated);
    EXPECT_EQ(seated, (std::vector<Table*>{own[1], tourn[0]}));

    struct Row
    {
        bool ownFlag;
        bool tournFlag;
        std::vector<Table*> expected;
    };
    const Row rows[] = {
        {true, true, {own[0], own[1], tourn[0], tourn[1]}},
        {true, false, {own[0], own[1]}},
        {false, true, {tourn[0], tourn[1]}},
        {false, false, {}},
    };
    for (const Row& row : rows) {
        std::vector<Table*> found;
        module->collectTables(found, row.ownFlag, row.tournFlag);
        EXPECT_EQ(found, row.expected) << row.ownFlag << row.tournFlag;
    }
}

TEST_F(TournGroupWalksTest, AViewHandleFindsItsTableAmongOwnAndTournamentWindows)
{
    for (Table* table : {own[0], own[1], tourn[0], tourn[1]})
        EXPECT_EQ(module->findTableByViewHandle(table->getViewHandle()), table);
    EXPECT_EQ(module->findTableByViewHandle(0), nullptr);
    EXPECT_EQ(module->findTableByViewHandle(own[0]->getViewHandle() + 1), nullptr);
}
