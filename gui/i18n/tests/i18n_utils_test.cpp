#include "gui/i18n/i18n_utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gui/i18n/i18n_enc.h"
#include "gui/i18n/i18n_str.h"
#include "gui/i18n/ustring.h"
#include "plib/tests/perrortestutil.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
std::string inPlace(const char* (*op)(PString&), const char* text)
{
    PString s(text);
    return op(s);
}

TEST(I18nUtilsTest, CaseAndBlanks)
{
    EXPECT_EQ("a b", inPlace(i18nTrim, "\ta b\r\n"));
    EXPECT_EQ("", inPlace(i18nTrim, " \t\r\n"));
    EXPECT_EQ("\fa\f", inPlace(i18nTrim, "\fa\f")) << "a form feed is no blank";
    EXPECT_EQ("a ", inPlace(i18nTrimLeft, "  a "));
    EXPECT_EQ("  a", inPlace(i18nTrimRight, "  a \n"));
    EXPECT_EQ("\xC9T\xC9", inPlace(i18nToUpperInPlace, "\xE9t\xE9"));
    EXPECT_EQ("\x10\xC5\x82", inPlace(i18nToLowerInPlace, "\x10\xC5\x81"));
    EXPECT_EQ("", inPlace(i18nToUpperInPlace, ""));
}

TEST(I18nUtilsTest, CharacterSets)
{
    PString phone("+1 (555) 0199");
    EXPECT_STREQ("15550199", i18nKeepCharsText(phone, "0123456789"));
    PString any("abc");
    EXPECT_STREQ("", i18nKeepCharsText(any, ""));
    PString kept("a-b");
    EXPECT_STREQ("a-b", i18nRemoveChars(kept, nullptr));
    EXPECT_STREQ("ab", i18nRemoveCharsText(kept, "-"));
}

TEST(I18nUtilsTest, Words)
{
    std::vector<PString> words;
    i18nSplitWords("  one\t two  three ", words);
    ASSERT_EQ(3u, words.size());
    EXPECT_STREQ("three", words[2].c_str());
    PString first("x");
    PString rest("y");
    i18nSplitFirstWord(" one  two\tthree", first, rest);
    EXPECT_STREQ("one", first.c_str());
    EXPECT_STREQ("two three", rest.c_str());
}

TEST(I18nUtilsTest, UnicodeSpaces)
{
    int64_t quarters = -1;
    EXPECT_TRUE(i18nSpaceWidth(0x2006, &quarters));
    EXPECT_EQ(24, quarters);
    EXPECT_FALSE(i18nSpaceWidth(0x2010, nullptr));
    PString text;
    const uint16_t source[] = {'a', 0x3000, 0x200B, 0x2004, 0x2001, 0x200A, 'b', 0};
    i18nAppendUniString(text, source);
    PString out;
    i18nExpandSpaces(out, text.c_str(), nullptr, ' ');
    EXPECT_STREQ("a" " " "" "   " "  " " " "b", out.c_str());
    ustring units;
    i18nExpandSpacesUni(units, text.c_str(), nullptr, '_');
    EXPECT_EQ(9u, units.length());
}

TEST(I18nUtilsTest, Prefixes)
{
    EXPECT_STREQ("cards", i18nSkipPathPrefix("images/cards", "images"));
    EXPECT_EQ(nullptr, i18nSkipPathPrefix("imagesX", "images"));
    EXPECT_STREQ("", i18nSkipPathPrefix("images", "images"));
    EXPECT_STREQ("cards", i18nSkipPathPrefixNoCase("IMAGES/cards", "images"));
    EXPECT_EQ(nullptr, i18nSkipPrefixNonEmpty("abc", "abc"));
    EXPECT_STREQ("", i18nSkipPrefix("abc", "abc"));
    EXPECT_STREQ("abc", i18nSkipPrefix("abc", ""));
    EXPECT_EQ(nullptr, i18nSkipPrefix("ab", "abc"));
    EXPECT_STREQ("c", i18nSkipPrefixNoCase("aBc", "Ab"));
    EXPECT_EQ(nullptr, i18nSkipPrefixNoCase("[bc", "{b")) << "only letters match across case";
    EXPECT_STREQ("d", i18nSkipPrefixNonEmptyNoCase("ABCd", "abc"));
}

TEST(I18nUtilsTest, Integers)
{
    const struct
    {
        const char* name;
        const char* text;
        uint32_t base;
        uint32_t separator;
        int64_t value;
    } rows[] = {
        {"Plain", "  -42x", 10, 0, -42},
        {"Separator", "1,234", 10, ',', 1234},
        {"NoSeparator", "1,234", 10, 0, 1},
        {"BaseZeroOctal", "017", 0, 0, 15},
        {"BaseZeroHex", "xFf", 0, 0, 255},
        {"Base36", "z", 36, 0, 35},
        {"Empty", "", 10, 0, 0},
        {"Overflow", "18446744073709551716", 10, 0, INT64_MAX},
        {"NegativeOverflow", "-99999999999999999999", 10, 0, INT64_MIN},
        {"Largest", "9223372036854775807", 10, 0, INT64_MAX},
        {"Smallest", "-9223372036854775808", 10, 0, INT64_MIN},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.value, parseIntegerChars(row.text, row.base, row.separator));
    }
    EXPECT_EQ(1234, i18nParseInt("1,234", 10, true)) << "English digit separator";
    EXPECT_EQ(1, i18nParseInt("1,234", 10, false));
    const uint32_t saved = i18nCurrentLocale;
    i18nCurrentLocale = 4; // German groups with "."
    EXPECT_EQ(1234, i18nParseInt("1.234", 10, true));
    i18nCurrentLocale = saved;
    EXPECT_EQ(-7, i18nParseNumber("", i18nClientEncoding, -7, 10));
    EXPECT_EQ(12, i18nParseNumber("12", i18nClientEncoding, -7, 10));
}

class DigitsOnly : public I18nCharClassifier
{
public:
    int32_t test(int32_t c) const override { return c >= '0' && c <= '9' ? 1 : c == ' ' ? 0 : -1; }
};

TEST(I18nUtilsTest, TestsAndFilters)
{
    EXPECT_TRUE(i18nAllChars("", [](uint32_t) { return false; }));
    EXPECT_FALSE(i18nAllChars("\x10\xFF", [](uint32_t c) { return c != 0xFFFE; }));
    PString out;
    i18nAppendFiltered(out, "1 2x3", DigitsOnly());
    EXPECT_STREQ("123", out.c_str());
    EXPECT_TRUE(i18nAllCharsValid("1 2", DigitsOnly()));
    EXPECT_FALSE(i18nAllCharsValid("1x", DigitsOnly()));
    EXPECT_TRUE(i18nAllCharsValid("", DigitsOnly()));
}

TEST(I18nUtilsTest, ComparisonAndFingerprint)
{
    EXPECT_EQ(0, i18nCompareText("\xE9", "\x10\xC3\xA9", 3));
    EXPECT_GT(0, i18nCompareText("a", "ab", 3));
    EXPECT_NE(0, i18nCompareText("\xE9", "\x10\xC3\xA9", 0)) << "other modes compare bytes";
    EXPECT_EQ(-1, i18nCompareCodes(0x10001, 0x20002, 3));
    EXPECT_NE(std::string::npos, errorOf([] { i18nCompareCodes(1, 2, 0); }).find("gui/i18n_str"));
    EXPECT_EQ(42u, stringCharSum("\x41\xE9"));
    EXPECT_EQ(0u, stringCharSum(nullptr));

    CommMsgBody body;
    body.composeString("\x41\xE9");
    CommMsgParser parser(body);
    I18nNamedText record;
    i18nParseNamedText(parser, record);
    EXPECT_STREQ("\x41\xE9", record.text.c_str());
    EXPECT_EQ(42, record.fingerprint);
}
}
