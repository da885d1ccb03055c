#include "plib/pfilestream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/perror.h"

namespace
{
// A FILE* over the write end of a vizu; closes both ends.
class VizuFile
{
public:
    VizuFile()
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            throw PSystemError("Unable to create vizu", errno);
        readFd = fds[0];
        file = fdopen(fds[1], "w");
    }
    ~VizuFile()
    {
        fclose(file);
        close(readFd);
    }
    FILE* file;
    int readFd;
};

struct FailureRow
{
    const char* name;
    // Opens the file the stream works on; the row's action then runs on the stream.
    std::function<FILE*()> open;
    std::function<void(PFileOutputStream&)> action;
    const char* message;
};

void PrintTo(const FailureRow& row, std::ostream* os)
{
    *os << row.name;
}

const std::vector<FailureRow> failureRows = {
    {"WriteToReadOnlyFile", [] { return fopen("/dev/null", "r"); },
     [](PFileOutputStream& s) { s.write("abc", 3); }, "Error writing to file"},
    // Larger than the stdio buffer, so the short write shows in the call itself.
    {"WriteToFullDevice", [] { return fopen("/dev/full", "w"); },
     [](PFileOutputStream& s) {
         std::string big(1 << 16, 'x');
         s.write(big.data(), big.size());
     },
     "Error writing to file"},
    {"SeekBadWhence", [] { return tmpfile(); }, [](PFileOutputStream& s) { s.seek(0, 12345); }, "Error in fseek"},
    {"SeekBeforeStart", [] { return tmpfile(); }, [](PFileOutputStream& s) { s.seek(-1, SEEK_SET); },
     "Error in fseek"},
};

class PFileOutputStreamFailure : public testing::TestWithParam<FailureRow>
{
};

TEST_P(PFileOutputStreamFailure, RaisesWithItsText)
{
    const FailureRow& row = GetParam();
    FILE* f = row.open();
    ASSERT_NE(f, nullptr);
    PFileOutputStream out(f);
    try {
        row.action(out);
        ADD_FAILURE() << "no error raised";
    } catch (const PInternalError& e) {
        EXPECT_STREQ(e.message(), row.message);
    }
    fclose(f);
}

INSTANTIATE_TEST_SUITE_P(Rows, PFileOutputStreamFailure, testing::ValuesIn(failureRows),
                         [](const testing::TestParamInfo<FailureRow>& info) { return info.param.name; });
} // namespace

TEST(PFileOutputStream, WritesSeeksAndTellsOnAFile)
{
    FILE* f = tmpfile();
    ASSERT_NE(f, nullptr);
    {
        PFileOutputStream out(f);
        EXPECT_TRUE(out.isSeekable());
        out.write("abc", 3);
        out.write("defg", 4);
        EXPECT_EQ(out.tell(), 7);
        out.seek(-2, SEEK_END);
        EXPECT_EQ(out.tell(), 5);
        out.write("XY", 2);
        out.seek(1, SEEK_SET);
        out.write("B", 1);
    }
    // The stream left the file open.
    rewind(f);
    PFileInputStream in(f);
    char buf[16] = {};
    EXPECT_EQ(in.read(buf, 4), 4u);
    EXPECT_EQ(in.read(buf + 4, sizeof(buf) - 4), 3u);
    EXPECT_EQ(std::string(buf, 7), "aBcdeXY");
    EXPECT_EQ(in.read(buf, sizeof(buf)), 0u);
    fclose(f);
}

TEST(PFileOutputStream, TellOnVizuRaisesButStillSeekable)
{
    VizuFile vizu;
    PFileOutputStream out(vizu.file);
    EXPECT_TRUE(out.isSeekable());
    try {
        out.tell();
        ADD_FAILURE() << "no error raised";
    } catch (const PInternalError& e) {
        EXPECT_STREQ(e.message(), "Error in ftell");
    }
    try {
        out.seek(0, SEEK_SET);
        ADD_FAILURE() << "no error raised";
    } catch (const PInternalError& e) {
        EXPECT_STREQ(e.message(), "Error in fseek");
    }
}

TEST(PFileInputStream, ReadsAVizuAndGivesZeroOnAWriteOnlyFile)
{
    VizuFile vizu;
    ASSERT_EQ(write(fileno(vizu.file), "xyz", 3), 3);
    FILE* readEnd = fdopen(dup(vizu.readFd), "r");
    ASSERT_NE(readEnd, nullptr);
    PFileInputStream in(readEnd);
    char buf[8];
    EXPECT_EQ(in.read(buf, 2), 2u);
    EXPECT_EQ(std::string(buf, 2), "xy");
    fclose(readEnd);

    FILE* writeOnly = fopen("/dev/null", "w");
    ASSERT_NE(writeOnly, nullptr);
    PFileInputStream fromWriteOnly(writeOnly);
    EXPECT_EQ(fromWriteOnly.read(buf, sizeof(buf)), 0u);
    fclose(writeOnly);
}
