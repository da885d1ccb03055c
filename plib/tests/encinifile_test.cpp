#include "plib/encinifile.h"

#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "plib/pstringencoding.h"
#include "plib/pstringx.h"
#include "perrortestutil.h"
#include "plogtestutil.h"

// The grammar EncIniFile shares with PIniFile is tested in pinifile_test.cpp.
namespace
{
EncIniFile parsed(const char* text)
{
    EncIniFile ini;
    ini.loadFromBuffer(text, strlen(text));
    return ini;
}


TEST(EncIniFileTest, MergesSectionsOfTheSameName)
{
    EncIniFile ini = parsed("[a]\nx=1\n[b]\ny=2\n[A]\nz=3\nx=4\n");
    ASSERT_EQ(ini.sections.size(), 2u);
    const EncIniFile::Section& a = ini.sections[0];
    EXPECT_STREQ(a.name.c_str(), "a");
    ASSERT_EQ(a.items.size(), 3u); // entries are appended, never replaced
    EXPECT_STREQ(a.items[1].name.c_str(), "z");
    EXPECT_STREQ(a.getValue("x"), "1");
    EXPECT_STREQ(a.items[2].value.c_str(), "4");
}

TEST(EncIniFileTest, EntriesBeforeAnySectionJoinTheEmptyBrackets)
{
    EncIniFile ini = parsed("x=1\n[s]\n[]\ny=2\n");
    ASSERT_EQ(ini.sections.size(), 2u);
    EXPECT_STREQ(ini.sections[0].getValue("y"), "2");
}

TEST(EncIniFileTest, HasNoIncludesOrDefinitions)
{
    EncIniFile ini = parsed("@inc=1\n&D&=x\np=&D&\n");
    const EncIniFile::Section& s = ini.sections[0];
    EXPECT_STREQ(s.getValue("@inc"), "1");
    EXPECT_STREQ(s.getValue("&D&"), "x");
    EXPECT_STREQ(s.getValue("p"), "&D&");
    EXPECT_TRUE(s.defines.empty());
    const char bad[] = "a=1\n@common.ini\n";
    EXPECT_EQ(errorOf([&] { ini.loadFromBuffer(bad, strlen(bad)); }), "EncIniFile: Error in line #2");
}

class EncIniFileFileTest : public ::testing::Test
{
protected:
    LogTestDir dir;
};

// A path held as a PStringX in its UTF-8 form names the file by its characters.
TEST_F(EncIniFileFileTest, SavesAndLoadsThroughAnEncodedPath)
{
    std::string folder = dir.path("");
    PString path;
    for (char c : folder)
        PStringX::appendChar(path, static_cast<uint8_t>(c));
    for (uint16_t unit : {u'C', u'a', u'f', u'\u00E9', u'\u4E2D'})
        PStringX::appendChar(path, unit);
    PStringEncodingPStringX encoding;

    EncIniFile ini = parsed("[user]\nname=Ann\n");
    ini.save(path.c_str(), &encoding);
    EXPECT_EQ(readFile(dir.path("Caf\xC3\xA9\xE4\xB8\xAD")), "[user]\nname=Ann\n\n");

    EncIniFile loaded;
    loaded.load(path.c_str(), &encoding);
    ASSERT_NE(loaded.getSection("USER"), nullptr);
    EXPECT_STREQ(loaded.getSection("USER")->getValue("name"), "Ann");
}

TEST_F(EncIniFileFileTest, FailuresNameThePathAsGiven)
{
    std::string missing = dir.path("missing.ini");
    EncIniFile ini = parsed("a=1\n");
    EXPECT_EQ(errorOf([&] { ini.load(missing.c_str()); }), "Unable to open ini file '" + missing + "'");
    EXPECT_STREQ(ini.sections[0].getValue("a"), "1");

    std::string noFolder = dir.path("none/user.ini");
    EXPECT_EQ(errorOf([&] { ini.save(noFolder.c_str()); }), "Unable to open ini file '" + noFolder + "' for writing");
}
}
