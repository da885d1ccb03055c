#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/pbufferedfilewriter.h"
#include "plib/perror.h"
#include "plib/tests/plogtestutil.h"

namespace
{
struct WriteCase
{
    const char* name;
    int capacity;
    std::vector<std::string> pieces;
    std::vector<std::string> onDisk; // the file after each piece
};

const WriteCase writeCases[] = {
    {"SmallPiecesWaitInTheBuffer", 4, {"ab", "c"}, {"", ""}},
    {"FillingTheBufferExactlyFlushes", 4, {"ab", "cd"}, {"", "abcd"}},
    {"LargerPieceTopsUpThenBuffersTheRest", 4, {"ab", "cde"}, {"", "abcd"}},
    {"RestFillingTheBufferFlushesItToo", 4, {"ab", "cdefgh"}, {"", "abcdefgh"}},
    {"RestTooLargeGoesStraightToTheFile", 4, {"ab", "cdefghijk"}, {"", "abcdefghijk"}},
    {"LargePieceOnAnEmptyBufferBypassesIt", 4, {"abcdefg", "h"}, {"abcdefg", "abcdefg"}},
    {"EmptyPieceChangesNothing", 4, {"a", ""}, {"", ""}},
    {"NoCapacityWritesEveryPiece", 0, {"a", "bc"}, {"a", "abc"}},
};

class PBufferedFileWriterTest : public ::testing::TestWithParam<WriteCase>
{
protected:
    LogTestDir dir;
};

TEST_P(PBufferedFileWriterTest, WritesWhatTheBufferCannotHold)
{
    const WriteCase& c = GetParam();
    const std::string path = dir.path("w");
    std::string all;
    {
        PBufferedFileWriter writer(c.capacity);
        writer.open(path.c_str());
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            const std::string& piece = c.pieces[i];
            EXPECT_EQ(writer.write(piece.data(), static_cast<uint32_t>(piece.size())), piece.size());
            EXPECT_EQ(readFile(path), c.onDisk[i]) << "after piece " << i;
            all += piece;
        }
        writer.flush();
        EXPECT_EQ(readFile(path), all);
    }
    EXPECT_EQ(readFile(path), all);
}

INSTANTIATE_TEST_SUITE_P(Pieces, PBufferedFileWriterTest, ::testing::ValuesIn(writeCases),
                         [](const ::testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

TEST(PBufferedFileWriterFileTest, ReopenHandsTheBufferToTheFirstFileAndAppends)
{
    LogTestDir dir;
    writeFile(dir.path("b"), "old");
    PBufferedFileWriter writer(16);
    writer.open(dir.path("a").c_str());
    writer.write("1", 1);
    writer.open(dir.path("b").c_str());
    writer.write("2", 1);
    writer.close();
    writer.close();
    EXPECT_EQ(readFile(dir.path("a")), "1");
    EXPECT_EQ(readFile(dir.path("b")), "old2");
}

TEST(PBufferedFileWriterFileTest, WritingWithoutAFileIsRefused)
{
    PBufferedFileWriter writer(16);
    EXPECT_THROW(writer.write("x", 1), PSystemError);
}

TEST(PBufferedFileWriterFileTest, FailedFlushRaisesFromCloseButNeverFromTheDestructor)
{
    {
        PBufferedFileWriter writer(16);
        writer.open("/dev/full");
        writer.write("ab", 2);
        EXPECT_THROW(writer.close(), PSystemError);
    }
    EXPECT_NO_THROW({
        PBufferedFileWriter writer(16);
        writer.open("/dev/full");
        writer.write("ab", 2);
    });
}
} // namespace
