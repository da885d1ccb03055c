#include "casino/atf/atfi18npstring.h"

#include <gtest/gtest.h>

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
