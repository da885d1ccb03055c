#include "casino/atf/jsoncomposer.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct EscapeCase
{
    const char* name;
    const char* text;
    const char* json;
};

const EscapeCase escapeCases[] = {
    {"Plain", "abc", "\"abc\""},
    {"Empty", "", "\"\""},
    {"Quote", "a\"b", "\"a\\\"b\""},
    {"Slash", "a/b", "\"a\\/b\""},
    {"Backslash", "a\\b", "\"a\\\\b\""},
    {"ShortControlEscapes", "\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
    {"OtherControlsAsUnicodeEscapes", "\x01x\x1F", "\"\\u0001x\\u001F\""},
    {"DeleteUnchanged", "a\x7F", "\"a\x7F\""},
    {"CodePageLetter", "\xE9", "\"\\u00E9\""},
    {"CodePageEuroSign", "\x80", "\"\\u20AC\""},
    {"CodePageUndefinedByteDropped", "a\x81z", "\"az\""},
    {"Utf8FormLetter", "\x10\xC3\xA9", "\"\\u00E9\""},
    {"Utf8FormControl", "\x10\x02", "\"\\u0002\""},
    {"Utf8FormAboveBmpAsSurrogatePair", "\x10\xF0\x9F\x98\x80", "\"\\uD83D\\uDE00\""},
    {"Utf8FormLastCodePoint", "\x10\xF4\x8F\xBF\xBF", "\"\\uDBFF\\uDFFF\""},
    {"Utf8FormBadSequenceEndsText", "\x10" "a\xFF" "b", "\"a\""},
    {"Utf8FormCutSequenceEndsText", "\x10" "a\xE2\x82", "\"a\""},
    {"Utf8FormBeyondUnicodeEndsText", "\x10" "a\xF4\x90\x80\x80" "b", "\"a\""},
};

class JsonEscapeTest : public testing::TestWithParam<EscapeCase>
{
};

TEST_P(JsonEscapeTest, AppendsTheJsonString)
{
    PString out("x=");
    Atf::JsonComposer::appendEscaped(GetParam().text, out);
    EXPECT_EQ(std::string("x=") + GetParam().json, out.c_str());
}

INSTANTIATE_TEST_SUITE_P(Texts, JsonEscapeTest, testing::ValuesIn(escapeCases),
                         [](const testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

TEST(JsonComposerTest, ObjectFormKeepsTheObjectClosedAfterEachMember)
{
    PString text;
    Atf::JsonComposer json(text, true);
    EXPECT_STREQ("{}", text.c_str());
    json.composeUint("a", 5);
    EXPECT_STREQ("{\"a\":5}", text.c_str());
    json.composeString("b", "x");
    EXPECT_STREQ("{\"a\":5,\"b\":\"x\"}", text.c_str());
    json.composeUint("c", 4294967295u);
    EXPECT_STREQ("{\"a\":5,\"b\":\"x\",\"c\":4294967295}", text.c_str());
}

TEST(JsonComposerTest, ObjectFormMemberWithoutNameHasNoNameAndColon)
{
    PString text;
    Atf::JsonComposer(text, true).composeUint("", 7).composeString(nullptr, "v");
    EXPECT_STREQ("{7,\"v\"}", text.c_str());
}

TEST(JsonComposerTest, ObjectFormEscapesMemberNames)
{
    PString text;
    Atf::JsonComposer(text, true).composeUint("a\"b", 1);
    EXPECT_STREQ("{\"a\\\"b\":1}", text.c_str());
}

TEST(JsonComposerTest, ElementFormSeparatesElementsButNotAfterAnOpeningBracket)
{
    PString text("[");
    Atf::JsonComposer list(text, false);
    list.composeUint(nullptr, 1).composeUint(nullptr, 2).composeUint(nullptr, 3);
    text.append("]");
    EXPECT_STREQ("[1,2,3]", text.c_str());
}

TEST(JsonComposerTest, ElementFormLooksBackOverWhiteSpace)
{
    struct Row
    {
        const char* before;
        const char* after;
    };
    const Row rows[] = {
        {"", "1"},
        {"[ \t\r\n", "[ \t\r\n1"},
        {"{ ", "{ 1"},
        {"x ", "x ,1"},
        {"  ", "  1"},
    };
    for (const Row& row : rows)
    {
        PString text(row.before);
        Atf::JsonComposer(text, false).composeUint(nullptr, 1);
        EXPECT_STREQ(row.after, text.c_str()) << "after '" << row.before << "'";
    }
}
}
