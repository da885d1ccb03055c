#include <vector>

#include "gui/msgbox.h"
#include "gui/tests/appmoduletestutil.h"
#include "platform/core/tests/manualclock.h"
#include "plib/perror.h"

namespace
{
// A dialog that owns message boxes: it records their answers and handles them or not.
class OwnerDialog : public SimpleDialog
{
public:
    explicit OwnerDialog(HtmlSignalInterface* owner) : SimpleDialog(owner, "OWNER", 950) {}
    bool ProcessDialogSignal(Dialog*, int32_t code) override
    {
        answers.push_back(code);
        return keep;
    }
    std::vector<int32_t> answers;
    bool keep = false;
};

class Keeper : public SimpleSignal
{
public:
    const char* className() const override { return "Keeper"; }
    bool ProcessDialogSignal(Dialog*, int32_t code) override
    {
        answers.push_back(code);
        return true;
    }
    std::vector<int32_t> answers;
};
}

TEST_F(AppModuleTest, UnhandledCancelClosesTheDialogWithResultZeroWhateverItsCase)
{
    start();
    Keeper keeper;
    for (const char* cancel : {"cancel", "Cancel", "CANCEL"}) {
        auto dialog = std::make_unique<OwnerDialog>(&keeper);
        ASSERT_TRUE(openOverLobby(dialog.get()));
        dialog->onElementEvent(6, cancel);
        dialog->onElementEvent(6, "other");
        htmltest::pumpMainLoop();
        module->destroyDialog(dialog.get());
    }
    EXPECT_EQ(keeper.answers, (std::vector<int32_t>{0, 0, 0}));
}

TEST_F(AppModuleTest, ChildOfADialogThatIgnoresItsAnswerIsDestroyedAndDeleted)
{
    start();
    Keeper keeper;
    auto parent = std::make_unique<OwnerDialog>(&keeper);
    ASSERT_TRUE(openOverLobby(parent.get()));
    module->reportMsgBox(*parent, "TXTCLI_Q", "TXTCLI_T", parent->getParentReference(), MsgBoxButtonsOk, 0, 951, 1);
    ASSERT_NE(module->findDialogById(951), nullptr);
    engine().press(951, 1, false);
    htmltest::pumpMainLoop();
    EXPECT_EQ(parent->answers, std::vector<int32_t>{1});
    EXPECT_EQ(module->findDialogById(951), nullptr);

    parent->keep = true;
    module->reportMsgBox(*parent, "TXTCLI_Q", "TXTCLI_T", parent->getParentReference(), MsgBoxButtonsOk, 0, 952, 1);
    engine().press(952, 1, false);
    htmltest::pumpMainLoop();
    EXPECT_NE(module->findDialogById(952), nullptr);
    module->destroyDialog(parent.get());
    EXPECT_EQ(module->findDialogById(952), nullptr);
}

TEST_F(AppModuleTest, TheLobbyWindowsChildrenAreTopLevelWindows)
{
    start();
    LobbyFrame* frame = AppModule::getLobbyModule().getLobbyFrame();
    const int32_t placement = HtmlDialogCreateParam::defaultPlacement;
    auto param = frame->createChildParam(1, 1, false, nullptr, placement);
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(param->parent, nullptr);
    Keeper keeper;
    OwnerDialog dialog(&keeper);
    ASSERT_TRUE(openOverLobby(&dialog));
    auto child = dialog.createChildParam(1, 1, false, nullptr, placement);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->parent, dialog.getImpl());
    module->destroyDialog(&dialog);
}

TEST_F(AppModuleTest, ADialogOpenedOnlyThroughItsPreShowCheckMustAnswerIt)
{
    start();
    Keeper keeper;
    OwnerDialog dialog(&keeper);
    EXPECT_THROW(module->initAndOpenDialog(&dialog, DialogParentReference(), 1, 0, nullptr,
                                           HtmlDialogCreateParam::defaultPlacement),
                 PAssert);
}

TEST_F(AppModuleTest, DialogTimerIsOwnedByItsDialogAndFiresOnceUnlessHandled)
{
    start();
    platform::ManualClock clock;
    platform::setMainClock(&clock);
    Keeper keeper;
    OwnerDialog dialog(&keeper);
    ASSERT_TRUE(openOverLobby(&dialog));
    Timer* timer = new Timer(&dialog, 3);
    Timer foreign(&keeper, 4);
    EXPECT_THROW(dialog.startTimer(&foreign, 10), PAssert);
    EXPECT_FALSE(dialog.stopTimer(&foreign));
    dialog.startTimer(timer, 10);
    clock.advanceMs(10);
    htmltest::pumpMainLoop();
    EXPECT_FALSE(Timer::isAlive(timer));
    module->destroyDialog(&dialog);
    platform::setMainClock(nullptr);
}

namespace
{
class CountingDialog : public SimpleDialog
{
public:
    explicit CountingDialog(HtmlSignalInterface* owner) : SimpleDialog(owner, "COUNTED", 970) {}
    void summarize(HtmlDialogSummary& out) const override
    {
        SimpleDialog::summarize(out);
        ++builds;
    }
    mutable int builds = 0;
};
}

TEST_F(AppModuleTest, RestartingADialogRebuildsItNowOrAfterTheCurrentWork)
{
    start();
    Keeper keeper;
    auto dialog = std::make_unique<CountingDialog>(&keeper);
    ASSERT_TRUE(openOverLobby(dialog.get()));
    const int built = dialog->builds;
    AppModuleFacade::restartDialog(dialog.get(), false);
    EXPECT_EQ(dialog->builds, built + 1);
    AppModuleFacade::restartDialog(dialog.get(), true);
    EXPECT_EQ(dialog->builds, built + 1);
    htmltest::pumpMainLoop();
    EXPECT_EQ(dialog->builds, built + 2);

    AppModuleFacade::restartDialog(dialog.get(), true);
    module->destroyDialog(dialog.get());
    dialog.reset();
    htmltest::pumpMainLoop();
}
