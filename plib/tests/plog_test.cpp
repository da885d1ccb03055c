#include "plib/plog.h"

#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "plib/pclock.h"
#include "plib/pthread.h"
#include "plib/tests/plogtestutil.h"

namespace
{
std::string pidLine()
{
    return "PID=" + std::to_string(getpid()) + "\n";
}

class ProcessLogTest : public testing::Test
{
protected:
    void TearDown() override
    {
        PLogDestroy();
        PError::setCallback(nullptr);
    }

    PLogFile* install(uint32_t flags)
    {
        PLogFile* log = new PLogFile(base.c_str(), flags);
        PLogInit(log);
        return log;
    }

    PFakeClock clock{localTime(2024, 3, 5, 14, 7, 9)};
    LogTestDir dir;
    std::string base = dir.path("Kestrune.log");
};

TEST_F(ProcessLogTest, NothingWrittenWithoutLog)
{
    PLogDestroy();
    EXPECT_NO_THROW(PLog("dropped %d", 1));
    EXPECT_NO_THROW(PLogAndEcho("dropped"));
    EXPECT_NO_THROW(PLogRaw("dropped"));
    EXPECT_NO_THROW(PLogCheckTime());
    EXPECT_FALSE(PLogIsOpen());
    EXPECT_FALSE(PLogNewFile());
    EXPECT_STREQ(PLogFileName(), "");
}

struct StartRow
{
    const char* name;
    uint32_t flags;
    const char* file;
    const char* expected; // {pid}: "PID=" and the process id
};

const StartRow startRows[] = {
    {"PidLine", 0x000, "", "[2024/03/05 14:07:09]\ntryLock not supported\n{pid}\nhello\n"},
    {"PidPrefix", 0x002, "", "[2024/03/05 14:07:09]\n{pid} tryLock not supported\n{pid} hello\n"},
    {"Generations", 0x100, ".0", "[2024/03/05 14:07:09]\ntryLock not supported\n{pid}\nhello\n"},
};

class ProcessLogStart : public ProcessLogTest, public testing::WithParamInterface<StartRow>
{
};

TEST_P(ProcessLogStart, WritesStartLinesThenLines)
{
    install(GetParam().flags);
    PLog("hello");
    std::string expected = GetParam().expected;
    std::string pid = "PID=" + std::to_string(getpid());
    for (size_t at = expected.find("{pid}"); at != std::string::npos; at = expected.find("{pid}"))
        expected.replace(at, 5, pid);
    EXPECT_EQ(readFile(base + GetParam().file), expected);
    EXPECT_TRUE(PLogIsOpen());
    EXPECT_EQ(PLogFileName(), base);
}

INSTANTIATE_TEST_SUITE_P(Flags, ProcessLogStart, testing::ValuesIn(startRows),
                         [](const testing::TestParamInfo<StartRow>& info) { return info.param.name; });

TEST_F(ProcessLogTest, EntryPointsReachTheLog)
{
    install(0x012);
    std::string first = base + ".20240305";
    PLogSetFlags(0x002, 0); // PID prefix off: lines now bare
    PLog("a %s", "line");
    PLogRaw("raw|");
    clock.advanceSec(2);
    PLogCheckTime(); // a new second alone writes no stamp
    ASSERT_TRUE(PLogNewFile());
    PLog("next");
    EXPECT_EQ(readFile(first), "[2024/03/05 14:07:09]\nPID=" + std::to_string(getpid()) +
                                   " tryLock not supported\na line\nraw|");
    EXPECT_EQ(readFile(base + ".1.20240305"), "[2024/03/05 14:07:11]\n" + pidLine() + "next\n");
}

TEST_F(ProcessLogTest, CheckTimeChangesGenerationAfterMidnight)
{
    clock.setWallTime(localTime(2024, 3, 5, 23, 59, 58));
    install(0x100);
    clock.setWallTime(localTime(2024, 3, 6, 0, 0, 30));
    PLogCheckTime();
    EXPECT_EQ(readFile(base + ".1"), "[2024/03/05 23:59:58]\ntryLock not supported\n" + pidLine());
    EXPECT_EQ(readFile(base + ".0"), "[2024/03/06 00:00:30]\n" + pidLine());
}

TEST_F(ProcessLogTest, ErrorCallbackLogsEveryError)
{
    install(0x040);
    PInternalError("caught later");
    PAssert("", "a/b", 65);
    std::string log = readFile(base);
    EXPECT_NE(log.find("\nPError( 'caught later' )\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\nPError( 'Assertion failed: , file a/b, line 65' )\n"), std::string::npos) << log;
}

TEST_F(ProcessLogTest, NoErrorCallbackWithoutFlag)
{
    install(0);
    PInternalError("not logged");
    EXPECT_EQ(readFile(base).find("not logged"), std::string::npos);
}

// Logs from inside the log's own work, which holds the log mutex.
class LoggingListener : public PLogListener
{
public:
    void fileOpened(PLogFile&) override
    {
        ++opened;
        PLog("listener saw file %d", opened);
    }
    void logClosing(PLogFile&) override { ++closing; }

    int opened = 0;
    int closing = 0;
};

TEST_F(ProcessLogTest, ListenerMayLogUnderTheLogMutex)
{
    LoggingListener listener;
    install(0x010);
    PLogAddListener(&listener);
    ASSERT_TRUE(PLogNewFile());
    EXPECT_EQ(readFile(base + ".1.20240305"), "[2024/03/05 14:07:09]\n" + pidLine() + "listener saw file 1\n");
    PLogDestroy();
    EXPECT_EQ(listener.closing, 1);
    EXPECT_FALSE(PLogIsOpen());
    PLog("after destroy");
    EXPECT_EQ(readFile(base + ".1.20240305").find("after destroy"), std::string::npos);
}

TEST_F(ProcessLogTest, AndEchoWithoutStderrFlagWritesOnlyTheLog)
{
    install(0x002);
    testing::internal::CaptureStderr();
    PLogAndEcho("echo %d", 5);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    std::string log = readFile(base);
    EXPECT_EQ(log.substr(log.rfind('\n', log.size() - 2) + 1), "PID=" + std::to_string(getpid()) + " echo 5\n");
}

// Puts the process's stderr back after a test that lets the log take it over.
class StderrRedirectTest : public ProcessLogTest
{
protected:
    void SetUp() override { savedStderr = dup(STDERR_FILENO); }
    void TearDown() override
    {
        fflush(stderr);
        dup2(savedStderr, STDERR_FILENO);
        close(savedStderr);
        setvbuf(stderr, nullptr, _IONBF, 0);
        ProcessLogTest::TearDown();
    }

    int savedStderr = -1;
};

TEST_F(StderrRedirectTest, StderrGoesToItsOwnFile)
{
    install(0x082);
    clock.advanceSec(1);
    PLogAndEcho("echo %s", "both");
    fprintf(stderr, "straight to stderr\n");

    EXPECT_EQ(readFile(base + ".stderr"), "[2024/03/05 14:07:09]\nstderr reopened Ok\n"
                                          "stderr reopened - testing stderr\n"
                                          "[2024/03/05 14:07:10]\necho both\n"
                                          "straight to stderr\n");
    EXPECT_NE(readFile(base).find("\nPID=" + std::to_string(getpid()) + " echo both\n"), std::string::npos);
    EXPECT_TRUE(fcntl(STDERR_FILENO, F_GETFD) & FD_CLOEXEC);
}

TEST_F(StderrRedirectTest, StderrKeptWhenFileCannotBeOpened)
{
    base = dir.path("missing/Kestrune.log");
    struct stat before, after;
    fstat(STDERR_FILENO, &before);
    install(0x080);
    fstat(STDERR_FILENO, &after);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_dev, after.st_dev);
}

// Logs numbered lines from its own thread.
class LoggingThread : public PThread
{
public:
    explicit LoggingThread(int number_) : number(number_) {}
    void run() override
    {
        for (int i = 0; i < 300; ++i)
            PLog("thread %d line %d %s", number, i, "payload payload payload payload");
    }

private:
    int number;
};

TEST_F(ProcessLogTest, LinesFromManyThreadsNeverInterleave)
{
    install(0x002);
    std::vector<std::unique_ptr<LoggingThread>> threads;
    for (int i = 0; i < 6; ++i)
        threads.push_back(std::make_unique<LoggingThread>(i));
    for (auto& t : threads)
        t->start();
    for (auto& t : threads)
        t->join();

    std::string log = readFile(base);
    std::string prefix = "PID=" + std::to_string(getpid()) + " thread ";
    int lines = 0;
    for (size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string line = log.substr(at, end - at);
        if (line.rfind(prefix, 0) != 0)
            continue;
        int number = -1, i = -1;
        char tail[64] = {};
        ASSERT_EQ(sscanf(line.c_str() + prefix.size(), "%d line %d %63[^\n]", &number, &i, tail), 3) << line;
        EXPECT_STREQ(tail, "payload payload payload payload") << line;
        ++lines;
    }
    EXPECT_EQ(lines, 6 * 300);
}
}
