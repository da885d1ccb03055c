#include "plib/pzipwriter.h"

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/pfilestream.h"
#include "plib/tests/pcompresstestutil.h"

namespace
{
const PZipFileInfo noon2026 = {7, 31, 10, 16, 11, 126, 0, 0, 0};
const uint32_t noon2026Dos = 0x5D9053E3;

struct EntrySpec
{
    std::string name;
    std::string data;
    int method;
    int level;
    uint16_t levelFlags;
};

const std::string text = sampleText(70000);
const std::string noise = randomBytes(20000);

const std::vector<EntrySpec> mixedEntries = {
    {"notes/readme.txt", text.substr(0, 40000), PZipWriter::methodStored, 0, 0},
    {"hands.log", text + noise, PZipWriter::methodDeflated, 9, 2},
    {"small.txt", "abc", PZipWriter::methodDeflated, 1, 6},
    {"empty", "", PZipWriter::methodStored, 0, 0},
    {"fast.bin", noise, PZipWriter::methodDeflated, 2, 4},
};

uint32_t crcOf(const std::string& data)
{
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), data.size()));
}

// An archive written either to memory (cannot seek) or to a file (can seek).
class ArchiveTarget
{
public:
    explicit ArchiveTarget(bool toFile) : toFile(toFile)
    {
        if (toFile) {
            file = fopen(dir.path("out.zip").c_str(), "w+b");
            fileSink = std::make_unique<PFileOutputStream>(file);
        }
    }
    ~ArchiveTarget()
    {
        if (file)
            fclose(file);
    }
    POutputStream& sink() { return toFile ? static_cast<POutputStream&>(*fileSink) : memory; }
    // The archive's bytes, also left in the folder as "out.zip".
    std::string bytes()
    {
        if (!toFile) {
            writeFile(path(), memory.data);
            return memory.data;
        }
        fflush(file);
        return readFile(path());
    }
    std::string path() const { return dir.path("out.zip"); }
    std::string folder(const char* name) const { return dir.path(name); }

    const bool toFile;

private:
    LogTestDir dir;
    TestSink memory;
    FILE* file = nullptr;
    std::unique_ptr<PFileOutputStream> fileSink;
};

// Writes the entries; every second one is left for the next openEntry or close to close.
std::string writeArchive(ArchiveTarget& target, const std::vector<EntrySpec>& entries, const char* comment)
{
    PZipWriter* zip = PZipWriter::open(target.sink());
    EXPECT_NE(zip, nullptr);
    for (size_t i = 0; i < entries.size(); ++i) {
        const EntrySpec& e = entries[i];
        EXPECT_EQ(zip->openEntry(e.name.c_str(), &noon2026, nullptr, 0, nullptr, 0, nullptr, e.method, e.level), 0);
        for (size_t at = 0; at < e.data.size(); at += 10000) {
            size_t n = std::min<size_t>(10000, e.data.size() - at);
            EXPECT_EQ(zip->write(e.data.data() + at, static_cast<unsigned>(n)), 0);
        }
        if (i % 2 == 0) {
            EXPECT_EQ(zip->closeEntry(), 0);
        }
    }
    EXPECT_EQ(zip->close(comment), 0);
    return target.bytes();
}

// Runs a tool; a failure shows what it printed. Returns what it printed.
std::string runOk(const ArchiveTarget& target, const std::vector<std::string>& args)
{
    std::string out = target.folder("tool.out");
    EXPECT_EQ(runTool(args, out), 0) << readFile(out);
    return readFile(out);
}

// Checks the archive byte by byte against the entries, then lets unzip test, list and extract it.
void checkArchive(ArchiveTarget& target, const std::string& zip, const std::vector<EntrySpec>& entries,
                  const std::string& comment)
{
    const bool descriptor = !target.toFile;
    size_t pos = 0;
    std::vector<size_t> offsets;
    std::vector<uint32_t> packedSizes;
    for (const EntrySpec& e : entries) {
        SCOPED_TRACE(e.name);
        offsets.push_back(pos);
        uint16_t flags = e.levelFlags | (descriptor ? 8 : 0);
        EXPECT_EQ(le32(zip, pos), 0x04034B50u);
        EXPECT_EQ(le16(zip, pos + 4), 20);
        EXPECT_EQ(le16(zip, pos + 6), flags);
        EXPECT_EQ(le16(zip, pos + 8), e.method);
        EXPECT_EQ(le32(zip, pos + 10), noon2026Dos);
        EXPECT_EQ(le16(zip, pos + 26), e.name.size());
        EXPECT_EQ(le16(zip, pos + 28), 0);
        EXPECT_EQ(zip.substr(pos + 30, e.name.size()), e.name);
        size_t dataStart = pos + 30 + e.name.size();
        // The central record gives the compressed size when the local header does not.
        size_t central = zip.size() - 22 - comment.size();
        central = le32(zip, central + 16);
        for (size_t k = 0; k < offsets.size() - 1; ++k)
            central += 46 + le16(zip, central + 28);
        uint32_t packedSize = le32(zip, central + 20);
        packedSizes.push_back(packedSize);
        std::string packed = zip.substr(dataStart, packedSize);
        EXPECT_EQ(e.method == PZipWriter::methodStored ? packed : zlibInflate(packed, -15), e.data);
        const uint32_t sizes[3] = {crcOf(e.data), packedSize, static_cast<uint32_t>(e.data.size())};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(le32(zip, pos + 14 + 4 * i), descriptor ? 0 : sizes[i]) << "local field " << i;
        pos = dataStart + packedSize;
        if (descriptor) {
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(le32(zip, pos + 4 * i), sizes[i]) << "descriptor field " << i;
            pos += 12;
        }
    }

    size_t directory = pos;
    for (size_t k = 0; k < entries.size(); ++k) {
        const EntrySpec& e = entries[k];
        SCOPED_TRACE(e.name);
        const uint32_t fields[][3] = {
            // offset, size in bytes, value
            {0, 4, 0x02014B50},
            {4, 2, 0},
            {6, 2, 20},
            {8, 2, static_cast<uint32_t>(e.levelFlags | (descriptor ? 8 : 0))},
            {10, 2, static_cast<uint32_t>(e.method)},
            {12, 4, noon2026Dos},
            {16, 4, crcOf(e.data)},
            {20, 4, packedSizes[k]},
            {24, 4, static_cast<uint32_t>(e.data.size())},
            {28, 2, static_cast<uint32_t>(e.name.size())},
            {30, 2, 0},
            {32, 2, 0},
            {34, 2, 0},
            {36, 2, 0},
            {38, 4, 0},
            {42, 4, static_cast<uint32_t>(offsets[k])},
        };
        for (const auto& f : fields)
            EXPECT_EQ(f[1] == 4 ? le32(zip, pos + f[0]) : le16(zip, pos + f[0]), f[2]) << "central offset " << f[0];
        EXPECT_EQ(zip.substr(pos + 46, e.name.size()), e.name);
        pos += 46 + e.name.size();
    }

    EXPECT_EQ(le32(zip, pos), 0x06054B50u);
    EXPECT_EQ(le32(zip, pos + 4), 0u);
    EXPECT_EQ(le16(zip, pos + 8), entries.size());
    EXPECT_EQ(le16(zip, pos + 10), entries.size());
    EXPECT_EQ(le32(zip, pos + 12), pos - directory);
    EXPECT_EQ(le32(zip, pos + 16), directory);
    EXPECT_EQ(le16(zip, pos + 20), comment.size());
    EXPECT_EQ(zip.substr(pos + 22), comment);

    runOk(target, {"unzip", "-t", "-q", target.path()});
    std::string names;
    for (const EntrySpec& e : entries)
        names += e.name + "\n";
    EXPECT_EQ(runOk(target, {"unzip", "-Z1", target.path()}), names);
    std::string out = target.folder("extracted");
    runOk(target, {"unzip", "-o", "-q", target.path(), "-d", out});
    for (const EntrySpec& e : entries)
        EXPECT_EQ(readFile(out + "/" + e.name), e.data) << e.name;
}

class PZipWriterSink : public testing::TestWithParam<bool>
{
};

TEST_P(PZipWriterSink, ArchiveWithoutEntriesIsTheEndRecord)
{
    ArchiveTarget target(GetParam());
    PZipWriter* zip = PZipWriter::open(target.sink());
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(zip->close(nullptr), 0);
    EXPECT_EQ(target.bytes(), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
}

TEST_P(PZipWriterSink, StoredAndDeflatedEntriesAsUnzipReadsThem)
{
    ArchiveTarget target(GetParam());
    std::string zip = writeArchive(target, mixedEntries, "collected logs");
    checkArchive(target, zip, mixedEntries, "collected logs");
}

TEST_P(PZipWriterSink, CentralDirectoryLongerThanOneBlock)
{
    std::vector<EntrySpec> many;
    for (int i = 0; i < 300; ++i) {
        char name[32];
        snprintf(name, sizeof(name), "logs/file-%03d.txt", i);
        many.push_back({name, sampleText(i * 13), i % 3 ? PZipWriter::methodDeflated : PZipWriter::methodStored,
                        i % 3 ? 6 : 0, 0});
    }
    ArchiveTarget target(GetParam());
    std::string zip = writeArchive(target, many, "");
    checkArchive(target, zip, many, "");
}

TEST_P(PZipWriterSink, FlagsFollowTheLevel)
{
    const struct
    {
        int level;
        uint16_t flags;
    } rows[] = {{9, 2}, {8, 2}, {7, 0}, {6, 0}, {2, 4}, {1, 6}, {0, 0}, {-1, 0}};
    ArchiveTarget target(GetParam());
    PZipWriter* zip = PZipWriter::open(target.sink());
    for (const auto& row : rows) {
        EXPECT_EQ(zip->openEntry("x", nullptr, nullptr, 0, nullptr, 0, nullptr, 8, row.level), 0);
        EXPECT_EQ(zip->closeEntry(), 0);
    }
    EXPECT_EQ(zip->close(nullptr), 0);
    std::string bytes = target.bytes();
    uint16_t descriptorFlag = GetParam() ? 0 : 8;
    size_t central = le32(bytes, bytes.size() - 22 + 16);
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "level " << row.level);
        EXPECT_EQ(le16(bytes, central + 8), row.flags | descriptorFlag);
        EXPECT_EQ(le16(bytes, le32(bytes, central + 42) + 6), row.flags | descriptorFlag);
        central += 46 + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PZipWriterSink, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "File" : "Memory"; });

struct DosRow
{
    const char* name;
    bool withInfo;
    PZipFileInfo info;
    uint32_t expected;
};

void PrintTo(const DosRow& row, std::ostream* os)
{
    *os << row.name;
}

const DosRow dosRows[] = {
    {"YearsSince1900", true, noon2026, noon2026Dos},
    {"FourDigitYear", true, {7, 31, 10, 16, 11, 2026, 0, 0, 0}, noon2026Dos},
    {"EndOfDay", true, {59, 59, 23, 31, 11, 2107, 0, 0, 0}, 0xFF9FBF7D},
    {"DosValueTakenAsItIs", true, {7, 31, 10, 16, 11, 126, 0x12345678, 0, 0}, 0x12345678},
    {"NoInfo", false, {}, 0},
    {"Year1980", true, {0, 0, 0, 1, 0, 1980, 0, 0, 0}, 0x00210000},
    {"Year80SinceNineteenHundred", true, {0, 0, 0, 1, 0, 80, 0, 0, 0}, 0x00210000},
    {"SmallYearUnchanged", true, {0, 0, 0, 1, 0, 5, 0, 0, 0}, 0x0A210000},
};

class PZipWriterDosTime : public testing::TestWithParam<DosRow>
{
};

TEST_P(PZipWriterDosTime, InBothHeaders)
{
    TestSink sink;
    PZipWriter* zip = PZipWriter::open(sink);
    const DosRow& row = GetParam();
    EXPECT_EQ(zip->openEntry("t", row.withInfo ? &row.info : nullptr, nullptr, 0, nullptr, 0, nullptr, 0, 0), 0);
    EXPECT_EQ(zip->close(nullptr), 0);
    EXPECT_EQ(le32(sink.data, 10), row.expected);
    EXPECT_EQ(le32(sink.data, 31 + 12 + 12), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, PZipWriterDosTime, testing::ValuesIn(dosRows),
                         testing::PrintToStringParamName());
} // namespace

TEST(PZipWriter, FieldsCommentsAndAttributesGoWhereReadersLook)
{
    ArchiveTarget target(false);
    PZipWriter* zip = PZipWriter::open(target.sink());
    PZipFileInfo info = noon2026;
    info.internalAttributes = 1;
    info.externalAttributes = 0x81A40000;
    const std::string localExtra("\xFE\xCA\x03\x00loc", 7);
    const std::string centralExtra("\xFE\xCA\x04\x00" "cent", 8);
    EXPECT_EQ(zip->openEntry("a.txt", &info, localExtra.data(), 7, centralExtra.data(), 8, "entry note", 8, 6), 0);
    EXPECT_EQ(zip->write("hello", 5), 0);
    EXPECT_EQ(zip->openEntry(nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, 0), 0);
    EXPECT_EQ(zip->close("archive note"), 0);
    std::string bytes = target.bytes();

    EXPECT_EQ(le16(bytes, 28), 7);
    EXPECT_EQ(bytes.substr(35, 7), localExtra);
    size_t central = le32(bytes, bytes.size() - 22 - 12 + 16);
    EXPECT_EQ(le16(bytes, central + 30), 8);
    EXPECT_EQ(le16(bytes, central + 32), 10);
    EXPECT_EQ(le16(bytes, central + 36), 1);
    EXPECT_EQ(le32(bytes, central + 38), 0x81A40000u);
    EXPECT_EQ(bytes.substr(central + 46, 5 + 8 + 10), "a.txt" + centralExtra + "entry note");
    // The nameless entry.
    size_t second = central + 46 + 23;
    EXPECT_EQ(bytes.substr(second + 46, 1), "-");
    EXPECT_EQ(bytes.substr(bytes.size() - 12), "archive note");

    std::string out = runOk(target, {"unzip", "-v", target.path()});
    EXPECT_NE(out.find("archive note"), std::string::npos) << out;
    runOk(target, {"unzip", "-t", "-q", target.path()});
}

TEST(PZipWriter, WrongArgumentsAndStatesAreRefused)
{
    TestSink sink;
    PZipWriter* zip = PZipWriter::open(sink);
    const std::string longName(70000, 'n');
    const char data[4] = "abc";
    EXPECT_EQ(zip->write(data, 3), PZipWriter::errParam);
    EXPECT_EQ(zip->closeEntry(), PZipWriter::errParam);
    EXPECT_EQ(zip->openEntry("x", nullptr, nullptr, 0, nullptr, 0, nullptr, 5, 6), PZipWriter::errParam);
    EXPECT_EQ(zip->openEntry(longName.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, 0, 0), PZipWriter::errParam);
    EXPECT_EQ(zip->openEntry("x", nullptr, nullptr, 0, nullptr, 0, longName.c_str(), 0, 0), PZipWriter::errParam);
    EXPECT_EQ(zip->openEntry("x", nullptr, nullptr, 4, nullptr, 0, nullptr, 0, 0), PZipWriter::errParam);
    EXPECT_TRUE(sink.data.empty());
    // A level zlib does not know comes back as zlib's code.
    EXPECT_EQ(zip->openEntry("x", nullptr, nullptr, 0, nullptr, 0, nullptr, 8, 12), Z_STREAM_ERROR);
    EXPECT_EQ(zip->write(data, 3), PZipWriter::errParam);
    EXPECT_EQ(zip->close(nullptr), 0);
}

TEST(PZipWriter, SinkFailuresAreLoggedAndReturned)
{
    // One deflated entry of 40000 random bytes: zlib keeps them to itself during the write,
    // so its blocks go out while the entry closes.
    const std::string data = randomBytes(40000);
    auto run = [&](TestSink& sink, int results[4]) {
        PZipWriter* zip = PZipWriter::open(sink);
        results[0] = zip->openEntry("noise.bin", nullptr, nullptr, 0, nullptr, 0, nullptr, 8, 1);
        results[1] = zip->write(data.data(), static_cast<unsigned>(data.size()));
        results[2] = zip->closeEntry();
        results[3] = zip->close(nullptr);
    };
    TestSink clean;
    int ok[4];
    run(clean, ok);
    ASSERT_EQ(std::vector<int>(ok, ok + 4), std::vector<int>(4, 0));
    const size_t header = 30 + 9;
    const size_t packed = le32(clean.data, clean.data.size() - 6) - header - 12;
    ASSERT_GT(packed, 2 * PZipWriter::entryBufferSize);

    struct Row
    {
        const char* name;
        size_t failAfter;
        int results[4]; // openEntry, write, closeEntry, close
    };
    const int param = PZipWriter::errParam;
    // The sink fails one write only: no failure may be lost behind the writes that follow.
    const Row rows[] = {
        {"InLocalHeader", 10, {-1, param, param, 0}},
        {"InEntryName", 33, {-1, param, param, 0}},
        {"InFirstBlock", 100, {0, 0, -1, 0}},
        {"InSecondBlock", header + PZipWriter::entryBufferSize + 100, {0, 0, -1, 0}},
        {"InLastPiece", header + 2 * PZipWriter::entryBufferSize + 10, {0, 0, -1, 0}},
        {"InDescriptor", header + packed + 5, {0, 0, -1, 0}},
        {"InCentralDirectory", header + packed + 12 + 10, {0, 0, 0, -1}},
        {"InEndRecord", header + packed + 12 + 46 + 9 + 10, {0, 0, 0, -1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LogCapture log;
        TestSink sink;
        sink.failAfter = row.failAfter;
        sink.failOnce = true;
        int results[4];
        run(sink, results);
        EXPECT_EQ(std::vector<int>(results, results + 4), std::vector<int>(row.results, row.results + 4));
        EXPECT_TRUE(log.has("ZIP: error writing to stream: disk full"));
    }
}

TEST(PZipWriter, StoredDataFailureIsReturnedByWrite)
{
    LogCapture log;
    TestSink sink;
    sink.failAfter = 100;
    PZipWriter* zip = PZipWriter::open(sink);
    EXPECT_EQ(zip->openEntry("big", nullptr, nullptr, 0, nullptr, 0, nullptr, 0, 0), 0);
    EXPECT_EQ(zip->write(text.data(), static_cast<unsigned>(text.size())), -1);
    EXPECT_EQ(zip->close(nullptr), -1);
    EXPECT_TRUE(log.has("ZIP: error writing to stream: disk full"));
}

TEST(PZipWriter, SeekFailureIsLoggedAndReturned)
{
    LogCapture log;
    TestSink sink;
    sink.seekable = true;
    sink.failSeek = true;
    PZipWriter* zip = PZipWriter::open(sink);
    EXPECT_EQ(zip->openEntry("a", nullptr, nullptr, 0, nullptr, 0, nullptr, 8, 6), 0);
    EXPECT_EQ(zip->write("abc", 3), 0);
    EXPECT_EQ(zip->closeEntry(), -1);
    zip->close(nullptr);
    EXPECT_TRUE(log.has("ZIP: error seeking in stream: no seek here"));
}
