#include "protocols/thinatfstruct.h"

#include <gtest/gtest.h>

#include <string>

#include "protocols/tests/atfbase/atftestbytes.h"
#include "protocols/tests/atfbase/recordingvalidator.h"
#include "protocols/thinatfwalkers.h"

// Named (not anonymous): the bases are instantiated explicitly below.
namespace thintest
{
// Travels in place: a character and a byte.
struct Card : Atf::ThinStruct<Card>
{
    char suit = 0;
    uint8_t rank = 0;
    static constexpr auto atfFields()
    {
        using M = Card;
        return std::tuple{Atf::field("suit", &M::suit), Atf::field("rank", &M::rank)};
    }
};

// Travels as a nested body, empty while it holds its defaults.
struct Seat : Atf::ThinStruct<Seat, Atf::NestedBodyWithDefault>
{
    int8_t seat = -1;
    PString name;
    static constexpr auto atfFields()
    {
        using M = Seat;
        return std::tuple{Atf::field("seat", &M::seat), Atf::field("name", &M::name)};
    }
};

// Every field kind, the limits, a condition and end marks before the first and a middle field.
struct Protocol_MSG_SAMPLE : Atf::ThinMessage<Protocol_MSG_SAMPLE>
{
    static constexpr uint32_t msgId = 42;
    static constexpr const char* msgName = "MSG_SAMPLE";
    char action = '0';
    PString user;
    int32_t rebuy = 0;
    int16_t delta = 0;
    int16_t errCode = 0;
    PString errString;
    uint64_t big = 0;
    int64_t sbig = 0;
    bool flag = false;
    Card card;
    Seat seat;
    CommSrvTime when;
    PBlock blob;
    CommMsgBody extra;
    uint16_t tail = 7;
    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_SAMPLE;
        return std::tuple{Atf::field("action", &M::action).endMark(),
                          Atf::field("user", &M::user).max(5),
                          Atf::field("rebuy", &M::rebuy).range(0, 100),
                          Atf::field("delta", &M::delta).min(-3),
                          Atf::field("errCode", &M::errCode),
                          Atf::field("errString", &M::errString).when(&M::errCode, Atf::nonZero),
                          Atf::field("big", &M::big),
                          Atf::field("sbig", &M::sbig),
                          Atf::field("flag", &M::flag),
                          Atf::field("card", &M::card),
                          Atf::field("seat", &M::seat),
                          Atf::field("when", &M::when),
                          Atf::field("blob", &M::blob),
                          Atf::field("extra", &M::extra),
                          Atf::field("tail", &M::tail).endMark()};
    }
};

// Groups of fields chosen by a kind character; and an empty message.
struct Protocol_MSG_GROUPS : Atf::ThinMessage<Protocol_MSG_GROUPS>
{
    static constexpr uint32_t msgId = 43;
    static constexpr const char* msgName = "MSG_GROUPS";
    char kind = 'A';
    uint32_t a = 0;
    uint8_t flags = 0;
    uint16_t b = 0;
    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_GROUPS;
        return std::tuple{Atf::field("kind", &M::kind), Atf::field("a", &M::a).when(&M::kind, Atf::equalTo('A')),
                          Atf::field("flags", &M::flags),
                          Atf::field("b", &M::b).when(&M::flags, Atf::anyBit(0x4))};
    }
};

struct Protocol_MSG_EMPTY : Atf::ThinMessage<Protocol_MSG_EMPTY>
{
    static constexpr uint32_t msgId = 44;
    static constexpr const char* msgName = "MSG_EMPTY";
    static constexpr auto atfFields() { return std::tuple{}; }
};
}

template struct Atf::ThinStruct<thintest::Card>;
template struct Atf::ThinStruct<thintest::Seat, Atf::NestedBodyWithDefault>;
template struct Atf::ThinMessage<thintest::Protocol_MSG_SAMPLE>;
template struct Atf::ThinMessage<thintest::Protocol_MSG_GROUPS>;
template struct Atf::ThinMessage<thintest::Protocol_MSG_EMPTY>;

namespace
{
using namespace thintest;
Protocol_MSG_SAMPLE filledSample()
{
    Protocol_MSG_SAMPLE m;
    m.action = 'B';
    m.user = "bob";
    m.rebuy = 50;
    m.delta = -2;
    m.errCode = 3;
    m.errString = "oops";
    m.big = UINT64_MAX;
    m.sbig = -1;
    m.flag = true;
    m.card.suit = 'h';
    m.card.rank = 12;
    m.seat.seat = 4;
    m.seat.name = "ann";
    m.when._year = 2026;
    m.when._month = 12;
    m.when._day = 17;
    m.when._hour = 9;
    m.when._minute = 5;
    m.when._second = 0;
    *m.blob._realloc(2) = 1;
    m.extra.composeUINT32(5);
    m.tail = 9;
    return m;
}

constexpr const char* filledTrace = "msgid=MSG_SAMPLE(42),action=B,user=bob,rebuy=50,delta=-2,errCode=3,errString=oops,"
                                    "big=18446744073709551615,sbig=-1,flag=1,card={suit=h,rank=12},seat={seat=4,name=ann},"
                                    "when={2026-12-17 9:5:0},blob={...},extra={CommMsgBody:4},tail=9";

TEST(ThinMessageTest, RoundTripsEveryFieldKind)
{
    const Protocol_MSG_SAMPLE m = filledSample();
    EXPECT_EQ(traced(m), filledTrace);
    CommMsgBody body;
    m.composeMsg(body);
    Protocol_MSG_SAMPLE back;
    CommMsgParser parser(body);
    back.parseMsg(parser);
    EXPECT_TRUE(parser.parseEnded());
    EXPECT_TRUE(back.equals(m));
    EXPECT_EQ(traced(back), filledTrace);
    back.clear();
    EXPECT_TRUE(back.equals(Protocol_MSG_SAMPLE()));
    EXPECT_EQ(back.action, '0');
    EXPECT_EQ(back.tail, 7);
    EXPECT_TRUE(back.seat.atfIsDefault);
}

TEST(ThinMessageTest, WireFormOfTheDefaults)
{
    const Bytes expected = {
        '0',                          // action
        0,                            // user
        0, 0, 0, 0,                   // rebuy
        0, 0,                         // delta
        0, 0,                         // errCode (no errString)
        0, 0, 0, 0, 0, 0, 0, 0,       // big
        0, 0, 0, 0, 0, 0, 0, 0,       // sbig
        0,                            // flag
        0, 0,                         // card in place
        0xFF, 0, 0, 0, 0,             // seat: empty nested body while default
        0, 0, 0, 0, 0, 0, 0, 0,       // when
        0, 0, 0, 0,                   // blob
        0xFF, 0, 0, 0, 0,             // extra
        0, 7};                        // tail
    EXPECT_EQ(composed(Protocol_MSG_SAMPLE()), expected);
    EXPECT_EQ(traced(Protocol_MSG_SAMPLE()), "msgid=MSG_SAMPLE(42),action=0,user=,rebuy=0,delta=0,errCode=0,big=0,sbig=0,"
                                             "flag=0,card={suit=,rank=0},seat={},when={0-0-0 0:0:0},blob={...},"
                                             "extra={CommMsgBody:0},tail=7");
}

TEST(ThinMessageTest, TraceEmptiesTheTextFirstAndAMessageWithoutFieldsShowsItsIdOnly)
{
    PString out("old text");
    EXPECT_STREQ(Protocol_MSG_EMPTY().toTraceString(out), "msgid=MSG_EMPTY(44)");
    EXPECT_TRUE(composed(Protocol_MSG_EMPTY()).empty());
}

TEST(ThinMessageTest, ConditionsDecideComposeParseAndTraceButNotEquality)
{
    Protocol_MSG_GROUPS m;
    m.kind = 'B';
    m.a = 5;
    m.flags = 4;
    m.b = 0x0102;
    EXPECT_EQ(composed(m), (Bytes{'B', 4, 1, 2}));
    EXPECT_EQ(traced(m), "msgid=MSG_GROUPS(43),kind=B,flags=4,b=258");
    Protocol_MSG_GROUPS other = m;
    other.a = 6;
    EXPECT_FALSE(other.equals(m));

    const CommMsgBody body = bodyOf({'A', 0, 0, 0, 9, 3});
    CommMsgParser parser(body);
    Protocol_MSG_GROUPS back;
    back.parseMsg(parser);
    EXPECT_EQ(back.a, 9u);
    EXPECT_EQ(back.flags, 3);
    EXPECT_EQ(back.b, 0);
    EXPECT_TRUE(parser.parseEnded());
}

TEST(ThinMessageTest, EndMarksStopParsingAndKeepTheLaterFields)
{
    struct Case
    {
        const char* name;
        Bytes body;
        char action;
        uint16_t tail;
    };
    const Bytes whole = composed(filledSample());
    const Bytes beforeTail(whole.begin(), whole.end() - 2);
    const Case cases[] = {{"EmptyBody", {}, '0', 7}, {"EndsBeforeTail", beforeTail, 'B', 7}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CommMsgBody body = bodyOf(c.body);
        CommMsgParser parser(body);
        Protocol_MSG_SAMPLE m;
        m.parseMsg(parser);
        EXPECT_EQ(m.action, c.action);
        EXPECT_EQ(m.tail, c.tail);
        RecordingValidator validator;
        PString report;
        CommMsgParser again(body);
        Protocol_MSG_SAMPLE::validateBody(again, &validator, report);
        EXPECT_TRUE(report.isEmpty());
        EXPECT_TRUE(again.parseEnded());
    }
}

TEST(ThinMessageTest, NestedStructWithDefaultMarker)
{
    Seat seat;
    EXPECT_EQ(composed(seat), (Bytes{0xFF, 0, 0, 0, 0}));
    EXPECT_EQ(traced(seat), "{}");
    seat.seat = 2;
    EXPECT_EQ(composed(seat), (Bytes{0xFF, 0, 0, 0, 2, 2, 0}));
    EXPECT_FALSE(seat.atfIsDefault);
    seat.seat = -1;
    EXPECT_EQ(traced(seat), "{seat=-1,name=}") << "a cleared marker is not set again by equal fields";
    seat.clear();
    EXPECT_EQ(traced(seat), "{}");

    const CommMsgBody empty = bodyOf({0xFF, 0, 0, 0, 0});
    Seat parsed;
    parsed.seat = 3;
    parsed.atfIsDefault = false;
    CommMsgParser parser(empty);
    parsed.parseMsg(parser);
    EXPECT_TRUE(parsed.atfIsDefault);
    EXPECT_EQ(parsed.seat, 3) << "an empty nested body leaves the fields";
    EXPECT_EQ(traced(parsed), "{seat=3,name=}") << "the marker is refreshed before the trace";

    RecordingValidator validator;
    PString report;
    CommMsgParser check(empty);
    Seat::validateBody(check, &validator, "MSG.seat", report);
    EXPECT_TRUE(validator.reports.empty());
    EXPECT_TRUE(check.parseEnded());
}

TEST(ThinMessageTest, ValidatingReadReportsEveryFieldInOrder)
{
    const CommMsgBody body = bodyOf(composed(filledSample()));
    CommMsgParser parser(body);
    RecordingValidator validator;
    PString report;
    Protocol_MSG_SAMPLE::validateBody(parser, &validator, report);
    EXPECT_TRUE(parser.parseEnded());
    EXPECT_TRUE(report.isEmpty());
    EXPECT_EQ(validator.asked, (std::vector<std::string>{"message:MSG_SAMPLE", "fields:MSG_SAMPLE"}));
    EXPECT_EQ(validator.reports,
              (std::vector<std::string>{"MSG_SAMPLE.action=66", "MSG_SAMPLE.user=3", "MSG_SAMPLE.rebuy=50",
                                        "MSG_SAMPLE.delta=-2", "MSG_SAMPLE.errCode=3", "MSG_SAMPLE.errString=4",
                                        "MSG_SAMPLE.big=u:18446744073709551615", "MSG_SAMPLE.sbig=-1",
                                        "MSG_SAMPLE.flag=1", "MSG_SAMPLE.card.suit=104", "MSG_SAMPLE.card.rank=12",
                                        "MSG_SAMPLE.seat.seat=4", "MSG_SAMPLE.seat.name=3", "MSG_SAMPLE.blob=2",
                                        "MSG_SAMPLE.extra=4", "MSG_SAMPLE.tail=9"}));
    EXPECT_NE(validator.lastFile.find("thinatfstruct_test.cpp"), std::string::npos);
}

TEST(ThinMessageTest, LimitsOnlyInTheValidatingRead)
{
    struct Case
    {
        const char* name;
        void (*change)(Protocol_MSG_SAMPLE&);
        const char* text;
    };
    const Case cases[] = {
        {"StringTooLong", [](Protocol_MSG_SAMPLE& m) { m.user = "abcdef"; },
         "MSG_SAMPLE.user 6 is greater than max value 5"},
        {"BelowRange", [](Protocol_MSG_SAMPLE& m) { m.rebuy = -1; }, "MSG_SAMPLE.rebuy -1 is not in range [0,100]"},
        {"AboveRange", [](Protocol_MSG_SAMPLE& m) { m.rebuy = 101; }, "MSG_SAMPLE.rebuy 101 is not in range [0,100]"},
        {"BelowMinimum", [](Protocol_MSG_SAMPLE& m) { m.delta = -4; }, "MSG_SAMPLE.delta -4 is less than min value -3"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Protocol_MSG_SAMPLE m;
        c.change(m);
        const CommMsgBody body = bodyOf(composed(m));
        CommMsgParser parser(body);
        Protocol_MSG_SAMPLE back;
        back.parseMsg(parser);
        EXPECT_TRUE(back.equals(m));
        PString report;
        const std::string text = errorText([&] {
            CommMsgParser p(body);
            Protocol_MSG_SAMPLE::validateBody(p, nullptr, report);
        });
        EXPECT_EQ(beforePlace(text), c.text);
        EXPECT_NE(text.find("thinatfstruct_test.cpp line "), std::string::npos);
        RecordingValidator accepting;
        accepting.acceptValues = true;
        CommMsgParser p(body);
        EXPECT_EQ(errorText([&] { Protocol_MSG_SAMPLE::validateBody(p, &accepting, report); }), "");
    }
}

TEST(ThinMessageTest, ValidatorQuestionsDecideWhatIsRead)
{
    Protocol_MSG_SAMPLE m;
    m.user = "toolong";
    const CommMsgBody body = bodyOf(composed(m));

    RecordingValidator declining;
    declining.acceptMessage = false;
    PString report;
    CommMsgParser unmoved(body);
    Protocol_MSG_SAMPLE::validateBody(unmoved, &declining, report);
    EXPECT_EQ(unmoved._shift(), 0u);
    EXPECT_EQ(declining.asked, std::vector<std::string>{"message:MSG_SAMPLE"});

    RecordingValidator silent;
    silent.acceptFields = false;
    CommMsgParser parser(body);
    EXPECT_EQ(beforePlace(errorText([&] { Protocol_MSG_SAMPLE::validateBody(parser, &silent, report); })),
              "MSG_SAMPLE.user 7 is greater than max value 5");
    EXPECT_TRUE(silent.reports.empty());
}

TEST(ThinMessageTest, UnreadBytesGoToTheReport)
{
    Bytes bytes = composed(Protocol_MSG_SAMPLE());
    bytes.insert(bytes.end(), {1, 2, 3});
    const CommMsgBody body = bodyOf(bytes);
    CommMsgParser parser(body);
    PString report("x");
    Protocol_MSG_SAMPLE::validateBody(parser, nullptr, report);
    EXPECT_STREQ(report.c_str(), "xMSG_SAMPLE (3 bytes) ");
}

TEST(ThinMessageTest, BadBytesAreTheBodyReadersErrors)
{
    Bytes badBool = composed(Protocol_MSG_SAMPLE());
    badBool[26] = 2;
    const Bytes shortBody = {'A', 'b'};
    for (const Bytes& bytes : {badBool, shortBody})
    {
        const CommMsgBody body = bodyOf(bytes);
        CommMsgParser parser(body);
        Protocol_MSG_SAMPLE m;
        EXPECT_THROW(m.parseMsg(parser), PParserError);
        CommMsgParser again(body);
        PString report;
        EXPECT_THROW(Protocol_MSG_SAMPLE::validateBody(again, nullptr, report), PParserError);
    }
}

TEST(ThinMessageTest, ValidationEntryKnowsItsMessagesOnly)
{
    const CommMsgBody body = bodyOf(composed(Protocol_MSG_GROUPS()));
    RecordingValidator validator;
    PString report;
    CommMsgParser parser(body);
    EXPECT_FALSE((Atf::validateThinMessage<Protocol_MSG_GROUPS, Protocol_MSG_EMPTY>(99, parser, &validator, report)));
    EXPECT_EQ(parser._shift(), 0u);
    EXPECT_TRUE(validator.asked.empty());
    validator.acceptMessage = false;
    EXPECT_TRUE((Atf::validateThinMessage<Protocol_MSG_GROUPS, Protocol_MSG_EMPTY>(43, parser, &validator, report)));
    EXPECT_EQ(parser._shift(), 0u);
}
}
