#include "casino/atf/jsonreader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "casino/atf/jsoncomposer.h"
#include "plib/perror.h"

namespace
{
std::string errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const PError& e) {
        return e.message();
    }
    return "(no error)";
}

std::string membersOf(const char* text)
{
    Atf::JsonReader reader(text);
    PString rest;
    reader.remainingText(rest);
    return rest.c_str();
}

struct CutCase
{
    const char* name;
    const char* text;
    bool isArray;
    const char* members; // joined by ", "
};

const CutCase cutCases[] = {
    {"EmptyObject", "{}", false, ""},
    {"EmptyObjectWithBlank", "{ }", false, ""},
    {"EmptyArrayWithBlank", "[ ]", true, ""},
    {"NullText", nullptr, false, ""},
    {"EmptyText", "", false, ""},
    {"BlanksAroundColonsAndCommas", " { \"a\" : 1 ,  \"b\" : \"x\" } ", false, "\"a\" : 1, \"b\" : \"x\""},
    {"EmptyMembersAreNotStored", "[1,,2,]", true, "1, 2"},
    {"NestedValuesStayRaw", "{\"a\":{\"b\":[1,2]},\"c\":[{},\"]\"]}", false, "\"a\":{\"b\":[1,2]}, \"c\":[{},\"]\"]"},
    {"CommaInStringDoesNotCut", "[\"a,b\",\"c\\\",d\"]", true, "\"a,b\", \"c\\\",d\""},
    {"CloserOfOtherKindIsText", "[[1}2],3]", true, "[1}2], 3"},
};

class JsonCutTest : public testing::TestWithParam<CutCase>
{
};

TEST_P(JsonCutTest, CutsTheTopLevelIntoMembers)
{
    Atf::JsonReader reader(GetParam().text);
    EXPECT_EQ(GetParam().isArray, reader.isArrayText());
    PString rest;
    reader.remainingText(rest);
    EXPECT_STREQ(GetParam().members, rest.c_str());
}

INSTANTIATE_TEST_SUITE_P(Texts, JsonCutTest, testing::ValuesIn(cutCases),
                         [](const testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

struct ErrorCase
{
    const char* name;
    std::function<void()> run;
    const char* error;
};

template <class T>
std::function<void()> take(const char* text, bool (Atf::JsonReader::*op)(const char*, T&))
{
    return [text, op] {
        Atf::JsonReader reader(text);
        T value{};
        (reader.*op)("v", value);
    };
}

std::function<void()> unescape(const char* text)
{
    return [text] {
        PString out;
        Atf::jsonUnescape(text, out);
    };
}

const ErrorCase errorCases[] = {
    {"BlanksOnly", [] { Atf::JsonReader r("  "); }, "not a valid JSON string '  ': expecting {...} or [...] format"},
    {"MissingClosingBrace", [] { Atf::JsonReader r("{\"a\":1"); },
     "not a valid JSON string '{\"a\":1': expecting {...} or [...] format"},
    {"UnclosedString", [] { Atf::JsonReader r("{\"a\":\"x}"); }, "could not find closing quotation mark in 'x'"},
    {"UnclosedNestedArray", [] { Atf::JsonReader r("{\"a\":[1,2}"); }, "could not find closing bracket ']' in '1,2'"},
    {"UnclosedObjectInArray", [] { Atf::JsonReader r("[{\"a\":1]"); }, "could not find closing bracket '}' in '\"a\":1'"},
    {"BoolNotTrueOrFalse", take("{\"v\":1}", &Atf::JsonReader::takeBool), "'1' is not a valid boolean string!"},
    {"EmptyNumber", [] { Atf::jsonParseNumber("", false); }, "Empty string is found. Expecting a number!"},
    {"ByteOutOfRange", take("{\"v\":300}", &Atf::JsonReader::takeBYTE),
     "json field 'v': value 300 is not a valid BYTE string (out of scope)!"},
    {"Int8OutOfRange", take("{\"v\":128}", &Atf::JsonReader::takeINT8),
     "json field 'v': value 128 is not a valid INT8 string (out of scope)!"},
    {"CharOutOfRange", take("{\"v\":256}", &Atf::JsonReader::takeChar),
     "json field 'v': value 256 is not a valid char string (out of scope)!"},
    {"Int16OutOfRange", take("{\"v\":-32769}", &Atf::JsonReader::takeINT16),
     "json field 'v': value -32769 is not a valid INT16 string (out of scope)!"},
    {"Uint16OutOfRange", take("{\"v\":65536}", &Atf::JsonReader::takeUINT16),
     "json field 'v': value 65536 is not a valid UINT16 string (out of scope)!"},
    {"Int32OutOfRange", take("{\"v\":2147483648}", &Atf::JsonReader::takeINT32),
     "json field 'v': value 2147483648 is not a valid INT32 string (out of scope)!"},
    {"Uint32OutOfRange", take("{\"v\":-2147483649}", &Atf::JsonReader::takeUINT32),
     "json field 'v': value -2147483649 is not a valid UINT32 string (out of scope)!"},
    {"HugeValueIsOutOfRange", take("{\"v\":18446744073709551615}", &Atf::JsonReader::takeINT32),
     "json field 'v': value 18446744073709551615 is not a valid INT32 string (out of scope)!"},
    {"QuotedInt32", take("{\"v\":\"5\"}", &Atf::JsonReader::takeINT32), "'\"5\"' is not a valid number string!"},
    {"Fraction", take("{\"v\":1.5}", &Atf::JsonReader::takeINT32), "'1.5' is not a valid number string!"},
    {"PlusSign", take("{\"v\":+1}", &Atf::JsonReader::takeINT32), "'+1' is not a valid number string!"},
    {"Uint64Overflow", take("{\"v\":\"18446744073709551616\"}", &Atf::JsonReader::takeUINT64),
     "'\"18446744073709551616\"' is not a valid number string!"},
    {"Int64Underflow", take("{\"v\":-9223372036854775809}", &Atf::JsonReader::takeINT64),
     "'-9223372036854775809' is not a valid number string!"},
    {"HexOverflow", take("{\"v\":0x10000000000000000}", &Atf::JsonReader::takeUINT64),
     "'0x10000000000000000' is not a valid number string!"},
    {"NamedArrayMember",
     [] {
         Atf::JsonReader r("[\"x\":1]");
         PString v;
         r.nextArrayMember(v);
     },
     "array member must not be a name:value pair -- 'x' : '1'"},
    {"ShortHexEscape", unescape("\"a\\u12G4\""), "invalid json string: expecting 4 hex digits (2/71/12) after \\u: '\"a\\u12G4\"'"},
    {"HexEscapeCutByEnd", unescape("\\u1"), "invalid json string: expecting 4 hex digits (1/0/1) after \\u: '\\u1'"},
    {"LoneLowSurrogate", unescape("\\ude00"), "invalid json string: low surrogate(de00) must follow high surrogate: '\\ude00'"},
    {"HighSurrogateWithoutBackslash", unescape("\\ud83dx"),
     "invalid json string: expecting low surrogate in \\u format: '\\ud83dx'"},
    {"HighSurrogateAtEnd", unescape("\\ud83d"), "invalid json string: expecting low surrogate in \\u format: '\\ud83d'"},
    {"HighSurrogateWithoutU", unescape("\\ud83d\\n"), "invalid json string: expecting low surrogate in \\u: '\\ud83d\\n'"},
    {"SecondUnitNotLow", unescape("\\ud83d\\u0041"),
     "invalid json string: expecting low surrogate(41) in range [0xdc00, 0xdfff]: '\\ud83d\\u0041'"},
    {"InvalidObjectText", [] { Atf::checkJsonObjectText("[1]"); }, "Invalid json string '[1]'"},
};

class JsonErrorTest : public testing::TestWithParam<ErrorCase>
{
};

TEST_P(JsonErrorTest, ThrowsTheSystemText)
{
    EXPECT_EQ(GetParam().error, errorOf(GetParam().run));
}

INSTANTIATE_TEST_SUITE_P(Errors, JsonErrorTest, testing::ValuesIn(errorCases),
                         [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

struct NumberCase
{
    const char* name;
    const char* text;
    bool quotesAllowed;
    int64_t value;
};

const NumberCase numberCases[] = {
    {"Decimal", "42", false, 42},
    {"Negative", "-42", false, -42},
    {"LeadingZeros", "007", false, 7},
    {"HexLower", "0x1f", false, 31},
    {"HexUpper", "0X1F", false, 31},
    {"Blanks", "  5  ", false, 5},
    {"MinusAlone", "-", false, 0},
    {"BlanksAlone", "   ", false, 0},
    {"Quoted", "\"5\"", true, 5},
    {"QuotedWithBlanks", " \" -5 \" ", true, -5},
    {"EmptyQuotes", "\"\"", true, 0},
    {"MissingClosingQuote", "\"12", true, 12},
    {"Uint64Largest", "18446744073709551615", true, -1},
    {"Int64Smallest", "-9223372036854775808", true, INT64_MIN},
    {"HexLargest", "0xFFFFFFFFFFFFFFFF", false, -1},
};

class JsonNumberTest : public testing::TestWithParam<NumberCase>
{
};

TEST_P(JsonNumberTest, ReadsTheNumber)
{
    EXPECT_EQ(GetParam().value, Atf::jsonParseNumber(GetParam().text, GetParam().quotesAllowed));
}

INSTANTIATE_TEST_SUITE_P(Numbers, JsonNumberTest, testing::ValuesIn(numberCases),
                         [](const testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.name); });

struct UnescapeCase
{
    const char* name;
    const char* text;
    const char* out;
};

const UnescapeCase unescapeCases[] = {
    {"QuotesDropped", "\"abc\"", "abc"},
    {"NoQuotes", "abc", "abc"},
    {"ShortEscapes", "\\b\\f\\n\\r\\t", "\b\f\n\r\t"},
    {"EscapedQuoteSlashBackslash", "\\\"\\/\\\\\\x", "\"/\\x"},
    {"CodePageEscape", "\\u00e9", "\xE9"},
    {"CodePageEscapeUpperCase", "\\u20AC", "\x80"},
    {"Utf8InputIntoCodePage", "\xC3\xA9", "\xE9"},
    {"MarkerSkipped", "\x10\"x\"", "x"},
    {"OutsideCodePageSwitchesToUtf8", "a\\u0100", "\x10" "a\xC4\x80"},
    {"SurrogatePairIntoUtf8", "\"\\ud83d\\ude00\"", "\x10\xF0\x9F\x98\x80"},
    {"EarlierTextRewrittenAsUtf8", "\xC3\xA9\\ud83d\\ude00", "\x10\xC3\xA9\xF0\x9F\x98\x80"},
    {"BackslashAtEnd", "a\\", "a\\"},
    {"BadSequenceEndsText", "a\xFF" "b", "a"},
    {"ZeroEscapeAddsNothing", "a\\u0000b", "ab"},
    {"RawNestedStringsPassThrough", "{\"a\":\"x\\ny\"}", "{\"a\":\"x\\ny\"}"},
};

class JsonUnescapeTest : public testing::TestWithParam<UnescapeCase>
{
};

TEST_P(JsonUnescapeTest, DecodesIntoTheClientText)
{
    PString out("old");
    Atf::jsonUnescape(GetParam().text, out);
    EXPECT_STREQ(GetParam().out, out.c_str());
}

INSTANTIATE_TEST_SUITE_P(Texts, JsonUnescapeTest, testing::ValuesIn(unescapeCases),
                         [](const testing::TestParamInfo<UnescapeCase>& info) { return std::string(info.param.name); });

struct ValidCase
{
    const char* name;
    const char* text;
    bool valid;
};

const ValidCase validCases[] = {
    {"ArrayOfValues", "{\"a\":[1,2.5e-3,true,null]}", true},
    {"EmptyObject", " { } ", true},
    {"NestedAndEscapes", "{\"a\":{\"b\":\"x\\\"\\u0001\"},\"c\":[],\"d\":-0.5E+10}", true},
    {"SameNameInOtherObjects", "{\"a\":{\"a\":1},\"b\":{\"a\":2}}", true},
    {"LeadingZero", "{\"a\":01}", false},
    {"DuplicateName", "{\"a\":1,\"a\":2}", false},
    {"CommaBeforeBracket", "{\"a\":[1,]}", false},
    {"CommaBeforeBrace", "{\"a\":1,}", false},
    {"TopLevelArray", "[1]", false},
    {"TopLevelNumber", "1", false},
    {"TextAfter", "{} x", false},
    {"MinusWithoutDigit", "{\"a\":-}", false},
    {"FractionWithoutDigit", "{\"a\":1.}", false},
    {"ExponentWithoutDigit", "{\"a\":1e+}", false},
    {"UnquotedName", "{a:1}", false},
    {"UnclosedString", "{\"a\":\"x}", false},
    {"MissingColon", "{\"a\" 1}", false},
    {"Empty", "", false},
};

class JsonValidateTest : public testing::TestWithParam<ValidCase>
{
};

TEST_P(JsonValidateTest, AcceptsOnlyStrictObjectTexts)
{
    EXPECT_EQ(GetParam().valid, Atf::isJsonObjectText(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Texts, JsonValidateTest, testing::ValuesIn(validCases),
                         [](const testing::TestParamInfo<ValidCase>& info) { return std::string(info.param.name); });

std::string nested(const char* open, const char* close, int depth, const char* inner)
{
    std::string text = "{\"a\":";
    for (int i = 1; i < depth; ++i)
        text += open;
    text += inner;
    for (int i = 1; i < depth; ++i)
        text += close;
    return text + "}";
}

TEST(JsonValidateTest, RefusesTextsNestedDeeperThanTheLimit)
{
    EXPECT_TRUE(Atf::isJsonObjectText(nested("[", "]", 512, "1").c_str()));
    EXPECT_FALSE(Atf::isJsonObjectText(nested("[", "]", 513, "1").c_str()));
    EXPECT_FALSE(Atf::isJsonObjectText(nested("[", "]", 100000, "1").c_str()));
    const uint32_t saved = Atf::JsonSettings::maxDepth;
    Atf::JsonSettings::maxDepth = 2;
    EXPECT_TRUE(Atf::isJsonObjectText("{\"a\":[1]}"));
    EXPECT_FALSE(Atf::isJsonObjectText("{\"a\":[[1]]}"));
    Atf::JsonSettings::maxDepth = saved;
}

TEST(JsonReaderTest, CutsDeeplyNestedTextsWithoutRecursion)
{
    const std::string text = nested("[", "]", 200000, "1");
    EXPECT_EQ("\"a\":" + text.substr(5, text.size() - 6), membersOf(text.c_str()));
    EXPECT_EQ("could not find closing bracket ']' in '1'", errorOf([] {
                  Atf::JsonReader r(nested("[", "", 200000, "1").c_str());
              }));
}

TEST(JsonReaderTest, TakesMembersByNameWithBlanks)
{
    Atf::JsonReader reader("{ \"a\" : 1 , \"b\" : \"x\" }");
    int32_t a = 0;
    PString b;
    EXPECT_TRUE(reader.takeINT32("a", a));
    EXPECT_TRUE(reader.takeString("b", b));
    EXPECT_EQ(1, a);
    EXPECT_STREQ("x", b.c_str());
    EXPECT_FALSE(reader.takeINT32("a", a));
    EXPECT_EQ(0u, reader.memberCount());
}

TEST(JsonReaderTest, SecondMemberOfTheSameNameIsTakenNext)
{
    Atf::JsonReader reader("{\"a\":1,\"b\":2,\"a\":3}");
    int32_t v = 0;
    ASSERT_TRUE(reader.takeINT32("a", v));
    EXPECT_EQ(1, v);
    PString left;
    reader.remainingText(left);
    EXPECT_STREQ("\"b\":2, \"a\":3", left.c_str());
    ASSERT_TRUE(reader.takeINT32("a", v));
    EXPECT_EQ(3, v);
    PString rest;
    reader.remainingText(rest);
    EXPECT_STREQ("\"b\":2", rest.c_str());
}

TEST(JsonReaderTest, BareNameGivesTheValueAfterItsColon)
{
    Atf::JsonReader reader("{msgId:7,msgBody : {} }");
    uint32_t id = 0;
    PString body;
    EXPECT_TRUE(reader.takeUINT32("msgId", id));
    EXPECT_TRUE(reader.takeField("msgBody", body));
    EXPECT_EQ(7u, id);
    EXPECT_STREQ("{}", body.c_str());
}

TEST(JsonReaderTest, NameIsComparedRawAndWhole)
{
    Atf::JsonReader reader("{\"ab\":1,\"a\\u0062\":2,\"a\" :3}");
    EXPECT_EQ(2, reader.findField("a"));
    EXPECT_EQ(0, reader.findField("ab"));
    EXPECT_EQ(1, reader.findField("a\\u0062"));
    EXPECT_EQ(-1, reader.findField("b"));
}

TEST(JsonReaderTest, ConvertsEveryType)
{
    Atf::JsonReader reader("{\"c\":\"\\\"\",\"c1\":\"x\",\"cn\":-1,\"i8\":-128,\"b\":-1,\"u16\":-32768,\"u32\":4294967295,"
                           "\"i64\":\"-5\",\"u64\":18446744073709551615,\"blk\":\"AP8=\",\"blkRaw\":AP8,"
                           "\"t\":\"2024-1-2 3:4:5\",\"t0\":\"\",\"d\":\"2024-12-31\",\"bool\":true,"
                           "\"hex\":0x1F}");
    char c = 0, c1 = 0, cn = 0;
    int8_t i8 = 0;
    uint8_t b = 0;
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    int64_t i64 = 0;
    uint64_t u64 = 0;
    PBlock blk, blkRaw;
    CommSrvTime t, t0;
    t._wday = 6;
    t0._year = 1;
    t0._wday = 6;
    CommSrvDate d;
    bool flag = false;
    int32_t hex = 0;
    ASSERT_TRUE(reader.takeChar("c", c) && reader.takeChar("c1", c1) && reader.takeChar("cn", cn) && reader.takeINT8("i8", i8) &&
                reader.takeBYTE("b", b) && reader.takeUINT16("u16", u16) && reader.takeUINT32("u32", u32) &&
                reader.takeINT64("i64", i64) && reader.takeUINT64("u64", u64) && reader.takePBlock("blk", blk) &&
                reader.takePBlock("blkRaw", blkRaw) && reader.takeSrvTime("t", t) && reader.takeSrvTime("t0", t0) &&
                reader.takeSrvDate("d", d) && reader.takeBool("bool", flag) && reader.takeINT32("hex", hex));
    EXPECT_EQ('"', c);
    EXPECT_EQ('x', c1);
    EXPECT_EQ('\xFF', cn);
    EXPECT_EQ(-128, i8);
    EXPECT_EQ(255, b);
    EXPECT_EQ(32768, u16);
    EXPECT_EQ(4294967295u, u32);
    EXPECT_EQ(-5, i64);
    EXPECT_EQ(UINT64_MAX, u64);
    ASSERT_EQ(2u, blk.size());
    EXPECT_EQ(0x00, blk.ptr()[0]);
    EXPECT_EQ(0xFF, blk.ptr()[1]);
    EXPECT_EQ(2u, blkRaw.size());
    EXPECT_EQ(2024, t._year);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6}),
              (std::vector<int>{t._month, t._day, t._hour, t._minute, t._second, t._wday}));
    EXPECT_EQ(0, t0._year);
    EXPECT_EQ(0, t0._wday);
    EXPECT_EQ(2024, d._year);
    EXPECT_EQ(12, d._month);
    EXPECT_EQ(31, d._day);
    EXPECT_TRUE(flag);
    EXPECT_EQ(31, hex);
}

TEST(JsonReaderTest, ReadsWhatTheComposerWrites)
{
    PString text;
    const CommSrvTime t{5, 6, 7, 8, 9, 10, 0};
    PBlock blk;
    blk._realloc(3)[0] = 1;
    blk.ptr()[1] = 2;
    blk.ptr()[2] = 3;
    Atf::JsonComposer(text, true)
        .composeString("s", "\x10\xF0\x9F\x98\x80 \"q\" \xC3\xA9/\\")
        .composeChar("c", '"')
        .composeChar("c2", '\\')
        .composeInt("i", -7)
        .composeInt64("i64", INT64_MIN)
        .composeUint64("u64", UINT64_MAX)
        .composePBlock("blk", blk)
        .composeSrvTime("t", t)
        .composeSrvDate("d", CommSrvDate{1999, 1, 1})
        .composeBool("b", false);
    ASSERT_TRUE(Atf::isJsonObjectText(text.c_str())) << text.c_str();
    Atf::JsonReader reader(text.c_str());
    PString s;
    char c = 0;
    int32_t i = 0;
    int64_t i64 = 0;
    uint64_t u64 = 0;
    PBlock blkBack;
    CommSrvTime tBack;
    CommSrvDate dBack;
    bool b = true;
    ASSERT_TRUE(reader.takeString("s", s) && reader.takeChar("c", c) && reader.takeINT32("i", i) &&
                reader.takeINT64("i64", i64) && reader.takeUINT64("u64", u64) && reader.takePBlock("blk", blkBack) &&
                reader.takeSrvTime("t", tBack) && reader.takeSrvDate("d", dBack) && reader.takeBool("b", b));
    EXPECT_STREQ("\x10\xF0\x9F\x98\x80 \"q\" \xC3\xA9/\\", s.c_str());
    char c2 = 0;
    EXPECT_TRUE(reader.takeChar("c2", c2));
    EXPECT_EQ('"', c);
    EXPECT_EQ('\\', c2);
    EXPECT_EQ(-7, i);
    EXPECT_EQ(INT64_MIN, i64);
    EXPECT_EQ(UINT64_MAX, u64);
    EXPECT_EQ(3u, blkBack.size());
    EXPECT_TRUE(t == tBack);
    EXPECT_EQ(1999, dBack._year);
    EXPECT_FALSE(b);
}

TEST(JsonReaderTest, ReadsArrayElementsInOrder)
{
    Atf::JsonReader reader("[\"a\",\"b\"]");
    PString name, value;
    EXPECT_TRUE(reader.nextString(name, value));
    EXPECT_STREQ("a", value.c_str());
    EXPECT_TRUE(reader.nextString(name, value));
    EXPECT_STREQ("b", value.c_str());
    EXPECT_TRUE(name.isEmpty());
    EXPECT_FALSE(reader.nextString(name, value));
}

TEST(JsonReaderTest, NextFormsHandBackNamesAndNameTheMemberInRangeErrors)
{
    Atf::JsonReader reader("{\"x\":1,\"y\":{\"z\":[1]},\"big\":300}");
    PString name, raw;
    int32_t x = 0;
    ASSERT_TRUE(reader.nextINT32(name, x));
    EXPECT_STREQ("x", name.c_str());
    EXPECT_EQ(1, x);
    ASSERT_TRUE(reader.nextPair(name, raw));
    EXPECT_STREQ("y", name.c_str());
    EXPECT_STREQ("{\"z\":[1]}", raw.c_str());
    uint8_t big = 0;
    EXPECT_EQ("json field 'big': value 300 is not a valid BYTE string (out of scope)!",
              errorOf([&] { reader.nextBYTE(name, big); }));
    EXPECT_EQ(0u, reader.memberCount());
}

TEST(JsonReaderTest, MemberThatFailsIsRemovedAlready)
{
    Atf::JsonReader reader("{\"bad\\u12\":1,\"x\":true,\"y\":2}");
    PString name;
    int32_t v = 0;
    EXPECT_THROW(reader.nextINT32(name, v), PError);
    bool flag = false;
    EXPECT_THROW(reader.takeBool("y", flag), PError);
    EXPECT_EQ(1u, reader.memberCount());
    EXPECT_TRUE(reader.nextBool(name, flag));
    EXPECT_TRUE(flag);
}

TEST(JsonReaderTest, NestedArrayElementsAreReadByANewReader)
{
    Atf::JsonReader reader("[{\"a\":1},{\"a\":2}]");
    PString element;
    int sum = 0;
    while (reader.nextArrayMember(element)) {
        Atf::JsonReader inner(element.c_str());
        int32_t a = 0;
        ASSERT_TRUE(inner.takeINT32("a", a));
        sum += a;
    }
    EXPECT_EQ(3, sum);
}

TEST(JsonReaderTest, PairsSplitOnlyOneQuotedName)
{
    struct Row
    {
        const char* member;
        const char* name;
        const char* value;
    };
    const Row rows[] = {
        {"\"a\" : 1 ", "a", "1"},
        {"\"a\\\"b\":2", "a\"b", "2"},
        {"\"a:b\":3", "", "\"a:b\":3"},
        {"\"a\"x:4", "", "\"a\"x:4"},
        {"a:5", "", "a:5"},
        {"\"s\"", "", "\"s\""},
    };
    for (const Row& row : rows) {
        PString name("old"), value;
        Atf::parsePair(row.member, name, value);
        EXPECT_STREQ(row.name, name.c_str()) << row.member;
        EXPECT_STREQ(row.value, value.c_str()) << row.member;
    }
}

TEST(JsonReaderTest, ThrowFormattedCutsLongTexts)
{
    const std::string longText(10000, 'x');
    const std::string message = errorOf([&] { Atf::throwFormatted("%s", longText.c_str()); });
    EXPECT_EQ(std::string(8191, 'x'), message);
}
}
