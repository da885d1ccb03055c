#include "gui/i18n/uriescape.h"

#include <cctype>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace
{
std::string escaped(const char* text)
{
    PString out;
    uriEscape(out, text);
    return out.c_str();
}

std::string unescaped(const char* text)
{
    PString out;
    uriUnescape(out, text);
    return out.c_str();
}

// Every ASCII character but 0, escaped by the rule written out: letters, digits and the nine
// characters "-_.!~*'()" stay, every other byte is "%" and two upper-case hexadecimal digits.
TEST(UriEscape, AsciiKeepsLettersDigitsAndTheNineAllowedCharactersAndEscapesTheRest)
{
    const std::string kept = "-_.!~*'()";
    // Each character follows an "a": a first byte 0x10 would mark the UTF-8 form.
    for (int c = 1; c < 128; ++c) {
        const char text[3] = {'a', static_cast<char>(c), 0};
        const bool stays = isalnum(c) || kept.find(static_cast<char>(c)) != std::string::npos;
        char expected[5];
        snprintf(expected, sizeof expected, "a%%%02X", c);
        EXPECT_EQ(escaped(text), stays ? std::string(text) : std::string(expected)) << "character " << c;
    }
}

struct EscapeCase
{
    const char* label;
    const char* text;
    const char* expected;
};

const EscapeCase escapeCases[] = {
    {"Space", " ", "%20"},
    {"Slash", "/", "%2F"},
    {"NineAllowed", "-_.!~*'()", "-_.!~*'()"},
    {"AcuteECodePage", "caf\xe9", "caf%C3%A9"},
    {"AcuteEUtf8Form", "\x10" "caf\xc3\xa9", "caf%C3%A9"},
    {"EuroCodePage", "\x80", "%E2%82%AC"},
    {"AboveBmpUtf8Form", "\x10\xf0\x9f\x98\x80", "%F0%9F%98%80"},
    {"Empty", "", ""},
};

class UriEscapeCases : public testing::TestWithParam<EscapeCase>
{
};

TEST_P(UriEscapeCases, EscapesTheDecodedText)
{
    EXPECT_EQ(escaped(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, UriEscapeCases, testing::ValuesIn(escapeCases),
                         [](const testing::TestParamInfo<EscapeCase>& info) { return info.param.label; });

TEST(UriEscape, NullTextAndEndBoundAppendOnlyWhatTheyCover)
{
    PString out("x");
    uriEscape(out, nullptr);
    const char* text = "a b/c";
    uriEscape(out, text, text + 3);
    EXPECT_STREQ(out.c_str(), "xa%20b");
}

TEST(UriEscape, BytesFormTakesEveryByteAsItsOwnCodePoint)
{
    PString out;
    uriEscapeBytes(out, "\xe9 \x10");
    EXPECT_STREQ(out.c_str(), "%C3%A9%20%10");
}

TEST(UriEscape, WideFormStopsAtZeroAndJoinsSurrogatePairs)
{
    const uint16_t text[] = {0xE9, '/', 0xD83D, 0xDE00, 'a', 0, 'b'};
    PString out;
    uriEscapeWide(out, text);
    EXPECT_STREQ(out.c_str(), "%C3%A9%2F%F0%9F%98%80a");
    PString cut;
    uriEscapeWide(cut, text, text + 2);
    EXPECT_STREQ(cut.c_str(), "%C3%A9%2F");
}

TEST(UriEscape, OneCharacterAndAnyAllowedSetAndEscapeCharacter)
{
    PString out;
    uriEscapeOne(out, 0xE9);
    uriEscapeOne(out, '~');
    uriEscapeChar(out, '/', "/", '=');
    uriEscapeChar(out, '~', "", '=');
    EXPECT_STREQ(out.c_str(), "%C3%A9~/=7E");
}

const EscapeCase unescapeCases[] = {
    {"PlainText", "abc", "abc"},
    {"SpaceAndSlash", "a%20b%2Fc", "a b/c"},
    {"LowerCaseHex", "%2f%2F", "//"},
    {"Utf8BecomesClientText", "caf%C3%A9", "caf\xe9"},
    {"OutsideCodePageTakesUtf8Form", "%E2%82%AC%E2%98%83", "\x10\xe2\x82\xac\xe2\x98\x83"},
    {"ZeroIsDropped", "a%00b", "ab"},
    {"NonHexGivesZeroAndIsDropped", "a%zzb", "ab"},
    {"PercentAtEndEndsTheInput", "ab%4", "ab"},
    {"PercentAloneEndsTheInput", "ab%", "ab"},
    {"PlusStays", "a+b", "a+b"},
};

class UriUnescapeCases : public testing::TestWithParam<EscapeCase>
{
};

TEST_P(UriUnescapeCases, TurnsEscapesIntoBytes)
{
    EXPECT_EQ(unescaped(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, UriUnescapeCases, testing::ValuesIn(unescapeCases),
                         [](const testing::TestParamInfo<EscapeCase>& info) { return info.param.label; });

TEST(UriUnescape, RoundTripsWhatUriEscapeWrote)
{
    const char* texts[] = {"caf\xe9 au lait/?&=", "\x80 100", "\x10\xe2\x98\x83 snow", "-_.!~*'()"};
    for (const char* text : texts) {
        PString coded;
        uriEscape(coded, text);
        EXPECT_EQ(unescaped(coded.c_str()), std::string(text)) << coded.c_str();
    }
}
}
