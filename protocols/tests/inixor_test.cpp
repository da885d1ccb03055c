#include "protocols/inixor.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/tests/plogtestutil.h"
#include "protocols/inixorsettings.h"
#include "protocols/tests/inixortestutil.h"

namespace {

const char previous[] = "[kept]\nold=1\n";

// A folder for the files, settings at their defaults, and sections that a load must replace or keep.
class XorIniFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        XorIniSettings::reset();
        ini.loadFromBuffer(previous, sizeof previous - 1);
        kept = sectionsOf(ini);
    }
    void TearDown() override { XorIniSettings::reset(); }

    std::string file(const std::string& bytes)
    {
        std::string path = dir.path("file.ini");
        writeFile(path, bytes);
        return path;
    }

    LogTestDir dir;
    XorIniFile ini;
    std::string kept;
};

TEST_F(XorIniFileTest, DescrambleTwiceRestoresTheBlock)
{
    std::string data;
    for (int i = 0; i < 300; ++i)
        data += static_cast<char>(i * 7);
    std::string once = scrambled(data);
    EXPECT_NE(data, once);
    EXPECT_EQ(data, scrambled(once));

    PBlock empty;
    XorIniFile::_descramble(empty);
    EXPECT_EQ(0u, empty.size());
}

TEST_F(XorIniFileTest, DeflateAndInflateRoundTrip)
{
    const std::string text = "[Options]\r\nserver=one\r\n" + std::string(5000, 'x') + "\n";
    PBlock b = blockOf(text);
    XorIniFile::_deflate(b);
    ASSERT_GE(b.size(), 2u);
    EXPECT_EQ(0x1F, b.ptr()[0]);
    EXPECT_EQ(0x8B, b.ptr()[1]);
    const std::string packed = bytesOf(b);
    XorIniFile::_inflate(b);
    EXPECT_EQ(text, bytesOf(b));

    // The same in text form: the gzip bytes hold zeros, which the text keeps.
    ASSERT_NE(std::string::npos, packed.find('\0'));
    PString t(text.c_str());
    XorIniFile::_deflate(t);
    EXPECT_EQ(packed, std::string(t.p, t.length()));
    XorIniFile::_descramble(t);
    EXPECT_EQ(scrambled(packed), std::string(t.p, t.length()));
    XorIniFile::_descramble(t);
    XorIniFile::_inflate(t);
    EXPECT_EQ(text, std::string(t.p, t.length()));
    EXPECT_EQ(text, t.c_str());
}

struct LoadCase
{
    const char* name;
    std::vector<std::string> members;
};

const LoadCase loadCases[] = {
    {"OneMember", {"[a]\nx=1\ny=two words\n"}},
    {"TwoMembersJoined", {"[a]\nx=1\n", "[b]\ny=2\n"}},
    {"MemberEndsInsideALine", {"[a]\nx=", "1\n[A]\nz=3\n"}},
    {"CrLfLines", {"[a]\r\nx=1\r\n\r\n[b]\r\n"}},
    {"SignatureLineIsACommentWhenNotChecked", {"#QUJDRA==\r\n[a]\nx=1\n"}},
    {"LastLineWithoutLineFeed", {"[a]\nx=1"}},
};

class XorIniFileLoadTest : public XorIniFileTest, public ::testing::WithParamInterface<LoadCase>
{
};

TEST_P(XorIniFileLoadTest, ParsesLikeThePlainText)
{
    const LoadCase& c = GetParam();
    std::string joined;
    for (const std::string& m : c.members)
        joined += m;
    std::string path = file(scrambledFile(c.members));

    PString text;
    EXPECT_TRUE(XorIniFile::_readScrambled(text, path.c_str(), nullptr));
    EXPECT_EQ(joined, text.c_str());

    ini.load(path.c_str(), nullptr);
    EXPECT_EQ(parsedAsEncIni(joined), sectionsOf(ini));
    EXPECT_EQ(nullptr, ini.getSection("kept"));
}

INSTANTIATE_TEST_SUITE_P(XorIniFile, XorIniFileLoadTest, ::testing::ValuesIn(loadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(XorIniFileTest, MissingFileOrEmptyTextKeepsTheSections)
{
    PString text("x");
    std::string missing = dir.path("missing.ini");
    EXPECT_FALSE(XorIniFile::_readScrambled(text, missing.c_str(), nullptr));
    ini.load(missing.c_str(), nullptr, true);
    EXPECT_EQ(kept, sectionsOf(ini));

    std::string empty = file(scrambledFile({""}));
    EXPECT_FALSE(XorIniFile::_readScrambled(text, empty.c_str(), nullptr));
    ini.load(empty.c_str(), nullptr, true);
    EXPECT_EQ(kept, sectionsOf(ini));
}

struct FailureCase
{
    const char* name;
    std::string bytes; // the file, before scrambling
    const char* error; // the start of the error text
    bool sectionsKept;
};

const std::string validGzip = gzipMembers({"[a]\nx=1\n"});

const FailureCase failureCases[] = {
    {"OneByte", "\x1F", "XorIniFile: not a gzip stream", true},
    {"FirstByteNotGzip", "[a]\nx=1\n", "XorIniFile: not a gzip stream", true},
    {"SecondByteNotGzip", "\x1F\x8C" + validGzip.substr(2), "XorIniFile: not a gzip stream", true},
    {"CorruptData", validGzip.substr(0, 10) + std::string(20, '\xFF'), "GZIP: read error", true},
    {"DamagedChecksum", validGzip.substr(0, validGzip.size() - 8) + std::string(8, '\0'), "GZIP: read error", true},
    {"LineWithoutEquals", gzipMembers({"[a]\nx=1\nbroken\n"}), "EncIniFile: Error in line #3", false},
};

class XorIniFileFailureTest : public XorIniFileTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(XorIniFileFailureTest, RaisesWithTheSystemText)
{
    const FailureCase& c = GetParam();
    std::string path = file(scrambled(c.bytes));
    std::string error = errorOf([&] { ini.load(path.c_str(), nullptr); });
    EXPECT_EQ(0u, error.find(c.error)) << error;
    EXPECT_EQ(c.sectionsKept, sectionsOf(ini) == kept);
}

INSTANTIATE_TEST_SUITE_P(XorIniFile, XorIniFileFailureTest, ::testing::ValuesIn(failureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(XorIniFileTest, FilesThatCannotBeReadWholeAreRefused)
{
    std::string empty = file("");
    std::string folder = dir.path("folder");
    ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
    const std::pair<std::string, const char*> cases[] = {{empty, "XorIniFile: empty file"},
                                                         {folder, "XorIniFile: not a regular file"}};
    for (const auto& [path, error] : cases) {
        EXPECT_EQ(errorOf([&] { ini.load(path.c_str(), nullptr); }), error) << path;
        EXPECT_EQ(kept, sectionsOf(ini));
    }
}

TEST_F(XorIniFileTest, SizeLimitCoversFileAndText)
{
    std::string text = "[a]\nx=" + std::string(4000, 'y') + "\n";
    std::string path = file(scrambledFile({text}));
    ASSERT_TRUE(XorIniSettings::set("inixormaxsize", "1000"));
    EXPECT_EQ(0u, errorOf([&] { ini.load(path.c_str(), nullptr); })
                      .find("GZIP: output exceeds the limit of 1000 bytes"));

    std::string big = file(scrambledFile({std::string(2000, '\n')}));
    ASSERT_TRUE(XorIniSettings::set("inixormaxsize", "20"));
    EXPECT_EQ(errorOf([&] { ini.load(big.c_str(), nullptr); }), "XorIniFile: file exceeds the limit of 20 bytes");
    EXPECT_EQ(kept, sectionsOf(ini));
}

TEST_F(XorIniFileTest, FileScrambledWithAnotherKeyIsRefused)
{
    std::string path = file(scrambledFile({"[a]\nx=1\n"}));
    ASSERT_TRUE(XorIniSettings::set("inixorkeyfirst", "#"));
    EXPECT_EQ(errorOf([&] { ini.load(path.c_str(), nullptr); }), "XorIniFile: not a gzip stream");
    EXPECT_EQ(kept, sectionsOf(ini));
}

} // namespace
