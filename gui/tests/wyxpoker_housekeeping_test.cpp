#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "gui/msgbox.h"
#include "gui/table.h"
#include "gui/tests/appmoduletestutil.h"

namespace
{
class HousekeepingTest : public AppModuleTest
{
protected:
    void SetUp() override
    {
        AppModuleTest::SetUp();
        start();
        module->loadUserOptions();
    }

    Table* openTable(int n)
    {
        TableAddress address;
        address.server = "table.server";
        address.serverObject = ("table." + std::to_string(n)).c_str();
        Table* table = module->createTable(address, 0, ObjectCreateReason{}, n, 1, 2, tableTypeOrdinary, false);
        EXPECT_NE(table, nullptr);
        return table;
    }

    Dialog* openOver(const DialogParentReference& parent, int32_t dialogId)
    {
        auto* box = new MsgBox(nullptr, "TXTCLI_OK", "TXTCLI_OK", MsgBoxButtonsOk, 0, dialogId, 1);
        EXPECT_TRUE(module->openDialog(box, parent, 1, 0, nullptr, 1, HtmlDialogCreateParam::defaultPlacement));
        return box;
    }

    std::vector<int32_t> idsOver(const DialogParentReference& parent)
    {
        std::vector<int32_t> ids;
        for (int32_t id : {0, 5, 7, 0x8000001})
            if (Dialog* found = module->findDialogById(id); found && module->getDialogParent(found) == parent)
                ids.push_back(id);
        return ids;
    }
};
}

TEST_F(HousekeepingTest, KeepListsChooseTheDialogsOfOneWindowThatStay)
{
    struct Row
    {
        std::vector<int32_t> keep;
        std::vector<int32_t> left;
    };
    const Row rows[] = {
        {{AppModule::keepListMarker, 0}, {0, 0x8000001}},
        {{5, 0, 7}, {5}}, // reading stops at 0
        {{}, {}},         // no list: all go
    };
    for (const Row& row : rows) {
        Table* table = openTable(1);
        Table* other = openTable(2);
        const DialogParentReference parent = table->getParentReference();
        for (int32_t id : {0, 5, 7, 0x8000001})
            openOver(parent, id);
        openOver(other->getParentReference(), 7);
        module->destroyChildDialogs(parent, row.keep.empty() ? nullptr : row.keep.data());
        EXPECT_EQ(idsOver(parent), row.left);
        EXPECT_EQ(idsOver(other->getParentReference()), std::vector<int32_t>{7}) << "another window's dialogs stay";
        module->destroyChildDialogs(parent, nullptr);
        module->destroyChildDialogs(other->getParentReference(), nullptr);
    }
}

TEST_F(HousekeepingTest, FindParentDialogTakesTheLastOverTheWindowAndTheLobbyForNone)
{
    Table* table = openTable(1);
    DialogParentReference parent = table->getParentReference();
    EXPECT_EQ(module->findParentDialog(parent), nullptr);
    Dialog* one = openOver(parent, 5);
    Dialog* two = openOver(parent, 7);
    openOver(DialogParentReference(), 9);
    // The bookkeeping is in address order; its last entry over the window is the answer.
    EXPECT_EQ(module->findParentDialog(parent), std::max(one, two, std::less<Dialog*>()));
    DialogParentReference none;
    module->findParentDialog(none);
    EXPECT_TRUE(none == module->getLobbyParentReference());
}

TEST_F(HousekeepingTest, AttentionListActivatesAndSignalsTheFirstWaitingTable)
{
    Table* first = openTable(1);
    Table* second = openTable(2);
    module->addWindowFlags(first, 0, true);
    EXPECT_TRUE(first->isActive()) << "PopupTables is on: the first waiting table comes up";
    module->addWindowFlags(second, 1, true);
    htmltest::pumpMainLoop();
    EXPECT_FALSE(second->isActive());
    EXPECT_EQ(second->attentionCount(), 1u);
    // Listed again with flags 1: only its flags change.
    module->addWindowFlags(first, 1, true);
    htmltest::pumpMainLoop();
    EXPECT_EQ(first->attentionCount(), 0u);
    module->removeAttentionWindow(first);
    htmltest::pumpMainLoop();
    EXPECT_TRUE(second->isActive());
    EXPECT_EQ(second->attentionCount(), 2u);
    EXPECT_FALSE(module->isWaitingForAttention(first));
}

TEST_F(HousekeepingTest, WithoutPopupTablesOnlyTheHotKeyActivatesTheMostUrgent)
{
    module->setVizuOptionInt("PopupTables", 0);
    module->loadUserOptions();
    Table* idle = openTable(1);
    Table* slow = openTable(2);
    Table* fast = openTable(3);
    slow->setActionTimeLeft(12, 0);
    fast->setActionTimeLeft(3, 500);
    for (Table* table : {idle, slow, fast})
        module->addWindowFlags(table, 0, true);
    for (Table* table : {idle, slow, fast})
        EXPECT_FALSE(table->isActive());
    module->activateMostUrgentTable();
    EXPECT_TRUE(fast->isActive());
    module->removeAttentionWindow(fast);
    module->activateMostUrgentTable();
    EXPECT_TRUE(slow->isActive());
    EXPECT_FALSE(idle->isActive());
}
