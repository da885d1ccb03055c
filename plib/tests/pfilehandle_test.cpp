#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "plib/pfilehandle.h"
#include "plib/tests/plogtestutil.h"

namespace
{
// The text of a PSystemError begins with the message and ends with the error code.
void expectSystemErrorText(const PSystemError& e, const char* message, const char* code)
{
    const std::string text = e.message();
    EXPECT_EQ(text.rfind(std::string(message) + ":", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - strlen(code)), code) << text;
}

struct OpenCase
{
    const char* name;
    uint32_t type;
    const char* before;   // file content before the open; null: no file
    const char* error;    // the text the open raises, or null
    const char* code;     // the error code as the text ends with it
    const char* after;    // content after writing "xy"
};

const OpenCase openCases[] = {
    {"AlwaysAppendCreatesMissing", PFileHandle::openAlways | PFileHandle::appendBit, nullptr, nullptr, nullptr, "xy"},
    {"AlwaysAppendAddsAtTheEnd", PFileHandle::openAlways | PFileHandle::appendBit, "abc", nullptr, nullptr, "abcxy"},
    {"AlwaysWritesFromTheStart", PFileHandle::openAlways, "abc", nullptr, nullptr, "xyc"},
    {"AlwaysTruncate", PFileHandle::openAlways | PFileHandle::truncateBit, "abc", nullptr, nullptr, "xy"},
    {"ExistingAppend", PFileHandle::openExisting | PFileHandle::appendBit, "abc", nullptr, nullptr, "abcxy"},
    {"ExistingTruncate", PFileHandle::openExisting | PFileHandle::truncateBit, "abc", nullptr, nullptr, "xy"},
    {"ExistingMissing", PFileHandle::openExisting, nullptr, "Error in ::openfile()", "(2=0x2)", nullptr},
    {"NewCreates", PFileHandle::createNew, nullptr, nullptr, nullptr, "xy"},
    {"NewIgnoresTruncate", PFileHandle::createNew | PFileHandle::truncateBit, nullptr, nullptr, nullptr, "xy"},
    {"NewExisting", PFileHandle::createNew, "abc", "Error in ::openfile()", "(17=0x11)", "abc"},
    {"UnknownKind", 5 | PFileHandle::appendBit, nullptr, "Error in ::openfile() - wrong type of file", "(-1=0xFFFFFFFF)",
     nullptr},
    {"ZeroKind", 0, "abc", "Error in ::openfile() - wrong type of file", "(-1=0xFFFFFFFF)", "abc"},
};

class PFileHandleOpenTest : public ::testing::TestWithParam<OpenCase>
{
protected:
    LogTestDir dir;
};

TEST_P(PFileHandleOpenTest, OpensAsTheTypeSays)
{
    const OpenCase& c = GetParam();
    const std::string path = dir.path("f");
    if (c.before)
        writeFile(path, c.before);
    PFileHandle file;
    if (c.error) {
        try {
            file.open(path.c_str(), c.type);
            ADD_FAILURE() << "opened";
        } catch (const PSystemError& e) {
            expectSystemErrorText(e, c.error, c.code);
        }
        EXPECT_FALSE(file.isOpen());
        EXPECT_EQ(file.openType(), c.type); // kept after a failed open
        EXPECT_EQ(fileExists(path), c.after != nullptr);
        if (c.after) {
            EXPECT_EQ(readFile(path), c.after);
        }
        return;
    }
    file.open(path.c_str(), c.type);
    ASSERT_TRUE(file.isOpen());
    file.write("xy", 2);
    file.close();
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.openType(), 0u);
    EXPECT_EQ(readFile(path), c.after);
    if (!c.before) {
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}

INSTANTIATE_TEST_SUITE_P(Types, PFileHandleOpenTest, ::testing::ValuesIn(openCases),
                         [](const ::testing::TestParamInfo<OpenCase>& info) { return info.param.name; });

TEST(PFileHandleTest, ReopenClosesTheFirstFileAndCloseTwiceDoesNothing)
{
    LogTestDir dir;
    PFileHandle file;
    file.close();
    file.open(dir.path("a").c_str(), PFileHandle::openAlways);
    file.write("1", 1);
    file.open(dir.path("b").c_str(), PFileHandle::openAlways);
    file.write("2", 1);
    file.close();
    file.close();
    EXPECT_EQ(readFile(dir.path("a")), "1");
    EXPECT_EQ(readFile(dir.path("b")), "2");
}

TEST(PFileHandleTest, WrongKindClosesTheOpenFileFirstAndKeepsItsType)
{
    LogTestDir dir;
    PFileHandle file;
    file.open(dir.path("a").c_str(), PFileHandle::openAlways);
    EXPECT_THROW(file.open(dir.path("a").c_str(), 5), PSystemError);
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.openType(), 5u);
    // Nothing to write makes no system call, so even a closed handle does not fail.
    EXPECT_NO_THROW(file.write("", 0));
}

TEST(PFileHandleTest, ReadKindIgnoresTheAppendAndTruncateBits)
{
    LogTestDir dir;
    writeFile(dir.path("r"), "abc");
    PFileHandle file;
    file.open(dir.path("r").c_str(), PFileHandle::openRead | PFileHandle::appendBit | PFileHandle::truncateBit);
    EXPECT_TRUE(file.isOpen());
    EXPECT_THROW(file.write("x", 1), PSystemError);
    file.close();
    EXPECT_EQ(readFile(dir.path("r")), "abc");
}

TEST(PFileHandleTest, SeeksReadsAndMeasuresWithoutMovingThePosition)
{
    LogTestDir dir;
    writeFile(dir.path("f"), "0123456789");
    PFileHandle file;
    file.open(dir.path("f").c_str(), PFileHandle::openRead);
    struct Row
    {
        const char* name;
        int64_t offset;
        int whence;
        int64_t position;
        const char* next; // the two bytes read there
    };
    const Row rows[] = {
        {"FromStart", 3, PFileHandle::fromStart, 3, "34"},
        {"FromCurrent", 2, PFileHandle::fromCurrent, 7, "78"},
        {"FromEnd", -4, PFileHandle::fromEnd, 6, "67"},
    };
    char buf[4];
    for (const Row& row : rows) {
        EXPECT_EQ(file.seek(row.offset, row.whence), row.position) << row.name;
        EXPECT_EQ(file.length(), 10) << row.name;
        ASSERT_EQ(file.read(buf, 2), 2) << row.name;
        EXPECT_EQ(std::string(buf, 2), row.next) << row.name;
    }
    file.seek(-1, PFileHandle::fromEnd);
    EXPECT_EQ(file.read(buf, 4), 1); // a short read is not repeated
    EXPECT_EQ(file.read(buf, 4), 0);
    file.flush();
}

TEST(PFileHandleTest, FailuresRaiseTheirTexts)
{
    LogTestDir dir;
    writeFile(dir.path("f"), "abc");
    struct Row
    {
        const char* name;
        bool open;
        std::function<void(PFileHandle&)> op;
        const char* message;
        const char* code;
    };
    const Row rows[] = {
        {"LengthClosed", false, [](PFileHandle& f) { f.length(); }, "Error in ::lseek()", "(9=0x9)"},
        {"SeekBeforeTheStart", true, [](PFileHandle& f) { f.seek(-1, PFileHandle::fromStart); }, "Error in ::lseek()",
         "(22=0x16)"},
        // No system call: a closed handle still gets the parameter's error.
        {"SeekWhenceZero", false, [](PFileHandle& f) { f.seek(0, 0); }, "Error in ::lseek() - wrong parameter",
         "(-1=0xFFFFFFFF)"},
        {"SeekWhenceFour", false, [](PFileHandle& f) { f.seek(0, 4); }, "Error in ::lseek() - wrong parameter",
         "(-1=0xFFFFFFFF)"},
        {"ReadClosed", false, [](PFileHandle& f) { char c; f.read(&c, 1); }, "Error in ::readfile()", "(9=0x9)"},
        {"FlushClosed", false, [](PFileHandle& f) { f.flush(); }, "Error in flushFile", "(9=0x9)"},
        {"WriteClosed", false, [](PFileHandle& f) { f.write("x", 1); }, "Error in ::writefile()", "(9=0x9)"},
    };
    for (const Row& row : rows) {
        PFileHandle file;
        if (row.open)
            file.open(dir.path("f").c_str(), PFileHandle::openRead);
        try {
            row.op(file);
            ADD_FAILURE() << row.name << ": no error";
        } catch (const PSystemError& e) {
            SCOPED_TRACE(row.name);
            expectSystemErrorText(e, row.message, row.code);
        }
    }
}

TEST(PFileHandleTest, FailedWriteRaisesTheWriteError)
{
    LogTestDir dir;
    writeFile(dir.path("r"), "abc");
    PFileHandle file;
    file.open(dir.path("r").c_str(), PFileHandle::openRead);
    try {
        file.write("x", 1);
        ADD_FAILURE() << "written";
    } catch (const PSystemError& e) {
        EXPECT_EQ(std::string(e.message()).rfind("Error in ::writefile():", 0), 0u) << e.message();
    }
    EXPECT_EQ(readFile(dir.path("r")), "abc");
}

} // namespace
