#include "protocols/cvl/cvlclientprotocol.h"

#include <gtest/gtest.h>

#include <string>

#include "casino/atf/tests/fullpatterntest.h"
#include "protocols/tests/atfbase/atftestbytes.h"
#include "protocols/tests/atfbase/recordingvalidator.h"

namespace
{
CvlState state(uint32_t tierId, int32_t coins)
{
    CvlState s;
    s.tierId = tierId;
    s.flags = CvlState::notOptedIn | CvlState::newOptInOffer;
    s.currentBoostRemaining = -5;
    s.nextBoostTime = 100;
    s.barProgress = 250;
    s.barTarget = 1000;
    s.doneBarCount = 2;
    s.tierUpEnd = 4000000000u;
    s.orvelCoinBalance = coins;
    return s;
}

Protocol_MSG_LOBBYETC_CLI_NOTIFY_CVL_STATE notifyWith(std::vector<CvlState> states)
{
    Protocol_MSG_LOBBYETC_CLI_NOTIFY_CVL_STATE m;
    m.clientReqId = 9;
    m.notify.properties.assign(states.begin(), states.end());
    return m;
}

Protocol_MSG_LOBBYETC_GET_CVL_STATE_FOR_USER_REPLY stateReply(int16_t errCode, const char* errString)
{
    Protocol_MSG_LOBBYETC_GET_CVL_STATE_FOR_USER_REPLY m;
    m.errCode = errCode;
    m.errString = errString;
    if (!errCode)
        m.bar = state(3, 7);
    return m;
}

Protocol_MSG_LOBBYETC_CVL_OPTED_IN_REPLY optedInReply(int16_t errCode, const char* errString)
{
    Protocol_MSG_LOBBYETC_CVL_OPTED_IN_REPLY m;
    m.errCode = errCode;
    m.errString = errString;
    return m;
}

const std::string stateTrace = "{tierId=3,flags=6,currentBoostRemaining=-5,nextBoostTime=100,barProgress=250,"
                               "barTarget=1000,doneBarCount=2,tierUpEnd=4000000000,orvelCoinBalance=7}";

const std::string stateJson = "{\"tierId\":3,\"flags\":6,\"currentBoostRemaining\":-5,\"nextBoostTime\":100,"
                              "\"barProgress\":250,\"barTarget\":1000,\"doneBarCount\":2,\"tierUpEnd\":4000000000,"
                              "\"orvelCoinBalance\":7}";

TEST(CvlClientProtocol, EveryClassRoundTripsThroughEveryForm)
{
    expectFullRoundTrip(state(3, 7), stateTrace, stateJson);
    CvlProperties properties;
    properties.properties = {state(3, 7), state(3, 7)};
    expectFullRoundTrip(properties, "{properties=[" + stateTrace + "," + stateTrace + "]}",
                        "{\"properties\":[" + stateJson + "," + stateJson + "]}");
    expectFullRoundTrip(notifyWith({state(3, 7)}),
                        "msgid=MSG_LOBBYETC_CLI_NOTIFY_CVL_STATE(2227),clientReqId=9,notify={properties=[" + stateTrace + "]}",
                        "{\"clientReqId\":9,\"notify\":{\"properties\":[" + stateJson + "]}}");
    expectFullRoundTrip(Protocol_MSG_LOBBYETC_GET_CVL_STATE_FOR_USER(), "msgid=MSG_LOBBYETC_GET_CVL_STATE_FOR_USER(2228)",
                        "{}");
    expectFullRoundTrip(stateReply(0, ""), "msgid=MSG_LOBBYETC_GET_CVL_STATE_FOR_USER_REPLY(2229),errCode=0,bar=" + stateTrace,
                        "{\"errCode\":0,\"bar\":" + stateJson + "}");
    expectFullRoundTrip(stateReply(5, "x"), "msgid=MSG_LOBBYETC_GET_CVL_STATE_FOR_USER_REPLY(2229),errCode=5,errString=x",
                        "{\"errCode\":5,\"errString\":\"x\"}");
    Protocol_MSG_LOBBYETC_CVL_OPTED_IN optedIn;
    optedIn.optedIn = true;
    expectFullRoundTrip(optedIn, "msgid=MSG_LOBBYETC_CVL_OPTED_IN(2244),optedIn=1", "{\"optedIn\":true}");
    expectFullRoundTrip(optedInReply(0, ""), "msgid=MSG_LOBBYETC_CVL_OPTED_IN_REPLY(2245),errCode=0", "{\"errCode\":0}");
    expectFullRoundTrip(optedInReply(3, "x"), "msgid=MSG_LOBBYETC_CVL_OPTED_IN_REPLY(2245),errCode=3,errString=x",
                        "{\"errCode\":3,\"errString\":\"x\"}");
}

TEST(CvlClientProtocol, XmlEnvelopeAndReads)
{
    Protocol_MSG_LOBBYETC_CVL_OPTED_IN optedIn;
    optedIn.optedIn = true;
    EXPECT_EQ(xmlOf(optedIn), "<message><msgid name='MSG_LOBBYETC_CVL_OPTED_IN'>2244</msgid><struct><optedIn>1</optedIn>"
                              "</struct></message>");
    ASSERT_TRUE(optedIn.fromXmlString(PString("<message><struct><optedIn>true</optedIn></struct></message>")));
    EXPECT_FALSE(optedIn.optedIn) << "only a text beginning with 1 reads as true";

    Protocol_MSG_LOBBYETC_GET_CVL_STATE_FOR_USER_REPLY reply;
    ASSERT_TRUE(reply.fromXmlString(PString("<message><struct><errCode>0</errCode><errString>e</errString>"
                                            "<bar><tierId>3</tierId></bar></struct></message>")));
    EXPECT_STREQ(reply.errString.c_str(), "e") << "whatever elements are present are taken";
    EXPECT_EQ(reply.bar.tierId, 3u);
    EXPECT_FALSE(reply.fromXmlString(PString("<message><struct><other>1</other></struct></message>")));
}

TEST(CvlClientProtocol, JsonReadsNeedTheMembersTheFormHolds)
{
    const struct
    {
        const char* name;
        const char* json;
        const char* error;
    } rows[] = {
        {"bar missing", "{\"errCode\":0}", "json failed to parse field 'bar'!"},
        {"bar ignored after an error", "{\"errCode\":1,\"errString\":\"e\",\"bar\":{}}", ""},
        {"state without its coins", "{\"errCode\":0,\"bar\":{\"tierId\":3,\"flags\":6,\"currentBoostRemaining\":-5,"
                                    "\"nextBoostTime\":100,\"barProgress\":250,\"barTarget\":1000,\"doneBarCount\":2,"
                                    "\"tierUpEnd\":4}}",
         "json failed to parse field 'orvelCoinBalance'!"},
        {"errCode out of range", "{\"errCode\":40000}", "json field 'errCode': value 40000 is not a valid INT16 string (out of scope)!"},
    };
    for (const auto& row : rows)
    {
        Protocol_MSG_LOBBYETC_GET_CVL_STATE_FOR_USER_REPLY m;
        EXPECT_EQ(errorText([&] { m.parseFromJSONString(PString(row.json)); }), row.error) << row.name;
    }
    CvlState extra;
    PString report;
    const std::string withExtra = stateJson.substr(0, stateJson.size() - 1) + ",\"x\":1}";
    extra.parseFromJSONString(PString(withExtra.c_str()));
    EXPECT_TRUE(extra.equals(state(3, 7)));
    CvlState::validateJson(withExtra.c_str(), nullptr, "bar", report);
    EXPECT_STREQ(report.c_str(), "bar (\"x\":1) ");
}

TEST(CvlClientProtocol, ValidatingJsonReadReportsThePathsInOrder)
{
    const std::string json = jsonOf(notifyWith({state(3, 7)}));
    RecordingValidator validator;
    PString report;
    ASSERT_TRUE(validateCvlMessageJson("", 2227, json.c_str(), &validator, report));
    const std::string p = "MSG_LOBBYETC_CLI_NOTIFY_CVL_STATE.notify.properties";
    EXPECT_EQ(validator.reports,
              (std::vector<std::string>{"MSG_LOBBYETC_CLI_NOTIFY_CVL_STATE.clientReqId=9", p + ".tierId=3", p + ".flags=6",
                                        p + ".currentBoostRemaining=-5", p + ".nextBoostTime=100", p + ".barProgress=250",
                                        p + ".barTarget=1000", p + ".doneBarCount=2", p + ".tierUpEnd=4000000000",
                                        p + ".orvelCoinBalance=7", p + "=1"}));
    EXPECT_TRUE(report.isEmpty()) << report.c_str();
    PString missing;
    EXPECT_EQ(errorText([&] { validateCvlMessageJson("", 2244, "{}", nullptr, missing); }),
              "json failed to validate field 'optedIn'!");
    RecordingValidator declining;
    declining.acceptMessage = false;
    EXPECT_TRUE(validateCvlMessageJson("", 2244, "{}", &declining, missing));
    EXPECT_FALSE(validateCvlMessageJson("cli", 2244, "{}", &declining, missing));
}

TEST(CvlClientProtocol, BodiesHaveTheirWireSizesAndBytes)
{
    Protocol_MSG_LOBBYETC_CVL_OPTED_IN optedIn;
    optedIn.optedIn = true;
    EXPECT_EQ(composed(optedIn), Bytes{0x01});
    EXPECT_EQ(composed(notifyWith({})), (Bytes{0, 0, 0, 9, 0xFF, 0, 0, 0, 4, 0, 0, 0, 0}));
    const Bytes one = composed(notifyWith({state(3, 7)}));
    ASSERT_EQ(one.size(), 54u);
    EXPECT_EQ(Bytes(one.begin() + 13, one.begin() + 18), (Bytes{0xFF, 0, 0, 0, 0x24}));
    EXPECT_EQ(composed(stateReply(0, "")).size(), 43u);
    EXPECT_EQ(composed(stateReply(5, "x")), (Bytes{0, 5, 0x78, 0}));
    EXPECT_TRUE(composed(Protocol_MSG_LOBBYETC_GET_CVL_STATE_FOR_USER()).empty());
}

TEST(CvlClientProtocol, EqualityComparesConditionalFieldsAndNeedsTheSameIdAndName)
{
    Protocol_MSG_LOBBYETC_GET_CVL_STATE_FOR_USER_REPLY a = stateReply(5, "x");
    Protocol_MSG_LOBBYETC_GET_CVL_STATE_FOR_USER_REPLY b = stateReply(5, "x");
    b.bar.tierId = 4;
    ASSERT_EQ(composed(a), composed(b));
    EXPECT_FALSE(a.equals(b)) << "bar is compared although errCode leaves it off the wire";
    EXPECT_FALSE(optedInReply(0, "").equals(Protocol_MSG_LOBBYETC_CVL_OPTED_IN()));
    EXPECT_TRUE(Protocol_MSG_LOBBYETC_GET_CVL_STATE_FOR_USER().equals(Protocol_MSG_LOBBYETC_GET_CVL_STATE_FOR_USER()));
}

TEST(CvlClientProtocol, ClearWipesBackToTheDefaults)
{
    Protocol_MSG_LOBBYETC_GET_CVL_STATE_FOR_USER_REPLY m = stateReply(0, "secret");
    m.clear();
    EXPECT_TRUE(m.equals(Protocol_MSG_LOBBYETC_GET_CVL_STATE_FOR_USER_REPLY()));
    EXPECT_TRUE(m.bar.equals(CvlState()));
}

TEST(CvlClientProtocol, ParseFailsOnShortBodiesAndIgnoresBytesLeftOver)
{
    Protocol_MSG_LOBBYETC_CVL_OPTED_IN optedIn;
    const CommMsgBody bad = bodyOf({2});
    EXPECT_NE(errorText([&] { optedIn.parseMsgFromBody(bad); }), "") << "a BOOL byte other than 0 or 1";
    Bytes longState = composed(state(3, 7));
    longState.insert(longState.end(), {1, 2});
    write_u32_be(longState.data() + 1, 38);
    const CommMsgBody longBody = bodyOf(longState);
    CommMsgParser parser(longBody);
    CvlState s;
    s.parseMsg(parser);
    EXPECT_TRUE(s.equals(state(3, 7)));
    PString report;
    CommMsgParser check(longBody);
    CvlState::validateBody(check, nullptr, "bar", report);
    EXPECT_STREQ(report.c_str(), "bar (2 bytes) ");
    const CommMsgBody shortBody = bodyOf({0xFF, 0, 0, 0, 4, 0, 0, 0, 1});
    CommMsgParser shortParser(shortBody);
    EXPECT_NE(errorText([&] { s.parseMsg(shortParser); }), "");
}

TEST(CvlClientProtocol, ValidatingReadReportsThePathsInOrder)
{
    const CommMsgBody body = bodyOf(composed(notifyWith({state(3, 7)})));
    CommMsgParser parser(body);
    RecordingValidator validator;
    PString report;
    ASSERT_TRUE(validateCvlMessageBody("", 2227, parser, &validator, report));
    const std::string p = "MSG_LOBBYETC_CLI_NOTIFY_CVL_STATE.notify.properties";
    EXPECT_EQ(validator.reports,
              (std::vector<std::string>{"MSG_LOBBYETC_CLI_NOTIFY_CVL_STATE.clientReqId=9", p + ".tierId=3", p + ".flags=6",
                                        p + ".currentBoostRemaining=-5", p + ".nextBoostTime=100", p + ".barProgress=250",
                                        p + ".barTarget=1000", p + ".doneBarCount=2", p + ".tierUpEnd=4000000000",
                                        p + ".orvelCoinBalance=7", p + "=1"}));
    EXPECT_TRUE(report.isEmpty());
}

TEST(CvlClientProtocol, FamilyEntryPointsAnswerOnlyTheEmptyNamespaceAndTheFiveIds)
{
    const struct
    {
        const char* nameSpace;
        uint32_t id;
        const char* name;
    } rows[] = {
        {"", 2227, "MSG_LOBBYETC_CLI_NOTIFY_CVL_STATE"},
        {"", 2228, "MSG_LOBBYETC_GET_CVL_STATE_FOR_USER"},
        {"", 2229, "MSG_LOBBYETC_GET_CVL_STATE_FOR_USER_REPLY"},
        {"", 2244, "MSG_LOBBYETC_CVL_OPTED_IN"},
        {"", 2245, "MSG_LOBBYETC_CVL_OPTED_IN_REPLY"},
        {"", 2230, nullptr},
        {"cli", 2227, nullptr},
    };
    for (const auto& row : rows)
    {
        const auto message = createCvlMessage(row.nameSpace, row.id);
        const CommMsgBody empty;
        CommMsgParser parser(empty);
        RecordingValidator declining;
        declining.acceptMessage = false;
        PString report;
        const bool known = validateCvlMessageBody(row.nameSpace, row.id, parser, &declining, report);
        if (!row.name)
        {
            EXPECT_EQ(message, nullptr) << row.id;
            EXPECT_FALSE(known) << row.id;
            EXPECT_TRUE(declining.asked.empty());
            continue;
        }
        ASSERT_NE(message, nullptr) << row.id;
        EXPECT_EQ(message->getMsgId(), row.id);
        EXPECT_STREQ(message->getMsgIdString(), row.name);
        EXPECT_TRUE(known) << "a declined message still counts as known";
        EXPECT_EQ(parser._shift(), 0u) << "a declined message reads nothing";
        EXPECT_EQ(declining.asked, std::vector<std::string>{std::string("message:") + row.name});
    }
}

TEST(CvlClientProtocol, SeveralThousandStatesParse)
{
    std::vector<CvlState> states;
    for (uint32_t i = 0; i < 5000; ++i)
        states.push_back(state(i, static_cast<int32_t>(i)));
    const Protocol_MSG_LOBBYETC_CLI_NOTIFY_CVL_STATE m = notifyWith(states);
    const CommMsgBody body = bodyOf(composed(m));
    Protocol_MSG_LOBBYETC_CLI_NOTIFY_CVL_STATE back;
    back.parseMsgFromBody(body);
    EXPECT_EQ(back.notify.properties.size(), 5000u);
    EXPECT_TRUE(back.equals(m));
}
}
