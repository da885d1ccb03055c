#include "gui/waitdialog.h"

#include <string>

#include "gui/tests/appmoduletestutil.h"
#include "platform/core/tests/manualclock.h"

namespace
{
class WaitOwner : public SimpleSignal
{
public:
    const char* className() const override { return "WaitOwner"; }
};

class WaitDialogTest : public AppModuleTest
{
protected:
    void SetUp() override
    {
        AppModuleTest::SetUp();
        platform::setMainClock(&clock);
        owner = std::make_unique<WaitOwner>();
    }
    void TearDown() override
    {
        owner.reset();
        AppModuleTest::TearDown();
        platform::setMainClock(nullptr);
    }

    int32_t progress(WaitDialog& dialog)
    {
        int32_t state = -1;
        dialog.itemMessage("progress", 2, &state);
        return state;
    }

    void advance(int64_t ms)
    {
        clock.advanceMs(ms);
        htmltest::pumpMainLoop();
    }

    std::string variable(WaitDialog& dialog, const char* name)
    {
        PString out;
        dialog.resolveVariable(out, name, nullptr);
        return out.c_str();
    }

    platform::ManualClock clock;
    std::unique_ptr<WaitOwner> owner;
};
}

TEST_F(WaitDialogTest, ProgressShowsOneAtOnceThenAdvancesEveryHundredMilliseconds)
{
    start();
    auto dialog = std::make_unique<WaitDialog>(owner.get(), "TXTCLI_Please_wait", "TXTCLI_Transferring", 4130);
    ASSERT_TRUE(openOverLobby(dialog.get()));
    EXPECT_EQ(progress(*dialog), 1);
    EXPECT_TRUE(log.has("Headless dialog 4130 (WAIT) shown: text 'TXTCLI_Please_wait', caption "
                        "'TXTCLI_Transferring', buttons , icon 0"));
    advance(99);
    EXPECT_EQ(progress(*dialog), 1);
    for (int32_t expected = 2; expected <= 4; ++expected) {
        advance(expected == 2 ? 1 : 100);
        EXPECT_EQ(progress(*dialog), expected);
    }
    module->destroyDialog(dialog.get());
}

TEST_F(WaitDialogTest, ClosingStopsTheTicksAndALateTickChangesNothing)
{
    start();
    auto dialog = std::make_unique<WaitDialog>(owner.get(), "TXTCLI_Please_wait", "", 4130);
    ASSERT_TRUE(openOverLobby(dialog.get()));
    advance(100);
    ASSERT_EQ(dialog->getTicks(), 2);
    // The window's tear-down event stops the timer; later periods bring nothing.
    dialog->onElementEvent(1, nullptr);
    advance(300);
    EXPECT_EQ(dialog->getTicks(), 2);

    Timer* gone = new Timer(dialog.get(), 0);
    delete gone;
    EXPECT_TRUE(dialog->ProcessTimerSignal(gone));
    Timer foreign(dialog.get(), 5);
    EXPECT_FALSE(dialog->ProcessTimerSignal(&foreign));
    EXPECT_EQ(dialog->getTicks(), 2);
    module->destroyDialog(dialog.get());
}

TEST_F(WaitDialogTest, DestroyingTheOpenWindowStopsTheTicks)
{
    start();
    auto dialog = std::make_unique<WaitDialog>(owner.get(), "TXTCLI_Please_wait", "", 4130);
    ASSERT_TRUE(openOverLobby(dialog.get()));
    module->destroyDialog(dialog.get());
    advance(300);
    EXPECT_EQ(dialog->getTicks(), 1);
}

TEST_F(WaitDialogTest, TemplateVariables)
{
    WaitDialog keyed(owner.get(), "TXTCLI_Cancel", CliMsgIdOrString::literal("<b>Wait</b><br>now"), 4130);
    EXPECT_EQ(variable(keyed, "msg"), "TXTCLI_Cancel<br>");
    EXPECT_EQ(variable(keyed, "Caption"), "Wait now");
    EXPECT_EQ(variable(keyed, "BUTTONS"), "");
    EXPECT_EQ(variable(keyed, "OTHER"), "");

    WaitDialog empty(owner.get(), CliMsgIdOrString(), CliMsgIdOrString(), 4130);
    EXPECT_EQ(variable(empty, "MSG"), "");
    EXPECT_EQ(variable(empty, "CAPTION"), "");
}
