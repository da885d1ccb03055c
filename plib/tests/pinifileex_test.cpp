#include "plib/pinifileex.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "plib/pblock.h"
#include "plib/perror.h"
#include "plib/pstream.h"
#include "plib/pstreamencoding.h"
#include "plib/punistream.h"
#include "perrortestutil.h"
#include "plogtestutil.h"

namespace
{
PIniFileEx parsed(const std::u16string& text)
{
    PIniFileEx ini;
    PUniInputStreamFromUniString in(reinterpret_cast<const uint16_t*>(text.c_str()));
    ini.read(&in);
    return ini;
}

std::string written(const PIniFileEx& ini)
{
    PString out;
    PUniOutputStreamToPStringX stream(&out);
    ini.write(&stream);
    return out.c_str();
}

struct LineRow
{
    const char* name;
    std::u16string text;
    const char* section;
    const char* key;
    const char* expected; // null: no such entry
};

TEST(PIniFileExTest, ParsesLines)
{
    const LineRow rows[] = {
        {"TrimsTabsSpacesAndCr", u"[s]\n \t key=value \t\r\n", "s", "key", "value"},
        {"KeepsSpacesAroundEquals", u"[s]\na = b\n", "s", "a ", " b"},
        {"SplitsAtTheFirstEquals", u"[s]\na=b=c", "s", "a", "b=c"},
        {"EntriesBeforeTheFirstSection", u"x=1\n[s]\n", "", "x", "1"},
        {"IgnoresAsciiCase", u"[Sec]\nKey=1\n", "sEC", "kEY", "1"},
        {"SkipsComments", u"[s]\n#a=1\n ;b=2\n", "s", "#a", nullptr},
        {"HasNoDefinitions", u"[s]\n&D&=x\np=&D&\n", "s", "p", "&D&"},
        {"StoresWindows1252Characters", u"[s]\nk=caf\u00E9 \u20AC\n", "s", "k", "caf\xE9 \x80"},
        {"StoresOtherCharactersAsUtf8", u"[s]\nk=\u00E9\u4E2D\n", "s", "k", "\x10\xC3\xA9\xE4\xB8\xAD"},
    };
    for (const LineRow& row : rows) {
        SCOPED_TRACE(row.name);
        PIniFileEx ini = parsed(row.text);
        const PIniFileEx::Section* s = ini.getSection(row.section);
        ASSERT_NE(s, nullptr);
        if (!row.expected)
            EXPECT_EQ(s->getValue(row.key), nullptr);
        else
            EXPECT_STREQ(s->getValue(row.key), row.expected);
    }
}

TEST(PIniFileExTest, KeepsRepeatedSectionsApartAndWritesThem)
{
    PIniFileEx ini = parsed(u"a=1\n[s]\nb=\u4E2D\n[S]\nc=3\n");
    ASSERT_EQ(ini.sections.size(), 3u);
    EXPECT_EQ(ini.getSection("s"), &ini.sections[1]);
    EXPECT_EQ(written(ini), "\x10[]\na=1\n\n[s]\nb=\xE4\xB8\xAD\n\n[S]\nc=3\n\n");
}

TEST(PIniFileExTest, EntryWithoutEqualsStopsAtItsLine)
{
    PIniFileEx ini;
    std::u16string text = u"[s]\na=1\n\nnoequals\nb=2\n";
    PUniInputStreamFromUniString in(reinterpret_cast<const uint16_t*>(text.c_str()));
    EXPECT_EQ(errorOf([&] { ini.read(&in); }), "PIniFileEx: Error in line #4");
    ASSERT_EQ(ini.sections.size(), 1u);
    EXPECT_STREQ(ini.sections[0].getValue("a"), "1");
    EXPECT_EQ(ini.sections[0].getValue("b"), nullptr);
}

TEST(PIniFileExTest, CopiesOwnTheirSectionsAndEncoding)
{
    PIniFileEx original = parsed(u"[s]\na=1\n");
    PIniFileEx copy(original);
    PIniFileEx assigned;
    assigned = original;
    for (const PIniFileEx* ini : {&copy, &assigned}) {
        EXPECT_NE(ini->encoding.get(), original.encoding.get());
        EXPECT_EQ(ini->encoding->traits, original.encoding->traits);
        EXPECT_EQ(ini->sections[0].owner, ini);
        EXPECT_STREQ(ini->getSection("S")->getValue("A"), "1");
    }

    PIniFileEx other;
    other.setSection(original.sections[0]);
    other.getOrCreateSection("t")->setValue("x", "1");
    EXPECT_EQ(other.sections[0].owner, &other);
    EXPECT_EQ(other.sections[1].owner, &other);
    other.eraseSection("S");
    ASSERT_EQ(other.sections.size(), 1u);
    EXPECT_STREQ(other.sections[0].name.c_str(), "t");
}

class PIniFileExFileTest : public ::testing::Test
{
protected:
    PIniFileEx loaded(const std::string& bytes)
    {
        writeFile(path, bytes);
        PIniFileEx ini;
        ini.load(path.c_str());
        return ini;
    }

    LogTestDir dir;
    std::string path = dir.path("audit.ini");
};

TEST_F(PIniFileExFileTest, Utf8FileAfterAByteOrderMark)
{
    PIniFileEx ini = loaded("\xEF\xBB\xBF[Caf\xC3\xA9]\nk=\xE4\xB8\xAD\n");
    ASSERT_EQ(ini.sections.size(), 1u);
    EXPECT_STREQ(ini.sections[0].name.c_str(), "Caf\xE9"); // fits Windows-1252
    EXPECT_STREQ(ini.sections[0].getValue("k"), "\x10\xE4\xB8\xAD");

    ini.save(path.c_str());
    EXPECT_EQ(readFile(path), "\xEF\xBB\xBF[Caf\xC3\xA9]\nk=\xE4\xB8\xAD\n\n");
}

TEST_F(PIniFileExFileTest, Windows1252FileWithoutAMark)
{
    PIniFileEx ini = loaded("[Caf\xE9]\r\nk=\x80\r\n");
    EXPECT_STREQ(ini.getSection("CAF\xE9")->getValue("k"), "\x80");

    ini.save(path.c_str());
    EXPECT_EQ(readFile(path), "[Caf\xE9]\nk=\x80\n\n");
}

TEST_F(PIniFileExFileTest, MarkWithoutUtf8TextFails)
{
    EXPECT_EQ(errorOf([&] { loaded("\xEF\xBB\xBF[a]\nk=\xE9x\n"); }), "UTF-8 format error");
}

TEST_F(PIniFileExFileTest, ReadsAByteStreamInTheGivenEncoding)
{
    PBlock bytes;
    const char text[] = "[s]\nk=\xC3\xA9\n";
    memcpy(bytes._realloc(sizeof(text) - 1), text, sizeof(text) - 1);
    PMemInputStream in(bytes);
    PIniFileEx ini;
    ini.loadFromStream(&in, &PStreamEncodingUtf8::instance());
    EXPECT_STREQ(ini.getSection("s")->getValue("k"), "\xE9");
}

TEST_F(PIniFileExFileTest, FailuresNameThePath)
{
    PIniFileEx ini = parsed(u"a=1\n");
    std::string missing = dir.path("missing.ini"), noFolder = dir.path("none/x.ini");
    EXPECT_EQ(errorOf([&] { ini.load(missing.c_str()); }), "Unable to open ini file '" + missing + "'");
    EXPECT_STREQ(ini.sections[0].getValue("a"), "1");
    EXPECT_EQ(errorOf([&] { ini.save(noFolder.c_str()); }), "Unable to open ini file '" + noFolder + "' for writing");
}
}
