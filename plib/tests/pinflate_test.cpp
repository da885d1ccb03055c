#include "plib/pinflate.h"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "plib/tests/pcompresstestutil.h"

namespace
{
const std::string text = sampleText(40000);
const std::string packed = zlibDeflate(text, 6, 15);

struct CutRow
{
    const char* name;
    size_t keep; // bytes of the stream the source still has
};

void PrintTo(const CutRow& row, std::ostream* os)
{
    *os << row.name;
}

const CutRow cutRows[] = {
    {"InsideHeader", 1},
    {"AfterHeader", 2},
    {"InsideData", 300},
    {"BeforeTrailer", packed.size() - 4},
    {"InsideTrailer", packed.size() - 1},
};

class PInflateCut : public testing::TestWithParam<CutRow>
{
};

TEST_P(PInflateCut, EndsInAnErrorNeverQuietly)
{
    for (size_t readSize : {size_t(1), size_t(512), text.size() * 2}) {
        SCOPED_TRACE(readSize);
        TestSource source(packed.substr(0, GetParam().keep));
        PInflate in(source);
        try {
            readAll(in, readSize);
            ADD_FAILURE() << "the cut stream read as complete";
        } catch (const PInternalError& e) {
            std::string message = e.message();
            EXPECT_TRUE(message == "Inflate: unexpected end of stream" ||
                        message == "Inflate: unable to inflate; err=-5")
                << message;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, PInflateCut, testing::ValuesIn(cutRows),
                         testing::PrintToStringParamName());
} // namespace

TEST(PInflate, AsksForWholeBlocksAndNotAgainAfterTheEnd)
{
    TestSource source(packed);
    PInflate in(source);
    EXPECT_EQ(readAll(in, 1000), text);
    size_t reads = source.asked.size();
    for (size_t asked : source.asked)
        EXPECT_EQ(asked, PInflate::bufferSize);
    char c;
    EXPECT_EQ(in.read(&c, 1), 0u);
    EXPECT_EQ(source.asked.size(), reads);
}

TEST(PInflate, CorruptHeaderIsADataError)
{
    std::string bad = packed;
    bad[0] = 0x79;
    TestSource source(bad);
    PInflate in(source);
    char buf[64];
    expectError<PInternalError>([&] { in.read(buf, sizeof(buf)); }, "Inflate: unable to inflate; err=-3");
}

TEST(PInflate, BadWindowFailsConstruction)
{
    TestSource source(packed);
    expectError<PInternalError>([&] { PInflate in(source, 7); }, "Inflate: unable to init stream; err=-2");
}

TEST(PInflate, RawDataReadsToTheEndInSmallPieces)
{
    // Raw data has no trailer: its last bits can be taken in while the output is still full.
    // Texts of several lengths put the last code at different bit positions.
    for (size_t size = 1000; size < 1000 + 32 * 37; size += 37) {
        const std::string data = sampleText(size);
        std::string raw = zlibDeflate(data, 6, -15);
        for (size_t chunk : {size_t(1), raw.size()}) {
            SCOPED_TRACE(testing::Message() << size << " bytes, chunk " << chunk);
            TestSource source(raw, chunk);
            PInflate in(source, -15);
            EXPECT_EQ(readAll(in, 1), data);
        }
    }
}

TEST(PInflate, ZeroSizeReadGivesNothingAndLosesNothing)
{
    TestSource source(packed);
    PInflate in(source);
    char c;
    EXPECT_EQ(in.read(&c, 0), 0u);
    EXPECT_EQ(readAll(in, 4096), text);
}

TEST(PInflate, SourceErrorPassesThrough)
{
    TestSource source(packed);
    source.failAt = 4096;
    PInflate in(source);
    expectError<PInternalError>([&] { readAll(in, 100000); }, "source broke");
}

TEST(PInflate, OutputLimitStopsADecompressionBomb)
{
    EXPECT_EQ(PInflate::defaultMaxOutput, uint64_t(1) << 30);
    const std::string zeros(8 << 20, '\0');
    const std::string bomb = zlibDeflate(zeros, 6, 15);
    ASSERT_LT(bomb.size(), 20000u);

    TestSource source(bomb);
    PInflate in(source);
    in.setMaxOutput(1 << 20);
    std::string buf(65536, '\0');
    size_t delivered = 0;
    try {
        while (size_t n = in.read(&buf[0], buf.size()))
            delivered += n;
        ADD_FAILURE() << "the limit was not applied";
    } catch (const PParserError& e) {
        EXPECT_STREQ(e.message(), "Inflate: output exceeds the limit of 1048576 bytes");
    }
    EXPECT_LE(delivered, size_t(1) << 20);
    // It stays exceeded.
    expectError<PParserError>([&] { in.read(&buf[0], buf.size()); },
                              "Inflate: output exceeds the limit of 1048576 bytes");
}

TEST(PInflate, OutputLimitAllowsExactlyTheLimit)
{
    TestSource source(packed);
    PInflate in(source);
    in.setMaxOutput(text.size());
    EXPECT_EQ(readAll(in, 3000), text);
}
