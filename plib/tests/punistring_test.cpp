#include "plib/punistring.h"

#include <cstdint>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace
{
const uint16_t* U(const char16_t* text)
{
    return reinterpret_cast<const uint16_t*>(text);
}

std::u16string textOf(const PUniString& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.c_str()));
}

struct BuildRow
{
    const char* name;
    std::function<PUniString()> build;
    std::u16string text;
    size_t size;
};

PUniString from(const char16_t* text)
{
    return PUniString(U(text));
}

const BuildRow buildRows[] = {
    {"Text", [] { return from(u"abc"); }, u"abc", 8},
    {"NullText", [] { return PUniString(static_cast<const uint16_t*>(nullptr)); }, u"", 0},
    {"EmptyText", [] { return from(u""); }, u"", 0},
    {"CountedShorterThanText", [] { return PUniString(U(u"abcd"), 2); }, u"ab", 6},
    {"CountedStopsAtZero", [] { return PUniString(U(u"ab\0cd"), 5); }, u"ab", 6},
    {"CountedZero", [] { return PUniString(U(u"ab"), 0); }, u"", 0},
    {"CountedNegative", [] { return PUniString(U(u"ab"), -1); }, u"", 0},
    {"CountedNull", [] { return PUniString(nullptr, 3); }, u"", 0},
    {"Range", [] { const uint16_t* t = U(u"abcd"); return PUniString(t + 1, t + 3); }, u"bc", 6},
    {"RangeStopsAtZero", [] { const uint16_t* t = U(u"a\0cd"); return PUniString(t, t + 4); }, u"a", 4},
    {"EmptyRange", [] { const uint16_t* t = U(u"abcd"); return PUniString(t + 2, t + 2); }, u"", 0},
    {"AppendUnitToEmpty", [] { return PUniString().appendUnit('a'); }, u"a", 4},
    {"AppendUnit", [] { return from(u"ab").appendUnit('c'); }, u"abc", 8},
    {"AppendZeroUnit", [] { return from(u"ab").appendUnit(0); }, u"ab", 6},
    {"AppendZeroUnitToEmpty", [] { return PUniString().appendUnit(0); }, u"", 0},
    {"AppendText", [] { return from(u"ab").appendText(U(u"cd")); }, u"abcd", 10},
    {"AppendTextToEmpty", [] { return PUniString().appendText(U(u"cd")); }, u"cd", 6},
    {"AppendNullText", [] { return from(u"ab").appendText(nullptr); }, u"ab", 6},
    {"AppendOwnText", [] { PUniString s = from(u"abc"); return s.appendText(s.c_str()); }, u"abcabc", 14},
    {"AppendNStopsAtZero", [] { return from(u"xy").appendN(U(u"ab\0cd"), 5); }, u"xyab", 10},
    {"AppendNToEmpty", [] { return PUniString().appendN(U(u"abc"), 2); }, u"ab", 6},
    {"AppendNEmptySource", [] { return from(u"xy").appendN(U(u""), 3); }, u"xy", 6},
    {"AppendNNegative", [] { return from(u"xy").appendN(U(u"ab"), -2); }, u"xy", 6},
    {"AppendNOwnTail", [] { PUniString s = from(u"abcd"); return s.appendN(s.c_str() + 2, 5); }, u"abcdcd", 14},
    {"AssignText", [] { return from(u"abcdef").assignText(U(u"xy")); }, u"xy", 6},
    {"AssignEmptyText", [] { return from(u"ab").assignText(U(u"")); }, u"", 0},
    {"AssignOwnTail", [] { PUniString s = from(u"abcd"); return s.assignText(s.c_str() + 1); }, u"bcd", 8},
    {"AssignN", [] { return from(u"ab").assignN(U(u"wxyz"), 3); }, u"wxy", 8},
    {"AssignNNull", [] { return from(u"ab").assignN(nullptr, 3); }, u"", 0},
};

class UniStringBuild : public testing::TestWithParam<BuildRow>
{
};

TEST_P(UniStringBuild, GivesTextAndSize)
{
    const BuildRow& row = GetParam();
    PUniString s = row.build();
    EXPECT_EQ(textOf(s), row.text);
    EXPECT_EQ(s.size(), row.size);
    EXPECT_EQ(s.isEmpty(), row.text.empty());
    if (s.size())
        EXPECT_EQ(s.c_str()[s.size() / 2 - 1], 0);
    else
        EXPECT_EQ(s.block().ptr(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Operations, UniStringBuild, testing::ValuesIn(buildRows),
                         [](const testing::TestParamInfo<BuildRow>& info) { return info.param.name; });

TEST(UniString, CountedBlocksKeepRoomForAllUnitsAsked)
{
    PUniString counted(U(u"ab\0cd"), 5);
    EXPECT_EQ(counted.block().capacity(), 12u);
    PUniString appended = from(u"xyz");
    appended.appendN(U(u"ab\0cd"), 5);
    EXPECT_EQ(appended.size(), 2u * (3 + 2) + 2);
    EXPECT_GE(appended.block().capacity(), 8u + 10u);
}

struct CompareRow
{
    const char* name;
    int (*compare)(const uint16_t*, const uint16_t*, int);
    std::u16string a;
    std::u16string b;
    int n;
    int expected;
};

int compareAll(const uint16_t* a, const uint16_t* b, int)
{
    return PUniString::compare(a, b);
}

int compareN(const uint16_t* a, const uint16_t* b, int n)
{
    return PUniString::compareN(a, b, size_t(n));
}

int compareAllIgnoreCase(const uint16_t* a, const uint16_t* b, int)
{
    return PUniString::compareIgnoreCase(a, b);
}

const CompareRow compareRows[] = {
    {"Equal", compareAll, u"abc", u"abc", 0, 0},
    {"ShorterFirst", compareAll, u"ab", u"abc", 0, -'c'},
    {"LongerFirst", compareAll, u"abc", u"ab", 0, 'c'},
    {"UnitsUnsigned", compareAll, u"\xFFFF", u"a", 0, 0xFFFF - 'a'},
    {"CaseCounts", compareAll, u"a", u"A", 0, 'a' - 'A'},
    {"NFirstUnitsEqual", compareN, u"abcx", u"abcy", 3, 0},
    {"NDiffersWithin", compareN, u"abx", u"aby", 3, 'x' - 'y'},
    {"NZero", compareN, u"a", u"b", 0, 0},
    {"NStopsAtEnd", compareN, u"ab", u"ab", 10, 0},
    {"IgnoreCaseLatin", compareAllIgnoreCase, u"Hello", u"hELLO", 0, 0},
    {"IgnoreCaseCyrillic", compareAllIgnoreCase, u"\x0431\x0434", u"\x0411\x0414", 0, 0},
    {"IgnoreCaseNoExpansion", compareAllIgnoreCase, u"Stra\x00DF" u"e", u"STRASSE", 0, 0x00DF - 'S'},
    {"IgnoreCaseN", PUniString::compareNIgnoreCase, u"abX", u"ABy", 2, 0},
    {"IgnoreCaseNDiffers", PUniString::compareNIgnoreCase, u"abX", u"ABy", 3, 'X' - 'Y'},
    {"IgnoreCaseNZero", PUniString::compareNIgnoreCase, u"a", u"b", 0, 0},
    {"IgnoreCaseNNegative", PUniString::compareNIgnoreCase, u"a", u"b", -1, 0},
};

class UniStringCompare : public testing::TestWithParam<CompareRow>
{
};

TEST_P(UniStringCompare, GivesDifferenceOfFirstUnequalUnits)
{
    const CompareRow& row = GetParam();
    EXPECT_EQ(row.compare(U(row.a.c_str()), U(row.b.c_str()), row.n), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, UniStringCompare, testing::ValuesIn(compareRows),
                         [](const testing::TestParamInfo<CompareRow>& info) { return info.param.name; });

struct AffixRow
{
    const char* name;
    std::u16string text;
    std::u16string affix;
    size_t n;
    bool starts;
    bool ends;
};

const AffixRow affixRows[] = {
    {"Both", u"abcab", u"ab", 2, true, true},
    {"Neither", u"abc", u"xy", 2, false, false},
    {"OnlyStart", u"abc", u"ab", 2, true, false},
    {"OnlyEnd", u"abc", u"bc", 2, false, true},
    {"WholeText", u"abc", u"abc", 3, true, true},
    {"LongerThanText", u"ab", u"abc", 3, false, false},
    {"NoUnits", u"abc", u"xyz", 0, true, true},
    {"EmptyText", u"", u"", 0, true, true},
    {"FirstUnitsOfLongerAffix", u"abcd", u"abzz", 2, true, false},
};

class UniStringAffix : public testing::TestWithParam<AffixRow>
{
};

TEST_P(UniStringAffix, ComparesNUnits)
{
    const AffixRow& row = GetParam();
    EXPECT_EQ(PUniString::startsWith(U(row.text.c_str()), U(row.affix.c_str()), row.n), row.starts);
    EXPECT_EQ(PUniString::endsWith(U(row.text.c_str()), U(row.affix.c_str()), row.n), row.ends);
}

INSTANTIATE_TEST_SUITE_P(Texts, UniStringAffix, testing::ValuesIn(affixRows),
                         [](const testing::TestParamInfo<AffixRow>& info) { return info.param.name; });

struct BlankRow
{
    const char* name;
    std::u16string text;
    size_t skipped; // units before skipBlanks' result
    size_t kept;    // units before trimmedEnd's result
};

const BlankRow blankRows[] = {
    {"NoBlanks", u"ab", 0, 2},
    {"SpacesAndTabsAround", u" \t a b\t \t", 3, 6},
    {"OnlyBlanks", u" \t ", 3, 0},
    {"Empty", u"", 0, 0},
    {"OtherWhiteSpaceIsText", u"\n a\r", 0, 4},
};

class UniStringBlanks : public testing::TestWithParam<BlankRow>
{
};

TEST_P(UniStringBlanks, SkipsSpacesAndTabs)
{
    const BlankRow& row = GetParam();
    const uint16_t* text = U(row.text.c_str());
    EXPECT_EQ(PUniString::skipBlanks(text) - text, ptrdiff_t(row.skipped));
    EXPECT_EQ(PUniString::trimmedEnd(text) - text, ptrdiff_t(row.kept));
    EXPECT_EQ(PUniString::length(text), row.text.size());
}

INSTANTIATE_TEST_SUITE_P(Texts, UniStringBlanks, testing::ValuesIn(blankRows),
                         [](const testing::TestParamInfo<BlankRow>& info) { return info.param.name; });

TEST(UniString, CaseMappingTouchesOnlyTheText)
{
    PUniString s = from(u"ab\x0431\x00DF-1");
    s.toUpper();
    EXPECT_EQ(textOf(s), u"AB\x0411\x00DF-1");
    s.toLower();
    EXPECT_EQ(textOf(s), u"ab\x0431\x00DF-1");
    EXPECT_EQ(s.size(), 14u);

    PUniString empty;
    empty.toUpper();
    EXPECT_EQ(empty.size(), 0u);
}
}
