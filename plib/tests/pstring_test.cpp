#include "plib/pstring.h"

#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/perror.h"

namespace
{
void expectText(const PString& s, const char* text, size_t sz)
{
    EXPECT_STREQ(s.c_str(), text);
    EXPECT_EQ(s.sz, sz);
    EXPECT_EQ(s.length(), strlen(text));
}

TEST(StringConstruction, FromTexts)
{
    PString none(static_cast<const char*>(nullptr));
    EXPECT_EQ(none.p, nullptr);
    expectText(none, "", 0);
    PString empty("");
    EXPECT_EQ(empty.p, nullptr);
    PString abc("abc");
    expectText(abc, "abc", 4);
    EXPECT_EQ(abc.reserved, 4u);
}

TEST(StringConstruction, FromBoundedTexts)
{
    PString bounded("abc", 10);
    expectText(bounded, "abc", 4);
    EXPECT_EQ(bounded.reserved, 11u);
    PString cut("abcdef", 2);
    expectText(cut, "ab", 3);
    EXPECT_EQ(cut.reserved, 3u);
    PString zero("abc", 0);
    EXPECT_EQ(zero.p, nullptr);
    PString negative("abc", -4);
    EXPECT_EQ(negative.p, nullptr);
    PString nullText(nullptr, 5);
    EXPECT_EQ(nullText.p, nullptr);

    const char text[] = "hello world";
    PString range(text + 6, text + 9);
    expectText(range, "wor", 4);
    PString backwards(text + 5, text + 2);
    EXPECT_EQ(backwards.p, nullptr);
    PString same(text, text);
    EXPECT_EQ(same.p, nullptr);
    const char withNul[] = {'a', 0, 'b', 'c'};
    PString stopsAtNul(withNul, withNul + 4);
    expectText(stopsAtNul, "a", 2);
    EXPECT_EQ(stopsAtNul.reserved, 5u);
}

TEST(StringAssign, EmptyTextsFreeTheBuffer)
{
    PString s("abc");
    s.assign("");
    EXPECT_EQ(s.p, nullptr);
    expectText(s, "", 0);
    s.assign("abc");
    s.assign(nullptr);
    EXPECT_EQ(s.p, nullptr);
    s.assign("abc");
    s.assignN("xyz", 0);
    EXPECT_EQ(s.p, nullptr);
    s.assign("abc");
    s.assignN(nullptr, 3);
    EXPECT_EQ(s.p, nullptr);
}

TEST(StringAssign, AssignNCopiesAtMostNStoppingAtNul)
{
    PString s;
    s.assignN("abcdef", 3);
    expectText(s, "abc", 4);
    EXPECT_EQ(s.reserved, 4u);
    s.clear();
    s.assignN("ab", 10);
    expectText(s, "ab", 3);
    EXPECT_EQ(s.reserved, 11u);
    s.assignN("", 4);
    expectText(s, "", 1);
}

TEST(StringAssign, TextFromItsOwnBuffer)
{
    PString s("hello world");
    s.assign(s.c_str() + 6);
    EXPECT_STREQ(s.c_str(), "world");
    PString big(std::string(300, 'x').append("tail").c_str());
    big.assign(big.c_str() + 290); // needs a fresh buffer while reading the old one
    EXPECT_STREQ(big.c_str(), "xxxxxxxxxxtail");
    big.assignN(big.c_str() + 10, 2);
    EXPECT_STREQ(big.c_str(), "ta");
}

struct AppendRow
{
    const char* name;
    const char* start; // nullptr: a string with sz 0
    void (*op)(PString&);
    const char* expected;
};

const AppendRow appendRows[] = {
    {"NulCharChangesNothing", "ab", [](PString& s) { s.appendChar(0); }, "ab"},
    {"EmptyTextChangesNothing", "ab", [](PString& s) { s.append(""); }, "ab"},
    {"NullTextChangesNothing", "ab", [](PString& s) { s.append(nullptr); }, "ab"},
    {"AppendNZeroChangesNothing", "ab", [](PString& s) { s.appendN("cd", 0); }, "ab"},
    {"AppendNNegativeChangesNothing", "ab", [](PString& s) { s.appendN("cd", -1); }, "ab"},
    {"AppendNStopsAtNul", "ab", [](PString& s) { s.appendN("cd", 10); }, "abcd"},
    {"AppendNCuts", "ab", [](PString& s) { s.appendN("cdef", 2); }, "abcd"},
    {"AppendToNothing", nullptr, [](PString& s) { s.append("xy"); }, "xy"},
    {"AppendNToNothing", nullptr, [](PString& s) { s.appendN("xyz", 2); }, "xy"},
    {"CharToNothing", nullptr, [](PString& s) { s.appendChar('q'); }, "q"},
    {"Char", "ab", [](PString& s) { s.appendChar('c'); }, "abc"},
    {"NegativeInt", "x", [](PString& s) { s.appendInt(-5); }, "x-5"},
    {"MostNegativeInt", "", [](PString& s) { s.appendInt(INT32_MIN); }, "-2147483648"},
    {"Uint", "u", [](PString& s) { s.appendUint(4294967295u); }, "u4294967295"},
    {"Int64", "", [](PString& s) { s.appendInt64(INT64_MIN); }, "-9223372036854775808"},
    {"Uint64", "", [](PString& s) { s.appendUint64(UINT64_MAX); }, "18446744073709551615"},
    {"HexInt", "", [](PString& s) { s.appendHexInt(255); }, "FF"},
    {"HexInt64", "0x", [](PString& s) { s.appendHexInt64(0xABCDEF0123ull); }, "0xABCDEF0123"},
    {"HexZero", "", [](PString& s) { s.appendHexInt(0); }, "0"},
    {"Chained", "", [](PString& s) { s.append("a").appendChar('=').appendInt(0).append(nullptr); }, "a=0"},
};

class StringAppend : public testing::TestWithParam<AppendRow>
{
};

TEST_P(StringAppend, Text)
{
    const AppendRow& row = GetParam();
    PString s(row.start);
    if (row.start && !*row.start)
        s.assignN("", 1); // the one-byte empty form
    row.op(s);
    EXPECT_STREQ(s.c_str(), row.expected);
    if (*row.expected)
        EXPECT_EQ(s.sz, strlen(row.expected) + 1);
    else
        EXPECT_LE(s.sz, 1u);
}

INSTANTIATE_TEST_SUITE_P(Rows, StringAppend, testing::ValuesIn(appendRows),
                         [](const testing::TestParamInfo<AppendRow>& info) { return info.param.name; });

TEST(StringAppendGrowth, AppendsGrowByTheBlockRule)
{
    PString s;
    s.appendChar('a'); // needs 2 bytes
    EXPECT_EQ(s.reserved, 64u);
    s.append(std::string(62, 'b').c_str()); // sz 64 exactly
    EXPECT_EQ(s.sz, 64u);
    EXPECT_EQ(s.reserved, 64u);
    s.appendChar('c');
    EXPECT_EQ(s.reserved, 130u);
    PString n;
    n.appendN("abc", 40); // grows by n + 1 even though only 3 are copied
    EXPECT_EQ(n.reserved, 82u);
    expectText(n, "abc", 4);
}

TEST(StringAppendGrowth, TextFromItsOwnBuffer)
{
    PString s("abc");
    for (int i = 0; i < 8; ++i)
        s.append(s.c_str());
    EXPECT_EQ(s.length(), 3u * 256);
    EXPECT_EQ(std::string(s.c_str()).find_first_not_of("abc"), std::string::npos);
    PString t("0123456789");
    t.appendN(t.c_str() + 8, 5);
    EXPECT_STREQ(t.c_str(), "012345678989");
}

struct MoveRow
{
    const char* name;
    std::string bytes;
    const char* text;
    size_t sz;
};

const MoveRow moveRows[] = {
    {"CutAfterFirstNul", std::string("ab\0cd", 5), "ab", 3},
    {"TerminatedWhenNoNul", "abc", "abc", 4},
    {"KeptWhenNulIsLast", std::string("abc\0", 4), "abc", 4},
    {"LeadingNul", std::string("\0xy", 3), "", 1},
    {"EmptyBlock", "", "", 0},
};

class StringMoveFrom : public testing::TestWithParam<MoveRow>
{
};

TEST_P(StringMoveFrom, TakesTheBlockAsText)
{
    const MoveRow& row = GetParam();
    PBlock block;
    if (!row.bytes.empty())
        memcpy(block.alloc(row.bytes.size()), row.bytes.data(), row.bytes.size());
    PString s("old");
    s.moveFrom(block);
    expectText(s, row.text, row.sz);
    EXPECT_EQ(block.ptr(), nullptr);
    EXPECT_EQ(block.size(), 0u);
    if (row.sz == 0) {
        EXPECT_EQ(s.p, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, StringMoveFrom, testing::ValuesIn(moveRows),
                         [](const testing::TestParamInfo<MoveRow>& info) { return info.param.name; });

TEST(StringCase, OnlyAsciiLettersChange)
{
    PString s("aZ_9\xE9q");
    s.toUpper();
    EXPECT_STREQ(s.c_str(), "AZ_9\xE9Q");
    s.toLower();
    EXPECT_STREQ(s.c_str(), "az_9\xE9q");
    PString none;
    none.toUpper();
    EXPECT_EQ(none.p, nullptr);
}

TEST(StringValue, CopyMoveAndCompare)
{
    std::vector<PString> v;
    for (int i = 0; i < 40; ++i)
        v.push_back(formatString("item %d", i));
    std::vector<PString> copy = v;
    EXPECT_EQ(copy[39], "item 39");
    EXPECT_NE(copy[39].p, v[39].p);
    PString moved(std::move(copy[5]));
    EXPECT_EQ(moved, v[5]);
    EXPECT_EQ(copy[5].p, nullptr);
    moved = std::move(copy[6]);
    EXPECT_EQ(moved, "item 6");
    moved = moved;
    EXPECT_EQ(moved, "item 6");
    EXPECT_EQ(PString(), PString(""));
    PString oneByteEmpty;
    oneByteEmpty.assignN("", 3);
    EXPECT_EQ(oneByteEmpty, PString());
    EXPECT_TRUE(oneByteEmpty.isEmpty());
    EXPECT_FALSE(PString("a") == PString("ab"));
    EXPECT_LT(PString("ab"), PString("b"));
    EXPECT_LT(PString(), PString("a"));
    EXPECT_GT(PString("\xE9"), PString("z")); // bytes order unsigned
}

TEST(StringFormat, FormatsWithPrintfRules)
{
    EXPECT_STREQ(formatString("%s=%d 0x%X", "n", -3, 255u).c_str(), "n=-3 0xFF");
    PString empty = formatString("%s", "");
    EXPECT_EQ(empty.p, nullptr);
    std::string big(1000, 'z');
    EXPECT_EQ(formatString("<%s>", big.c_str()).length(), 1002u);
}

const char* callFormatStringV(PString& s, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const char* text = formatStringV(s, format, args);
    va_end(args);
    return text;
}

TEST(StringFormat, FormatStringVLeavesTheStringOnEmptyResult)
{
    PString s("keep");
    EXPECT_STREQ(callFormatStringV(s, "%s", ""), "keep");
    EXPECT_STREQ(s.c_str(), "keep");
    EXPECT_STREQ(callFormatStringV(s, "%u/%s", 7u, "x"), "7/x");
    EXPECT_EQ(callFormatStringV(s, "%s", "x"), s.c_str());
    PString none;
    EXPECT_STREQ(callFormatStringV(none, "%s", ""), "");
}

TEST(StringTrim, SpacesAndTabs)
{
    const char a[] = " a \t";
    EXPECT_EQ(PString::rtrim(a), a + 2);
    const char b[] = " \ta";
    EXPECT_EQ(PString::ltrim(b), b + 2);
    const char blank[] = " \t ";
    EXPECT_EQ(PString::rtrim(blank), blank);
    EXPECT_EQ(PString::ltrim(blank), blank + 3);
    const char nl[] = "\na\n";
    EXPECT_EQ(PString::ltrim(nl), nl);
    EXPECT_EQ(PString::rtrim(nl), nl + 3);
}

TEST(StringAffixes, StartsAndEndsWith)
{
    EXPECT_TRUE(PString::startsWith("abcdef", "abX", 2));
    EXPECT_FALSE(PString::startsWith("abcdef", "abX", 3));
    EXPECT_FALSE(PString::startsWith("ab", "abc", 3));
    EXPECT_TRUE(PString::startsWith("", "", 0));
    EXPECT_TRUE(PString::endsWith("file.ini", ".iniXX", 4));
    EXPECT_FALSE(PString::endsWith("file.ini", ".INI", 4));
    EXPECT_FALSE(PString::endsWith("ini", ".ini", 4));
    EXPECT_TRUE(PString::endsWith("abc", "", 0));
    // An affix shorter than n does not match and is not read past its end.
    std::unique_ptr<char[]> shortAffix(new char[3]{'e', 'f', 0});
    EXPECT_FALSE(PString::startsWith("efgh", shortAffix.get(), 4));
    EXPECT_FALSE(PString::endsWith("abef", shortAffix.get(), 4));
}

int sign(int n)
{
    return (n > 0) - (n < 0);
}

TEST(StringCompare, IgnoreCaseFoldsToUpper)
{
    const int whole = INT_MIN;
    struct Row
    {
        const char* a;
        const char* b;
        int n; // whole: compareIgnoreCase
        int expectedSign;
    } rows[] = {
        {"abc", "ABD", whole, -1},
        {"a_", "AB", whole, 1}, // '_' sorts after the letters when folding to upper case
        {"Hello", "hELLO", whole, 0},
        {"ab", "abc", whole, -1},
        {"", "", whole, 0},
        {"\xE9", "a", whole, 1}, // bytes compare unsigned
        {"abcX", "ABCY", 3, 0},
        {"abcX", "ABCY", 4, -1},
        {"ab", "AB", 10, 0},
        {"x", "y", 0, 0},
        {"x", "y", -2, 0},
    };
    for (const Row& row : rows) {
        int result = row.n == whole ? PString::compareIgnoreCase(row.a, row.b) : PString::compareIgnoreCaseN(row.a, row.b, row.n);
        EXPECT_EQ(sign(result), row.expectedSign) << row.a << " / " << row.b << " / " << row.n;
    }
    EXPECT_EQ(PString::compareIgnoreCase("a_", "AB"), '_' - 'B');
}

TEST(StringFind, IgnoreCase)
{
    const char hello[] = "Hello";
    EXPECT_EQ(PString::findIgnoreCase(hello, "LL"), hello + 2);
    EXPECT_EQ(PString::findIgnoreCase(hello, ""), hello);
    EXPECT_EQ(PString::findIgnoreCase(hello, "lox"), nullptr);
    EXPECT_EQ(PString::findIgnoreCase(hello, "hello!"), nullptr);
    EXPECT_EQ(PString::findIgnoreCase(hello, "O"), hello + 4);
    EXPECT_EQ(PString::findCharIgnoreCase(hello, 'L'), hello + 2);
    EXPECT_EQ(PString::findCharIgnoreCase(hello, 'h'), hello);
    EXPECT_EQ(PString::findCharIgnoreCase(hello, 0), hello + 5);
    EXPECT_EQ(PString::findCharIgnoreCase(hello, 'z'), nullptr);
    const char brackets[] = "a[{";
    EXPECT_EQ(PString::findCharIgnoreCase(brackets, '{'), brackets + 2); // '{' is not a letter
}

struct WildcardRow
{
    const char* pattern;
    const char* text;
    bool matches;
};

const WildcardRow wildcardRows[] = {
    {"*.ini", "A.INI", true},
    {"a?c", "abc", true},
    {"a?", "a", true},
    {"a", "ab", false},
    {"*", "", true},
    {"*?c", "abc", true},
    {"", "", true},
    {"", "a", false},
    {"?", "", true},
    {"a*b*c", "aXbYbZc", true},
    {"a*b*c", "aXbYbZ", false},
    {"**?", "x", true},
    {"*x", "xxxy", false},
    {"*.INI", "user.ini.bak", false},
    {"?*?", "ab", true},
    {"a*?*?b", "ab", false},
};

TEST(StringWildcard, Table)
{
    for (const WildcardRow& row : wildcardRows)
        EXPECT_EQ(PString::wildcardMatch(row.pattern, row.text), row.matches) << row.pattern << " / " << row.text;
}

// The matching rules written as plain recursion.
bool referenceMatch(const char* pattern, const char* text)
{
    while (*text) {
        if (!*pattern)
            return false;
        if (*pattern == '*') {
            if (!pattern[1])
                return true;
            for (const char* t = text; *t; ++t)
                if (referenceMatch(pattern + 1, t))
                    return true;
            return false;
        }
        if (*pattern != '?' && tolower(*pattern) != tolower(*text))
            return false;
        ++pattern;
        ++text;
    }
    while (*pattern == '*' || *pattern == '?')
        ++pattern;
    return !*pattern;
}

// Every word over the alphabet up to maxLen characters.
std::vector<std::string> words(const std::string& alphabet, size_t maxLen)
{
    std::vector<std::string> all{""};
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].size() < maxLen)
            for (char c : alphabet)
                all.push_back(all[i] + c);
    return all;
}

TEST(StringWildcard, AgreesWithTheRecursiveRulesOnAllSmallCases)
{
    std::vector<std::string> patterns = words("*?aB", 5);
    std::vector<std::string> texts = words("Ab", 5);
    for (const std::string& pattern : patterns)
        for (const std::string& text : texts)
            ASSERT_EQ(PString::wildcardMatch(pattern.c_str(), text.c_str()), referenceMatch(pattern.c_str(), text.c_str()))
                << pattern << " / " << text;
}

TEST(StringWildcard, ManyStarsOnALongMismatchFinish)
{
    std::string pattern;
    for (int i = 0; i < 30; ++i)
        pattern += "*a";
    pattern += "b";
    std::string text(5000, 'a');
    EXPECT_FALSE(PString::wildcardMatch(pattern.c_str(), text.c_str()));
    text += "b";
    EXPECT_TRUE(PString::wildcardMatch(pattern.c_str(), text.c_str()));
}
}
