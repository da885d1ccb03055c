#include "plib/pdeflate.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/pinflate.h"
#include "plib/tests/pcompresstestutil.h"

namespace
{
const std::string mixedData = sampleText(150000) + randomBytes(30000);

std::string deflateWith(const std::function<void(PDeflate&)>& feed, int level, TestSink& sink)
{
    {
        PDeflate d(sink, level);
        feed(d);
    }
    return sink.data;
}

std::string deflateAll(const std::string& data, int level)
{
    TestSink sink;
    return deflateWith([&](PDeflate& d) { d.write(data.data(), data.size()); }, level, sink);
}

class PDeflateLevel : public testing::TestWithParam<LevelRow>
{
};

TEST_P(PDeflateLevel, MatchesZlibInWholeBlocks)
{
    TestSink sink;
    std::string packed =
        deflateWith([](PDeflate& d) { d.write(mixedData.data(), mixedData.size()); }, GetParam().level, sink);
    EXPECT_EQ(packed, zlibDeflate(mixedData, GetParam().zlibLevel, 15));
    ASSERT_GE(sink.writes.size(), 2u);
    for (size_t i = 0; i + 1 < sink.writes.size(); ++i)
        EXPECT_EQ(sink.writes[i], PDeflate::bufferSize) << "write " << i;
    EXPECT_LE(sink.writes.back(), PDeflate::bufferSize);
}

INSTANTIATE_TEST_SUITE_P(Rows, PDeflateLevel, testing::ValuesIn(levelRows),
                         testing::PrintToStringParamName());

struct FormatRow
{
    const char* name;
    int windowBits; // 0: the zlib-format constructors
};

void PrintTo(const FormatRow& row, std::ostream* os)
{
    *os << row.name;
}

const FormatRow formatRows[] = {{"Zlib", 0}, {"ZlibSmallWindow", 9}, {"Raw", -15}, {"Gzip", 31}};

class PDeflateFormat : public testing::TestWithParam<FormatRow>
{
};

TEST_P(PDeflateFormat, ZlibAndPInflateReadItBack)
{
    int bits = GetParam().windowBits;
    const std::string inputs[] = {"", "a", mixedData};
    for (const std::string& data : inputs) {
        TestSink sink;
        {
            std::unique_ptr<PDeflate> d =
                bits ? std::make_unique<PDeflate>(sink, 6, bits, 8) : std::make_unique<PDeflate>(sink, 6);
            // Uneven pieces, as a caller feeds them.
            for (size_t at = 0; at < data.size(); at += 7777)
                d->write(data.data() + at, std::min<size_t>(7777, data.size() - at));
            d->flush();
        }
        EXPECT_EQ(zlibInflate(sink.data, bits ? bits : 15), data);

        for (size_t readSize : {size_t(1000), size_t(1) << 20}) {
            TestSource source(sink.data, 3000);
            std::unique_ptr<PInflate> in =
                bits ? std::make_unique<PInflate>(source, bits) : std::make_unique<PInflate>(source);
            EXPECT_EQ(readAll(*in, readSize), data) << "read size " << readSize;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, PDeflateFormat, testing::ValuesIn(formatRows),
                         testing::PrintToStringParamName());
} // namespace

TEST(PDeflate, EmptyInputIsACompleteStream)
{
    std::string packed = deflateAll("", -1);
    // Header, empty final block, Adler-32 of nothing.
    EXPECT_EQ(packed, std::string("\x78\x9C\x03\x00\x00\x00\x00\x01", 8));
    TestSource source(packed);
    PInflate in(source);
    char c;
    EXPECT_EQ(in.read(&c, 1), 0u);
}

TEST(PDeflate, FinishesOnceWhetherFlushedOrDestroyed)
{
    TestSink sink;
    {
        PDeflate d(sink, 6);
        d.write("abc", 3);
        d.flush();
        size_t writes = sink.writes.size();
        d.flush();
        EXPECT_EQ(sink.writes.size(), writes);
    }
    EXPECT_EQ(sink.writes.size(), 1u);
    EXPECT_EQ(zlibInflate(sink.data, 15), "abc");
}

TEST(PDeflate, ZeroByteWritesChangeNothing)
{
    TestSink sink;
    std::string packed = deflateWith(
        [](PDeflate& d) {
            d.write(nullptr, 0);
            d.write("hand", 4);
            d.write("", 0);
            d.write("history", 7);
            d.flush();
            d.write("", 0);
        },
        6, sink);
    EXPECT_EQ(packed, deflateAll("handhistory", 6));
}

TEST(PDeflate, WriteAfterFlushIsRefused)
{
    TestSink sink;
    PDeflate d(sink, 6);
    d.flush();
    expectError<PInternalError>([&] { d.write("x", 1); }, "Deflate: unable to deflate; err=-2");
}

TEST(PDeflate, BadParametersFailConstruction)
{
    struct Row
    {
        const char* name;
        std::function<void(TestSink&)> make;
    };
    const Row rows[] = {
        {"LevelBelowDefault", [](TestSink& s) { PDeflate d(s, -5); }},
        {"WindowTooSmall", [](TestSink& s) { PDeflate d(s, 6, 7, 8); }},
        {"MemoryLevelZero", [](TestSink& s) { PDeflate d(s, 6, 15, 0); }},
        {"MemoryLevelTooHigh", [](TestSink& s) { PDeflate d(s, 6, 15, 10); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestSink sink;
        expectError<PInternalError>([&] { row.make(sink); }, "Deflate: unable to init stream; err=-2");
        EXPECT_TRUE(sink.data.empty());
    }
}

TEST(PDeflate, SinkFailureReachesTheCallerAndTheDestructorOnlyLogs)
{
    LogCapture log;
    TestSink sink;
    sink.failAfter = 0;
    {
        PDeflate d(sink, 0);
        expectError<PInternalError>([&] { d.write(mixedData.data(), mixedData.size()); }, "disk full");
    }
    // The full buffer was never taken, so the finish cannot go on.
    EXPECT_TRUE(log.has("Caught error in PDeflate::~PDeflate(): Deflate: unable to flush; err=-5"));
    EXPECT_TRUE(log.has("Deflate: error in deflateEnd: err=-3"));
}

TEST(PDeflate, FailedFinalWriteIsLoggedByTheDestructor)
{
    LogCapture log;
    TestSink sink;
    sink.failAfter = 0;
    {
        PDeflate d(sink, 6);
        d.write("abc", 3);
    }
    EXPECT_TRUE(log.has("Caught error in PDeflate::~PDeflate(): disk full"));
    EXPECT_EQ(log.text().find("deflateEnd"), std::string::npos);
}
