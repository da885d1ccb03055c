#include "plib/pprocess.h"

#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/tests/pipctestutil.h"
#include "plib/tests/plogtestutil.h"
#include "plib/tests/psyscallfault.h"

namespace
{
class Process : public testing::Test
{
protected:
    void SetUp() override { PLogInit(new PLogFile(logPath.c_str(), 0)); }
    void TearDown() override { PLogDestroy(); }

    std::string log() const { return readFile(logPath); }

    LogTestDir dir;
    std::string logPath = dir.path("process.log");
    std::string out = dir.path("out");
};

struct StartRow
{
    const char* name;
    const char* program;
    std::vector<const char*> args; // "OUT" stands for the output file
    int status;
    const char* written;
};

const StartRow startRows[] = {
    {"Arguments", "/bin/sh", {"-c", "printf '%s|' \"$0\" \"$@\" > \"$2\"; exit 3", "a b", "c", "OUT"}, 3, "a b|c|OUT|"},
    {"NoArguments", "/bin/true", {}, 0, ""},
    {"MissingProgram", "/nonexistent/program", {"OUT"}, 255, ""},
};

class ProcessStart : public Process, public testing::WithParamInterface<StartRow>
{
};

TEST_P(ProcessStart, RunsTheProgramWithItsArguments)
{
    std::vector<const char*> args = GetParam().args;
    for (const char*& arg : args)
        if (std::string(arg) == "OUT")
            arg = out.c_str();
    PProcess process;
    process.start(GetParam().program, static_cast<int>(args.size()), args.data());
    ASSERT_GT(process.id(), 0);
    EXPECT_EQ(exitCode(process.id()), GetParam().status);
    std::string expected = GetParam().written;
    if (size_t at = expected.find("OUT"); at != std::string::npos)
        expected.replace(at, 3, out);
    EXPECT_EQ(readFile(out), expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, ProcessStart, testing::ValuesIn(startRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Process, ChildrenInheritTheEnvironment)
{
    PProcess::setEnv("KESTRUNE_TEST_STATUS", "1");
    PProcess::setEnv("KESTRUNE_TEST_STATUS", "7");
    const char* args[] = {"-c", "exit $KESTRUNE_TEST_STATUS"};
    PProcess process;
    process.start("/bin/sh", 2, args);
    EXPECT_EQ(exitCode(process.id()), 7);
    unsetenv("KESTRUNE_TEST_STATUS");
}

TEST_F(Process, WaitReapsTheChild)
{
    const char* args[] = {"-c", "exit 0"};
    PProcess process;
    process.start("/bin/sh", 2, args);
    process.wait();
    EXPECT_EQ(waitpid(process.id(), nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(Process, TerminateLogsAndSignalsEvenFromAThreadThatBlocksIt)
{
    sigset_t usr1, previous;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &usr1, &previous);
    const char* args[] = {"-c", "exec sleep 60"};
    PProcess process;
    process.start("/bin/sh", 2, args);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);

    EXPECT_EQ(process.terminate(), 0);
    EXPECT_EQ(endingSignal(process.id()), SIGUSR1);
    EXPECT_NE(log().find("\nkill process  " + std::to_string(process.id()) + "\n"), std::string::npos) << log();
}

TEST_F(Process, KillEndsTheChild)
{
    const char* args[] = {"-c", "exec sleep 60"};
    PProcess process;
    process.start("/bin/sh", 2, args);
    process.kill();
    EXPECT_EQ(endingSignal(process.id()), SIGKILL);
}

TEST_F(Process, WithoutAChildNothingIsSignalled)
{
    PProcess process;
    EXPECT_EQ(process.id(), 0);
    EXPECT_EQ(process.terminate(), 0);
    process.kill();
    EXPECT_THROW(process.wait(), PAssert);
    EXPECT_EQ(errorOf([&] { process.wait(); }).rfind("Assertion failed: , file plib/ppprocess.cpp, line ", 0), 0u);
    EXPECT_EQ(log().find("kill process"), std::string::npos);
}

TEST(ProcessFork, AFailedForkRaisesAndKeepsNoId)
{
    // In a child whose forks the system refuses; the exit code names the first check that failed.
    const pid_t child = forkChild([] {
        if (!failSystemCalls({SYS_clone, SYS_clone3, SYS_fork, SYS_vfork}, EAGAIN))
            return 1;
        PProcess process;
        if (errorOf([&] { process.start("/bin/true", 0, nullptr); }) !=
            "Unable to start process /bin/true: Resource temporarily unavailable (11=0xB)")
            return 2;
        // A kept -1 would make a later kill signal every process of the user.
        return process.id() == 0 ? 0 : 3;
    });
    EXPECT_EQ(exitCode(child), 0);
}

TEST_F(Process, ElevatedStartOfASuperuserProgramHandsTheLastArgumentOver)
{
    const char* printenv = "/usr/bin/printenv";
    struct stat st;
    if (stat(printenv, &st) != 0 || st.st_uid != 0 || !(st.st_mode & S_IXOTH))
        GTEST_SKIP() << printenv << " is not a superuser's program that others may run";
    setenv("KESTRUNE_TEST_FIRST", "first", 1);
    setenv("Kestrune.msg.value", "earlier", 1);

    // The child prints the variables named on its command line into out.
    fflush(stdout);
    int console = dup(STDOUT_FILENO);
    int file = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(file, STDOUT_FILENO);
    close(file);
    const char* args[] = {"KESTRUNE_TEST_FIRST", "B"};
    PProcess process;
    process.startElevated(printenv, 2, args);
    dup2(console, STDOUT_FILENO);
    close(console);

    EXPECT_EQ(exitCode(process.id()), 0);
    EXPECT_EQ(readFile(out), "first\nB\n");
    EXPECT_STREQ(getenv("Kestrune.msg.value"), "earlier");
    unsetenv("Kestrune.msg.value");
    unsetenv("KESTRUNE_TEST_FIRST");
}

struct RefusedRow
{
    const char* name;
    mode_t mode; // 0: no program
    bool superuser;
};

const RefusedRow refusedRows[] = {
    {"NotForOthers", 0750, true},
    {"NotTheSuperusers", 0755, false},
    {"Missing", 0, false},
};

class ProcessElevatedRefused : public Process, public testing::WithParamInterface<RefusedRow>
{
};

TEST_P(ProcessElevatedRefused, NothingRuns)
{
    std::string program = dir.path("update");
    if (GetParam().mode) {
        writeFile(program, "#!/bin/sh\nexit 0\n");
        ASSERT_EQ(chmod(program.c_str(), GetParam().mode), 0);
        bool superuser = geteuid() == 0;
        if (superuser && !GetParam().superuser) {
            ASSERT_EQ(chown(program.c_str(), otherUser, otherUser), 0);
        }
        if (!superuser && GetParam().superuser)
            GTEST_SKIP() << "needs the superuser to own the program";
    }
    const char* args[] = {"A", "B"};
    PProcess process;
    EXPECT_EQ(errorOf([&] { process.startElevated(program.c_str(), 2, args); }),
              "AuthorizationCopyRights error: Unknown error -60006 (-60006=0xFFFF159A)");
    EXPECT_EQ(process.id(), 0);
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    EXPECT_EQ(getenv("Kestrune.msg.value"), nullptr);
    EXPECT_NE(log().find("\nAuthorizationCopyRights error -> 4294907290\n"), std::string::npos) << log();
}

INSTANTIATE_TEST_SUITE_P(Rows, ProcessElevatedRefused, testing::ValuesIn(refusedRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Process, ElevatedStartNeedsAnArgument)
{
    PProcess process;
    EXPECT_THROW(process.startElevated("/bin/true", 0, nullptr), PAssert);
}
}

namespace
{
TEST_F(Process, ReapIfEndedLeavesARunningChildAndForgetsAnEndedOne)
{
    PProcess none;
    EXPECT_TRUE(none.reapIfEnded());
    const char* args[] = {"-c", "exec sleep 60"};
    PProcess process;
    process.start("/bin/sh", 2, args);
    const pid_t pid = process.id();
    EXPECT_FALSE(process.reapIfEnded());
    EXPECT_EQ(process.id(), pid);
    process.kill();
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0); // ended, not reaped
    EXPECT_TRUE(process.reapIfEnded());
    EXPECT_EQ(process.id(), 0);
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1); // nothing left to reap
    EXPECT_EQ(process.terminate(), 0);              // and nothing to signal
}
} // namespace
