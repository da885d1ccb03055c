#include "gui/dialoglistbytype.h"

#include <algorithm>
#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "gui/tests/appmoduletestutil.h"
#include "plib/tests/perrortestutil.h"

namespace
{
class Quiet : public SimpleSignal
{
public:
    const char* className() const override { return "Quiet"; }
    bool ProcessDialogSignal(Dialog*, int32_t) override { return true; }
};

class TypedDialog : public SimpleDialog
{
public:
    TypedDialog(HtmlSignalInterface* owner, int32_t dialogId) : SimpleDialog(owner, "TYPED", dialogId) {}
};

// Three dialogs of id 960 (two over the lobby, one under the first), one of id 961 over the lobby.
class DialogRegistryTest : public AppModuleTest
{
protected:
    void SetUp() override
    {
        AppModuleTest::SetUp();
        start();
        owner = std::make_unique<Quiet>();
        first = std::make_unique<TypedDialog>(owner.get(), 960);
        second = std::make_unique<TypedDialog>(owner.get(), 960);
        other = std::make_unique<TypedDialog>(owner.get(), 961);
        child = std::make_unique<TypedDialog>(owner.get(), 960);
        ASSERT_TRUE(openOverLobby(first.get()));
        ASSERT_TRUE(openOverLobby(second.get()));
        ASSERT_TRUE(openOverLobby(other.get()));
        ASSERT_TRUE(module->openDialog(child.get(), first->getParentReference(), 1, 0, nullptr, 1,
                                       HtmlDialogCreateParam::defaultPlacement));
    }

    void TearDown() override
    {
        for (Dialog* dialog : {child.get(), first.get(), second.get(), other.get()})
            if (dialog && module->isDialogAlive(dialog))
                module->destroyDialog(dialog);
        first.reset();
        second.reset();
        other.reset();
        child.reset();
        owner.reset();
        AppModuleTest::TearDown();
    }

    // The registry's order: the dialogs' addresses.
    static std::list<Dialog*> inRegistryOrder(std::vector<Dialog*> dialogs)
    {
        std::sort(dialogs.begin(), dialogs.end(), std::less<Dialog*>());
        return {dialogs.begin(), dialogs.end()};
    }

    // Made once the signal engine exists.
    std::unique_ptr<Quiet> owner;
    std::unique_ptr<TypedDialog> first;
    std::unique_ptr<TypedDialog> second;
    std::unique_ptr<TypedDialog> other;
    std::unique_ptr<TypedDialog> child;
};
}

TEST_F(DialogRegistryTest, AListByTypeHoldsTheOpenDialogsOfTheIdInRegistryOrder)
{
    const DialogListByType all(960);
    EXPECT_EQ(all.dialogs(), inRegistryOrder({first.get(), second.get(), child.get()}));
    EXPECT_EQ(DialogListByType(961).dialogs(), std::list<Dialog*>{other.get()});
    EXPECT_TRUE(DialogListByType(999).dialogs().empty());
}

TEST_F(DialogRegistryTest, TheParentFormKeepsOnlyTheDialogsOpenedUnderTheReferencesTarget)
{
    EXPECT_EQ(DialogListByType(first->getParentReference(), 960).dialogs(), std::list<Dialog*>{child.get()});
    EXPECT_EQ(DialogListByType(module->getLobbyParentReference(), 960).dialogs(),
              inRegistryOrder({first.get(), second.get()}));
    EXPECT_TRUE(DialogListByType(second->getParentReference(), 960).dialogs().empty());
    // A reference whose window has gone stands for no parent: no dialog here was opened without one.
    EXPECT_TRUE(DialogListByType(DialogParentReference(), 960).dialogs().empty());
}

TEST_F(DialogRegistryTest, TheCursorStartsAtTheFirstDialogAndStopsPastTheLast)
{
    DialogListByType list(960);
    std::list<Dialog*> walked;
    for (Dialog* dialog = list.current(); dialog; dialog = list.next())
        walked.push_back(dialog);
    EXPECT_EQ(walked, list.dialogs());
    EXPECT_EQ(list.next(), nullptr);
    EXPECT_EQ(list.current(), nullptr);

    DialogListByType empty(999);
    EXPECT_EQ(empty.current(), nullptr);
    EXPECT_EQ(empty.next(), nullptr);
}

TEST_F(DialogRegistryTest, FindOperationsForwardToTheRegistry)
{
    std::vector<Dialog*> found{other.get()};
    EXPECT_EQ(AppModuleFacade::findDialogsById(960, found), 4u);
    std::vector<Dialog*> appended(found.begin() + 1, found.end());
    EXPECT_EQ(inRegistryOrder(appended), inRegistryOrder({first.get(), second.get(), child.get()}));
    std::vector<Dialog*> none;
    EXPECT_EQ(AppModuleFacade::findDialogsById(999, none), 0u);

    EXPECT_EQ(AppModuleFacade::findDialog(first->getParentReference(), 960), child.get());
    EXPECT_EQ(AppModuleFacade::findDialog(first->getParentReference(), 961), nullptr);
    // A dead reference resolves to the lobby's.
    EXPECT_EQ(AppModuleFacade::findDialog(DialogParentReference(), 961), other.get());
}

TEST(DialogListsWithoutAModule, EveryOperationRaisesTheModulesAssertion)
{
    ASSERT_EQ(AppModule::instanceOrNull(), nullptr);
    const std::string missing = errorOf([] { AppModule::instance(); });
    ASSERT_NE(missing, "");
    std::vector<Dialog*> found;
    EXPECT_EQ(errorOf([] { DialogListByType list(1); }), missing);
    EXPECT_EQ(errorOf([] { DialogListByType list(DialogParentReference(), 1); }), missing);
    EXPECT_EQ(errorOf([&] { AppModuleFacade::findDialogsById(1, found); }), missing);
    EXPECT_EQ(errorOf([] { AppModuleFacade::findDialog(DialogParentReference(), 1); }), missing);
    EXPECT_EQ(errorOf([] { AppModuleFacade::activateDialogById(1); }), missing);
    EXPECT_EQ(errorOf([] { AppModuleFacade::restartDialog(nullptr, true); }), missing);
}
