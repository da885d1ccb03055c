#include "plib/pgzip.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/tests/pcompresstestutil.h"

namespace
{
const std::string header("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x07", 10);

std::string littleEndian32(uint32_t v)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>(v >> (8 * i));
    return s;
}

uint32_t crcOf(const std::string& data)
{
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), data.size()));
}

// A member made by hand: header with the given flags and fields, data, trailer.
std::string handMember(const std::string& data, uint8_t flags = 0, const std::string& fields = "",
                       uint8_t method = 8, uint32_t crc = 0)
{
    std::string h = header;
    h[2] = static_cast<char>(method);
    h[3] = static_cast<char>(flags);
    return h + fields + zlibDeflate(data, 6, -15) + littleEndian32(crc ? crc : crcOf(data)) +
           littleEndian32(static_cast<uint32_t>(data.size()));
}

std::string gzipWith(const std::string& data, int level, TestSink& sink)
{
    PGzipWriter w(sink, level);
    w.write(data.data(), data.size());
    w.close();
    return sink.data;
}

std::string gzip(const std::string& data, int level = -1)
{
    TestSink sink;
    return gzipWith(data, level, sink);
}

std::string gunzip(const std::string& packed, size_t sourceChunk = SIZE_MAX, size_t readSize = 4096)
{
    TestSource source(packed, sourceChunk);
    PGzipReader in(source);
    return readAll(in, readSize);
}

// Reads until the reader fails, which it must do before it reports an end: what it delivered
// first is a beginning of expected.
void expectReadErrorAfterPrefix(const std::string& packed, const std::string& expected, size_t readSize)
{
    SCOPED_TRACE(testing::Message() << "read size " << readSize);
    TestSource source(packed);
    std::string got;
    try {
        PGzipReader in(source);
        std::string buf(readSize, '\0');
        while (size_t n = in.read(&buf[0], buf.size()))
            got.append(buf, 0, n);
        ADD_FAILURE() << "the reader reported an end";
    } catch (const PInternalError& e) {
        EXPECT_STREQ(e.message(), "GZIP: read error");
    }
    EXPECT_EQ(got, expected.substr(0, got.size()));
}

const std::string text = sampleText(100000);
const std::string noise = randomBytes(60000);

class PGzipWriterLevel : public testing::TestWithParam<LevelRow>
{
};

TEST_P(PGzipWriterLevel, WritesOneMemberInBlocks)
{
    const std::string data = text + noise;
    TestSink sink;
    std::string packed = gzipWith(data, GetParam().level, sink);
    std::string deflated = zlibDeflate(data, GetParam().zlibLevel, -15);
    EXPECT_EQ(packed, header + deflated + littleEndian32(crcOf(data)) + littleEndian32(data.size()));

    // Header in one write, 16384-byte blocks, the rest, then the trailer byte by byte.
    ASSERT_GT(sink.writes.size(), 10u);
    EXPECT_EQ(sink.writes.front(), 10u);
    size_t blocks = sink.writes.size() - 10;
    for (size_t i = 1; i < blocks; ++i)
        EXPECT_EQ(sink.writes[i], 16384u) << "write " << i;
    EXPECT_EQ(std::vector<size_t>(sink.writes.end() - 8, sink.writes.end()), std::vector<size_t>(8, 1));
}

INSTANTIATE_TEST_SUITE_P(Rows, PGzipWriterLevel, testing::ValuesIn(levelRows),
                         testing::PrintToStringParamName());

struct TransparentRow
{
    const char* name;
    std::string data;
};

void PrintTo(const TransparentRow& row, std::ostream* os)
{
    *os << row.name;
}

const TransparentRow transparentRows[] = {
    {"Empty", ""},
    {"PlainText", "[settings]\nlevel=3\n"},
    {"OneMagicByte", "\x1F"},
    {"WrongSecondByte", "\x1F\x8C\x08\x00 and more"},
    {"Large", noise},
};

class PGzipReaderTransparent : public testing::TestWithParam<TransparentRow>
{
};

TEST_P(PGzipReaderTransparent, ReadsDataThatIsNotGzipUnchanged)
{
    for (size_t chunk : {size_t(1), SIZE_MAX})
        for (size_t readSize : {size_t(3), size_t(1) << 17})
            EXPECT_EQ(gunzip(GetParam().data, chunk, readSize), GetParam().data);
}

INSTANTIATE_TEST_SUITE_P(Rows, PGzipReaderTransparent, testing::ValuesIn(transparentRows),
                         testing::PrintToStringParamName());

struct HeaderRow
{
    const char* name;
    uint8_t flags;
    std::string fields;
};

void PrintTo(const HeaderRow& row, std::ostream* os)
{
    *os << row.name;
}

const HeaderRow headerRows[] = {
    {"Extra", 0x04, std::string("\x05\x00" "AP\x01\x00z", 7)},
    {"Name", 0x08, std::string("hand.txt\0", 9)},
    {"Comment", 0x10, std::string("from the lobby\0", 15)},
    {"HeaderCrc", 0x02, "\x12\x34"},
    {"All", 0x1E, std::string("\x01\x00x", 3) + std::string("n\0c\0", 4) + "\xAB\xCD"},
};

class PGzipReaderHeader : public testing::TestWithParam<HeaderRow>
{
};

TEST_P(PGzipReaderHeader, SkipsOptionalFields)
{
    for (size_t chunk : {size_t(1), SIZE_MAX})
        EXPECT_EQ(gunzip(handMember(text, GetParam().flags, GetParam().fields), chunk), text);
}

INSTANTIATE_TEST_SUITE_P(Rows, PGzipReaderHeader, testing::ValuesIn(headerRows),
                         testing::PrintToStringParamName());

struct DamageRow
{
    const char* name;
    std::string packed;
};

void PrintTo(const DamageRow& row, std::ostream* os)
{
    *os << row.name;
}

const std::string whole = gzip(text);
const DamageRow damageRows[] = {
    {"WrongMethod", handMember(text, 0, "", 7)},
    {"ReservedFlag", handMember(text, 0x20)},
    {"CutInsideHeader", whole.substr(0, 5)},
    {"CutInsideName", handMember(text, 0x08, std::string("hand.txt\0", 9)).substr(0, 14)},
    {"CutInsideData", whole.substr(0, 400)},
    {"CutBeforeTrailer", whole.substr(0, whole.size() - 8)},
    {"CutInsideCrc", whole.substr(0, whole.size() - 6)},
    {"CutInsideLength", whole.substr(0, whole.size() - 2)},
    {"CorruptData", whole.substr(0, 20) + std::string(40, '\xFF') + whole.substr(60)},
    {"CrcMismatch", handMember(text, 0, "", 8, 0x12345678)},
    {"SecondMemberCut", gzip("first") + whole.substr(0, 300)},
};

class PGzipReaderDamage : public testing::TestWithParam<DamageRow>
{
};

TEST_P(PGzipReaderDamage, FailsOnTheNextReadNeverQuietly)
{
    std::string expected = GetParam().name == std::string("SecondMemberCut") ? "first" + text : text;
    for (size_t readSize : {size_t(1), size_t(1000), text.size(), text.size() * 2})
        expectReadErrorAfterPrefix(GetParam().packed, expected, readSize);
}

INSTANTIATE_TEST_SUITE_P(Rows, PGzipReaderDamage, testing::ValuesIn(damageRows),
                         testing::PrintToStringParamName());

class GzipToolTest : public testing::Test
{
protected:
    // Runs gzip with the arguments; a failure shows what it printed.
    void runGzip(std::vector<std::string> args)
    {
        args.insert(args.begin(), "gzip");
        EXPECT_EQ(runTool(args, dir.path("gzip.out")), 0) << readFile(dir.path("gzip.out"));
    }

    LogTestDir dir;
};
} // namespace

TEST(PGzipWriter, EmptyInputIsHeaderEmptyBlockAndZeroTrailer)
{
    EXPECT_EQ(gzip("", -1), header + std::string("\x03\x00", 2) + std::string(8, '\0'));
}

TEST_F(GzipToolTest, SystemGzipReadsWhatTheWriterWrites)
{
    const std::string inputs[] = {"", "a", text, noise};
    for (int level : {-1, 0, 9}) {
        for (const std::string& data : inputs) {
            SCOPED_TRACE(testing::Message() << "level " << level << ", " << data.size() << " bytes");
            std::string packed = gzip(data, level);
            EXPECT_EQ(gunzip(packed, 1000), data);
            writeFile(dir.path("out.gz"), packed);
            runGzip({"-d", "-f", dir.path("out.gz")});
            EXPECT_EQ(readFile(dir.path("out")), data);
        }
    }
}

TEST_F(GzipToolTest, ReaderReadsSystemGzipOutput)
{
    // gzip keeps the file's name in the header.
    writeFile(dir.path("hands.txt"), text + noise);
    runGzip({"-k", "-f", "-9", dir.path("hands.txt")});
    std::string packed = readFile(dir.path("hands.txt.gz"));
    ASSERT_NE(packed[3] & 0x08, 0);
    for (size_t chunk : {size_t(1), size_t(777), SIZE_MAX}) {
        for (size_t readSize : {size_t(1), size_t(16384), size_t(1) << 20}) {
            if (chunk > 1 || readSize > 1) {
                EXPECT_EQ(gunzip(packed, chunk, readSize), text + noise) << chunk << " " << readSize;
            }
        }
    }
}

TEST(PGzipReader, MembersOneAfterTheOtherReadAsOneRun)
{
    const std::string parts[] = {"", "first part ", text, "last"};
    std::string packed, expected;
    for (const std::string& p : parts) {
        packed += gzip(p);
        expected += p;
    }
    for (size_t chunk : {size_t(1), SIZE_MAX})
        for (size_t readSize : {size_t(7), size_t(1) << 18})
            EXPECT_EQ(gunzip(packed, chunk, readSize), expected);
}

TEST(PGzipReader, AsksTheSourceForWholeBuffers)
{
    TestSource source(gzip(noise));
    PGzipReader in(source);
    EXPECT_EQ(readAll(in, 5000), noise);
    ASSERT_GE(source.asked.size(), 4u);
    EXPECT_EQ(source.asked.front(), 16384u);
    for (size_t asked : source.asked)
        EXPECT_LE(asked, 16384u);
}

TEST(PGzipReader, SourceFailureIsLoggedAndAReadError)
{
    LogCapture log;
    std::string packed = gzip(noise);
    TestSource source(packed);
    source.failAt = 20000;
    std::string got;
    PGzipReader in(source);
    expectError<PInternalError>(
        [&] {
            char buf[1000];
            while (size_t n = in.read(buf, sizeof(buf)))
                got.append(buf, n);
        },
        "GZIP: read error");
    EXPECT_EQ(got, noise.substr(0, got.size()));
    EXPECT_TRUE(log.has("GZIP: error reading from stream: source broke"));
}

TEST(PGzipReader, SourceFailureInPlainDataIsAReadError)
{
    LogCapture log;
    TestSource source("plain text, not packed");
    source.failAt = 5;
    PGzipReader in(source);
    char buf[64];
    EXPECT_EQ(in.read(buf, sizeof(buf)), 5u);
    expectError<PInternalError>([&] { in.read(buf, sizeof(buf)); }, "GZIP: read error");
    EXPECT_TRUE(log.has("GZIP: error reading from stream: source broke"));
}

TEST(PGzipReader, ReadAfterCloseIsAReadError)
{
    TestSource source(gzip("abc"));
    PGzipReader in(source);
    in.close();
    in.close();
    char buf[8];
    expectError<PInternalError>([&] { in.read(buf, sizeof(buf)); }, "GZIP: read error");
}

TEST(PGzipReader, OutputLimitStopsADecompressionBomb)
{
    std::string bomb = gzip(std::string(8 << 20, '\0'), 9);
    ASSERT_LT(bomb.size(), 20000u);
    TestSource source(bomb);
    PGzipReader in(source);
    in.setMaxOutput(1 << 20);
    expectError<PParserError>([&] { readAll(in, 65536); }, "GZIP: output exceeds the limit of 1048576 bytes");

    TestSource exact(gzip(text));
    PGzipReader fits(exact);
    fits.setMaxOutput(text.size());
    EXPECT_EQ(readAll(fits, 4096), text);
}

TEST(PGzipWriter, FailedHeaderWriteIsLoggedAndLaterCallsFail)
{
    LogCapture log;
    TestSink sink;
    sink.failAfter = 0;
    PGzipWriter w(sink, 6);
    EXPECT_TRUE(log.has("GZIP: error writing to stream: disk full"));
    expectError<PInternalError>([&] { w.write("x", 1); }, "GZIP: write error");
    expectError<PInternalError>([&] { w.close(); }, "GZIP: write error");
}

TEST(PGzipWriter, SinkFailureWhileWritingIsAWriteError)
{
    LogCapture log;
    TestSink sink;
    sink.failAfter = 30000;
    PGzipWriter w(sink, 6);
    // More than zlib keeps to itself, so that whole blocks must go out during the write.
    const std::string more = randomBytes(200000);
    expectError<PInternalError>([&] { w.write(more.data(), more.size()); }, "GZIP: write error");
    EXPECT_TRUE(log.has("GZIP: error writing to stream: disk full"));
    expectError<PInternalError>([&] { w.write("x", 1); }, "GZIP: write error");
}

TEST(PGzipWriter, MemberThatCannotBeCompletedFailsTheClose)
{
    LogCapture log;
    TestSink sink;
    sink.failAfter = 10;
    PGzipWriter w(sink, 6);
    w.write("abc", 3);
    expectError<PInternalError>([&] { w.close(); }, "GZIP: write error");
    EXPECT_TRUE(log.has("GZIP: error writing to stream: disk full"));
    EXPECT_EQ(sink.data, header);
}

TEST(PGzipWriter, TrailerSinkErrorReachesTheCaller)
{
    TestSink sink;
    sink.failSingleBytes = true;
    PGzipWriter w(sink, 6);
    w.write("abc", 3);
    expectError<PInternalError>([&] { w.close(); }, "disk full");
    EXPECT_NO_THROW(w.close());
}

TEST(PGzipWriter, DestructorClosesAndOnlyLogs)
{
    TestSink sink;
    {
        PGzipWriter w(sink, 6);
        w.write(text.data(), text.size());
    }
    EXPECT_EQ(gunzip(sink.data), text);

    LogCapture log;
    TestSink failing;
    failing.failAfter = 10;
    {
        PGzipWriter w(failing, 6);
        w.write("abc", 3);
    }
    EXPECT_TRUE(log.has("Caught error in PGzipWriter::~PGzipWriter(): GZIP: write error"));
}

TEST(PGzipWriter, WriteAfterCloseFailsAndCloseRunsOnce)
{
    TestSink sink;
    PGzipWriter w(sink, 6);
    w.close();
    size_t writes = sink.writes.size();
    w.close();
    EXPECT_EQ(sink.writes.size(), writes);
    expectError<PInternalError>([&] { w.write("x", 1); }, "GZIP: write error");
}
