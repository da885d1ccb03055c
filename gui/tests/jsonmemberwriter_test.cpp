#include <string>

#include <gtest/gtest.h>

#include "gui/jsonmemberwriter.h"
#include "plib/pstring.h"

namespace
{
struct StringMemberCase
{
    const char* label;
    const char* name;
    const char* value;
    const char* expected;
};

const StringMemberCase stringCases[] = {
    {"Plain", "brand", "Kestrune", R"("brand":"Kestrune")"},
    {"QuoteAndBackslash", "q", "a\"b\\c", R"("q":"a\"b\\c")"},
    {"NamedControls", "c", "\b\t\n\f\r", R"("c":"\b\t\n\f\r")"},
    {"OtherControlsAsUnicodeEscapes", "c", "\x01\x1f", R"("c":"\u0001\u001f")"},
    {"SlashAndDeleteStay", "s", "a/b\x7f", "\"s\":\"a/b\x7f\""},
    {"CodePageLetterDecoded", "e", "caf\xe9", R"("e":"caf\u00e9")"},
    {"CodePageEuroDecoded", "e", "\x80", R"("e":"\u20ac")"},
    {"Utf8FormDecoded", "e", "\x10\xe2\x82\xac\xc3\xa9", R"("e":"\u20ac\u00e9")"},
    {"AboveBmpAsSurrogatePair", "e", "\x10\xf0\x9f\x98\x80", R"("e":"\ud83d\ude00")"},
    {"NameEscapedByteByByte", "a\"\xe9", "v", R"("a\"\u00e9":"v")"},
    {"NullValueIsEmpty", "n", nullptr, R"("n":"")"},
};

class JsonStringMember : public testing::TestWithParam<StringMemberCase>
{
};
}

TEST_P(JsonStringMember, WritesTheEscapedMember)
{
    PString out("{");
    writeJsonStringMember(out, GetParam().name, GetParam().value);
    EXPECT_EQ(std::string(out.c_str()), std::string("{") + GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, JsonStringMember, testing::ValuesIn(stringCases),
                         [](const testing::TestParamInfo<StringMemberCase>& info) { return info.param.label; });

TEST(JsonIntMember, WritesTheQuotedNameAndTheDecimalNumber)
{
    PString out;
    writeJsonIntMember(out, "site", 512);
    out.appendChar(',');
    writeJsonIntMember(out, "min", -2147483647 - 1);
    out.appendChar(',');
    writeJsonIntMember(out, "t\\", 0);
    EXPECT_STREQ(out.c_str(), R"("site":512,"min":-2147483648,"t\\":0)");
}
