#include "casino/atf/atfrecord.h"

#include <gtest/gtest.h>

#include <string>

#include "casino/atf/atfrecordwalkers.h"
#include "casino/atf/latfvector.h"
#include "casino/atf/msgbodywithjson.h"
#include "casino/atf/sharedmsgbody.h"
#include "casino/atf/tests/fullpatterntest.h"

// Messages of every field kind, for the pattern's own edge cases.
namespace
{
struct Inner : Atf::Record<Inner>
{
    int32_t v = 0;
    static constexpr auto atfFields() { return std::tuple{Atf::field("v", &Inner::v)}; }
};

struct Protocol_MSG_EMPTY : Atf::Message<Protocol_MSG_EMPTY>
{
    static constexpr uint32_t msgId = 9;
    static constexpr const char* msgName = "MSG_EMPTY";
    static constexpr auto atfFields() { return std::tuple{}; }
};

struct Protocol_MSG_ALL : Atf::Message<Protocol_MSG_ALL>
{
    static constexpr uint32_t msgId = 77;
    static constexpr const char* msgName = "MSG_ALL";

    bool flag = false;
    uint8_t byte = 0;
    int8_t small = 0;
    uint16_t u16 = 0;
    int16_t i16 = 0;
    uint32_t u32 = 0;
    int32_t i32 = -1;
    uint64_t u64 = 0;
    int64_t i64 = 0;
    PString text;
    PString Password;
    PBlock block;
    CommMsgBody body;
    CommSrvTime time;
    CommSrvDate date;
    Inner inner;
    Atf::LAtfVector<PString, 4> names;
    Atf::LAtfVector<int8_t, 1> bytes;
    MsgBodyWithJSON payload;
    Atf::SharedMsgBody shared;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_ALL;
        return std::tuple{Atf::field("flag", &M::flag),          Atf::field("byte", &M::byte),
                          Atf::field("small", &M::small),        Atf::field("u16", &M::u16),
                          Atf::field("i16", &M::i16),            Atf::field("u32", &M::u32),
                          Atf::field("i32", &M::i32),            Atf::field("u64", &M::u64),
                          Atf::field("i64", &M::i64),            Atf::field("text", &M::text),
                          Atf::field("Password", &M::Password),  Atf::field("block", &M::block),
                          Atf::field("body", &M::body),          Atf::field("time", &M::time),
                          Atf::field("date", &M::date),          Atf::field("inner", &M::inner),
                          Atf::field("names", &M::names),        Atf::field("bytes", &M::bytes),
                          Atf::field("payload", &M::payload),    Atf::field("shared", &M::shared)};
    }
};

// The id of MSG_EMPTY under another name.
struct Protocol_MSG_OTHER : Atf::Message<Protocol_MSG_OTHER>
{
    static constexpr uint32_t msgId = 9;
    static constexpr const char* msgName = "MSG_OTHER";
    static constexpr auto atfFields() { return std::tuple{}; }
};

// Every field after the end mark.
struct Protocol_MSG_OPTIONAL : Atf::Message<Protocol_MSG_OPTIONAL>
{
    static constexpr uint32_t msgId = 10;
    static constexpr const char* msgName = "MSG_OPTIONAL";
    int32_t a = 7;
    static constexpr auto atfFields() { return std::tuple{Atf::field("a", &Protocol_MSG_OPTIONAL::a).endMark()}; }
};

Protocol_MSG_ALL filled()
{
    Protocol_MSG_ALL m;
    m.flag = true;
    m.byte = 200;
    m.small = -3;
    m.u16 = 65535;
    m.i16 = -300;
    m.u32 = 4000000000u;
    m.i32 = -5;
    m.u64 = UINT64_MAX - 1;
    m.i64 = -2;
    m.text = "a<b";
    m.Password = "secret";
    memcpy(m.block.alloc(2), "\x01\x02", 2);
    m.body.composeBYTE(0x41);
    m.time._year = 2026;
    m.time._month = 12;
    m.time._day = 17;
    m.date._year = 2025;
    m.date._month = 1;
    m.date._day = 2;
    m.inner.v = 4;
    m.names = {PString("x"), PString("y")};
    m.bytes = {int8_t{5}};
    m.payload.composeWithName("p", int32_t{1});
    m.shared.composeBYTE(3);
    return m;
}

std::string stampedXml(const Atf::MessageProtocol& m, uint64_t ticks, uint32_t mtime)
{
    PString out;
    return m._toXmlString(out, ticks, mtime);
}

TEST(AtfRecord, EveryKindTravelsThroughEveryForm)
{
    const Protocol_MSG_ALL m = filled();
    const std::string trace = traced(m);
    EXPECT_EQ(trace, "msgid=MSG_ALL(77),flag=1,byte=200,small=-3,u16=65535,i16=-300,u32=4000000000,i32=-5,"
                     "u64=18446744073709551614,i64=-2,text=a<b,Password=,block={ 01 02 },body={A},"
                     "time={2026-12-17 0:0:0},date={2025-1-2},inner={v=4},names=[\"x\",\"y\"],bytes=[5],"
                     "payload={\"p\":1},shared={ 03 }")
        << "the password stays out of the trace";
    const std::string json = jsonOf(m);
    EXPECT_NE(json.find("\"u64\":\"18446744073709551614\",\"i64\":\"-2\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"Password\":\"secret\""), std::string::npos) << "JSON keeps the value";
    EXPECT_NE(json.find("\"body\":{},"), std::string::npos) << json;

    // With the compose flag clear the body with JSON takes its JSON text along.
    CommMsgBody body;
    m.composeMsg(body, false);
    Protocol_MSG_ALL fromBody;
    fromBody.parseMsgFromBody(body);
    EXPECT_TRUE(fromBody.equals(m)) << traced(fromBody);
    CommMsgBody plain;
    m.composeMsg(plain, true);
    EXPECT_LT(plain._size(), body._size());

    Protocol_MSG_ALL fromJson;
    fromJson.body.composeBYTE(0x41);
    fromJson.shared.composeBYTE(3);
    fromJson.parseFromJSONString(PString(json.c_str()));
    EXPECT_EQ(fromJson.u64, UINT64_MAX - 1);
    EXPECT_EQ(fromJson.i64, -2);
    EXPECT_STREQ(fromJson.payload.json.c_str(), "{\"p\":1}");
    fromJson.payload = m.payload; // its binary part is not carried in JSON
    EXPECT_TRUE(fromJson.equals(m)) << traced(fromJson);

    const std::string xml = xmlOf(m);
    EXPECT_EQ(xml.rfind("<message><msgid name='MSG_ALL'>77</msgid><struct><flag>1</flag>", 0), 0u) << xml;
    EXPECT_NE(xml.find("<u64>18446744073709551614</u64><i64>-2</i64>"), std::string::npos) << xml;
    Protocol_MSG_ALL fromXml;
    fromXml.Password = "secret";
    ASSERT_TRUE(fromXml.fromXmlString(PString(xml.c_str()))) << xml;
    fromXml.Password = "secret";
    EXPECT_TRUE(fromXml.equals(m)) << traced(fromXml);
}

TEST(AtfRecord, MessageWithoutFields)
{
    const Protocol_MSG_EMPTY m;
    EXPECT_EQ(traced(m), "msgid=MSG_EMPTY(9)");
    EXPECT_EQ(jsonOf(m), "{}");
    EXPECT_EQ(xmlOf(m), "<message><msgid name='MSG_EMPTY'>9</msgid><struct></struct></message>");
    EXPECT_TRUE(composed(m).empty());
    Protocol_MSG_EMPTY back;
    EXPECT_TRUE(back.fromXmlString(PString(xmlOf(m).c_str())));
    EXPECT_TRUE(m.equals(back));
}

TEST(AtfRecord, EnvelopeStampsAndXmlReadFailures)
{
    const Protocol_MSG_EMPTY m;
    EXPECT_EQ(stampedXml(m, 123, 0), "<message><msgid name='MSG_EMPTY'>9</msgid><ticks>123</ticks><struct></struct></message>");
    EXPECT_EQ(stampedXml(m, 0, 5), "<message><msgid name='MSG_EMPTY'>9</msgid><mtime>5</mtime><struct></struct></message>");
    PString stamped;
    m.toXmlString(stamped, true);
    EXPECT_NE(std::string(stamped.c_str()).find("<ticks>"), std::string::npos);

    const struct
    {
        const char* name;
        const char* xml;
        bool empty;
        bool optional;
    } rows[] = {
        {"unknown element", "<message><msgid name='X'>9</msgid><struct><unknown>1</unknown></struct></message>", false,
         false},
        {"text after the elements", "<message><struct><a>1</a>junk</struct></message>", false, false},
        {"no struct and no body", "<message><msgid>9</msgid></message>", false, false},
    };
    for (const auto& row : rows)
    {
        Protocol_MSG_EMPTY e;
        Protocol_MSG_OPTIONAL o;
        EXPECT_EQ(e.fromXmlString(PString(row.xml)), row.empty) << row.name;
        EXPECT_EQ(o.fromXmlString(PString(row.xml)), row.optional) << row.name;
    }
    Protocol_MSG_EMPTY e;
    EXPECT_TRUE(e.fromXmlString(PString("<message><body>abc</body></message>"))) << "the body fallback";
    Protocol_MSG_OPTIONAL o;
    EXPECT_NE(errorText([&] { o.fromXmlString(PString("<message><body>abc</body></message>")); }), "")
        << "three bytes are too few for an INT32";
    Protocol_MSG_ALL all;
    all.flag = true;
    ASSERT_TRUE(all.fromXmlString(PString("<message><struct><flag>true</flag></struct></message>")));
    EXPECT_FALSE(all.flag) << "only a leading 1 reads as true";
}

TEST(AtfRecord, EndMarksLetEveryReadStopWhereItsInputEnds)
{
    Protocol_MSG_OPTIONAL o;
    o.parseFromJSONString(PString("{}"));
    EXPECT_EQ(o.a, 7);
    const CommMsgBody empty;
    o.parseMsgFromBody(empty);
    EXPECT_EQ(o.a, 7);
    Protocol_MSG_ALL all;
    EXPECT_EQ(errorText([&] { all.parseFromJSONString(PString("{}")); }), "json failed to parse field 'flag'!");
    const CommMsgBody shortBody = bodyOf({0, 0});
    EXPECT_NE(errorText([&] { o.parseMsgFromBody(shortBody); }), "");
    const CommMsgBody longBody = bodyOf({0, 0, 0, 1, 9, 9});
    o.parseMsgFromBody(longBody);
    EXPECT_EQ(o.a, 1) << "bytes left over are no error";
}

TEST(AtfRecord, EqualityNeedsTheSameIdAndName)
{
    EXPECT_FALSE(Protocol_MSG_EMPTY().equals(Protocol_MSG_OTHER()));
    EXPECT_TRUE(Protocol_MSG_EMPTY().equals(Protocol_MSG_EMPTY()));
    Protocol_MSG_ALL a = filled();
    a.clear();
    EXPECT_TRUE(a.equals(Protocol_MSG_ALL()));
}

TEST(UnimplementedProtocol, KeepsTheIdAndTheRawBody)
{
    Atf::UnimplementedProtocol m(5);
    m.body.composeBYTE(1).composeBYTE(2);
    EXPECT_EQ(traced(m), "msgid=5,msgbody[size=2]={ 01 02 }");
    EXPECT_EQ(composed(m), (Bytes{1, 2}));
    EXPECT_EQ(jsonOf(m), "{\"msgId\":5,\"body\":{}}");
    EXPECT_STREQ(m.getMsgIdString(), "");
    const std::string xml = xmlOf(m);
    EXPECT_EQ(xml.rfind("<message><msgid>5</msgid><body", 0), 0u) << xml;
    Atf::UnimplementedProtocol fromXml;
    ASSERT_TRUE(fromXml.fromXmlString(PString(xml.c_str())));
    EXPECT_EQ(contentOf(fromXml.body), (Bytes{1, 2}));
    EXPECT_EQ(fromXml.msgId, 0u) << "the id is not read from XML";

    Atf::UnimplementedProtocol fromJson;
    fromJson.body.composeBYTE(7);
    fromJson.parseFromJSONString(PString("{\"msgId\":5,\"body\":{}}"));
    EXPECT_EQ(fromJson.msgId, 5u);
    EXPECT_EQ(fromJson.body._size(), 0u);
    EXPECT_EQ(errorText([&] { fromJson.parseFromJSONString(PString("{\"msgId\":5}")); }),
              "failed to load JSON string: '{\"msgId\":5}' for UnimplementedProtocol.");

    const CommMsgBody source = bodyOf({9, 8, 7});
    CommMsgParser parser(source);
    parser.skip(1);
    Atf::UnimplementedProtocol parsed(5);
    parsed.parseMsg(parser);
    EXPECT_TRUE(parser.parseEnded());
    EXPECT_EQ(contentOf(parsed.body), (Bytes{8, 7}));
    Atf::UnimplementedProtocol same(5);
    same.parseMsgFromBody(bodyOf({8, 7}));
    EXPECT_TRUE(parsed.equals(same));
    EXPECT_FALSE(parsed.equals(Protocol_MSG_EMPTY()));
}
}
