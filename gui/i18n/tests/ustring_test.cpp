#include "gui/i18n/ustring.h"

#include <gtest/gtest.h>

#include <string>

#include "gui/i18n/i18n_enc.h"
#include "plib/tests/perrortestutil.h"

namespace
{
ustring text(const char* ascii)
{
    ustring s;
    s.assignAscii(ascii);
    return s;
}

std::u16string units(const ustring& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.c_str()), s.length());
}

TEST(UstringTest, IsAPUniString)
{
    ustring s = text("ab");
    PUniString& base = s;
    EXPECT_EQ(6u, base.size());
    static_assert(sizeof(ustring) == sizeof(PUniString));
}

TEST(UstringTest, AssignAndAppendCounts)
{
    const uint16_t a0b[] = {'A', 0, 'B'};
    ustring s;
    s.assign(a0b, 3);
    EXPECT_EQ(u"A", units(s)) << "a 0 unit ends a counted copy";
    s.assign(s.c_str());
    EXPECT_EQ(u"A", units(s));
    s.append(reinterpret_cast<const uint16_t*>(u"xyz"), 2);
    EXPECT_EQ(u"Axy", units(s));
    s.assign(nullptr);
    EXPECT_EQ(0u, s.size());
    s.appendAscii("\xE9");
    EXPECT_EQ(0xE9, s[0]) << "bytes widen without sign";
    EXPECT_EQ(2u, s.assignText("\x10\xC5\x82z"));
    EXPECT_EQ(u"\u0142", units(s).substr(0, 1));
    EXPECT_EQ(0u, s.assignText(""));
    EXPECT_EQ(0u, s.size());
}

TEST(UstringTest, IndexAboveTheLengthIsAnAssertion)
{
    ustring s = text("ab");
    EXPECT_EQ(0, s[2]);
    EXPECT_NE(std::string::npos, errorOf([&] { (void)s[3]; }).find("gui/ustring"));
}

TEST(UstringTest, EditingOperations)
{
    const struct
    {
        const char* name;
        const char* start;
        void (*edit)(ustring&);
        const char16_t* result;
    } rows[] = {
        {"TruncateAtTheLength", "abc", [](ustring& s) { s.truncate(3); }, u"abc"},
        {"TruncateAboveTheLength", "abc", [](ustring& s) { s.truncate(4); }, u"abc"},
        {"TruncateInside", "abc", [](ustring& s) { s.truncate(1); }, u"a"},
        {"EraseClampedToTheEnd", "abcde", [](ustring& s) { s.erase(2, 100); }, u"ab"},
        {"EraseFromTheEnd", "abc", [](ustring& s) { s.erase(3, 1); }, u"abc"},
        {"InsertInside", "ad", [](ustring& s) { s.insertAscii(1, "bc"); }, u"abcd"},
        {"InsertPastTheEndAppends", "ab", [](ustring& s) { s.insertAscii(9, "c"); }, u"abc"},
        {"ReplaceAllWithoutOverlap", "aaa", [](ustring& s) { s.replaceAll(text("aa").c_str(), text("b").c_str()); }, u"ba"},
        {"ReplaceAllByNothing", "banana", [](ustring& s) { s.replaceAll(text("a").c_str(), nullptr); }, u"bnn"},
        {"ReplaceAllFromStart", "aXaXa", [](ustring& s) { s.replaceAll(text("a").c_str(), text("bb").c_str(), 1); },
         u"aXbbXbb"},
        {"ReplaceChar", "a-b-c", [](ustring& s) { s.replaceChar('-', '+', 2); }, u"a-b+c"},
        {"TrimRightOfBlanksOnly", " \t\r\n", [](ustring& s) { s.trimRight(); }, u""},
        {"TrimLeft", " \tab ", [](ustring& s) { s.trimLeft(); }, u"ab "},
        {"KeepOnlyEmptySetFromStart", "abc", [](ustring& s) { s.keepOnly(text("").c_str(), 1); }, u"a"},
        {"KeepOnlyDigits", "+1 (555) 01", [](ustring& s) { s.keepOnlyAscii("0123456789"); }, u"155501"},
        {"RemoveAnyOf", "a-b_c", [](ustring& s) { s.removeAnyOfAscii("-_"); }, u"abc"},
        {"RemoveChar", "aXbX", [](ustring& s) { s.removeChar('X', 2); }, u"aXb"},
        {"Reverse", "abc", [](ustring& s) { s.reverse(); }, u"cba"},
        {"NewlinesToSpaces", "a\nb", [](ustring& s) { s.newlinesToSpaces(); }, u"a b"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        ustring s = text(row.start);
        row.edit(s);
        EXPECT_EQ(std::u16string(row.result), units(s));
    }
    ustring blanks = text("  ");
    blanks.trimRight();
    EXPECT_EQ(2u, blanks.size()) << "the empty text keeps its terminator";
}

TEST(UstringTest, SwapAndDecode)
{
    ustring a = text("a");
    ustring b = text("bb");
    a.swap(b);
    EXPECT_EQ(u"bb", units(a));
    EXPECT_EQ(u"a", units(b));
    ustring decoded;
    decoded.appendDecoded("x\xFF(\xC3\xA9", i18nUtf8Encoding);
    EXPECT_EQ(u"x(\u00E9", units(decoded)) << "bad sequences are skipped";
}
}
