#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html/cssscanner.h"
#include "html/shortdecimal.h"
#include "plib/punireader.h"
#include "plib/punistream.h"
#include "plib/punistring.h"

namespace
{
// One scanned token: its kind, its text in ASCII ('?' for other units) and, for numbers, m e<exp>.
std::string describe(int kind, const PUniString& text, const ShortDecimal& number)
{
    std::string out = std::to_string(kind);
    if (!text.isEmpty()) {
        out += ' ';
        for (const uint16_t* p = text.c_str(); *p; ++p)
            out += *p < 128 ? static_cast<char>(*p) : '?';
    }
    if (kind == cssTokenNumber || kind == cssTokenPercentage || kind == cssTokenDimension)
        out += " " + std::to_string(number.mantissa) + "e" + std::to_string(number.exponent);
    return out;
}

std::vector<std::string> scanAll(const std::u16string& input, bool withNumber = true)
{
    PUniInputStreamFromUniString stream(reinterpret_cast<const uint16_t*>(input.c_str()));
    PUniReader reader(&stream);
    std::vector<std::string> tokens;
    PUniString text;
    ShortDecimal number;
    for (int kind; (kind = cssScanToken(reader, text, withNumber ? &number : nullptr)) != cssTokenEnd;)
        tokens.push_back(describe(kind, text, number));
    return tokens;
}

struct ScanCase
{
    const char* name;
    std::u16string input;
    std::vector<std::string> tokens;
};

class CssScan : public testing::TestWithParam<ScanCase>
{
};

TEST_P(CssScan, GivesTheTokens)
{
    const ScanCase& c = GetParam();
    EXPECT_EQ(scanAll(c.input), c.tokens);
}

const ScanCase scanCases[] = {
    {"Declaration", u"width: 120;", {"1 width", "58", "9", "3 120e0", "59"}},
    {"NumberWithSevenDigitsKeepsItsMagnitude", u"123456789", {"3 12345e4"}},
    {"NumberOf32767ReadsAs32760", u"32767", {"3 3276e1"}},
    {"Fraction", u"1.25", {"3 125e-2"}},
    {"PointWithoutDigitEndsTheNumber", u"1.", {"3 1e0", "46"}},
    {"SecondPointEndsTheNumber", u"1.2.3", {"3 12e-1", "3 3e-1"}},
    {"LeadingPoint", u".5", {"3 5e-1"}},
    {"ClassDot", u".a", {"46", "1 a"}},
    {"Percentage", u"50%", {"4 50e0"}},
    {"Dimension", u"12px", {"5 px 12e0"}},
    {"MinusBeforeANumberIsItsOwnToken", u"-5", {"45", "3 5e0"}},
    {"Range", u"1-3", {"3 1e0", "45", "3 3e0"}},
    {"MinusStartsAnIdentifier", u"-moz-x", {"1 -moz-x"}},
    {"MinusAlone", u"- x", {"45", "9", "1 x"}},
    {"Cdc", u"-->", {"14"}},
    {"Cdo", u"<!--", {"13"}},
    {"LessThanAlone", u"<!x", {"60", "33", "1 x"}},
    {"AtKeyword", u"@media", {"2 media"}},
    {"AtAlone", u"@ 1", {"64", "9", "3 1e0"}},
    {"AtDashName", u"@-x", {"2 -x"}},
    {"Hash", u"#ff0000", {"8 ff0000"}},
    {"HashAlone", u"# ", {"35", "9"}},
    {"DoubleQuotedString", u"\"a'b\"", {"6 a'b"}},
    {"SingleQuotedString", u"'a\"b'", {"6 a\"b"}},
    {"StringEscapes", u"'\\41 b\\'c'", {"6 Ab'c"}},
    {"StringLineContinuation", u"'a\\\nb'", {"6 ab"}},
    {"StringCrLfContinuation", u"'a\\\r\nb'", {"6 ab"}},
    {"LineBreakMakesABadString", u"'a\nb'", {"7 a", "9", "1 b", "6"}},
    {"EndOfInputEndsAString", u"'abc", {"6 abc"}},
    {"IdentifierEscape", u"\\31 a", {"1 1a"}},
    {"EscapeCodeZeroAddsNothing", u"a\\0 b", {"1 ab"}},
    {"EscapeOfSixDigitsThenBlank", u"\\000041 b", {"1 Ab"}},
    {"NonHexEscapeStandsForItself", u"a\\;b", {"1 a;b"}},
    {"BackslashAtTheEnd", u"\\", {}},
    {"Function", u"rgb(1", {"16 rgb", "3 1e0"}},
    {"Url", u"url( a.png )", {"18 a.png"}},
    {"UrlQuoted", u"URL('a b')", {"18 a b"}},
    {"BadUrl", u"url(a b)", {"19 a", "41"}},
    {"Comment", u"/* c */x", {"15", "1 x"}},
    {"SlashAlone", u"/x", {"47", "1 x"}},
    {"UnclosedComment", u"/* c", {"15"}},
    {"MatchOperators", u"~=|=!=~|!", {"10", "11", "12", "126", "124", "33"}},
    {"BlanksCollapse", u" \t\r\n\f x", {"9", "1 x"}},
    {"NonAsciiIsANameStart", u"\u00e9t\u00e9", {"1 ?t?"}},
    {"SingleCharacters", u"{};:,*>+", {"123", "125", "59", "58", "44", "42", "62", "43"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, CssScan, testing::ValuesIn(scanCases),
                         [](const testing::TestParamInfo<ScanCase>& info) { return info.param.name; });

TEST(CssScannerTest, WithoutANumberPlainNumbersAndPercentagesAreKindSeven)
{
    EXPECT_EQ(scanAll(u"12 5% 3px", false), (std::vector<std::string>{"7", "9", "7", "9", "5 px 0e0"}));
}

TEST(CssScannerTest, ValuesAreBlanksQuotedTextsOrTextsUpToASeparator)
{
    const std::u16string input = u"  'a,b' , plain text ;x\ny";
    PUniInputStreamFromUniString stream(reinterpret_cast<const uint16_t*>(input.c_str()));
    PUniReader reader(&stream);
    PUniString text;
    ShortDecimal number;
    EXPECT_EQ(cssReadValue(reader, text), cssTokenWhitespace);
    EXPECT_EQ(cssReadValue(reader, text), cssTokenString);
    EXPECT_EQ(describe(6, text, number), "6 a,b");
    EXPECT_EQ(cssReadValue(reader, text), cssTokenWhitespace);
    EXPECT_EQ(cssScanToken(reader, text, &number), ',');
    EXPECT_EQ(cssReadValue(reader, text), cssTokenWhitespace);
    EXPECT_EQ(cssReadValue(reader, text), cssTokenString);
    EXPECT_EQ(describe(6, text, number), "6 plain text");
    EXPECT_EQ(cssScanToken(reader, text, &number), ';');
    EXPECT_EQ(cssReadValue(reader, text), cssTokenBadString);
}

TEST(CssScannerTest, ValueAtTheEndOfInput)
{
    PUniInputStreamFromUniString stream(reinterpret_cast<const uint16_t*>(u""));
    PUniReader reader(&stream);
    PUniString text;
    EXPECT_EQ(cssReadValue(reader, text), cssTokenEnd);
}

TEST(CssScannerTest, IdentifiersCompareFoldingCapitalsAndNonAsciiSortsLast)
{
    const std::u16string names[] = {u"Width", u"widtH", u"wid", u"widths", u"w\u00e9", u"A"};
    auto compare = [](const std::u16string& text, const char* name) {
        return cssCompareIdent(reinterpret_cast<const uint16_t*>(text.c_str()), name);
    };
    EXPECT_EQ(compare(names[0], "width"), 0);
    EXPECT_EQ(compare(names[1], "width"), 0);
    EXPECT_LT(compare(names[2], "width"), 0);
    EXPECT_GT(compare(names[3], "width"), 0);
    EXPECT_GT(compare(names[4], "wz"), 0);
    EXPECT_LT(compare(names[5], "b"), 0);
}
} // namespace
