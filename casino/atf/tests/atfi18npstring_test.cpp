#include "casino/atf/atfi18npstring.h"

#include <gtest/gtest.h>

#include "casino/atf/atfrecordwalkers.h"
#include "casino/atf/bodyorjsonparser.h"
#include "casino/atf/msgbodywithjson.h"

#include "protocols/tests/atfbase/atftestbytes.h"
#include "protocols/tests/atfbase/recordingvalidator.h"
#include "protocols/thinatfwalkers.h"

// A thin structure with a localised text between two numbers.
namespace i18nthintest
{
struct Notice : Atf::ThinStruct<Notice>
{
    uint8_t kind = 0;
    I18nPString str;
    uint32_t msgSeqId = 0;
    static constexpr auto atfFields()
    {
        using M = Notice;
        return std::tuple{Atf::field("kind", &M::kind), Atf::field("str", &M::str), Atf::field("msgSeqId", &M::msgSeqId)};
    }
};
}

template struct Atf::ThinStruct<i18nthintest::Notice>;

namespace
{
using i18nthintest::Notice;

TEST(AtfI18nPStringTest, TraceAndBytesOfTheDefault)
{
    PString out("x");
    EXPECT_STREQ(Atf::i18nToTraceString(I18nPString(), out), "x{i18n=[{locale=0,msg=}]}");
    I18nPString two("Hello", 0);
    two.set("Hallo", 3);
    out.clear();
    EXPECT_STREQ(Atf::i18nToTraceString(two, out), "{i18n=[{locale=0,msg=Hello},{locale=3,msg=Hallo}]}");

    CommMsgBody body;
    Atf::FieldForms<I18nPString>::compose(body, I18nPString());
    EXPECT_EQ(contentOf(body), (Bytes{0, 0, 0, 1, 0, 0, 0, 0, 0}));
}

TEST(AtfI18nPStringTest, ThinFieldRoundTripsAndIsNeverReported)
{
    Notice n;
    n.kind = 2;
    n.str.set("Hallo", 3);
    n.msgSeqId = 9;
    CommMsgBody body;
    n.composeMsg(body);
    PString trace;
    EXPECT_STREQ(n.toTraceString(trace), "{kind=2,str={i18n=[{locale=0,msg=},{locale=3,msg=Hallo}]},msgSeqId=9}");

    CommMsgParser parser(body);
    Notice back;
    back.parseMsg(parser);
    EXPECT_TRUE(back.equals(n));
    back.str.set("other", 3);
    EXPECT_FALSE(back.equals(n));
    back.clear();
    EXPECT_TRUE(back.equals(Notice()));

    RecordingValidator validator;
    PString report;
    CommMsgParser check(body);
    Notice::validateBody(check, &validator, "MSG.notifs", report);
    EXPECT_TRUE(check.parseEnded());
    EXPECT_EQ(validator.reports, (std::vector<std::string>{"MSG.notifs.kind=2", "MSG.notifs.msgSeqId=9"}));

    const CommMsgBody cut = bodyOf({2, 0, 0, 0, 1, 0, 0});
    CommMsgParser cutParser(cut);
    EXPECT_THROW(Notice::validateBody(cutParser, nullptr, "MSG.notifs", report), PParserError);
}
}

// A record of the full pattern with a localised text, for the text forms.
namespace i18nfulltest
{
struct Prize : Atf::Record<Prize>
{
    I18nPString prizeName;
    static constexpr auto atfFields() { return std::tuple{Atf::field("prizeName", &Prize::prizeName)}; }
};
}

template struct Atf::Record<i18nfulltest::Prize>;

namespace
{
using i18nfulltest::Prize;

I18nPString helloHallo()
{
    I18nPString v("Hello", 0);
    v.set("Hallo", 3);
    return v;
}

TEST(AtfI18nPStringFull, TextFormsRoundTripInARecord)
{
    Prize p;
    p.prizeName = helloHallo();
    PString xml;
    p.toXmlString("p", xml);
    EXPECT_STREQ(xml.c_str(), "<p><prizeName><i18n><str><locale>0</locale><msg>Hello</msg></str><str><locale>3</locale>"
                              "<msg>Hallo</msg></str></i18n></prizeName></p>");
    PString json;
    p.toJSONString(json);
    EXPECT_STREQ(json.c_str(),
                 "{\"prizeName\":{\"i18n\":[{\"locale\":0,\"msg\":\"Hello\"},{\"locale\":3,\"msg\":\"Hallo\"}]}}");
    Prize fromJson;
    fromJson.parseFromJSONString(json);
    EXPECT_TRUE(fromJson.equals(p));
    Prize fromXml;
    const std::string inner(xml.c_str() + 3, xml.length() - 7);
    ASSERT_TRUE(fromXml.fromXmlString(PString(inner.c_str())));
    EXPECT_TRUE(fromXml.equals(p));
    Prize failing;
    EXPECT_TRUE(failing.fromXmlString(PString("<prizeName><other/></prizeName>"))) << "a failed entry never stops the read";
    EXPECT_TRUE(failing.prizeName == I18nPString());
}

TEST(AtfI18nPStringFull, JsonReadsSetEntriesOverTheValue)
{
    const struct
    {
        const char* name;
        const char* json;
        const char* error;
        const char* trace;
    } rows[] = {
        {"entries set over", "{\"v\":{\"i18n\":[{\"locale\":3,\"msg\":\"Hallo\"}]}}", "",
         "{i18n=[{locale=0,msg=Hello},{locale=3,msg=Hallo}]}"},
        {"empty string resets", "{\"v\":\"\"}", "", "{i18n=[{locale=0,msg=}]}"},
        {"absent member", "{}", "json failed to parse field 'v'!", "{i18n=[{locale=0,msg=Hello}]}"},
        {"entry without msg", "{\"v\":{\"i18n\":[{\"locale\":3}]}}", "json failed to parse field 'msg'!",
         "{i18n=[{locale=0,msg=Hello}]}"},
        {"no i18n member", "{\"v\":{}}", "json failed to parse field 'i18n'!", "{i18n=[{locale=0,msg=Hello}]}"},
        {"named entry", "{\"v\":{\"i18n\":[\"e\":{\"locale\":3,\"msg\":\"H\"}]}}",
         "array member must not be a name:value pair -- 'e' : '{locale=3,msg=H}'", "{i18n=[{locale=0,msg=Hello}]}"},
    };
    for (const auto& row : rows)
    {
        I18nPString v("Hello", 0);
        Atf::JsonReader reader(row.json);
        EXPECT_EQ(errorText([&] { Atf::jsonParseFieldI18n(reader, "v", v); }), row.error) << row.name;
        PString trace;
        EXPECT_STREQ(Atf::i18nToTraceString(v, trace), row.trace) << row.name;
    }
}

TEST(AtfI18nPStringFull, FieldReaderModes)
{
    CommMsgBody body;
    I18nPString("A", 0).compose(body);
    {
        CommMsgParser parser(body);
        Atf::JsonReader json("{\"v\":{\"i18n\":[{\"locale\":0,\"msg\":\"B\"}]}}");
        Atf::BodyOrJsonParser reader(parser, json);
        I18nPString v;
        EXPECT_EQ(errorText([&] { reader.parseI18n("v", v); }).rfind("Assertion failed: , file casino/atf/AtfI18nPString", 0),
                  0u);
    }
    {
        CommMsgParser parser(body);
        Atf::JsonReader json("{\"w\":1}");
        Atf::BodyOrJsonParser reader(parser, json);
        I18nPString v;
        reader.parseI18n("v", v);
        EXPECT_TRUE(v == I18nPString("A", 0)) << "absent under both names: nothing compared";
    }
    const CommMsgBody empty;
    CommMsgParser parser(empty);
    Atf::JsonReader array("[{\"i18n\":[{\"locale\":0,\"msg\":\"C\"}]}]");
    Atf::BodyOrJsonParser reader(parser, array);
    I18nPString element;
    reader.parseI18nArrayElement(element);
    EXPECT_TRUE(element == I18nPString("C", 0));
    EXPECT_EQ(errorText([&] { reader.parseI18nArrayElement(element); }), "json failed to parse array memeber field!");
}

TEST(AtfI18nPStringFull, HolderForwardsAndComposesIntoABodyWithJson)
{
    AtfI18nPString a("Hallo", 3);
    AtfI18nPString b = a;
    EXPECT_TRUE(a.equals(b));
    AtfI18nPString moved = std::move(b);
    EXPECT_TRUE(moved.equals(a));
    EXPECT_TRUE(b.equals(I18nPString())) << "the source keeps a fresh default value";
    EXPECT_TRUE(a.hasLocale(3));
    EXPECT_EQ(a.size(), 2u);

    MsgBodyWithJSON fresh;
    a.composeMsg(fresh);
    EXPECT_STREQ(fresh.json.c_str(), "{\"i18n\":[{\"locale\":0,\"msg\":\"\"},{\"locale\":3,\"msg\":\"Hallo\"}]}");
    EXPECT_EQ(fresh.sz, fresh._size());
    MsgBodyWithJSON filled;
    filled.composeWithName("a", int32_t{1});
    a.composeMsg(filled);
    EXPECT_TRUE(filled.hasValidJSON());
    EXPECT_EQ(std::string(filled.json.c_str()).rfind("{\"a\":1,\"i18n\":[", 0), 0u) << filled.json.c_str();

    CommMsgBody body;
    a.composeMsg(body);
    CommMsgParser parser(body);
    Atf::JsonReader none("");
    Atf::BodyOrJsonParser reader(parser, none);
    AtfI18nPString read;
    read.parseFields(reader);
    EXPECT_TRUE(read.equals(a));
}
}
