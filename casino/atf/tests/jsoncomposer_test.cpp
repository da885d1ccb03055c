#include "casino/atf/jsoncomposer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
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

namespace
{
struct ValueCase
{
    const char* name;
    void (*compose)(Atf::JsonComposer&);
    const char* json;
};

CommSrvTime srvTime(uint16_t year)
{
    return CommSrvTime{year, 1, 2, 3, 4, 5, 6};
}

PBlock zeros(size_t n)
{
    PBlock b;
    memset(b._realloc(n), 0, n);
    return b;
}

PBlock bytes(std::initializer_list<uint8_t> list)
{
    PBlock b;
    for (uint8_t v : list)
        *b._realloc(1) = v;
    return b;
}

const ValueCase valueCases[] = {
    {"BoolTrue", [](Atf::JsonComposer& j) { j.composeBool("v", true); }, "{\"v\":true}"},
    {"BoolFalse", [](Atf::JsonComposer& j) { j.composeBool("v", false); }, "{\"v\":false}"},
    {"CharLetter", [](Atf::JsonComposer& j) { j.composeChar("v", 'A'); }, "{\"v\":\"A\"}"},
    {"CharZeroIsNull", [](Atf::JsonComposer& j) { j.composeChar("v", 0); }, "{\"v\":null}"},
    {"CharQuoteEscaped", [](Atf::JsonComposer& j) { j.composeChar("v", '"'); }, "{\"v\":\"\\\"\"}"},
    {"CharBackslashEscaped", [](Atf::JsonComposer& j) { j.composeChar("v", '\\'); }, "{\"v\":\"\\\\\"}"},
    {"CharControlUnchanged", [](Atf::JsonComposer& j) { j.composeChar("v", '\x01'); }, "{\"v\":\"\x01\"}"},
    {"IntNegative", [](Atf::JsonComposer& j) { j.composeInt("a", -5); }, "{\"a\":-5}"},
    {"IntSmallest", [](Atf::JsonComposer& j) { j.composeInt("a", INT32_MIN); }, "{\"a\":-2147483648}"},
    {"IntZero", [](Atf::JsonComposer& j) { j.composeInt("a", 0); }, "{\"a\":0}"},
    {"Int64Quoted", [](Atf::JsonComposer& j) { j.composeInt64("a", -1); }, "{\"a\":\"-1\"}"},
    {"Int64Smallest", [](Atf::JsonComposer& j) { j.composeInt64("a", INT64_MIN); },
     "{\"a\":\"-9223372036854775808\"}"},
    {"Uint64Largest", [](Atf::JsonComposer& j) { j.composeUint64("a", UINT64_MAX); },
     "{\"a\":\"18446744073709551615\"}"},
    {"PBlockBase64", [](Atf::JsonComposer& j) { j.composePBlock("b", bytes({0x00, 0xFF})); }, "{\"b\":\"AP8=\"}"},
    {"PBlockEmpty", [](Atf::JsonComposer& j) { j.composePBlock("b", PBlock()); }, "{\"b\":\"\"}"},
    {"PBlockNoLineBreaks", [](Atf::JsonComposer& j) { j.composePBlock("b", zeros(60)); },
     "{\"b\":\"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\"}"},
    {"SrvTime", [](Atf::JsonComposer& j) { j.composeSrvTime("t", srvTime(2024)); },
     "{\"t\":\"2024-01-02 03:04:05\"}"},
    {"SrvTimeYearPaddedWithBlanks", [](Atf::JsonComposer& j) { j.composeSrvTime("t", srvTime(5)); },
     "{\"t\":\"   5-01-02 03:04:05\"}"},
    {"SrvTimeUnset", [](Atf::JsonComposer& j) { j.composeSrvTime("t", srvTime(0)); }, "{\"t\":\"\"}"},
    {"SrvDate", [](Atf::JsonComposer& j) { j.composeSrvDate("d", CommSrvDate{2024, 12, 31}); },
     "{\"d\":\"2024-12-31\"}"},
    {"SrvDateUnset", [](Atf::JsonComposer& j) { j.composeSrvDate("d", CommSrvDate{0, 12, 31}); }, "{\"d\":\"\"}"},
    {"Null", [](Atf::JsonComposer& j) { j.composeNull("n"); }, "{\"n\":null}"},
    {"IntThenString", [](Atf::JsonComposer& j) { j.composeInt("a", -5).composeString("b", "x"); },
     "{\"a\":-5,\"b\":\"x\"}"},
};

class JsonComposerValueTest : public testing::TestWithParam<ValueCase>
{
};

TEST_P(JsonComposerValueTest, WritesTheMember)
{
    PString text;
    Atf::JsonComposer json(text, true);
    GetParam().compose(json);
    EXPECT_STREQ(GetParam().json, text.c_str());
}

INSTANTIATE_TEST_SUITE_P(Values, JsonComposerValueTest, testing::ValuesIn(valueCases),
                         [](const testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

TEST(JsonComposerTest, ElementFormWritesValuesWithoutNames)
{
    PString text("[");
    Atf::JsonComposer list(text, false);
    list.composeInt(nullptr, -1).composeBool(nullptr, true).composeNull(nullptr).composeUint64("", 7);
    text.append("]");
    EXPECT_STREQ("[-1,true,null,\"7\"]", text.c_str());
}
}
