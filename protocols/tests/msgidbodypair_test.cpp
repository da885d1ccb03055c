#include "casino/atf/msgidbodypair.h"

#include <gtest/gtest.h>

#include <string>

#include "casino/atf/msgbodywithjson.h"
#include "protocols/cvl/cvlclientprotocol.h"
#include "protocols/tests/atfbase/atftestbytes.h"

namespace
{
// A pair carrying any message of the CVL family.
class CvlPair : public MsgIdBodyPair
{
public:
    std::unique_ptr<Atf::MessageProtocol> createMessage() const override { return createCvlMessage("", msgId); }
};

CvlPair optedInPair(bool optedIn)
{
    Protocol_MSG_LOBBYETC_CVL_OPTED_IN m;
    m.optedIn = optedIn;
    CvlPair pair;
    pair.msgId = m.getMsgId();
    m.composeMsg(pair.msgBody);
    return pair;
}

TEST(MsgIdBodyPair, BinaryFormAndTrace)
{
    const CvlPair pair = optedInPair(true);
    EXPECT_EQ(composed(pair), (Bytes{0, 0, 0x08, 0xC4, 0xFF, 0, 0, 0, 1, 1}));
    EXPECT_EQ(traced(pair), "{msgId=2244,msgBody={msgid=MSG_LOBBYETC_CVL_OPTED_IN(2244),optedIn=1}}");
    const CommMsgBody body = bodyOf(composed(pair));
    CommMsgParser parser(body);
    CvlPair back;
    back.parseMsg(parser);
    EXPECT_TRUE(back.equals(pair));
    EXPECT_FALSE(back.equals(optedInPair(false)));
}

TEST(MsgIdBodyPair, EqualityMakesNoMessageForTwoEmptyBodies)
{
    CvlPair a, b;
    a.msgId = b.msgId = 2244;
    EXPECT_TRUE(a.equals(b));
    a.msgId = b.msgId = 1;
    EXPECT_TRUE(a.equals(b)) << "no message is made, so an unknown id does not matter";
    a.msgBody.composeBYTE(1);
    EXPECT_EQ(errorText([&] { a.equals(b); }).rfind("Assertion failed: , file casino/atf/autopointer", 0), 0u);
}

TEST(MsgIdBodyPair, XmlForms)
{
    const CvlPair pair = optedInPair(true);
    PString xml;
    pair.toXmlString("pair", xml);
    EXPECT_STREQ(xml.c_str(), "<pair><msgId>2244</msgId><message><msgid name='MSG_LOBBYETC_CVL_OPTED_IN'>2244</msgid>"
                              "<struct><optedIn>1</optedIn></struct></message></pair>");
    CvlPair back;
    ASSERT_TRUE(back.fromXmlString(PString("<msgId>2244</msgId><message><struct><optedIn>1</optedIn></struct></message>")));
    EXPECT_TRUE(back.equals(pair));
    CvlPair early;
    EXPECT_FALSE(early.fromXmlString(PString("<message><struct></struct></message><msgId>2244</msgId>")))
        << "the message before its id";
    CvlPair other;
    EXPECT_FALSE(other.fromXmlString(PString("<other>1</other>")));
}

TEST(MsgIdBodyPair, JsonForms)
{
    CvlPair pair;
    pair.msgId = 7;
    PString json;
    EXPECT_STREQ(pair.toJSONString(json), "{msgId:7,msgBody:{}}");
    CvlPair back;
    back.parseFromJSONString(json);
    EXPECT_EQ(back.msgId, 7u);
    EXPECT_EQ(errorText([&] { back.parseFromJSONString(PString("{\"msgId\":7}")); }),
              "invalid json string for MsgIdBodyPair: {\"msgId\":7}");

    MsgBodyWithJSON fresh;
    pair.composeWithJSON(fresh);
    EXPECT_STREQ(fresh.json.c_str(), "{msgId:7,msgBody:{}}");
    EXPECT_EQ(fresh.sz, fresh._size());
    MsgBodyWithJSON filled;
    filled.composeWithName("a", int32_t{1});
    pair.composeWithJSON(filled);
    EXPECT_STREQ(filled.json.c_str(), "{\"a\":1,msgId:7,msgBody:{}}") << "the text stays one object";
    EXPECT_EQ(filled.sz, filled._size());
}
}
