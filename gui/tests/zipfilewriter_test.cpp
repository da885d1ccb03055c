#include "gui/zipfilewriter.h"

#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "gui/tests/unziplisting.h"
#include "plib/pfilestream.h"
#include "plib/pinitext.h"
#include "plib/tests/pcompresstestutil.h"

namespace
{
// 2026-12-16 10:31:07 as the C library breaks it down, and its DOS form.
struct tm noon2026()
{
    struct tm t = {};
    t.tm_sec = 7;
    t.tm_min = 31;
    t.tm_hour = 10;
    t.tm_mday = 16;
    t.tm_mon = 11;
    t.tm_year = 126;
    return t;
}
constexpr uint32_t noon2026Dos = 0x5D9053E3;

struct LevelCase
{
    const char* name;
    int32_t level;
    uint16_t method;
    uint16_t flags; // the deflate level bits of the local header
};

class ZipFileWriterLevels : public testing::TestWithParam<LevelCase>
{
};

TEST_P(ZipFileWriterLevels, EntryIsStoredOrDeflatedAtTheLevel)
{
    const LevelCase& row = GetParam();
    const std::string text = sampleText(5000);
    TestSink sink;
    sink.seekable = true;
    {
        ZipFileWriter zip(sink, row.level);
        const struct tm time = noon2026();
        zip.openSubFile("a.log", &time);
        zip.write(text.data(), static_cast<int32_t>(text.size()));
        zip.closeSubFile();
        zip.close();
    }
    const std::string& bytes = sink.data;
    ASSERT_GT(bytes.size(), 30u);
    EXPECT_EQ(le32(bytes, 0), 0x04034B50u);
    EXPECT_EQ(le16(bytes, 6), row.flags);
    EXPECT_EQ(le16(bytes, 8), row.method);
    EXPECT_EQ(le32(bytes, 10), noon2026Dos);
    const uint32_t packed = le32(bytes, 18);
    const std::string data = bytes.substr(30 + 5, packed);
    EXPECT_EQ(row.method == 0 ? data : zlibInflate(data, -15), text);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZipFileWriterLevels,
                         testing::Values(LevelCase{"AboveNineCountsAsNine", 100, 8, 2},
                                         LevelCase{"Nine", 9, 8, 2}, LevelCase{"OneIsFast", 1, 8, 6},
                                         LevelCase{"ZeroStores", 0, 0, 0}),
                         [](const testing::TestParamInfo<LevelCase>& info) { return info.param.name; });

TEST(ZipFileWriter, EveryFailureThrowsTheArchiveText)
{
    const std::string big = randomBytes(40000);
    const struct tm time = noon2026();
    {
        TestSink sink;
        sink.failAfter = 0;
        ZipFileWriter zip(sink, 9);
        expectError<PInternalError>([&] { zip.openSubFile("a", &time); }, "ZIP: error opening subFile");
    }
    {
        TestSink sink;
        sink.failAfter = 40;
        ZipFileWriter zip(sink, 0);
        zip.openSubFile("a", &time);
        expectError<PInternalError>([&] { zip.write(big.data(), static_cast<int32_t>(big.size())); },
                                    "ZIP: write error");
    }
    {
        TestSink sink;
        sink.failAfter = 40;
        ZipFileWriter zip(sink, 9);
        zip.openSubFile("a", &time);
        zip.write("abc", 3);
        expectError<PInternalError>([&] { zip.closeSubFile(); }, "ZIP: error closing file");
    }
    {
        TestSink sink;
        ZipFileWriter zip(sink, 9);
        zip.openSubFile("a", &time);
        zip.write("abc", 3);
        zip.closeSubFile();
        sink.failAfter = sink.data.size();
        expectError<PInternalError>([&] { zip.close(); }, "ZIP: error closing file");
        EXPECT_NO_THROW(zip.close()); // closed once, whatever the outcome
        expectError<PInternalError>([&] { zip.openSubFile("b", &time); }, "ZIP: error opening subFile");
    }
}

TEST(ZipFileWriter, DestructionClosesAnOpenArchive)
{
    TestSink sink;
    {
        ZipFileWriter zip(sink, 9);
        zip.openSubFile("a", nullptr);
        zip.write("abc", 3);
    }
    ASSERT_GE(sink.data.size(), 22u);
    EXPECT_EQ(le32(sink.data, sink.data.size() - 22), 0x06054B50u); // the end record
    EXPECT_EQ(le16(sink.data, sink.data.size() - 22 + 10), 1);      // one entry
}
}

namespace
{
struct UnzipCase
{
    const char* name;
    int32_t level;
    const char* method; // as `unzip -v` names it
};

class ZipFileWriterUnzip : public testing::TestWithParam<UnzipCase>
{
};

TEST_P(ZipFileWriterUnzip, ToolReadsTheEntryWithItsMethod)
{
    htmltest::TempFolder folder;
    const std::string zip = folder.path("levels.zip");
    const std::string text = sampleText(20000);
    {
        PIniText::FilePtr file(fopen(zip.c_str(), "wb"));
        ASSERT_TRUE(file);
        PFileOutputStream out(file.get());
        ZipFileWriter writer(out, GetParam().level);
        writer.openSubFile("a.log", nullptr);
        writer.write(text.data(), static_cast<int32_t>(text.size()));
        writer.closeSubFile();
    }
    const std::string listing = unzipOutput({"-v", zip}, folder.path("unzip.out"));
    EXPECT_NE(listing.find(std::string(" ") + GetParam().method + " "), std::string::npos) << listing;
    EXPECT_EQ(unzipOutput({"-p", zip, "a.log"}, folder.path("unzip.out")), text);
}

INSTANTIATE_TEST_SUITE_P(, ZipFileWriterUnzip,
                         testing::Values(UnzipCase{"HundredDeflatesAtNine", 100, "Defl:X"},
                                         UnzipCase{"NineDeflatesAtNine", 9, "Defl:X"},
                                         UnzipCase{"OneDeflatesSuperFast", 1, "Defl:S"},
                                         UnzipCase{"ZeroStores", 0, "Stored"}),
                         [](const auto& info) { return std::string(info.param.name); });
}
