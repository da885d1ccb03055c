#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "rovazuz2a/commcliconn.h"
#include "rovazuz2a/commguardnull.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commusermsgprefix.h"
#include "rovazuz2a/tests/commcliconntest.h"

namespace
{
constexpr uint32_t serverId = 0x900;

// What a client message 30 of the extended form carries.
struct ExUserMsg
{
    uint32_t peerId, thisId, sessionId, clientId, serverId, number, received;
    bool payload;
    std::string text;
};

ExUserMsg readExUserMsg(const _CommMsg& msg)
{
    EXPECT_EQ(msg.type, _COMM_MSGTYPE_CONNECT_CLIENT_USERMSG);
    ExUserMsg out{};
    CommMsgParser parser(msg.body);
    uint8_t payload;
    parser.parseUINT32(out.peerId).parseUINT32(out.thisId).parseUINT32(out.sessionId).parseUINT32(out.clientId);
    parser.parseUINT32(out.serverId).parseUINT32(out.number).parseUINT32(out.received).parseBYTE(payload);
    out.payload = payload != 0;
    if (out.payload) {
        CommMsgBody user;
        commGuardUnwrapPlain(user, parser);
        parseUserMsgPrefix(user);
        const char* text;
        CommMsgParser(user).parseString(text);
        out.text = text;
    }
    return out;
}

class CommClientConnectionExTest : public CliConnPoolFixture
{
protected:
    // Connects through the extended grant.
    void openEx()
    {
        physicalConnect();
        pool.connect(conn, "srv", "obj", "kind");
        expectConnectRequest(conn);
        EXPECT_EQ(inter.timerCount(_COMM_MSGTYPE_CLICONNPOOL_TIMER_CONNECTION_EX), 1);
        grant(conn);
        CommMsgBody ids;
        ids.composeUINT32(serverId).composeUINT32(conn.getThisId());
        guardGranted(conn, std::move(ids), 1);
        ASSERT_EQ(conn.getState(), CommClientConnection::_StateConnOk);
        EXPECT_EQ(conn.take(), (std::vector<std::string>{"connected"}));
    }
    void post(const char* text)
    {
        CommMsgBody body;
        body.composeString(text);
        conn.post(42, body);
    }
    // A server message 31 of the extended form.
    _CommMsg serverUserMsg(uint32_t number, uint32_t heldClientNumber, const char* text, uint32_t sid = serverId)
    {
        CommMsgBody more;
        more.composeUINT32(sid).composeUINT32(conn.getThisId()).composeUINT32(number).composeUINT32(heldClientNumber);
        if (text) {
            CommMsgBody user;
            user.composeString(text);
            composeUserMsgPrefix(user, 77);
            more.composeBYTE(1);
            commGuardWrapPlain(more, user);
        }
        else
            more.composeBYTE(0);
        return serverMsg(_COMM_MSGTYPE_CONNECT_SERVER_USERMSG, {conn.getThisId(), serverPeer, conn.getSessionId()},
                         std::move(more));
    }
    void transit()
    {
        feed(serverMsg(_COMM_MSGTYPE_CONNECT_SERVER_TRANSITDISCONNECT, {conn.getThisId(), 0}));
    }
    void reinstate(uint32_t held)
    {
        CommMsgBody more;
        more.composeBYTE(6).composeUINT32(serverId).composeUINT32(conn.getThisId()).composeUINT32(held);
        feed(serverMsg(_COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED,
                                      {conn.getThisId(), serverPeer, conn.getSessionId()}, std::move(more), 2));
    }
    std::vector<ExUserMsg> sent()
    {
        std::vector<ExUserMsg> out;
        while (!inter.posted.empty())
            out.push_back(readExUserMsg(inter.take()));
        return out;
    }

    CommClientNullGuardFactory factory;
    TestConnectionEx conn{factory};
};

TEST_F(CommClientConnectionExTest, PostsAreNumberedAndKeptUntilAcknowledged)
{
    openEx();
    post("a");
    post("b");
    const std::vector<ExUserMsg> out = sent();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].clientId, conn.getThisId());
    EXPECT_EQ(out[1].serverId, serverId);
    EXPECT_EQ(out[1].number, 2u);
    EXPECT_EQ(out[1].received, 0u);
    EXPECT_EQ(out[1].text, "b");
    EXPECT_EQ(conn.waitingCount(), 2u);

    feed(serverUserMsg(0, 1, nullptr)); // a pure acknowledgement of the first
    EXPECT_EQ(conn.waitingCount(), 1u);
    pool.disconnect(conn);
    EXPECT_EQ(conn.waitingCount(), 0u);
}

TEST_F(CommClientConnectionExTest, ServerMessagesAreDeliveredOnceAndAGapEndsTheConnection)
{
    openEx();
    feed(serverUserMsg(1, 0, "one"));
    feed(serverUserMsg(1, 0, "one")); // a repeat: dropped without a word
    EXPECT_EQ(conn.take(), (std::vector<std::string>{"msg 77 one"}));
    EXPECT_TRUE(inter.posted.empty());

    // The timer reports what was received.
    feed(inter.takeTimer(_COMM_MSGTYPE_CLICONNPOOL_TIMER_CONNECTION_EX, 100));
    std::vector<ExUserMsg> acks = sent();
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_FALSE(acks[0].payload);
    EXPECT_EQ(acks[0].received, 1u);
    EXPECT_EQ(inter.timerCount(_COMM_MSGTYPE_CLICONNPOOL_TIMER_CONNECTION_EX), 1); // the chain runs on
    feed(inter.takeTimer(_COMM_MSGTYPE_CLICONNPOOL_TIMER_CONNECTION_EX, 100));
    EXPECT_TRUE(inter.posted.empty()); // nothing new to report

    feed(serverUserMsg(3, 0, "three"));
    _CommMsg error = inter.take();
    EXPECT_EQ(error.type, _COMM_MSGTYPE_CONNECT_CLIENT_ERROR);
    uint32_t ids[2];
    uint16_t code;
    const char* text;
    CommMsgParser(error.body).parseUINT32(ids[0]).parseUINT32(ids[1]).parseUINT16(code).parseString(text);
    EXPECT_EQ(code, 18);
    EXPECT_STREQ(text, "Incorrect parameters of extended protocol");
    EXPECT_EQ(conn.getState(), -3);
    EXPECT_EQ(conn.take(), (std::vector<std::string>{"closed 18 Incorrect parameters of extended protocol"}));
    EXPECT_TRUE(log.contains("CommClientConnectionEx::_processUserMessage: thisId="));
    EXPECT_EQ(inter.timerCount(_COMM_MSGTYPE_CLICONNPOOL_TIMER), 0); // code 18 stays closed
    pool.disconnect(conn);
}

TEST_F(CommClientConnectionExTest, MessagesOfATransitArriveOnceInOrderAfterReinstatement)
{
    openEx();
    for (const char* text : {"1", "2", "3", "4", "5", "6", "7"})
        post(text);
    sent();
    feed(serverUserMsg(1, 3, "s1")); // 1 to 3 acknowledged
    EXPECT_EQ(conn.waitingCount(), 4u);
    conn.take();

    transit();
    EXPECT_TRUE(conn.isInTransit());
    EXPECT_EQ(conn.getState(), CommClientConnection::_StateConnPeerAssigned);
    EXPECT_TRUE(conn.take().empty()); // no closed() for an extended transit
    post("8");
    EXPECT_TRUE(inter.posted.empty());

    reinstate(5);
    EXPECT_EQ(conn.getState(), CommClientConnection::_StateConnOk);
    EXPECT_FALSE(conn.isInTransit());
    const std::vector<ExUserMsg> again = sent();
    ASSERT_EQ(again.size(), 3u);
    const char* texts[] = {"6", "7", "8"};
    for (size_t i = 0; i < again.size(); ++i) {
        EXPECT_EQ(again[i].number, 6 + i);
        EXPECT_EQ(again[i].text, texts[i]);
        EXPECT_EQ(again[i].peerId, serverPeer);
        EXPECT_EQ(again[i].received, 1u); // patched: 6 and 7 were first sent before s1 arrived
    }
    pool.disconnect(conn);
}

TEST_F(CommClientConnectionExTest, ReinstatementWithNothingWaitingSendsAnAcknowledgement)
{
    openEx();
    post("1");
    sent();
    transit();
    reinstate(1);
    const std::vector<ExUserMsg> out = sent();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FALSE(out[0].payload);
    EXPECT_EQ(out[0].number, 1u);
    pool.disconnect(conn);
}

TEST_F(CommClientConnectionExTest, TransitLongerThanTheLimitClosesTheConnection)
{
    openEx();
    post("kept");
    transit();
    inter.timers.clear();
    // Fires the connection's timer once the clock has moved by ms.
    auto tick = [&](uint64_t ms) {
        clock.advanceMs(ms);
        CommMsgBody body;
        body.composeUINT32(conn.getThisId());
        _CommMsg timer(_COMM_MSGTYPE_CLICONNPOOL_TIMER_CONNECTION_EX, 0, body);
        pool.processMessage(timer);
    };
    tick(30000);
    EXPECT_TRUE(conn.isInTransit());
    EXPECT_TRUE(conn.take().empty());
    tick(1);
    EXPECT_FALSE(conn.isInTransit());
    EXPECT_EQ(conn.waitingCount(), 0u);
    EXPECT_EQ(conn.getState(), CommClientConnection::_StateConnPeerAssigned);
    EXPECT_EQ(conn.take(), (std::vector<std::string>{"closed 17 "}));
    pool.disconnect(conn);
}

TEST_F(CommClientConnectionExTest, ReinstatementOfAConnectionNotInTransitIsRefused)
{
    openEx();
    inter.posted.clear();
    reinstate(0);
    _CommMsg error = inter.take();
    EXPECT_EQ(error.type, _COMM_MSGTYPE_CONNECT_CLIENT_ERROR);
    uint32_t ids[2];
    uint16_t code;
    const char* text;
    CommMsgParser(error.body).parseUINT32(ids[0]).parseUINT32(ids[1]).parseUINT16(code).parseString(text);
    EXPECT_EQ(code, 18);
    EXPECT_STREQ(text, "Client has already closed connection");
    EXPECT_EQ(conn.getState(), -3);
    EXPECT_TRUE(conn.take().empty());
    EXPECT_EQ(inter.timerCount(_COMM_MSGTYPE_CLICONNPOOL_TIMER), 1);
    pool.disconnect(conn);
}

TEST_F(CommClientConnectionExTest, NewNegotiationDuringTransitClosesWithCode17)
{
    openEx();
    post("lost");
    transit();
    grant(conn);
    EXPECT_EQ(conn.take(), (std::vector<std::string>{"closed 17 "}));
    EXPECT_EQ(conn.waitingCount(), 0u);
    EXPECT_EQ(conn.getState(), CommClientConnection::_StateConnGuardNegotiation);
    pool.disconnect(conn);
}

TEST_F(CommClientConnectionExTest, ExtendedMessagesToAPlainConnectionAreRefused)
{
    TestConnection plain{factory};
    physicalConnect();
    pool.connect(plain, "srv", "obj", "kind");
    grant(plain);
    CommMsgBody ids;
    ids.composeUINT32(serverId).composeUINT32(plain.getThisId());
    guardGranted(plain, std::move(ids), 1, 9);
    EXPECT_EQ(plain.getState(), CommClientConnection::_StateConnGuardNegotiation);
    EXPECT_TRUE(plain.take().empty()); // not connected
    EXPECT_EQ(plain.getPriority(), 9); // taken with the grant before the form is checked
    char line[160];
    snprintf(line, sizeof(line),
             "CommClientConnectionPool: _COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED msg for connId=%08X , incorrect "
             "version of connection - ignored",
             plain.getThisId());
    EXPECT_TRUE(log.has(line));
    CommMsgBody body;
    body.composeUINT32(plain.getThisId());
    _CommMsg timer(_COMM_MSGTYPE_CLICONNPOOL_TIMER_CONNECTION_EX, 0, body);
    EXPECT_THROW(pool.processMessage(timer), PAssert);
    pool.disconnect(plain);
}
} // namespace
