#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "gui/appexit.h"
#include "gui/dialog.h"
#include "gui/msgbox.h"
#include "gui/tests/appmoduletestutil.h"

namespace
{
// A started module whose exit dialogs are answered in a child process.
class ExitDialogsTest : public AppModuleTest
{
protected:
    void SetUp() override
    {
        AppModuleTest::SetUp();
        start();
        testing::FLAGS_gtest_death_test_style = "fast";
    }

    // Presses a button of the dialog and lets its answer arrive.
    void answer(int32_t dialogId, int32_t button, bool ticked = false)
    {
        ASSERT_TRUE(engine().press(dialogId, button, ticked)) << dialogId;
        htmltest::pumpMainLoop();
    }

    // The dialog's own event 6 from an element.
    void elementEvent(int32_t dialogId, const char* element)
    {
        Dialog* dialog = module->findDialogById(dialogId);
        ASSERT_NE(dialog, nullptr) << dialogId;
        dialog->onElementEvent(6, element);
        htmltest::pumpMainLoop();
    }

    size_t countDialogs(int32_t dialogId)
    {
        std::vector<Dialog*> found;
        return module->collectDialogsById(dialogId, found);
    }
};

// A watcher program that writes its arguments, one a line, into a pipe the test reads.
class Watcher
{
public:
    explicit Watcher(htmltest::TempFolder& folder)
    {
        const std::string fifo = folder.path("watcher.fifo");
        EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        fd = open(fifo.c_str(), O_RDWR | O_NONBLOCK); // held open, so the writer never waits
        program = folder.path("watcher.sh");
        htmltest::writeFile(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + fifo + "'\n");
        chmod(program.c_str(), 0700);
        AppExit::setWatcherProgram(program);
    }
    ~Watcher()
    {
        AppExit::setWatcherProgram("");
        close(fd);
    }

    // What the watcher was started with (empty when it did not start within 20 s).
    std::string arguments()
    {
        std::string out;
        pollfd ready{fd, POLLIN, 0};
        while (out.find("--forced-update\n") == std::string::npos && poll(&ready, 1, 20000) == 1) {
            char buffer[512];
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            out.append(buffer, static_cast<size_t>(n));
        }
        return out;
    }

private:
    int fd = -1;
    std::string program;
};

std::string ownExecutable()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

// The watcher's lines: a process id, the client, the forced-update mark.
void expectWatcherArguments(const std::string& text)
{
    const size_t first = text.find('\n');
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_GT(std::stol(text.substr(0, first)), 0);
    EXPECT_EQ(text.substr(first + 1), ownExecutable() + "\n--forced-update\n");
}
}

TEST_F(ExitDialogsTest, BlockingBoxEndsTheProcessOnAnyAnswer)
{
    module->showBlockingMsgBox("TXTCLI_A_communication_problem_has_be_ELL_1", "TXTCLI_Connectivity_Error", 16);
    ASSERT_EQ(countDialogs(AppModule::blockingMsgBoxDialogId), 1u);
    EXPECT_EXIT(answer(AppModule::blockingMsgBoxDialogId, 1), testing::ExitedWithCode(63), "");
}

TEST_F(ExitDialogsTest, ExitMessageEndsOnlyOnceConfirmed)
{
    module->exitWithMessage("The client cannot go on.", "TXTCLI_Error");
    htmltest::pumpMainLoop();
    ASSERT_EQ(countDialogs(AppModule::exitMessageDialogId), 1u);
    answer(AppModule::exitMessageDialogId, 1, false);
    EXPECT_EQ(countDialogs(AppModule::exitMessageDialogId), 1u) << "not ticked: the box stays";
    EXPECT_EXIT(answer(AppModule::exitMessageDialogId, 1, true), testing::ExitedWithCode(62), "");
}

TEST_F(ExitDialogsTest, OlderVersionNoticeShowsTheUpgradeDialogOnce)
{
    const uint32_t version = module->getClientVersion();
    EXPECT_FALSE(module->showOlderVersionNotice(version));
    EXPECT_EQ(countDialogs(AppModule::upgradeSoftwareDialogId), 0u);
    EXPECT_TRUE(module->showOlderVersionNotice(version + 1));
    EXPECT_TRUE(module->showOlderVersionNotice(version + 1));
    EXPECT_EQ(countDialogs(AppModule::upgradeSoftwareDialogId), 1u);
    EXPECT_GE(log.count("Headless dialog 4259 (UPGRADE-SOFTWARE) to front"), 1u);
    elementEvent(AppModule::upgradeSoftwareDialogId, "cancel");
    EXPECT_EQ(countDialogs(AppModule::upgradeSoftwareDialogId), 1u) << "other answers do nothing";

    Watcher watcher(folder);
    EXPECT_EXIT(elementEvent(AppModule::upgradeSoftwareDialogId, "ok"), testing::ExitedWithCode(61), "");
    expectWatcherArguments(watcher.arguments());
}

TEST_F(ExitDialogsTest, UpgradeRequiredContinuesOrRestarts)
{
    module->showUpgradeRequired(DialogParentReference());
    module->showUpgradeRequired(DialogParentReference());
    ASSERT_EQ(countDialogs(AppModule::upgradeRequiredDialogId), 1u);
    const size_t before = openDialogs();
    answer(AppModule::upgradeRequiredDialogId, 0);
    EXPECT_EQ(countDialogs(AppModule::upgradeRequiredDialogId), 0u);
    EXPECT_EQ(openDialogs(), before - 1) << "only the box goes";

    module->showUpgradeRequired(DialogParentReference());
    Watcher watcher(folder);
    EXPECT_EXIT(answer(AppModule::upgradeRequiredDialogId, 1), testing::ExitedWithCode(60), "");
    expectWatcherArguments(watcher.arguments());
}

TEST(AppExit, WatcherArgumentsCarryTheForcedUpdateMark)
{
    EXPECT_EQ(AppExit::watcherArguments(42, "/opt/kestrune/bin/kestrune", false),
              (std::vector<std::string>{"42", "/opt/kestrune/bin/kestrune"}));
    EXPECT_EQ(AppExit::watcherArguments(42, "/a b/kestrune", true),
              (std::vector<std::string>{"42", "/a b/kestrune", "--forced-update"}));
}

TEST_F(ExitDialogsTest, SystemHealthNoticeEndsOrRestartsForTheUpdate)
{
    const MsgBoxOpt options[] = {{1, "TXTCLI_Upgrade_Now"}, {0, "TXTCLI_Exit_Kestrune"}, {-1, {}}};
    ASSERT_TRUE(module->openTopMostDialog(new MsgBox(module->getModuleSignal(), "TXTCLI_OK", "TXTCLI_OK", options, 16,
                                                     AppModule::systemHealthDialogId, 1),
                                          1, 0, 0));
    EXPECT_EXIT(answer(AppModule::systemHealthDialogId, 0), testing::ExitedWithCode(224), "");
    Watcher watcher(folder);
    EXPECT_EXIT(answer(AppModule::systemHealthDialogId, 1), testing::ExitedWithCode(223), "");
    expectWatcherArguments(watcher.arguments());
}
