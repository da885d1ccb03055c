#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/authserverconn.h"
#include "gui/commclientprocessor.h"
#include "gui/tests/appmoduletestutil.h"
#include "plib/pclock.h"
#include "rovazuz2a/tests/commcliconntest.h"

namespace
{
// Takes every reply as it is posted.
class ReplyReceiver : public HtmlSignalInterface
{
public:
    struct Received
    {
        int32_t id;
        bool withRecord;
        int32_t code;
        std::string text;
        bool withBody;
    };

    bool postSignal(int32_t id, void* data) override
    {
        std::unique_ptr<AuthServerReply> reply(static_cast<AuthServerReply*>(data));
        received.push_back({id, reply != nullptr, reply ? reply->code : 0, reply ? reply->text.c_str() : "",
                            reply && reply->body});
        return true;
    }
    void postMessage(HtmlSignalMessage**) override {}
    void postDialogSignal(HtmlDialog*, int32_t) override {}
    void postTimerSignal(HtmlTimer*) override {}
    void postMenuSignal(HtmlMenu*) override {}

    std::vector<Received> received;
};

// Keeps what the connection posts: the message number and the body's strings.
class RecordingAuthServerConnection : public AuthServerConnection
{
public:
    void post(uint32_t msgId, CommMsgBody& body) override
    {
        std::vector<std::string> strings;
        CommMsgParser parser(body);
        while (!parser.parseEnded()) {
            const char* s;
            parser.parseString(s);
            strings.push_back(s);
        }
        sent.push_back({msgId, strings});
    }
    struct Sent
    {
        uint32_t msgId;
        std::vector<std::string> strings;
    };
    std::vector<Sent> sent;
};

CommMsgBody answer(uint16_t code, const char* text)
{
    CommMsgBody body;
    body.composeUINT16(code);
    if (text)
        body.composeString(text);
    return body;
}

class AuthServerConnectionTest : public AppModuleTest
{
protected:
    void SetUp() override
    {
        AppModuleTest::SetUp();
        start();
        processor = std::make_unique<_CommClientProcessor>(inter);
        conn.setAuthCallback(callback);
        processor->getConnectionPool().connect(conn, "srv", "authObject", "CLI.authClient");
    }
    void TearDown() override
    {
        if (conn.isRegistered())
            processor->getConnectionPool().disconnect(conn);
        processor.reset();
        AppModuleTest::TearDown();
    }

    class NoCredentials : public CommClientAuthCallback
    {
    public:
        void getAuthData(PString&, PString&, PString&, CommMsgBody&) override {}
    };

    PFakeClock clock;
    CliConnTestInterface inter;
    std::unique_ptr<_CommClientProcessor> processor;
    NoCredentials callback;
    RecordingAuthServerConnection conn;
    ReplyReceiver first, second;
};
}

TEST_F(AuthServerConnectionTest, RequestsCarryTheirTextsInTheServersOrder)
{
    conn.setRsaPassCode(first, 2, "1234", "567890");
    conn.setRsaOneTimePass(first, 4, "pin", "otp");
    conn.setRsaLimited(first, 6);
    conn.rqRsaOneTimePass();
    ASSERT_EQ(conn.sent.size(), 4u);
    EXPECT_EQ(conn.sent[0].msgId, AuthServerConnection::MSG_1);
    EXPECT_EQ(conn.sent[0].strings, (std::vector<std::string>{"1234", "567890"}));
    EXPECT_EQ(conn.sent[1].msgId, AuthServerConnection::MSG_3);
    EXPECT_EQ(conn.sent[1].strings, (std::vector<std::string>{"otp", "pin"}));
    EXPECT_EQ(conn.sent[2].msgId, AuthServerConnection::MSG_5);
    EXPECT_TRUE(conn.sent[2].strings.empty());
    EXPECT_EQ(conn.sent[3].msgId, AuthServerConnection::MSG_23);
    EXPECT_EQ(conn.getReplyId(), 6u); // MSG_23 leaves the receiver alone
    for (const char* line : {"<- MSG_1", "<- MSG_3", "<- MSG_5", "<- MSG_23"})
        EXPECT_TRUE(log.has(line)) << line;
}

TEST_F(AuthServerConnectionTest, RequestsWithoutAPoolAssertAndSendNothing)
{
    RecordingAuthServerConnection detached;
    EXPECT_THROW(detached.setRsaPassCode(first, 2, "a", "b"), PAssert);
    EXPECT_THROW(detached.rqRsaOneTimePass(), PAssert);
    EXPECT_TRUE(detached.sent.empty());
    EXPECT_EQ(detached.getReplySignal(), nullSignal());
}

TEST_F(AuthServerConnectionTest, OnlyTheLastReceiverGetsTheAnswer)
{
    conn.setRsaPassCode(first, 2, "1234", "5");
    conn.setRsaPassCode(second, 7, "1234", "5");
    conn.processMessage(AuthServerConnection::MSG_2, answer(0, nullptr));
    EXPECT_TRUE(first.received.empty());
    ASSERT_EQ(second.received.size(), 1u);
    EXPECT_EQ(second.received[0].id, 7);
    EXPECT_EQ(second.received[0].code, 0);
    EXPECT_EQ(second.received[0].text, "");
    EXPECT_EQ(conn.getReplySignal(), nullSignal());
    EXPECT_EQ(conn.getReplyId(), 0u);
    EXPECT_TRUE(log.has("-> MSG_2"));
}

TEST_F(AuthServerConnectionTest, ErrorsTravelWithTheServersText)
{
    conn.setRsaOneTimePass(first, 4, "pin", "otp");
    conn.processMessage(AuthServerConnection::MSG_4, answer(12, "wrong one"));
    ASSERT_EQ(first.received.size(), 1u);
    EXPECT_EQ(first.received[0].code, 12);
    EXPECT_EQ(first.received[0].text, "wrong one");
    EXPECT_TRUE(log.has("MSG_4 error 12 'wrong one'"));
    // Nobody waits now: the answer is logged and its record freed.
    conn.processMessage(AuthServerConnection::MSG_6, answer(0, nullptr));
    EXPECT_TRUE(log.has("-> MSG_6"));
    EXPECT_EQ(first.received.size(), 1u);
}

TEST_F(AuthServerConnectionTest, BrokenOrUnknownMessagesAreLogged)
{
    CommMsgBody material;
    material.composeBYTE(2);
    conn.processMessage(AuthServerConnection::MSG_7, material);
    EXPECT_EQ(log.count("in AuthServerConnection::processMessage(0x7)"), 1u);
    conn.setRsaLimited(first, 6);
    conn.processMessage(AuthServerConnection::MSG_6, CommMsgBody());
    EXPECT_EQ(log.count("in AuthServerConnection::processMessage(0x6)"), 1u);
    EXPECT_TRUE(first.received.empty()); // still waiting
    EXPECT_EQ(conn.getReplyId(), 6u);
    conn.processMessage(0x99, CommMsgBody());
    EXPECT_TRUE(log.has("unexpected AuthServerConnection message 0x99"));
}

TEST_F(AuthServerConnectionTest, AOneTimePasswordAnswerForgetsTheStoredCredentials)
{
    AppModule::AuthCredentials credentials;
    credentials.userName = "alice";
    credentials.password = "pw";
    module->setAuth(credentials);
    conn.processMessage(AuthServerConnection::MSG_24, answer(3, "no phone"));
    EXPECT_TRUE(log.has("MSG_24 error 3 'no phone'"));
    EXPECT_EQ(log.count("clearAuth"), 1u);
    EXPECT_STREQ(module->getUserIniString("User", "PWD", "<none>").c_str(), "<none>");
    conn.processMessage(AuthServerConnection::MSG_24, answer(0, "+44 7000 123789"));
    EXPECT_EQ(log.count("clearAuth"), 2u);
}

TEST_F(AuthServerConnectionTest, ConnectedTellsTheWaitingReceiverOnce)
{
    conn.setReplySignal(first, 1);
    conn.connected(nullptr);
    ASSERT_EQ(first.received.size(), 1u);
    EXPECT_EQ(first.received[0].id, 1);
    EXPECT_FALSE(first.received[0].withRecord);
    EXPECT_EQ(conn.getReplySignal(), nullSignal());
    EXPECT_TRUE(log.has("AuthServer connected"));
}

TEST_F(AuthServerConnectionTest, ConnectionLossesByCode)
{
    conn.setReplySignal(first, 3);
    EXPECT_TRUE(conn.closed(17, "transit", nullptr));
    EXPECT_TRUE(conn.isRegistered());
    EXPECT_TRUE(first.received.empty());

    CommMsgBody extra;
    extra.composeUINT32(5);
    EXPECT_TRUE(conn.closed(9, "refused", &extra));
    EXPECT_FALSE(conn.isRegistered());
    ASSERT_EQ(first.received.size(), 1u);
    EXPECT_EQ(first.received[0].code, 9);
    EXPECT_EQ(first.received[0].text, "refused");
    EXPECT_TRUE(first.received[0].withBody);
    EXPECT_TRUE(log.has("AuthServerConnection::closedOrDisconnected 9, 'refused'"));

    processor->getConnectionPool().connect(conn, "srv", "authObject", "CLI.authClient");
    conn.setReplySignal(second, 4);
    EXPECT_FALSE(conn.closed(22, "gone", nullptr));
    EXPECT_FALSE(conn.isRegistered());
    EXPECT_TRUE(second.received.empty());
    EXPECT_EQ(conn.getReplySignal(), &second);
    EXPECT_TRUE(log.has("Headless dialog 4256 (MSGBOX) shown: text 'TXTCLI_A_communication_problem_has_be_ELL_1', "
                        "caption 'TXTCLI_Connectivity_Error', buttons 1:TXTCLI_OK, icon 16"))
        << log.text();
}

TEST_F(AuthServerConnectionTest, TheConnectivityBoxEndsTheApplicationWhenClosed)
{
    testing::FLAGS_gtest_death_test_style = "fast";
    EXPECT_FALSE(conn.closed(22, "gone", nullptr));
    EXPECT_EXIT(
        {
            engine().press(AppModule::blockingMsgBoxDialogId, 1, false);
            htmltest::pumpMainLoop();
        },
        testing::ExitedWithCode(63), "");
}

TEST_F(AuthServerConnectionTest, AReceiverThatGoesIsForgotten)
{
    {
        ReplyReceiver shortLived;
        conn.setReplySignal(shortLived, 2);
    }
    EXPECT_EQ(conn.getReplySignal(), nullSignal());
    conn.processMessage(AuthServerConnection::MSG_2, answer(0, nullptr));
}
