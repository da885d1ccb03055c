#include "plib/stringroutines.h"

#include <algorithm>
#include <clocale>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include <wctype.h>

#include <gtest/gtest.h>

#include "plib/tests/enctestutil.h"

namespace
{
struct NextCharCase
{
    const char* name;
    const char* hex;
    bool bounded; // end after the bytes, else up to the terminating zero
    int value;
    size_t consumed;
};

const NextCharCase nextCharCases[] = {
    {"Ascii", "41", true, 0x41, 1},
    {"TwoBytes", "C3 A9", true, 0xE9, 2},
    {"ThreeBytes", "E2 82 AC", true, 0x20AC, 3},
    {"FourBytes", "F0 9F 98 80", true, 0x1F600, 4},
    {"FiveBytes", "F8 88 80 80 80", true, 0x200000, 5},
    {"SixBytes", "FD BF BF BF BF BF", true, 0x7FFFFFFF, 6},
    {"CutOffStaysOnLead", "C3", true, -1, 0},
    {"CutOffThreeBytes", "E2 82", true, -1, 0},
    {"BadContinuationConsumed", "C3 41", true, -2, 2},
    {"ZeroContinuationInRangeConsumed", "C3 00 41", true, -2, 2},
    {"OverlongZero", "C0 80", true, 0, 2},
    {"SurrogateAccepted", "ED A0 80", true, 0xD800, 3},
    {"AboveUnicodeAccepted", "F4 90 80 80", true, 0x110000, 4},
    {"LeadFE", "FE", true, -2, 1},
    {"LeadFF", "FF", true, -2, 1},
    {"StrayContinuation", "80", true, -2, 1},
    {"EmptyRange", "", true, 0, 0},
    {"ZeroByteInRange", "00 41", true, 0, 0},
    {"ZeroTerminated", "C3 A9", false, 0xE9, 2},
    {"ZeroTerminatedEmpty", "", false, 0, 0},
    // A sequence cut by the terminating zero never steps over it.
    {"ZeroTerminatedCutTwo", "C3", false, -2, 1},
    {"ZeroTerminatedCutThree", "E2 82", false, -2, 2},
};

class Utf8NextChar : public testing::TestWithParam<NextCharCase>
{
};

TEST_P(Utf8NextChar, DecodesOneSequence)
{
    const NextCharCase& c = GetParam();
    std::string bytes = hexBytes(c.hex);
    ExactBuffer bounded(bytes);
    const char* begin = c.bounded ? bounded.begin() : bytes.c_str();
    const char* pos = begin;
    EXPECT_EQ(PUtf8::nextChar(pos, c.bounded ? bounded.end() : nullptr), c.value);
    EXPECT_EQ(static_cast<size_t>(pos - begin), c.consumed);
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8NextChar, testing::ValuesIn(nextCharCases),
                         [](const testing::TestParamInfo<NextCharCase>& info) { return info.param.name; });

struct EncodeCase
{
    uint32_t value;
    int size;
    const char* hex;
};

const EncodeCase encodeCases[] = {
    {0x01, 1, "01"},
    {0x7F, 1, "7F"},
    {0x80, 2, "C2 80"},
    {0x7FF, 2, "DF BF"},
    {0x800, 3, "E0 A0 80"},
    {0x20AC, 3, "E2 82 AC"},
    {0xFFFF, 3, "EF BF BF"},
    {0x10000, 4, "F0 90 80 80"},
    {0x1FFFFF, 4, "F7 BF BF BF"},
    {0x200000, 5, "F8 88 80 80 80"},
    {0x3FFFFFF, 5, "FB BF BF BF BF"},
    {0x4000000, 6, "FC 84 80 80 80 80"},
    {0x7FFFFFFF, 6, "FD BF BF BF BF BF"},
    {0x80000000, 0, ""},
    {0xFFFFFFFF, 0, ""},
};

TEST(Utf8Encode, WritesEveryLengthAndDecodesBack)
{
    for (const EncodeCase& c : encodeCases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(PUtf8::charSize(c.value), c.size);
        char buf[8] = {};
        char* cursor = buf;
        EXPECT_TRUE(PUtf8::encode(cursor, buf + sizeof buf, c.value));
        std::string written(buf, cursor);
        EXPECT_EQ(toHex(written), toHex(hexBytes(c.hex)));
        if (c.size == 0)
            continue;
        const char* pos = buf;
        EXPECT_EQ(static_cast<uint32_t>(PUtf8::nextChar(pos, cursor)), c.value);
        EXPECT_EQ(pos, cursor);

        PString s("x");
        PUtf8::appendChar(s, c.value);
        EXPECT_EQ(toHex(s), toHex("x" + written));
    }
}

TEST(Utf8Encode, WritesNothingWhenTheBytesDoNotFit)
{
    char buf[3] = {'a', 'b', 'c'};
    char* cursor = buf;
    EXPECT_FALSE(PUtf8::encode(cursor, buf + 2, 0x20AC));
    EXPECT_EQ(cursor, buf);
    EXPECT_EQ(std::string(buf, 3), "abc");
    EXPECT_TRUE(PUtf8::encode(cursor, buf, 0x80000000));
    EXPECT_EQ(cursor, buf);
}

TEST(Utf8Encode, AppendCharOfZeroAddsNothing)
{
    PString s;
    PUtf8::appendChar(s, 0);
    EXPECT_EQ(s.sz, 0u);
}

// a é € then an invalid byte, then text that must never be reached.
const std::string mixed = hexBytes("61 C3 A9 E2 82 AC FF 62");

TEST(Utf8Text, LengthAndValidityStopAtTheFirstError)
{
    EXPECT_EQ(PUtf8::length(mixed.c_str()), 3);
    EXPECT_EQ(PUtf8::length(""), 0);
    EXPECT_FALSE(PUtf8::isValid(mixed.c_str()));
    EXPECT_TRUE(PUtf8::isValid(mixed.c_str(), mixed.c_str() + 6));
    EXPECT_FALSE(PUtf8::isValid(mixed.c_str(), mixed.c_str() + 5)); // cut inside the euro sign
    EXPECT_TRUE(PUtf8::isValid(""));
}

TEST(Utf8Text, SkipCharsAndCharAt)
{
    const char* text = mixed.c_str();
    EXPECT_EQ(PUtf8::skipChars(text, 0), text);
    EXPECT_EQ(PUtf8::skipChars(text, -3), text);
    EXPECT_EQ(PUtf8::skipChars(text, 2), text + 3);
    // Stops in front of the bad byte.
    EXPECT_EQ(PUtf8::skipChars(text, 10), text + 6);
    const char* ab = "ab";
    EXPECT_EQ(PUtf8::skipChars(ab, 10), ab + 2);

    EXPECT_EQ(PUtf8::charAt(text, 0), 'a');
    EXPECT_EQ(PUtf8::charAt(text, 1), 0xE9);
    EXPECT_EQ(PUtf8::charAt(text, 2), 0x20AC);
    EXPECT_EQ(PUtf8::charAt(text, 3), 0); // the bad byte
    EXPECT_EQ(PUtf8::charAt("ab", 5), 0);
}

TEST(Utf8Text, TruncateKeepsWholeCharacters)
{
    PString s(hexBytes("61 C3 A9 E2 82 AC").c_str());
    PUtf8::truncate(s, 5);
    EXPECT_EQ(toHex(s), "61 C3 A9 E2 82 AC");
    PUtf8::truncate(s, 2);
    EXPECT_EQ(toHex(s), "61 C3 A9");
    EXPECT_EQ(s.sz, 4u);
    PUtf8::truncate(s, 0);
    EXPECT_STREQ(s.c_str(), "");
    PString t("abc");
    PUtf8::truncate(t, -1);
    EXPECT_EQ(t.length(), 0u);
}

TEST(Utf8Text, TrimSpacesAndTabsOnly)
{
    std::string text = " \t" + hexBytes("C3 A9") + " x \t ";
    const char* t = text.c_str();
    EXPECT_EQ(PUtf8::ltrim(t), t + 2);
    EXPECT_EQ(PUtf8::rtrim(t), t + 6);
    const char* blanks = " \t ";
    EXPECT_EQ(PUtf8::rtrim(blanks), blanks);
    EXPECT_EQ(PUtf8::ltrim(blanks), blanks + 3);
}

TEST(Utf8Text, AssignAndAppendStopAtAZeroByte)
{
    const char range[] = {'a', 'b', 0, 'c'};
    PString s("old");
    PUtf8::assign(s, range, range + 4);
    EXPECT_STREQ(s.c_str(), "ab");
    PUtf8::append(s, "xyz", nullptr);
    EXPECT_STREQ(s.c_str(), "abxyz");
    const char* digits = "123";
    PUtf8::append(s, digits, digits);
    EXPECT_STREQ(s.c_str(), "abxyz");
    // A range inside the string itself.
    PUtf8::append(s, s.c_str(), s.c_str() + 2);
    EXPECT_STREQ(s.c_str(), "abxyzab");
    PUtf8::assign(s, s.c_str() + 2, nullptr);
    EXPECT_STREQ(s.c_str(), "xyzab");
}

struct CaseTextCase
{
    const char* name;
    const char* hex;
    const char* upperHex;
    const char* lowerHex;
};

const CaseTextCase caseTextCases[] = {
    // "Straße ÿ": ß has no upper-case unit, ÿ maps to Ÿ (U+0178).
    {"Latin", "53 74 72 61 C3 9F 65 20 C3 BF", "53 54 52 41 C3 9F 45 20 C5 B8", "73 74 72 61 C3 9F 65 20 C3 BF"},
    {"Cyrillic", "D0 96 D0 B6", "D0 96 D0 96", "D0 B6 D0 B6"},
    {"StopsAtABadByte", "41 62 FF 43", "41 42", "61 62"},
    // Characters above U+FFFF have no case and are kept, not cut to 16 bits.
    {"SupplementaryKept", "41 F0 9F 98 80 62", "41 F0 9F 98 80 42", "61 F0 9F 98 80 62"},
    {"Empty", "", "", ""},
};

TEST(Utf8Text, CaseMappingRebuildsTheText)
{
    for (const CaseTextCase& c : caseTextCases) {
        SCOPED_TRACE(c.name);
        PString up(hexBytes(c.hex).c_str());
        PUtf8::toUpper(up);
        EXPECT_EQ(toHex(up), toHex(hexBytes(c.upperHex)));
        PString low(hexBytes(c.hex).c_str());
        PUtf8::toLower(low);
        EXPECT_EQ(toHex(low), toHex(hexBytes(c.lowerHex)));
    }
}

// Every input of one and two bytes, and random longer ones, read through every function in both
// modes: nothing reads past a bounded range or past the terminating zero.
TEST(Utf8Text, MalformedInputNeverReadsPastTheText)
{
    std::vector<std::string> inputs;
    for (int a = 0; a < 256; ++a) {
        inputs.push_back(std::string(1, static_cast<char>(a)));
        for (int b = 0; b < 256; ++b)
            inputs.push_back(std::string{static_cast<char>(a), static_cast<char>(b)});
    }
    std::mt19937 random(1252);
    std::uniform_int_distribution<int> byte(0x00, 0xFF);
    for (int i = 0; i < 3000; ++i) {
        std::string s(1 + i % 9, 0);
        for (char& ch : s)
            ch = static_cast<char>(byte(random) | (i % 3 ? 0x80 : 0));
        inputs.push_back(s);
    }
    for (const std::string& input : inputs) {
        ExactBuffer bounded(input);
        const char* pos = bounded.begin();
        while (PUtf8::nextChar(pos, bounded.end()) > 0) {
        }
        ASSERT_LE(pos, bounded.end());
        PUtf8::isValid(bounded.begin(), bounded.end());

        const char* text = input.c_str();
        const char* terminator = text + strlen(text);
        for (pos = text; PUtf8::nextChar(pos, nullptr) > 0;) {
        }
        ASSERT_LE(pos, terminator);
        PUtf8::length(text);
        PUtf8::charAt(text, 4);
        ASSERT_LE(PUtf8::skipChars(text, 9), terminator);
        PString s(text);
        PUtf8::toUpper(s);
        PUtf8::truncate(s, 3);
        ASSERT_TRUE(PUtf8::isValid(s.c_str()));
    }
}

TEST(UnicodeCaseTables, HoldTheDefinedPairCounts)
{
    EXPECT_EQ(PUnicode::lowerCaseTable().size(), 848u);
    EXPECT_EQ(PUnicode::upperCaseTable().size(), 844u);
}

TEST(UnicodeCaseTables, AreSortedAndInverseExceptTitleCaseDigraphs)
{
    auto lower = PUnicode::lowerCaseTable();
    auto upper = PUnicode::upperCaseTable();
    auto strictlySorted = [](std::span<const PUnicodeCasePair> t) {
        return std::adjacent_find(t.begin(), t.end(), [](auto& a, auto& b) { return a.from >= b.from; }) == t.end();
    };
    EXPECT_TRUE(strictlySorted(lower));
    EXPECT_TRUE(strictlySorted(upper));
    const uint16_t digraphs[] = {0x01C5, 0x01C8, 0x01CB, 0x01F2};
    for (const PUnicodeCasePair& pair : lower) {
        bool digraph = std::find(std::begin(digraphs), std::end(digraphs), pair.from) != std::end(digraphs);
        EXPECT_EQ(PUnicode::toUpper(pair.to), digraph ? pair.from - 1 : pair.from) << std::hex << pair.from;
    }
    for (const PUnicodeCasePair& pair : upper)
        EXPECT_EQ(PUnicode::toLower(pair.to), pair.from) << std::hex << pair.from;
}

// The tables are a subset of the Unicode simple case mappings, which the C library also carries.
TEST(UnicodeCaseTables, AgreeWithTheCLibrary)
{
    locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (!utf8)
        GTEST_SKIP() << "no C.UTF-8 locale";
    for (const PUnicodeCasePair& pair : PUnicode::lowerCaseTable())
        EXPECT_EQ(towlower_l(pair.from, utf8), static_cast<wint_t>(pair.to)) << std::hex << pair.from;
    for (const PUnicodeCasePair& pair : PUnicode::upperCaseTable())
        EXPECT_EQ(towupper_l(pair.from, utf8), static_cast<wint_t>(pair.to)) << std::hex << pair.from;
    freelocale(utf8);
}

TEST(UnicodeCaseTables, MapSingleUnits)
{
    EXPECT_EQ(PUnicode::toLower('A'), 'a');
    EXPECT_EQ(PUnicode::toUpper('z'), 'Z');
    EXPECT_EQ(PUnicode::toUpper(0x00FF), 0x0178);
    EXPECT_EQ(PUnicode::toLower(0x0178), 0x00FF);
    EXPECT_EQ(PUnicode::toLower(0x01C5), 0x01C6);
    EXPECT_EQ(PUnicode::toUpper(0x01C6), 0x01C4);
    EXPECT_EQ(PUnicode::toUpper(0x01C5), 0x01C5);
    EXPECT_EQ(PUnicode::toLower(0xFF21), 0xFF41);
    EXPECT_EQ(PUnicode::toLower(0x2C62), 0x026B);
    // Units outside both tables.
    std::vector<uint16_t> unmapped = {0x0130, 0x0131, 0x017F, 0x00B5, 0x03C2, 0x2126, 0x212A, 0x212B, 0x00DF, 0xFFFF, 0};
    for (uint16_t u = 0x2160; u <= 0x217F; ++u)
        unmapped.push_back(u);
    for (uint16_t u = 0x13A0; u <= 0x13F5; ++u)
        unmapped.push_back(u);
    for (uint16_t u = 0xAB70; u <= 0xABBF; ++u)
        unmapped.push_back(u);
    for (uint16_t u : unmapped) {
        EXPECT_EQ(PUnicode::toLower(u), u) << std::hex << u;
        EXPECT_EQ(PUnicode::toUpper(u), u) << std::hex << u;
    }
}

struct SplitCase
{
    const char* name;
    const char* text;
    char separator;
    bool keepEmpty;
    bool trim;
    std::vector<std::string> items;
};

const SplitCase splitCases[] = {
    {"KeepEmptyTrimmed", "a| b ||c", '|', true, true, {"a", "b", "", "c"}},
    {"DropEmptyTrimmed", "a| b ||c", '|', false, true, {"a", "b", "c"}},
    {"Untrimmed", "a| b ||c", '|', true, false, {"a", " b ", "", "c"}},
    {"TrailingSeparatorKept", "a|", '|', true, false, {"a", ""}},
    {"TrailingSeparatorDropped", "a|", '|', false, false, {"a"}},
    {"BlankPieceIsEmptyWhenTrimmed", "a|\t |b", '|', false, true, {"a", "b"}},
    {"BlankLastPieceKept", "a| \t", '|', true, true, {"a", ""}},
    {"NoSeparator", " one ", ',', false, true, {"one"}},
    {"EmptyKept", "", '|', true, true, {""}},
    {"EmptyDropped", "", '|', false, true, {}},
    {"OnlySeparators", "||", '|', true, true, {"", "", ""}},
    {"NullText", nullptr, '|', true, true, {}},
};

TEST(SplitString, PiecesBetweenSeparators)
{
    for (const SplitCase& c : splitCases) {
        SCOPED_TRACE(c.name);
        std::vector<PString> items(1, PString("kept"));
        splitString(c.text, items, c.separator, c.keepEmpty, c.trim);
        ASSERT_EQ(items.size(), c.items.size() + 1);
        EXPECT_STREQ(items[0].c_str(), "kept");
        for (size_t i = 0; i < c.items.size(); ++i)
            EXPECT_EQ(items[i + 1].c_str(), c.items[i]) << i;
    }
}

struct BracketCase
{
    const char* name;
    const char* text;
    bool allowNested;
    bool ok;
    std::vector<std::string> groups;
    const char* error;
};

const BracketCase bracketCases[] = {
    {"Nested", "(a)(b(c))", true, true, {"a", "b(c)"}, ""},
    {"NestedRefused", "(a)(b(c))", false, false, {"a"}, "nested left bracket: '(c))'"},
    {"UnbalancedRight", "x)", true, false, {}, "not balanced right bracket: ')'"},
    {"UnbalancedAfterGroup", "(a))b", true, false, {"a"}, "not balanced right bracket: ')b'"},
    {"OpenAtEnd", "(a", true, false, {}, "ended with open bracket"},
    {"EmptyGroup", "()", true, true, {}, ""},
    {"TextAround", "x (a b) y", false, true, {"a b"}, ""},
    {"NoBrackets", "abc", false, true, {}, ""},
    {"Empty", "", true, false, {}, "empty string"},
    {"Null", nullptr, true, false, {}, "empty string"},
};

TEST(ExtractBracketed, TopLevelGroups)
{
    for (const BracketCase& c : bracketCases) {
        SCOPED_TRACE(c.name);
        std::vector<PString> groups;
        PString error;
        EXPECT_EQ(extractBracketed(c.text, groups, error, c.allowNested), c.ok);
        EXPECT_STREQ(error.c_str(), c.error);
        ASSERT_EQ(groups.size(), c.groups.size());
        for (size_t i = 0; i < groups.size(); ++i)
            EXPECT_EQ(groups[i].c_str(), c.groups[i]);
    }
}
} // namespace
