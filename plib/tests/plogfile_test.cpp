#include "plib/plogfile.h"

#include <memory>
#include <pthread.h>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "plib/pclock.h"
#include "plib/pstringencoding.h"
#include "plib/tests/plogtestutil.h"

namespace
{
std::string pidText()
{
    return std::to_string(getpid());
}

std::string threadText()
{
    return std::to_string(static_cast<int>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pthread_self()))));
}

// Replaces every {pid} and {tid} with this process's and this thread's numbers.
std::string expand(std::string text)
{
    const std::pair<std::string, std::string> keys[] = {{"{pid}", pidText()}, {"{tid}", threadText()}};
    for (const auto& [key, value] : keys)
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key))
            text.replace(at, key.size(), value);
    return text;
}

class RecordingListener : public PLogListener
{
public:
    void fileOpened(PLogFile& log) override { events.push_back(std::string("opened ") + log.getPath()); }
    void logClosing(PLogFile& log) override { events.push_back(std::string("closing ") + log.getPath()); }

    std::vector<std::string> events;
};

class LogFileTest : public testing::Test
{
protected:
    // Tuesday 5 March 2024, 14:07:09 local time.
    PFakeClock clock{localTime(2024, 3, 5, 14, 7, 9)};
    LogTestDir dir;
    std::string base = dir.path("log");
};

TEST_F(LogFileTest, StampLineOncePerSecond)
{
    PLogFile log(base.c_str(), 0);
    log.print("first %d", 1);
    log.print("second");
    clock.advanceMs(999); // still 14:07:09.999
    log.print("third");
    clock.advanceMs(1);
    log.print("fourth");
    clock.advanceSec(61);
    log.print("fifth");
    EXPECT_EQ(readFile(base), "[2024/03/05 14:07:09]\nfirst 1\nsecond\nthird\n"
                              "[2024/03/05 14:07:10]\nfourth\n"
                              "[2024/03/05 14:08:11]\nfifth\n");
}

TEST_F(LogFileTest, PlainPathAppends)
{
    writeFile(base, "older\n");
    {
        PLogFile log(base.c_str(), 0);
        log.print("newer");
    }
    EXPECT_EQ(readFile(base), "older\n[2024/03/05 14:07:09]\nnewer\n");
}

struct PrefixRow
{
    const char* name;
    uint32_t flags;
    const char* line; // {pid} and {tid} stand for the process and thread numbers
};

const PrefixRow prefixRows[] = {
    {"None", 0, "hello"},
    {"Time", 0x400, "14:07:09 hello"},
    {"Pid", 0x002, "PID={pid} hello"},
    {"ThreadId", 0x004, "THREADID={tid} hello"},
    {"TimePidThreadId", 0x406, "14:07:09 PID={pid} THREADID={tid} hello"},
    {"PidThreadId", 0x006, "PID={pid} THREADID={tid} hello"},
};

class LogFilePrefix : public LogFileTest, public testing::WithParamInterface<PrefixRow>
{
};

TEST_P(LogFilePrefix, LineCarriesFlagPrefixesInOrder)
{
    PLogFile log(base.c_str(), GetParam().flags);
    log.print("hello");
    EXPECT_EQ(readFile(base), expand(std::string("[2024/03/05 14:07:09]\n") + GetParam().line + "\n"));
}

INSTANTIATE_TEST_SUITE_P(Flags, LogFilePrefix, testing::ValuesIn(prefixRows),
                         [](const testing::TestParamInfo<PrefixRow>& info) { return info.param.name; });

struct ExtraPrefixRow
{
    const char* name;
    size_t length;
    bool kept;
};

// The time prefix takes 9 characters; together they may fill at most 1023.
const ExtraPrefixRow extraPrefixRows[] = {
    {"Short", 5, true},
    {"FillsBufferExactly", 1014, true},
    {"OneTooLong", 1015, false},
    {"FarTooLong", 1020, false},
};

class LogFileExtraPrefix : public LogFileTest, public testing::WithParamInterface<ExtraPrefixRow>
{
protected:
    void print(PLogFile& log, const char* prefix, const char* format, ...)
    {
        va_list args;
        va_start(args, format);
        log._print(prefix, format, args);
        va_end(args);
    }
};

TEST_P(LogFileExtraPrefix, LeftOutWhenPrefixesWouldPassTheBuffer)
{
    std::string extra(GetParam().length, 'x');
    PLogFile log(base.c_str(), 0x400);
    print(log, extra.c_str(), "text %s", "here");
    std::string expected = "14:07:09 " + (GetParam().kept ? extra : std::string()) + "text here\n";
    EXPECT_EQ(readFile(base), "[2024/03/05 14:07:09]\n" + expected);
}

INSTANTIATE_TEST_SUITE_P(Lengths, LogFileExtraPrefix, testing::ValuesIn(extraPrefixRows),
                         [](const testing::TestParamInfo<ExtraPrefixRow>& info) { return info.param.name; });

TEST_F(LogFileTest, DatedFilesFollowSequenceAndDate)
{
    RecordingListener listener;
    PLogFile log(base.c_str(), 0x010);
    log.addListener(&listener);
    log.print("one");
    ASSERT_TRUE(log.newFile());
    log.print("two");
    ASSERT_TRUE(log.newFile());
    log.print("three");

    EXPECT_EQ(readFile(base + ".20240305"), "[2024/03/05 14:07:09]\none\n");
    EXPECT_EQ(readFile(base + ".1.20240305"), expand("[2024/03/05 14:07:09]\nPID={pid}\ntwo\n"));
    EXPECT_EQ(readFile(base + ".2.20240305"), expand("[2024/03/05 14:07:09]\nPID={pid}\nthree\n"));
    EXPECT_EQ(listener.events, std::vector<std::string>(2, "opened " + base));

    // The first new file of another day starts the sequence again.
    clock.setWallTime(localTime(2024, 3, 6, 9, 0, 0));
    ASSERT_TRUE(log.newFile());
    log.print("four");
    EXPECT_EQ(readFile(base + ".20240306"), expand("[2024/03/06 09:00:00]\nPID={pid}\nfour\n"));
}

TEST_F(LogFileTest, DatedFileChangesAtFirstLineAfterMidnight)
{
    clock.setWallTime(localTime(2024, 3, 5, 23, 59, 59));
    RecordingListener listener;
    PLogFile log(base.c_str(), 0x012);
    log.addListener(&listener);
    ASSERT_TRUE(log.newFile()); // sequence 1 today, then back to 0 tomorrow
    log.print("late");
    clock.advanceSec(1);
    log.print("early");

    EXPECT_EQ(readFile(base + ".1.20240305"), expand("[2024/03/05 23:59:59]\nPID={pid} late\n"));
    // With the PID prefix the separate PID line is left out.
    EXPECT_EQ(readFile(base + ".20240306"), expand("[2024/03/06 00:00:00]\nPID={pid} early\n"));
    EXPECT_EQ(listener.events.size(), 2u);
}

TEST_F(LogFileTest, NewFileWithoutDatedFlagDoesNothing)
{
    PLogFile log(base.c_str(), 0x100);
    EXPECT_FALSE(log.newFile());
    log.print("still here");
    EXPECT_EQ(readFile(base + ".0"), "[2024/03/05 14:07:09]\nstill here\n");
}

struct GenerationRow
{
    const char* name;
    uint32_t flags;
    const char* existing; // content of the ".0" file before the log opens; null: no file
    bool kept;            // appended to, else moved to ".1"
};

const GenerationRow generationRows[] = {
    {"TodaysFileKept", 0x100, "[2024/03/05 08:00:00]\nmorning\n", true},
    {"YesterdaysFileRotated", 0x100, "[2024/03/04 23:00:00]\nlast night\n", false},
    {"ShortFileRotated", 0x100, "[2024/03/05", false},
    {"NotAStampRotated", 0x100, "2024/03/05 08:00:00]\n", false},
    {"NoFileStartsEmpty", 0x100, nullptr, false},
    {"RotateAtStartEvenToday", 0x008, "[2024/03/05 08:00:00]\nmorning\n", false},
};

class LogFileGenerations : public LogFileTest, public testing::WithParamInterface<GenerationRow>
{
};

TEST_P(LogFileGenerations, StartKeepsOnlyTodaysFile)
{
    const GenerationRow& row = GetParam();
    writeFile(base + ".1", "two days ago\n");
    if (row.existing)
        writeFile(base + ".0", row.existing);

    PLogFile log(base.c_str(), row.flags);
    log.print("now");

    std::string line = "[2024/03/05 14:07:09]\nnow\n";
    if (row.kept) {
        EXPECT_EQ(readFile(base + ".0"), row.existing + line);
        EXPECT_EQ(readFile(base + ".1"), "two days ago\n");
    }
    else {
        EXPECT_EQ(readFile(base + ".0"), line);
        EXPECT_EQ(readFile(base + ".1"), row.existing ? row.existing : "two days ago\n");
    }
    EXPECT_FALSE(fileExists(base));
}

INSTANTIATE_TEST_SUITE_P(Start, LogFileGenerations, testing::ValuesIn(generationRows),
                         [](const testing::TestParamInfo<GenerationRow>& info) { return info.param.name; });

TEST_F(LogFileTest, ANewGenerationKeepsTheLinesOfAnotherWriter)
{
    // A log that starts the ".0" file and a second one (another process) appending to it meanwhile.
    PLogFile first(base.c_str(), 0x100);
    first.print("first");
    {
        PLogFile second(base.c_str(), 0x100);
        second.print("second");
    }
    first.print("first again");
    EXPECT_EQ(readFile(base + ".0"), "[2024/03/05 14:07:09]\nfirst\n[2024/03/05 14:07:09]\nsecond\nfirst again\n");
}

TEST_F(LogFileTest, GenerationsRotateAtFirstLineAfterMidnight)
{
    clock.setWallTime(localTime(2024, 3, 5, 23, 59, 59));
    RecordingListener listener;
    PLogFile log(base.c_str(), 0x100);
    log.addListener(&listener);
    log.print("late");
    clock.advanceSec(1);
    log.print("early");

    EXPECT_EQ(readFile(base + ".1"), "[2024/03/05 23:59:59]\nlate\n");
    EXPECT_EQ(readFile(base + ".0"), expand("[2024/03/06 00:00:00]\nPID={pid}\nearly\n"));
    EXPECT_EQ(listener.events, std::vector<std::string>{"opened " + base});
}

TEST_F(LogFileTest, EncodedPathNamesTheFiles)
{
    std::string fileSystemBase = dir.path("journ\xC3\xA9");
    writeFile(fileSystemBase + ".0", "[2024/03/04 10:00:00]\nyesterday\n");
    std::unique_ptr<PLogFile> log;
    {
        // The log keeps its own copy of the encoding.
        PStringEncodingWin1252 win1252;
        log = std::make_unique<PLogFile>(dir.path("journ\xE9").c_str(), 0x100, &win1252);
    }
    log->print("today");
    EXPECT_EQ(readFile(fileSystemBase + ".1"), "[2024/03/04 10:00:00]\nyesterday\n");
    EXPECT_EQ(readFile(fileSystemBase + ".0"), "[2024/03/05 14:07:09]\ntoday\n");
}

TEST_F(LogFileTest, CheckTimeWithoutForceStampsOnlyOnFileChange)
{
    PLogFile log(base.c_str(), 0x100);
    log.print("one");
    clock.advanceSec(5);
    log._checkTime(false);
    EXPECT_EQ(readFile(base + ".0"), "[2024/03/05 14:07:09]\none\n");
    log.print("two"); // the unforced check left the last stamp alone
    EXPECT_EQ(readFile(base + ".0"), "[2024/03/05 14:07:09]\none\n[2024/03/05 14:07:14]\ntwo\n");

    clock.setWallTime(localTime(2024, 3, 6, 0, 0, 1));
    log._checkTime(false);
    EXPECT_EQ(readFile(base + ".0"), expand("[2024/03/06 00:00:01]\nPID={pid}\n"));
}

TEST_F(LogFileTest, SetFlagsChangesOnlyOutputBits)
{
    PLogFile log(nullptr, 0x517);
    log.setFlags(0xFFFFFFFF, 0);
    EXPECT_EQ(log.getFlags(), 0x510u);
    log.setFlags(0xFFFFFFFF, 0xFFFFFFFF);
    EXPECT_EQ(log.getFlags(), 0x717u);
    log.setFlags(0x004, 0x006); // only bits in the mask change
    EXPECT_EQ(log.getFlags(), 0x717u);
    log.setFlags(0x006, 0x004);
    EXPECT_EQ(log.getFlags(), 0x715u);
}

TEST_F(LogFileTest, WriteRawAddsNothing)
{
    PLogFile log(base.c_str(), 0x406);
    log.writeRaw("raw text");
    log.writeRaw(" and more");
    EXPECT_EQ(readFile(base), "raw text and more");
}

TEST_F(LogFileTest, StdoutFlagEchoesEvenWithoutFile)
{
    std::string missing = dir.path("no/such/folder/log");
    testing::internal::CaptureStdout();
    {
        PLogFile log(missing.c_str(), 0x401);
        EXPECT_FALSE(log.isOpen());
        log.print("echo %s", "me");
        log.writeRaw("raw");
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[2024/03/05 14:07:09]\n14:07:09 echo me\nraw");
}

TEST_F(LogFileTest, NullPathOpensNothing)
{
    PLogFile log(nullptr, 0x110);
    EXPECT_FALSE(log.isOpen());
    EXPECT_TRUE(log.newFile());
    EXPECT_FALSE(log.isOpen());
    log.print("dropped");
    EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::path(base).parent_path()));
}

TEST_F(LogFileTest, NoFlushKeepsLinesBufferedUntilClosed)
{
    {
        PLogFile log(base.c_str(), 0x200);
        log.print("buffered");
        EXPECT_EQ(readFile(base), "");
    }
    EXPECT_EQ(readFile(base), "[2024/03/05 14:07:09]\nbuffered\n");
}

TEST_F(LogFileTest, ListenersToldOfClosing)
{
    RecordingListener first, second;
    {
        PLogFile log(base.c_str(), 0);
        log.addListener(&first);
        log.addListener(&second);
    }
    EXPECT_EQ(first.events, std::vector<std::string>{"closing " + base});
    EXPECT_EQ(second.events, std::vector<std::string>{"closing " + base});
}
}
