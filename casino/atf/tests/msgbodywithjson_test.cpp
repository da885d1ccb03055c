#include "casino/atf/msgbodywithjson.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "casino/atf/bodyorjsonparser.h"
#include "casino/atf/i18npstring.h"
#include "protocols/tests/atfbase/atftestbytes.h"
#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/tests/plogtestutil.h"

namespace
{
constexpr char goldJson[] = "{\"i18n\":[{\"locale\":0,\"msg\":\"Gold\"}]}";
const Bytes goldWire{0, 0, 0, 1, 0, 0, 0, 0, 'G', 'o', 'l', 'd', 0};

class MsgBodyWithJSONTest : public testing::Test
{
protected:
    void SetUp() override { PLogInit(new PLogFile(logPath.c_str(), 0)); }
    void TearDown() override { PLogDestroy(); }

    std::string logText()
    {
        PLogDestroy();
        return readFile(logPath);
    }

    LogTestDir dir;
    std::string logPath = dir.path("atf.log");
};

TEST_F(MsgBodyWithJSONTest, FirstMemberOpensTheObject)
{
    MsgBodyWithJSON body;
    body.composeI18nPString("prize", I18nPString("Gold", 0));
    EXPECT_EQ(goldWire, contentOf(body));
    EXPECT_EQ(std::string("{\"prize\":") + goldJson + "}", body.json.c_str());
    EXPECT_EQ(goldWire.size(), body.sz);
}

TEST_F(MsgBodyWithJSONTest, LaterMemberGoesBeforeTheClosingBrace)
{
    MsgBodyWithJSON body;
    body.composeI18nPString("a", I18nPString("Gold", 0)).composeI18nPString("b", I18nPString("Gold", 0));
    EXPECT_EQ(std::string("{\"a\":") + goldJson + ",\"b\":" + goldJson + "}", body.json.c_str());
    EXPECT_EQ(2 * goldWire.size(), body.sz);
    EXPECT_EQ(body._size(), body.sz);
}

TEST_F(MsgBodyWithJSONTest, OutOfStepBodyLosesItsJsonAndLogsButKeepsTheBinaryValue)
{
    MsgBodyWithJSON body;
    body.composeI18nPString("a", I18nPString("Gold", 0));
    body.composeUINT32(7);
    body.composeI18nPString("b", I18nPString("Gold", 0));

    EXPECT_TRUE(body.json.isEmpty());
    EXPECT_EQ(0u, body.sz);
    EXPECT_EQ(2 * goldWire.size() + 4, body._size());
    EXPECT_NE(std::string::npos,
              logText().find(std::string("Warning: appendJSONString() ignores json string composition: '\"b\":") +
                             goldJson + "'"));
}

TEST_F(MsgBodyWithJSONTest, AppendJsonStringCases)
{
    struct Row
    {
        const char* name;
        const char* json;
        uint32_t sz;
        const char* member;
        const char* jsonAfter;
        uint32_t szAfter;
    };
    // Every row appends at size 3 (before) to size 9 (after).
    const Row rows[] = {
        {"EmptyTextOpensTheObject", "", 3, "\"m\":1", "{\"m\":1}", 9},
        {"EmptyMemberOnEmptyTextGivesAnEmptyObject", "", 3, "", "{}", 9},
        {"EmptyMemberLeavesTheText", "{\"a\":1}", 3, "", "{\"a\":1}", 9},
        {"MemberJoinsTheObject", "{\"a\":1}", 3, "\"m\":2", "{\"a\":1,\"m\":2}", 9},
        {"OutOfStepDropsTheText", "{\"a\":1}", 2, "\"m\":2", "", 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        MsgBodyWithJSON body;
        body.json.assign(row.json);
        body.sz = row.sz;
        body.appendJSONString(3, row.member, 9);
        EXPECT_STREQ(row.jsonAfter, body.json.c_str());
        EXPECT_EQ(row.szAfter, body.sz);
    }
}

TEST_F(MsgBodyWithJSONTest, AppendJsonStringAssertions)
{
    struct Row
    {
        const char* name;
        const char* json;
        const char* member;
        const char* message;
    };
    const Row rows[] = {
        {"NullMember", "{}", nullptr, "Assertion failed: , file casino/atf/UserDefStructs, line 992"},
        {"TextNotClosed", "{\"a\":1", "\"m\":2", "Assertion failed: , file casino/atf/UserDefStructs, line 1006"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        MsgBodyWithJSON body;
        body.json.assign(row.json);
        try
        {
            body.appendJSONString(0, row.member, 5);
            ADD_FAILURE() << "no assertion";
        }
        catch (const PAssert& e)
        {
            EXPECT_STREQ(row.message, e.message());
        }
        EXPECT_STREQ(row.json, body.json.c_str());
        EXPECT_EQ(0u, body.sz);
    }
}

// The nested content of a value composed with the given flag.
Bytes nestedContent(const MsgBodyWithJSON& value, bool composeFlag)
{
    CommMsgBody out;
    value.composeMsg(out, composeFlag);
    const Bytes all = contentOf(out);
    return Bytes(all.begin() + 5, all.end());
}

MsgBodyWithJSON readBack(const MsgBodyWithJSON& value, bool composeFlag)
{
    CommMsgBody out;
    value.composeMsg(out, composeFlag);
    CommMsgParser parser(out);
    MsgBodyWithJSON back;
    back.parseMsg(parser);
    return back;
}

MsgBodyWithJSON withJson(const Bytes& binary, const char* json)
{
    MsgBodyWithJSON v;
    v.set(bodyOf(binary), PString(json));
    return v;
}

TEST(MsgBodyWithJSONWire, ExtendedFormIsWrittenByteForByteAndReadBack)
{
    // a: INT32 5, b: "x" composed with their JSON members.
    const MsgBodyWithJSON v = withJson({0, 0, 0, 5, 'x', 0}, "{\"a\":5,\"b\":\"x\"}");
    ASSERT_EQ(v.json.length(), 15u);
    Bytes expected{0, 0, 0, 5, 'x', 0, 0xFF, 0, 0, 0, 22, 0, 0, 0, 6, 0, 0};
    for (const char* c = v.json.c_str(); *c; ++c)
        expected.push_back(static_cast<uint8_t>(*c));
    expected.insert(expected.end(), {0, 0, 0, 0, 6});
    expected.insert(expected.end(), 8, 0xFE);
    ASSERT_EQ(expected.size(), 45u);
    EXPECT_EQ(nestedContent(v, false), expected);
    EXPECT_TRUE(readBack(v, false).equals(v));

    const MsgBodyWithJSON emptyObject = withJson({}, "{}");
    EXPECT_EQ(emptyObject.sz, 0u);
    const Bytes content = nestedContent(emptyObject, false);
    EXPECT_EQ(content.size(), 26u);
    const MsgBodyWithJSON back = readBack(emptyObject, false);
    EXPECT_STREQ(back.json.c_str(), "{}");
    EXPECT_EQ(back.sz, 0u);
}

TEST(MsgBodyWithJSONWire, EdgeCasesOfTheWireForm)
{
    const MsgBodyWithJSON defaults;
    EXPECT_TRUE(nestedContent(defaults, false).empty());
    EXPECT_TRUE(readBack(defaults, false).equals(defaults));

    const MsgBodyWithJSON valid = withJson({1, 2}, "{\"a\":1}");
    const MsgBodyWithJSON plain = readBack(valid, true);
    EXPECT_EQ(contentOf(plain), (Bytes{1, 2})) << "the compose flag leaves the JSON text out";
    EXPECT_TRUE(plain.json.isEmpty());
    EXPECT_EQ(plain.sz, 0u);

    // A binary content that happens to read as an extension goes with an empty one behind it.
    const Bytes lookalike = nestedContent(withJson({}, "{}"), false);
    const MsgBodyWithJSON tricky = withJson(lookalike, "");
    const MsgBodyWithJSON trickyBack = readBack(tricky, true);
    EXPECT_EQ(contentOf(trickyBack), lookalike);
    EXPECT_TRUE(trickyBack.json.isEmpty());
    EXPECT_EQ(trickyBack.sz, 0u);

    // sz 0 with a text behind a binary part is not the extended form.
    Bytes forged{7, 0xFF, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, '{', '}', 0, 0, 0, 0, 1};
    forged.insert(forged.end(), 8, 0xFE);
    uint32_t b, s;
    const char* text;
    EXPECT_FALSE(MsgBodyWithJSON::findJSONExtension(bodyOf(forged), b, s, text));
    CommMsgBody wrapped;
    wrapped.composeMsgBody(bodyOf(forged));
    CommMsgParser parser(wrapped);
    MsgBodyWithJSON received;
    received.parseMsg(parser);
    EXPECT_EQ(contentOf(received), forged);
    forged[9] = 1; // sz = B
    const CommMsgBody accepted = bodyOf(forged);
    EXPECT_TRUE(MsgBodyWithJSON::findJSONExtension(accepted, b, s, text));
    EXPECT_EQ(b, 1u);
    EXPECT_STREQ(text, "{}");
}

TEST(MsgBodyWithJSONWire, BoundedReadNamesTheFieldAndBothSizes)
{
    const struct
    {
        const char* name;
        MsgBodyWithJSON value;
        bool composeFlag;
        size_t maxSize;
        const char* error;
        size_t binaryAfter;
    } rows[] = {
        {"extended within", withJson({1, 2}, "{\"a\":1}"), false, 7, "", 2},
        {"extended too big", withJson({1, 2}, "{\"a\":1}"), false, 6, "f MsgBodyWithJSON is too big: (2,7), maxsize=6", 0},
        {"plain too big", withJson({1, 2, 3}, ""), true, 2, "f MsgBodyWithJSON is too big: msz=3, maxsize=2", 3},
        {"no limit", withJson({1, 2, 3}, ""), true, 0, "", 3},
    };
    for (const auto& row : rows)
    {
        CommMsgBody out;
        row.value.composeMsg(out, row.composeFlag);
        CommMsgParser parser(out);
        MsgBodyWithJSON back;
        EXPECT_EQ(errorText([&] { back.parseMsg(parser, row.maxSize, "f"); }), row.error) << row.name;
        EXPECT_EQ(back._size(), row.binaryAfter) << row.name;
    }
}

TEST(MsgBodyWithJSONWire, ValueOperations)
{
    MsgBodyWithJSON a = withJson({1}, "{\"a\":1}");
    MsgBodyWithJSON b = a;
    EXPECT_TRUE(a.equals(b));
    b.sz = 0;
    EXPECT_FALSE(a.equals(b)) << "values that differ only in sz";
    EXPECT_TRUE(a.hasValidJSON());
    EXPECT_FALSE(b.hasValidJSON());
    EXPECT_STREQ(b.getJSONString(), "{}");

    CommMsgBody body;
    PString text;
    MsgBodyWithJSON noJson = withJson({4}, "");
    noJson.moveTo(body, text);
    EXPECT_STREQ(text.c_str(), "{}");
    EXPECT_EQ(contentOf(body), Bytes{4});

    MsgBodyWithJSON taken;
    taken.moveFrom(a);
    EXPECT_STREQ(taken.json.c_str(), "{\"a\":1}");
    EXPECT_EQ(taken.sz, 1u);
    EXPECT_TRUE(a.json.isEmpty());

    taken.composeUINT32(9);
    PString out;
    EXPECT_STREQ(taken.toJSONString(out), "{}") << "out of step";

    MsgBodyWithJSON merged = withJson({1}, "{\"a\":1}");
    merged.append(withJson({2}, "{\"b\":2}"));
    EXPECT_STREQ(merged.json.c_str(), "{\"a\":1,\"b\":2}");
    EXPECT_EQ(contentOf(merged), (Bytes{1, 2}));
    merged.clear();
    EXPECT_TRUE(merged.equals(MsgBodyWithJSON()));
}

TEST(MsgBodyWithJSONWire, ComposeWithNameWritesBothFormsOfEveryType)
{
    CommSrvTime time;
    time._year = 2026;
    time._month = 1;
    time._day = 2;
    time._hour = 3;
    CommSrvDate date;
    date._year = 2026;
    date._month = 12;
    date._day = 17;
    PBlock block;
    memcpy(block.alloc(3), "\x01\x02\x03", 3);
    const MsgBodyWithJSON inner = withJson({7}, "{\"i\":1}");
    const struct
    {
        const char* name;
        std::function<void(MsgBodyWithJSON&)> compose;
        Bytes binary;
        const char* json;
    } rows[] = {
        {"char", [](MsgBodyWithJSON& v) { v.composeWithName("m", 'c'); }, {'c'}, "{\"m\":\"c\"}"},
        {"INT8", [](MsgBodyWithJSON& v) { v.composeWithName("m", int8_t{-2}); }, {0xFE}, "{\"m\":-2}"},
        {"BYTE", [](MsgBodyWithJSON& v) { v.composeWithName("m", uint8_t{200}); }, {200}, "{\"m\":200}"},
        {"bool", [](MsgBodyWithJSON& v) { v.composeWithName("m", true); }, {1}, "{\"m\":true}"},
        {"INT16", [](MsgBodyWithJSON& v) { v.composeWithName("m", int16_t{-1}); }, {0xFF, 0xFF}, "{\"m\":-1}"},
        {"UINT16", [](MsgBodyWithJSON& v) { v.composeWithName("m", uint16_t{258}); }, {1, 2}, "{\"m\":258}"},
        {"INT32", [](MsgBodyWithJSON& v) { v.composeWithName("m", int32_t{5}); }, {0, 0, 0, 5}, "{\"m\":5}"},
        {"UINT32", [](MsgBodyWithJSON& v) { v.composeWithName("m", uint32_t{4000000000u}); }, {0xEE, 0x6B, 0x28, 0}, "{\"m\":4000000000}"},
        {"INT64", [](MsgBodyWithJSON& v) { v.composeWithName("m", int64_t{-2}); }, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}, "{\"m\":\"-2\"}"},
        {"UINT64", [](MsgBodyWithJSON& v) { v.composeWithName("m", uint64_t{UINT64_MAX - 1}); }, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}, "{\"m\":\"18446744073709551614\"}"},
        {"string", [](MsgBodyWithJSON& v) { v.composeWithName("m", "x"); }, {'x', 0}, "{\"m\":\"x\"}"},
        {"block", [&](MsgBodyWithJSON& v) { v.composeWithName("m", block); }, {0, 0, 0, 3, 1, 2, 3}, "{\"m\":\"AQID\"}"},
        {"time", [&](MsgBodyWithJSON& v) { v.composeWithName("m", time); }, {0x07, 0xEA, 1, 2, 3, 0, 0, 0}, "{\"m\":\"2026-01-02 03:00:00\"}"},
        {"date", [&](MsgBodyWithJSON& v) { v.composeWithName("m", date); }, {0x07, 0xEA, 12, 17}, "{\"m\":\"2026-12-17\"}"},
        {"body with JSON", [&](MsgBodyWithJSON& v) { v.composeWithName("m", inner); }, {0xFF, 0, 0, 0, 1, 7}, "{\"m\":{\"i\":1}}"},
        {"two members", [](MsgBodyWithJSON& v) { v.composeWithName("a", int32_t{5}).composeWithName("b", "x"); }, {0, 0, 0, 5, 'x', 0}, "{\"a\":5,\"b\":\"x\"}"},
    };
    for (const auto& row : rows)
    {
        MsgBodyWithJSON v;
        row.compose(v);
        EXPECT_EQ(contentOf(v), row.binary) << row.name;
        EXPECT_STREQ(v.json.c_str(), row.json) << row.name;
        EXPECT_EQ(v.sz, row.binary.size()) << row.name;
        EXPECT_TRUE(v.hasValidJSON()) << row.name;
    }
}

TEST(MsgBodyWithJSONWire, JsonMemberValueBecomesTheJsonText)
{
    MsgBodyWithJSON v = withJson({1}, "{}");
    v.parseFromJSONString(PString("\"{\\\"a\\\":1}\""));
    EXPECT_STREQ(v.json.c_str(), "{\"a\":1}");
    EXPECT_EQ(v._size(), 0u);
    EXPECT_TRUE(v.hasValidJSON());
    v.parseFromJSONString(PString("{\"b\":2}"));
    EXPECT_STREQ(v.json.c_str(), "{\"b\":2}");
}

TEST(MsgBodyWithJSONWire, PlainComposeLeavesTheJsonTextOutOfStep)
{
    MsgBodyWithJSON v;
    v.composeWithName("a", int32_t{1});
    v.composeBYTE('z');
    PString json, trace;
    EXPECT_STREQ(v.toJSONString(json), "{}");
    EXPECT_STREQ(v.toTraceString(trace), "{ 00 00 00 01 7A }");
    EXPECT_EQ(nestedContent(v, false), (Bytes{0, 0, 0, 1, 'z'})) << "the plain form";
    PString inStep;
    EXPECT_STREQ(withJson({1}, "{\"a\":1}").toTraceString(inStep), "{\"a\":1}");
}

TEST(MsgBodyWithJSONWire, XmlFormReadsBackAndRefusesStrangers)
{
    const MsgBodyWithJSON v = withJson({'a', 'b'}, "{\"a\":1}");
    PString xml;
    v.toXmlString("f", xml);
    EXPECT_EQ(std::string(xml.c_str()).rfind("<f><msg", 0), 0u) << xml.c_str();
    EXPECT_NE(std::string(xml.c_str()).find("<sz>2</sz></f>"), std::string::npos) << xml.c_str();
    MsgBodyWithJSON back;
    ASSERT_TRUE(back.fromXmlString(PString(std::string(xml.c_str()).substr(3, xml.length() - 7).c_str())));
    EXPECT_TRUE(back.equals(v));
    EXPECT_FALSE(back.fromXmlString(PString("<msg></msg>"))) << "an empty msg";
    EXPECT_FALSE(back.fromXmlString(PString("<other>1</other>")));
}

TEST(MsgBodyWithJSONWire, FieldReaderOverAValueChecksTheBodyAgainstTheJsonText)
{
    MsgBodyWithJSON v;
    v.composeWithName("a", int32_t{5});
    {
        Atf::BodyOrJsonParser reader(v);
        EXPECT_TRUE(reader.isCrossCheck());
        EXPECT_TRUE(reader.isFromBody());
        int32_t a = 0;
        reader.parseINT32("a", a);
        EXPECT_EQ(a, 5);
    }
    MsgBodyWithJSON jsonOnly = withJson({}, "{\"a\":6}");
    jsonOnly.sz = 0;
    Atf::BodyOrJsonParser reader(jsonOnly);
    EXPECT_FALSE(reader.isFromBody());
    int32_t a = 0;
    reader.parseINT32("a", a);
    EXPECT_EQ(a, 6);
    const MsgBodyWithJSON emptyObject = withJson({0, 0, 0, 7}, "{}");
    Atf::BodyOrJsonParser bodyOnly(emptyObject);
    EXPECT_FALSE(bodyOnly.isCrossCheck()) << "\"{}\" is no JSON text to check against";
}
}
