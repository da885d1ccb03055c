#include "plib/pinifile.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "plib/encinifile.h"
#include "plib/perror.h"
#include "perrortestutil.h"
#include "plogtestutil.h"

namespace
{
template<class Ini>
Ini parsed(const std::string& text)
{
    Ini ini;
    ini.loadFromBuffer(text.data(), text.size());
    return ini;
}

// The grammar that PIniFile and EncIniFile share.
template<class Ini>
class IniGrammarTest : public ::testing::Test
{
};
using EightBitDialects = ::testing::Types<PIniFile, EncIniFile>;
TYPED_TEST_SUITE(IniGrammarTest, EightBitDialects);

struct LookupRow
{
    const char* name;
    const char* text;
    const char* section;
    const char* key;
    const char* expected; // null: no such entry
};

const LookupRow lookupRows[] = {
    {"SpacesAroundEqualsBelongToNameAndValue", "[s]\nKey = Value\n", "s", "KEY ", " Value"},
    {"LookupDoesNotTrimTheName", "[s]\nKey = Value\n", "s", "key", nullptr},
    {"SplitAtTheFirstEquals", "[s]\na=b=c\n", "s", "a", "b=c"},
    {"EmptyName", "[s]\n=x\n", "s", "", "x"},
    {"EmptyValue", "[s]\nx=\n", "s", "x", ""},
    {"LastLineWithoutLf", "[s]\na=1\nb=2", "s", "b", "2"},
    {"CrLfLineEnds", "[s]\r\na=1\r\nb=2\r\n", "s", "b", "2"},
    {"CrInsideALineIsDropped", "[s]\na=1\r2\n", "s", "a", "12"},
    {"SpacesAndTabsAroundTheLineTrimmed", "[s]\n \t a=1 \t\n", "s", "a", "1"},
    {"EntriesBeforeTheFirstSection", "a=1\n[s]\nb=2\n", "", "a", "1"},
    {"InnerSpacesOfASectionName", "[ my sec ]\na=1\n", " my sec ", "a", "1"},
    {"EmptyBracketsNameTheUnnamedSection", "[]\na=1\n", "", "a", "1"},
    {"SectionAndEntryNamesIgnoreCase", "[Sec]\nabc=1\n", "sEC", "ABC", "1"},
    {"FirstMatchingEntryWins", "[s]\na=1\nA=2\n", "s", "a", "1"},
    {"HashCommentSkipped", "[s]\n#a=1\n", "s", "#a", nullptr},
    {"SemicolonCommentSkipped", "[s]\n ;a=1\n", "s", ";a", nullptr},
    {"BracketWithoutCloseIsAnEntry", "[s=1\n", "", "[s", "1"},
};

TYPED_TEST(IniGrammarTest, LooksUpEntries)
{
    for (const LookupRow& row : lookupRows) {
        SCOPED_TRACE(row.name);
        TypeParam ini = parsed<TypeParam>(row.text);
        const auto* section = ini.getSection(row.section);
        ASSERT_NE(section, nullptr);
        const char* value = section->getValue(row.key);
        if (!row.expected)
            EXPECT_EQ(value, nullptr);
        else
            EXPECT_STREQ(value, row.expected);
    }
}

TYPED_TEST(IniGrammarTest, EntryWithoutEqualsStopsTheLoadAtItsLine)
{
    const char* dialect = std::is_same_v<TypeParam, PIniFile> ? "PIniFile" : "EncIniFile";
    struct Row
    {
        const char* name;
        const char* text;
        int line;
    } rows[] = {
        {"ThirdLine", "[s]\na=1\nnoequals\nb=2\n", 3},
        {"EmptyLinesCount", "[s]\n\n\n[t\n", 4},
        {"Utf8MarkIsNotRecognised", "\xEF\xBB\xBF[a]\n", 1},
        {"UnterminatedLastLine", "a=1\nb", 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TypeParam ini;
        std::string expected = std::string(dialect) + ": Error in line #" + std::to_string(row.line);
        EXPECT_EQ(errorOf([&] { ini.loadFromBuffer(row.text, strlen(row.text)); }), expected);
    }

    // The lines before the failing one stay loaded.
    TypeParam ini;
    errorOf([&] { ini.loadFromBuffer(rows[0].text, strlen(rows[0].text)); });
    ASSERT_NE(ini.getSection("s"), nullptr);
    EXPECT_STREQ(ini.getSection("s")->getValue("a"), "1");
    EXPECT_EQ(ini.getSection("s")->getValue("b"), nullptr);
}

TYPED_TEST(IniGrammarTest, NumbersFromValues)
{
    TypeParam ini = parsed<TypeParam>("[n]\nhex=x1F\nprefixed=0x1F\nlead= 42abc\nneg=-7\nbig=9000000000\nplus=+7\n");
    const auto& s = *ini.getSection("n");
    EXPECT_EQ(s.getIntValue("hex", -1), 31);
    EXPECT_EQ(s.getIntValue("prefixed", -1), 0);
    EXPECT_EQ(s.getIntValue("lead", -1), 42);
    EXPECT_EQ(s.getIntValue("neg", -1), -7);
    EXPECT_EQ(s.getIntValue("missing", -1), -1);
    EXPECT_EQ(s.getInt64Value("big", -1), 9000000000LL);
    EXPECT_EQ(s.getInt64Value("neg", -1), -7);
    EXPECT_EQ(s.getInt64Value("lead", -1), 42);
    EXPECT_EQ(s.getInt64Value("plus", -1), 0);
    EXPECT_EQ(s.getInt64Value("missing", -5), -5);
}

TYPED_TEST(IniGrammarTest, EditsEntriesAndSections)
{
    TypeParam ini = parsed<TypeParam>("[a]\nx=1\ny=2\nX=3\n[b]\nz=1\n[B]\nz=2\n");
    auto* a = ini.getSection("A");
    a->setValue("Y", "20"); // replaces the first match, keeps the stored name
    a->setValue("new", "n");
    a->eraseValue("x"); // every match
    ASSERT_EQ(a->items.size(), 2u);
    EXPECT_STREQ(a->items[0].name.c_str(), "y");
    EXPECT_STREQ(a->items[0].value.c_str(), "20");
    EXPECT_STREQ(a->items[1].name.c_str(), "new");

    ini.eraseSection("b");
    EXPECT_EQ(ini.getSection("b"), nullptr);

    typename TypeParam::Section c;
    c.name = "C";
    c.setValue("k", "v");
    ini.setSection(c); // appended
    c.setValue("k", "w");
    ini.setSection(c); // replaces the copy
    EXPECT_EQ(ini.sections.size(), 2u);
    EXPECT_STREQ(ini.getSection("c")->getValue("k"), "w");

    EXPECT_EQ(ini.getOrCreateSection("a"), &ini.sections[0]);
    EXPECT_STREQ(ini.getOrCreateSection("d")->name.c_str(), "d");
    EXPECT_EQ(ini.sections.size(), 3u);
}

TYPED_TEST(IniGrammarTest, WritesSectionsEntriesAndEmptyLines)
{
    TypeParam ini = parsed<TypeParam>("a=1\n[s]\nb = 2\n");
    PString out("pre:");
    ini.toString(out);
    EXPECT_STREQ(out.c_str(), "pre:[]\na=1\n\n[s]\nb = 2\n\n");
}

// Saving, shared by both dialects through one writer.
class IniSaveTest : public ::testing::Test
{
protected:
    LogTestDir dir;
};

TEST_F(IniSaveTest, WritesTheTextAndLeavesNoTemporaryFile)
{
    PIniFile ini = parsed<PIniFile>("a=1\n");
    std::string path = dir.path("out.ini");
    ini.save(path.c_str());
    EXPECT_EQ(readFile(path), "[]\na=1\n\n");
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path("")))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
}

TEST_F(IniSaveTest, KeepsThePermissionsOfTheFileItReplaces)
{
    std::string oldFile = dir.path("old.ini"), newFile = dir.path("new.ini");
    writeFile(oldFile, "x=0\n");
    chmod(oldFile.c_str(), 0640);
    PIniFile ini = parsed<PIniFile>("a=1\n");
    ini.save(oldFile.c_str());
    ini.save(newFile.c_str());
    struct stat st;
    ASSERT_EQ(stat(oldFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_EQ(stat(newFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(readFile(oldFile), "[]\na=1\n\n");
}

TEST_F(IniSaveTest, RefusesAFolderThatDoesNotOpen)
{
    std::string missing = dir.path("no/such.ini");
    std::string folder = dir.path("");
    PIniFile ini;
    EXPECT_EQ(errorOf([&] { ini.save(missing.c_str()); }), "Unable to open ini file '" + missing + "' for writing");
    EXPECT_EQ(errorOf([&] { ini.save(folder.c_str()); }), "Unable to open ini file '" + folder + "' for writing");
}

// A write that fails half-way (here: the file-size limit) is reported and the old file stays whole.
TEST_F(IniSaveTest, FailedWriteKeepsTheOldFile)
{
    std::string path = dir.path("user.ini");
    writeFile(path, "old=1\n");
    PIniFile ini = parsed<PIniFile>("[s]\nkey=" + std::string(4096, 'v') + "\n");

    struct sigaction ignore = {}, previous;
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit oldLimit;
    getrlimit(RLIMIT_FSIZE, &oldLimit);
    rlimit small = oldLimit;
    small.rlim_cur = 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    std::string error = errorOf([&] { ini.save(path.c_str()); });
    setrlimit(RLIMIT_FSIZE, &oldLimit);
    sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_EQ(error.rfind("Unable to write ini file '" + path + "': File too large (27=0x1B)", 0), 0u) << error;
    EXPECT_EQ(readFile(path), "old=1\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path("")), {}), 1);
}

// PIniFile's own extensions: separate repeated sections, definitions and includes.
TEST(PIniFileTest, KeepsRepeatedSectionsApart)
{
    PIniFile ini = parsed<PIniFile>("[a]\nx=1\n[b]\n[A]\nx=2\n");
    ASSERT_EQ(ini.sections.size(), 3u);
    EXPECT_EQ(ini.getSection("A"), &ini.sections[0]);
    EXPECT_STREQ(ini.sections[2].getValue("x"), "2");
}

struct DefineRow
{
    const char* name;
    const char* text;
    const char* expected; // value of "p" in section "s"
};

const DefineRow defineRows[] = {
    {"Substituted", "[s]\n&DIR&=/data\np=&DIR&/x\n", "/data/x"},
    {"UnclosedReferenceKept", "[s]\n&DIR&=/data\np=&DIR\n", "&DIR"},
    {"SpaceEndsTheReference", "[s]\n&DIR&=/data\np=& DIR&\n", "& DIR&"},
    {"UnknownReferenceKept", "[s]\np=&NONE&/x\n", "&NONE&/x"},
    {"DoubleAmpersandResolvesTheSecond", "[s]\n&DIR&=/data\np=&&DIR&\n", "&/data"},
    {"SeveralReferences", "[s]\n&A&=1\n&B&=2\np=&A&-&B&-&A&\n", "1-2-1"},
    {"MatchedCaseSensitively", "[s]\n&DIR&=/data\np=&dir&\n", "&dir&"},
    {"OnlyLaterLinesSeeADefinition", "[s]\np=&DIR&\n&DIR&=/data\n", "&DIR&"},
    {"InsertedValueNotSubstitutedAgain", "[s]\n&A&=&B&\n&B&=2\np=&A&\n", "&B&"},
    {"UnnamedSectionServesEverySection", "&DIR&=/u\n[s]\np=&DIR&\n", "/u"},
    {"OwnDefinitionFirst", "&DIR&=/u\n[s]\n&DIR&=/s\np=&DIR&\n", "/s"},
    {"OtherNamedSectionDoesNotServe", "[t]\n&DIR&=/t\n[s]\np=&DIR&\n", "&DIR&"},
    {"TwoCharacterNameIsAnEntry", "[s]\n&&=x\np=&&\n", "&&"},
    {"DefinitionValueKeptAsWritten", "[s]\n&D&= a\np=[&D&]\n", "[ a]"},
};

TEST(PIniFileTest, SubstitutesDefinitions)
{
    for (const DefineRow& row : defineRows) {
        SCOPED_TRACE(row.name);
        PIniFile ini = parsed<PIniFile>(row.text);
        ASSERT_NE(ini.getSection("s"), nullptr);
        EXPECT_STREQ(ini.getSection("s")->getValue("p"), row.expected);
    }
}

TEST(PIniFileTest, KeepsDefinitionsApartFromEntries)
{
    PIniFile ini = parsed<PIniFile>("[s]\n&DIR&=/data\n&&=x\n");
    const PIniFile::Section& s = *ini.getSection("s");
    EXPECT_STREQ(s.getDefine("&DIR&"), "/data");
    EXPECT_EQ(s.getDefine("DIR"), nullptr);
    EXPECT_EQ(s.getValue("&DIR&"), nullptr);
    EXPECT_STREQ(s.getValue("&&"), "x");
    PString out;
    ini.toString(out);
    EXPECT_STREQ(out.c_str(), "[s]\n&&=x\n\n");
}

class PIniFileIncludeTest : public ::testing::Test
{
protected:
    PIniFile loadMain(const std::string& text)
    {
        writeFile(dir.path("main.ini"), text);
        PIniFile ini;
        ini.load(dir.path("main.ini").c_str());
        return ini;
    }

    LogTestDir dir;
};

TEST_F(PIniFileIncludeTest, ReadsIncludesIntoTheCurrentSection)
{
    std::filesystem::create_directory(dir.path("sub"));
    writeFile(dir.path("common.ini"), "&D&=/c\nb=&D&\n[inc]\nc=3\n");
    writeFile(dir.path("sub/nested.ini"), "@other.ini\n"); // resolved against main's folder
    writeFile(dir.path("other.ini"), "e=5\n");
    PIniFile ini = loadMain("[main]\na=1\n@common.ini\nd=4\n[n]\n@sub/nested.ini\nf=&D&\n");

    EXPECT_STREQ(ini.baseDir.c_str(), dir.path("").c_str());
    const PIniFile::Section* main = ini.getSection("main");
    ASSERT_NE(main, nullptr);
    EXPECT_STREQ(main->getValue("b"), "/c");
    EXPECT_STREQ(ini.getSection("inc")->getValue("c"), "3");
    EXPECT_STREQ(ini.getSection("inc")->getValue("d"), "4"); // the include's last section stays current
    EXPECT_STREQ(ini.getSection("n")->getValue("e"), "5");
    EXPECT_STREQ(ini.getSection("n")->getValue("f"), "&D&");
}

TEST_F(PIniFileIncludeTest, OpensAbsoluteAndDriveNamesAsWritten)
{
    std::string absolute = dir.path("abs.ini");
    writeFile(absolute, "x=1\n");
    EXPECT_STREQ(loadMain("@" + absolute + "\n").getSection("")->getValue("x"), "1");

    writeFile(dir.path("c:x.ini"), "x=1\n"); // would be found next to main.ini
    EXPECT_EQ(errorOf([&] { loadMain("@c:x.ini\n"); }), "Unable to open ini file 'c:x.ini'");
}

TEST_F(PIniFileIncludeTest, ReportsIncludeErrorsWithTheirOwnLineNumbers)
{
    writeFile(dir.path("bad.ini"), "a=1\nbroken\n");
    EXPECT_EQ(errorOf([&] { loadMain("[s]\n\n\n@bad.ini\n"); }), "PIniFile: Error in line #2");
    EXPECT_EQ(errorOf([&] { loadMain("@ missing.ini\n"); }), "Unable to open ini file ' missing.ini'");
}

TEST_F(PIniFileIncludeTest, RefusesAnIncludeLoop)
{
    writeFile(dir.path("a.ini"), "@b.ini\n");
    writeFile(dir.path("b.ini"), "x=1\n@a.ini\n");
    EXPECT_EQ(errorOf([&] { loadMain("@main.ini\n"); }), "PIniFile: too many nested includes at 'main.ini'");
    EXPECT_EQ(errorOf([&] { loadMain("@a.ini\n"); }), "PIniFile: too many nested includes at 'a.ini'");
}

TEST_F(PIniFileIncludeTest, BufferIncludesResolveAgainstTheLastFileLoaded)
{
    writeFile(dir.path("inc.ini"), "x=1\n");
    PIniFile ini = loadMain("y=2\n");
    const char text[] = "@inc.ini\n";
    ini.loadFromBuffer(text, sizeof(text) - 1);
    ASSERT_EQ(ini.sections.size(), 1u);
    EXPECT_STREQ(ini.sections[0].getValue("x"), "1");
    EXPECT_EQ(ini.sections[0].getValue("y"), nullptr);
}

TEST_F(PIniFileIncludeTest, FileThatDoesNotOpenKeepsTheContent)
{
    PIniFile ini = loadMain("y=2\n");
    std::string missing = dir.path("missing.ini");
    EXPECT_EQ(errorOf([&] { ini.load(missing.c_str()); }), "Unable to open ini file '" + missing + "'");
    EXPECT_STREQ(ini.getSection("")->getValue("y"), "2");
}

TEST(PIniFileTest, BaseDirIsThePathUpToItsLastSeparator)
{
    struct Row
    {
        const char* path;
        const char* baseDir;
    } rows[] = {{"/etc/app/main.ini", "/etc/app/"}, {"a\\b/c\\d.ini", "a\\b/c\\"}, {"main.ini", ""}};
    for (const Row& row : rows) {
        PIniFile ini;
        ini.baseDir = "stale";
        errorOf([&] { ini.load(row.path); });
        EXPECT_STREQ(ini.baseDir.c_str(), row.baseDir) << row.path;
    }
}
}
