#include "casino/atf/bodyorjsonparser.h"

#include <gtest/gtest.h>

#include <string>

#include "casino/atf/msgbodywithjson.h"
#include "protocols/tests/atfbase/atftestbytes.h"
#include "protocols/tests/atfbase/recordingvalidator.h"

namespace
{
const std::string crossCheckFailure = "Assertion failed: , file casino/atf/UserDefStructs";

std::string startOf(const std::string& text, const std::string& prefix)
{
    return text.substr(0, prefix.size());
}

TEST(BodyOrJsonParser, ModesFollowTheBodyAndTheMembers)
{
    const struct
    {
        const char* name;
        Bytes body;
        const char* json;
        bool fromBody;
        bool crossCheck;
        const char* error;
        int32_t a;
    } rows[] = {
        {"body mode, nothing compared", {0, 0, 0, 5}, "", true, false, "", 5},
        {"json mode", {}, "{\"a\":5}", false, true, "", 5},
        {"cross-check mode, values agree", {0, 0, 0, 5}, "{\"a\":5}", true, true, "", 5},
        {"cross-check mode, values differ", {0, 0, 0, 5}, "{\"a\":6}", true, true, crossCheckFailure.c_str(), 5},
        {"cross-check mode, other member", {0, 0, 0, 5}, "{\"b\":6}", true, true, "", 5},
        {"json mode, member absent", {}, "{\"b\":6}", false, true, "json failed to parse field 'a'!", 0},
        {"json mode, out of range", {}, "{\"a\":3000000000}", false, true,
         "json field 'a': value 3000000000 is not a valid INT32 string (out of scope)!", 0},
    };
    for (const auto& row : rows)
    {
        const CommMsgBody body = bodyOf(row.body);
        CommMsgParser parser(body);
        Atf::JsonReader json(row.json);
        Atf::BodyOrJsonParser reader(parser, json);
        EXPECT_EQ(reader.isFromBody(), row.fromBody) << row.name;
        EXPECT_EQ(reader.isCrossCheck(), row.crossCheck) << row.name;
        int32_t a = 0;
        EXPECT_EQ(startOf(errorText([&] { reader.parseINT32("a", a); }), row.error), row.error) << row.name;
        EXPECT_EQ(a, row.a) << row.name;
    }
}

TEST(BodyOrJsonParser, JsonModeReadsByNameUntilNoMemberIsLeft)
{
    const CommMsgBody empty;
    CommMsgParser parser(empty);
    Atf::JsonReader json("{\"a\":5,\"alt\":7}");
    Atf::BodyOrJsonParser reader(parser, json);
    int32_t a = 0, b = 0;
    reader.parseINT32("b", b, "alt").parseINT32("a", a);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 7) << "the alternative name comes first";
    EXPECT_TRUE(reader.parseEnded());
    EXPECT_EQ(errorText([&] { reader.parseINT32("b", b); }), "json failed to parse field 'b'!");
}

TEST(BodyOrJsonParser, TextsBlocksAndBodiesInJsonMode)
{
    const CommMsgBody empty;
    CommMsgParser parser(empty);
    Atf::JsonReader json("{\"a\":\"abcd\",\"b\":\"abcd\",\"k\":\"AQID\",\"m\":{\"x\":1},\"j\":\"{\\\"y\\\":2}\"}");
    Atf::BodyOrJsonParser reader(parser, json);
    PString s;
    EXPECT_EQ(errorText([&] { reader.parseStringN("a", s, 3); }), "a length is too big: parseN len=4, maxsize=3");
    reader.parseStringN("b", s, 0);
    EXPECT_STREQ(s.c_str(), "abcd");
    PBlock block;
    EXPECT_EQ(errorText([&] { reader.parsePBlockN("k", block, 2); }), "k size is too big: parseN sz=3, maxsize=2");
    CommMsgBody kept = bodyOf({9});
    reader.parseMsgBody("m", kept);
    EXPECT_EQ(contentOf(kept), Bytes{9}) << "a body is not carried in JSON";
    MsgBodyWithJSON value;
    reader.parseMsgBodyWithJSON("absent", value);
    EXPECT_TRUE(value.equals(MsgBodyWithJSON()));
    reader.parseMsgBodyWithJSON("j", value);
    EXPECT_STREQ(value.json.c_str(), "{\"y\":2}");
    EXPECT_EQ(value.sz, 0u);
}

TEST(BodyOrJsonParser, BodyWithJsonTextIsBoundedByTheCheckMaxText)
{
    for (size_t maxSize : {size_t{0}, size_t{10}})
    {
        const CommMsgBody empty;
        CommMsgParser parser(empty);
        Atf::JsonReader json("{\"j\":\"{\\\"abcd\\\":12}\"}");
        Atf::BodyOrJsonParser reader(parser, json);
        MsgBodyWithJSON value;
        const std::string error = errorText([&] { reader.parseMsgBodyWithJSON("j", value, maxSize); });
        if (maxSize)
        {
            EXPECT_EQ(startOf(error, "j.length of json 11 is greater than max value 10"),
                      "j.length of json 11 is greater than max value 10");
        }
        else
            EXPECT_EQ(error, "");
    }
}

TEST(BodyOrJsonParser, NestedLevelReadsTheNestedBodyOrTheSameObject)
{
    CommMsgBody nested;
    nested.composeINT32(4);
    CommMsgBody outer;
    outer.composeMsgBody(nested).composeINT32(8);
    CommMsgParser parser(outer);
    Atf::JsonReader none("");
    Atf::BodyOrJsonParser reader(parser, none);
    int32_t a = 0, b = 0;
    {
        Atf::BodyOrJsonParser level = Atf::BodyOrJsonParser::openNested(reader);
        level.parseINT32("a", a);
        EXPECT_TRUE(level.parseEnded());
    }
    reader.parseINT32("b", b);
    EXPECT_EQ(a, 4);
    EXPECT_EQ(b, 8);

    const CommMsgBody empty;
    CommMsgParser emptyParser(empty);
    Atf::JsonReader json("{\"a\":5}");
    Atf::BodyOrJsonParser jsonReader(emptyParser, json);
    Atf::BodyOrJsonParser level = Atf::BodyOrJsonParser::openNested(jsonReader);
    level.parseINT32("a", a);
    EXPECT_EQ(a, 5);
}

TEST(BodyOrJsonParser, ArrayElements)
{
    const CommMsgBody empty;
    CommMsgParser parser(empty);
    Atf::JsonReader array("[1,2]");
    Atf::BodyOrJsonParser reader(parser, array);
    int32_t v = 0;
    reader.parseArrayElement(v);
    EXPECT_EQ(v, 1);
    reader.parseArrayElement(v);
    EXPECT_EQ(v, 2);
    EXPECT_EQ(errorText([&] { reader.parseArrayElement(v); }), "json failed to parse array memeber field!");

    Atf::JsonReader named("[\"k\":1]");
    Atf::BodyOrJsonParser namedReader(parser, named);
    EXPECT_EQ(errorText([&] { namedReader.parseArrayElement(v); }), "array member must not be a name:value pair -- 'k' : '1'");

    const struct
    {
        const char* array;
        const char* error;
    } shown[] = {
        {"[\"k\":\"ab\"]", "array member must not be a name:value pair -- 'k' : '\"ab\"'"},
        {"[\"k\":-3]", "array member must not be a name:value pair -- 'k' : '-3'"},
    };
    PString text;
    int64_t number;
    Atf::JsonReader textArray(shown[0].array);
    EXPECT_EQ(errorText([&] { Atf::JsonReader::parseArrayMember(textArray, text); }), shown[0].error);
    Atf::JsonReader numberArray(shown[1].array);
    EXPECT_EQ(errorText([&] { Atf::JsonReader::parseArrayMember(numberArray, number); }), shown[1].error);

    const CommMsgBody body = bodyOf({0, 0, 0, 3});
    CommMsgParser bodyParser(body);
    Atf::JsonReader other("[4]");
    Atf::BodyOrJsonParser crossReader(bodyParser, other);
    EXPECT_EQ(startOf(errorText([&] { crossReader.parseArrayElement(v); }), crossCheckFailure), crossCheckFailure);
}

TEST(JsonValidatingReader, ReportsTheMembersNobodyTookUpToTheCap)
{
    PString report;
    {
        Atf::JsonValidatingReader reader("{\"a\":1,\"b\":2}", nullptr, "MSG_X", report);
        int32_t a;
        Atf::jsonValidateField(reader, "a", a);
        EXPECT_EQ(errorText([&] { Atf::jsonValidateField(reader, "c", a); }), "json failed to validate field 'c'!");
    }
    EXPECT_STREQ(report.c_str(), "MSG_X (\"b\":2) ");
    {
        Atf::JsonValidatingReader all("{\"a\":1}", nullptr, "MSG_Y", report);
        int32_t a;
        Atf::jsonValidateField(all, "a", a);
    }
    EXPECT_STREQ(report.c_str(), "MSG_X (\"b\":2) ") << "nothing left, nothing reported";

    PString full;
    full.append(std::string(AtfValidator::maxReportLength - 1, 'y').c_str()).append("x");
    for (int i = 0; i < 2; ++i)
        Atf::JsonValidatingReader reader("{\"a\":1}", nullptr, "MSG_X", full);
    EXPECT_EQ(full.length(), AtfValidator::maxReportLength + 3);
    EXPECT_EQ(std::string(full.c_str()).substr(full.length() - 4), "x...");
}
}
