// The client program as a user starts it: a child process over an install written at test time.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "gui/tests/startfixture.h"
#include "html/tests/htmltestutil.h"

extern char** environ;

namespace
{
// One run of the program in its own folders; its standard error goes to a file.
class KestruneProgram
{
public:
    KestruneProgram(const htmltest::TempFolder& folder_, const std::string& name_) : folder(folder_), name(name_) {}

    void start(const std::vector<std::string>& args)
    {
        std::vector<std::string> env = {"KESTRUNE_RESOURCES=" + folder.path("res")};
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                                     "XDG_RUNTIME_DIR", "HOME"})
            env.push_back(std::string(variable) + "=" + folder.path("home"));
        std::vector<char*> envp;
        for (std::string& entry : env)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::vector<std::string> argvText = {KESTRUNE_BINARY};
        argvText.insert(argvText.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : argvText)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, stderrPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
    }
    // The exit status; -1 when it did not end normally.
    int wait()
    {
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void signal(int number) const { kill(pid, number); }
    std::string errorOutput() const { return htmltest::readFile(stderrPath()); }
    ~KestruneProgram()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

private:
    std::string stderrPath() const { return folder.path(name + ".stderr"); }

    const htmltest::TempFolder& folder;
    const std::string name;
    pid_t pid = -1;
};

class KestruneTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(folder.path("res"));
        std::filesystem::create_directories(folder.path("home"));
        // The install names its signed-INI key in settings.ini, as the program reads it.
        htmltest::writeFile(folder.path("res/settings.ini"),
                            "[CommSSLKeys]\nsignedinikey=" + StartInstall::publicKey() + "\n");
    }
    void TearDown() override { CommSSLKeys::reset(); }

    std::string logText() const { return htmltest::readFile(folder.path("home/KestruneBE/Kestrune.log.0")); }
    // Waits until the program's log holds the line (the program gives no other sign of readiness).
    bool waitForLog(const std::string& line) const
    {
        for (int i = 0; i < 3000; ++i) {
            if (logText().find(line) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    htmltest::TempFolder folder;
};

TEST_F(KestruneTest, AStartWithoutTheAppIniFailsWithTheDefaultMessage)
{
    KestruneProgram program(folder, "first");
    program.start({});
    EXPECT_EQ(program.wait(), 1);
    EXPECT_EQ(program.errorOutput(), "Client Program has failed to initialize\nPlease contact Kestrune support\n");
    EXPECT_NE(logText().find("Kestrune.ini not found"), std::string::npos) << logText();
}

TEST_F(KestruneTest, AFailedStartShowsTheStartFailureWithTheErrorText)
{
    StartInstall(folder.path("res")).writeSigned("Kestrune.ini", StartInstall::appIni("", "big"));
    KestruneProgram program(folder, "first");
    program.start({});
    EXPECT_EQ(program.wait(), 1);
    const std::string shown = program.errorOutput();
    EXPECT_EQ(shown.find("TXTCLI_Client_Program_has_failed_to_i_ELL\n"), 0u) << shown;
    EXPECT_NE(shown.find("TXTCLI_Please_contact_Kestrune_supp_ELL"), std::string::npos) << shown;
}

TEST_F(KestruneTest, SecondCopyHandsItsLinkOverAndBothEndWithStatusZero)
{
    StartInstall(folder.path("res")).writeSigned("Kestrune.ini", StartInstall::appIni());
    KestruneProgram first(folder, "first");
    first.start({});
    ASSERT_TRUE(waitForLog("========= GlobalMemoryStatus =========")) << logText();
    KestruneProgram second(folder, "second");
    second.start({"kestrunebe://table/42"});
    EXPECT_EQ(second.wait(), 0);
    EXPECT_EQ(second.errorOutput(), "");
    EXPECT_TRUE(waitForLog("Headless dialog 4098 (LOBBY) to front")) << logText();
    EXPECT_NE(logText().find("Another instance has been found, terminating..."), std::string::npos);
    first.signal(SIGTERM);
    EXPECT_EQ(first.wait(), 0);
    EXPECT_NE(logText().find("terminating application..."), std::string::npos) << logText();
}

// The relaunch watcher adds the forced-update mark; a launch link may come beside it, on either side.
struct ForcedUpdateRow
{
    const char* name;
    std::vector<std::string> args;
};

const ForcedUpdateRow forcedUpdateRows[] = {
    {"MarkBeforeTheLink", {"--forced-update", "kestrunebe://connect"}},
    {"MarkAfterTheLink", {"kestrunebe://connect", "--forced-update"}},
};

class KestruneForcedUpdate : public KestruneTest, public testing::WithParamInterface<ForcedUpdateRow>
{
};

TEST_P(KestruneForcedUpdate, TheMarkIsNoLaunchLink)
{
    StartInstall(folder.path("res")).writeSigned("Kestrune.ini", StartInstall::appIni());
    KestruneProgram program(folder, "first");
    program.start(GetParam().args);
    // A link with no handler of its own is logged as it came.
    ASSERT_TRUE(waitForLog("========= GlobalMemoryStatus =========")) << logText();
    EXPECT_NE(logText().find("invalid url 'kestrunebe://connect'"), std::string::npos) << logText();
    EXPECT_EQ(logText().find("--forced-update"), std::string::npos) << logText();
    program.signal(SIGTERM);
    EXPECT_EQ(program.wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(, KestruneForcedUpdate, testing::ValuesIn(forcedUpdateRows),
                         [](const testing::TestParamInfo<ForcedUpdateRow>& info) { return info.param.name; });
}
