// Restarts of a dialog after the current work: the dialog may be gone by then, and its rebuild may fail.
#include <memory>
#include <stdexcept>

#include "gui/tests/appmoduletestutil.h"
#include "plib/perror.h"

namespace
{
class Quiet : public SimpleSignal
{
public:
    const char* className() const override { return "Quiet"; }
    bool ProcessDialogSignal(Dialog*, int32_t) override { return true; }
};

// Counts its builds in a counter that outlives it; a rebuild can be made to fail.
class RestartedDialog : public SimpleDialog
{
public:
    enum class Failure { none, error, other };

    RestartedDialog(HtmlSignalInterface* owner, int& builds_) : SimpleDialog(owner, "RESTARTED", 975), builds(builds_) {}
    void summarize(HtmlDialogSummary& out) const override
    {
        if (failure == Failure::error)
            throw PInternalError("template RESTARTED unreadable");
        if (failure == Failure::other)
            throw std::runtime_error("not a client error");
        SimpleDialog::summarize(out);
        ++builds;
    }
    Failure failure = Failure::none;

private:
    int& builds;
};

class RestartLaterTest : public AppModuleTest
{
protected:
    void SetUp() override
    {
        AppModuleTest::SetUp();
        start();
        owner = std::make_unique<Quiet>();
        dialog = std::make_unique<RestartedDialog>(owner.get(), builds);
        ASSERT_TRUE(openOverLobby(dialog.get()));
        builtWhenOpened = builds;
    }

    void TearDown() override
    {
        if (dialog && module->isDialogAlive(dialog.get()))
            module->destroyDialog(dialog.get());
        dialog.reset();
        owner.reset();
        AppModuleTest::TearDown();
    }

    int builds = 0;
    int builtWhenOpened = 0;
    // Made once the signal engine exists.
    std::unique_ptr<Quiet> owner;
    std::unique_ptr<RestartedDialog> dialog;
};
}

TEST_F(RestartLaterTest, ADialogClosedBeforeTheMainLoopRunsAgainIsNotTouched)
{
    AppModuleFacade::restartDialog(dialog.get(), true);
    module->destroyDialog(dialog.get());
    dialog.reset();
    htmltest::pumpMainLoop();
    EXPECT_EQ(builds, builtWhenOpened);
}

TEST_F(RestartLaterTest, AFailedRebuildIsLoggedAndTheClientGoesOn)
{
    dialog->failure = RestartedDialog::Failure::error;
    AppModuleFacade::restartDialog(dialog.get(), true);
    htmltest::pumpMainLoop();
    EXPECT_EQ(builds, builtWhenOpened);
    EXPECT_EQ(log.count("template RESTARTED unreadable"), 1u) << log.text();
    // The failed rebuild took the window: the registry entry goes without one.
    EXPECT_THROW(module->destroyDialog(dialog.get()), PError);
}

TEST_F(RestartLaterTest, AnyOtherExceptionOfTheRebuildEndsTheProcess)
{
    testing::FLAGS_gtest_death_test_style = "fast";
    dialog->failure = RestartedDialog::Failure::other;
    AppModuleFacade::restartDialog(dialog.get(), true);
    EXPECT_DEATH(htmltest::pumpMainLoop(), "");
}
