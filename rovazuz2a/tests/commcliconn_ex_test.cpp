#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "rovazuz2a/commcliconn.h"
#include "rovazuz2a/commguardnull.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commsrvconn.h"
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
    // Takes the next posted message: the client error 34 with this code and text.
    void expectClientError(uint16_t code, const char* text)
    {
        _CommMsg error = inter.take();
        EXPECT_EQ(error.type, _COMM_MSGTYPE_CONNECT_CLIENT_ERROR);
        uint32_t ids[2];
        uint16_t sentCode;
        const char* sentText;
        CommMsgParser(error.body).parseUINT32(ids[0]).parseUINT32(ids[1]).parseUINT16(sentCode).parseString(sentText);
        EXPECT_EQ(sentCode, code);
        EXPECT_STREQ(sentText, text);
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
    expectClientError(18, "Incorrect parameters of extended protocol");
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

// A transit may last 30000 ms; the first timer step after that ends it. With the pool's link up the
// connection waits for a new grant after closed(); with the link down it stays idle and is told nothing
// more (the link's loss already closed it).
TEST_F(CommClientConnectionExTest, TransitLongerThanTheLimitEndsIt)
{
    struct Row
    {
        const char* name;
        bool linkDown;
        int state;
        std::vector<std::string> closed;
    };
    const Row rows[] = {
        {"link up", false, CommClientConnection::_StateConnPeerAssigned, {"closed 17 "}},
        {"link down", true, CommClientConnection::_StateConnIdle, {}},
    };
    for (const Row& row : rows) {
        inter.timers.clear();
        openEx();
        post("kept");
        transit();
        if (row.linkDown) {
            feed(serverMsg(_COMM_MSGTYPE_PHYSICAL_DISCONNECT, {}));
            EXPECT_EQ(conn.take(), (std::vector<std::string>{"closed 17 "})) << row.name;
        }
        // Fires the connection's timer once the clock has moved by ms.
        auto tick = [&](uint64_t ms) {
            clock.advanceMs(ms);
            CommMsgBody body;
            body.composeUINT32(conn.getThisId());
            _CommMsg timer(_COMM_MSGTYPE_CLICONNPOOL_TIMER_CONNECTION_EX, 0, body);
            EXPECT_TRUE(pool.processMessage(timer));
        };
        tick(30000);
        EXPECT_TRUE(conn.isInTransit()) << row.name;
        EXPECT_TRUE(conn.take().empty()) << row.name;
        tick(1);
        EXPECT_FALSE(conn.isInTransit()) << row.name;
        EXPECT_EQ(conn.waitingCount(), 0u) << row.name;
        EXPECT_EQ(conn.getState(), row.state) << row.name;
        EXPECT_EQ(conn.take(), row.closed) << row.name;
        pool.disconnect(conn);
        inter.posted.clear();
    }
}

// Outside state 5 and a transit nothing is sent or kept, each with its line.
TEST_F(CommClientConnectionExTest, PostsAndStepsOutsideAConnectionAreLoggedAndDropped)
{
    physicalConnect();
    pool.connect(conn, "srv", "obj", "kind");
    inter.posted.clear();
    post("early");
    EXPECT_TRUE(log.has("CommClientConnectionEx: Message to disconnected logical connection - ignored"));
    EXPECT_EQ(conn.waitingCount(), 0u);
    conn._postWaitingRequests(0);
    EXPECT_TRUE(log.has(formatLine("CommClientConnectionEx::_postWaitingRequests Message to disconnected logical "
                                   "connection - ignored, thisId=%X",
                                   conn.getThisId())));
    feed(inter.takeTimer(_COMM_MSGTYPE_CLICONNPOOL_TIMER_CONNECTION_EX, 100));
    EXPECT_TRUE(log.has("CommClientConnectionEx: processTimer to disconnected logical connection - ignored"));
    EXPECT_TRUE(inter.posted.empty());
    EXPECT_EQ(inter.timerCount(_COMM_MSGTYPE_CLICONNPOOL_TIMER_CONNECTION_EX), 1); // the chain runs on
    pool.disconnect(conn);
}

// Every check of a server message: a failed one ends the connection with code 18 and the state -3.
TEST_F(CommClientConnectionExTest, ServerMessagesThatBreakTheNumberingEndTheConnection)
{
    struct Row
    {
        const char* name;
        uint32_t serverId;
        uint32_t clientIdDelta; // added to thisId
        uint32_t number;
        uint32_t held;
    };
    const Row rows[] = {
        {"another server id", serverId + 1, 0, 1, 0},
        {"another client id", serverId, 1, 1, 0},
        {"a server number two ahead", serverId, 0, 2, 0},
        {"a client number never sent", serverId, 0, 1, 2},
    };
    for (const Row& row : rows) {
        inter.timers.clear();
        openEx();
        post("one"); // client number 1 is the last sent
        inter.posted.clear();
        CommMsgBody more;
        more.composeUINT32(row.serverId).composeUINT32(conn.getThisId() + row.clientIdDelta);
        more.composeUINT32(row.number).composeUINT32(row.held).composeBYTE(0);
        feed(serverMsg(_COMM_MSGTYPE_CONNECT_SERVER_USERMSG, {conn.getThisId(), serverPeer, conn.getSessionId()},
                       std::move(more)));
        EXPECT_TRUE(log.has(formatLine("CommClientConnectionEx::_processUserMessage: thisId=%X, receivedClientId=%X,"
                                       "serverId=%X, receivedServerId=%X, currentNumber=1, receivedNumber=0, "
                                       "receivedServerNumber_=%u,receivedClientNumber_=%u",
                                       conn.getThisId(), conn.getThisId() + row.clientIdDelta, serverId, row.serverId,
                                       row.number, row.held)))
            << row.name;
        EXPECT_TRUE(log.has(formatLine("CommClientConnectionEx: _processUserMessageError: thisId=%X, 12, Incorrect "
                                       "parameters of extended protocol",
                                       conn.getThisId())))
            << row.name;
        EXPECT_EQ(inter.take().type, _COMM_MSGTYPE_CONNECT_CLIENT_ERROR) << row.name;
        EXPECT_EQ(conn.getState(), CommClientConnection::_StateConnClientFatalError) << row.name;
        EXPECT_EQ(conn.waitingCount(), 0u) << row.name;
        EXPECT_EQ(conn.take(), (std::vector<std::string>{"closed 18 Incorrect parameters of extended protocol"}))
            << row.name;
        pool.disconnect(conn);
        inter.posted.clear();
    }
}

TEST_F(CommClientConnectionExTest, ExtendedGrantForAnotherClientIsAProtocolError)
{
    physicalConnect();
    pool.connect(conn, "srv", "obj", "kind");
    grant(conn);
    inter.posted.clear();
    CommMsgBody ids;
    ids.composeUINT32(serverId).composeUINT32(conn.getThisId() + 1);
    CommMsgBody rest;
    rest.composeBYTE(6).appendContent(ids);
    _CommMsg msg = serverMsg(_COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED,
                             {conn.getThisId(), serverPeer, conn.getSessionId()}, std::move(rest), 1);
    pool.processMessage(msg);
    EXPECT_TRUE(log.has(formatLine("CommClientConnectionPool: grant for connId=%08X names clientId=%08X",
                                   conn.getThisId(), conn.getThisId() + 1)));
    expectClientError(18, "Incorrect parameters of extended protocol");
    EXPECT_EQ(conn.getState(), CommClientConnection::_StateConnClientFatalError);
    EXPECT_EQ(conn.take(), (std::vector<std::string>{"closed 18 Incorrect parameters of extended protocol"}));
    pool.disconnect(conn);
}

TEST_F(CommClientConnectionExTest, ReinstatementOfAConnectionNotInTransitIsRefused)
{
    openEx();
    inter.posted.clear();
    reinstate(0);
    expectClientError(18, "Client has already closed connection");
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
    EXPECT_TRUE(log.has(formatLine("CommClientConnectionPool: _COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED msg for "
                                   "connId=%08X , incorrect version of connection - ignored",
                                   plain.getThisId())));
    CommMsgBody body;
    body.composeUINT32(plain.getThisId());
    _CommMsg timer(_COMM_MSGTYPE_CLICONNPOOL_TIMER_CONNECTION_EX, 0, body);
    EXPECT_THROW(pool.processMessage(timer), PAssert);
    pool.disconnect(plain);
}
// The server pool's end of the wire: what it posts is kept for the test to hand on; its timers
// wait for the test.
class WiredServerInterface : public _CommInterface
{
public:
    void _post(_CommMsg& msg) override { posted.push_back(std::move(msg)); }
    uint32_t _postTimer(_CommMsg& msg, int) override
    {
        timers.push_back(std::move(msg));
        return static_cast<uint32_t>(timers.size());
    }
    uint32_t _addServerTimer(uint32_t, CommMsgBody&, int) override { return 0; }
    bool _delServerTimer(uint32_t) override { return false; }
    const char* name() const override { return "wired"; }

    std::deque<_CommMsg> posted;
    std::deque<_CommMsg> timers;
};

class WiredServerConnection : public CommServerConnectionEx
{
public:
    void processMessage(uint32_t msgId, const CommMsgBody& body) override
    {
        const char* text;
        CommMsgParser(body).parseString(text);
        received.push_back(std::to_string(msgId) + " " + text);
    }
    std::vector<std::string> received;
};

class WiredServerFactory : public CommServerConnectionFactory
{
public:
    WiredServerFactory() : CommServerConnectionFactory(guards) {}
    std::unique_ptr<CommServerConnection> createConnection() override
    {
        auto conn = std::make_unique<WiredServerConnection>();
        last = conn.get();
        return conn;
    }
    CommServerNullGuardFactory guards;
    WiredServerConnection* last = nullptr;
};

// Both pools on one wire without a routing table in between: each message starts with the
// receiver's id, so the ids pass unchanged.
class CommClientConnectionExWiredTest : public CommClientConnectionExTest
{
protected:
    CommClientConnectionExWiredTest()
    {
        server.registerFactory("kind", serverFactory);
        CommMsgBody empty;
        _CommMsg up(_COMM_MSGTYPE_PHYSICAL_CONNECT, 0, empty);
        server._processMessage(up);
    }
    // Hands every posted message to the other pool until both are quiet.
    void pump()
    {
        while (!inter.posted.empty() || !serverInter.posted.empty()) {
            while (!inter.posted.empty()) {
                _CommMsg msg = inter.take();
                EXPECT_TRUE(server._processMessage(msg)) << int(msg.type);
            }
            while (!serverInter.posted.empty()) {
                _CommMsg msg = std::move(serverInter.posted.front());
                serverInter.posted.pop_front();
                EXPECT_TRUE(pool.processMessage(msg)) << int(msg.type);
            }
        }
    }
    // One step of every pending timer of both pools.
    void tick()
    {
        std::deque<_CommMsg> serverTimers = std::exchange(serverInter.timers, {});
        for (_CommMsg& msg : serverTimers)
            server._processMessage(msg);
        std::deque<CliConnTestInterface::Timer> clientTimers = std::exchange(inter.timers, {});
        for (CliConnTestInterface::Timer& t : clientTimers)
            pool.processMessage(t.msg);
        pump();
    }

    WiredServerInterface serverInter;
    CommServerConnectionPool server{serverInter};
    WiredServerFactory serverFactory;
};

TEST_F(CommClientConnectionExWiredTest, ExtendedConnectionExchangesNumberedMessagesWithTheServerPool)
{
    physicalConnect();
    pool.connect(conn, "srv", "obj", "kind");
    pump();
    ASSERT_EQ(conn.getState(), CommClientConnection::_StateConnOk);
    EXPECT_EQ(conn.take(), (std::vector<std::string>{"connected"}));
    ASSERT_NE(serverFactory.last, nullptr);
    WiredServerConnection& srv = *serverFactory.last;
    ASSERT_EQ(srv.getState(), CommServerConnection::_StateConnected);

    post("one");
    post("two");
    pump();
    EXPECT_EQ(srv.received, (std::vector<std::string>{"42 one", "42 two"}));
    for (const char* text : {"a", "b"}) {
        CommMsgBody body;
        body.composeString(text);
        srv.post(9, body);
    }
    pump();
    EXPECT_EQ(conn.take(), (std::vector<std::string>{"msg 9 a", "msg 9 b"}));
    // The timers carry the acknowledgements: nothing stays waiting on either side.
    tick();
    tick();
    EXPECT_EQ(conn.waitingCount(), 0u);
    EXPECT_EQ(srv.resendCount(), 0u);
    EXPECT_EQ(conn.getState(), CommClientConnection::_StateConnOk);
    EXPECT_EQ(srv.received.size(), 2u);
    EXPECT_TRUE(conn.take().empty());
    pool.disconnect(conn);
    pump();
}
// A route change between the two: both ends keep what they sent, the server is reinstated (as the
// routing table does it, with a connect request of the reinstate form) and each message arrives once.
TEST_F(CommClientConnectionExWiredTest, TransitLosesAndRepeatsNothingBetweenTheTwoPools)
{
    physicalConnect();
    pool.connect(conn, "srv", "obj", "kind");
    pump();
    ASSERT_EQ(conn.getState(), CommClientConnection::_StateConnOk);
    WiredServerConnection& srv = *serverFactory.last;
    post("before");
    pump();
    const uint32_t clientId = conn.getThisId();
    const uint32_t serverConnId = conn.getPeerId();
    feed(serverMsg(_COMM_MSGTYPE_CONNECT_SERVER_TRANSITDISCONNECT, {clientId, serverConnId}));
    _CommMsg broken = serverMsg(_COMM_MSGTYPE_CONNECT_CLIENT_TRANSITDISCONNECT, {serverConnId, clientId});
    server._processMessage(broken);
    ASSERT_TRUE(conn.isInTransit());
    ASSERT_TRUE(srv.isTransitDisconnected());

    post("during");
    CommMsgBody body;
    body.composeString("held");
    srv.post(9, body);
    EXPECT_TRUE(inter.posted.empty());
    EXPECT_TRUE(serverInter.posted.empty());

    CommMsgBody more;
    more.composeString("srv").composeString("obj").composeString("kind").composeString("NULL").composeString("");
    more.composeString("").composeUINT32(clientId).composeUINT32(serverConnId);
    _CommMsg reinstate = serverMsg(_COMM_MSGTYPE_CONNECT_REQUEST, {clientId}, std::move(more), 3);
    server._processMessage(reinstate);
    pump();
    EXPECT_EQ(conn.getState(), CommClientConnection::_StateConnOk);
    EXPECT_FALSE(conn.isInTransit());
    tick();
    tick();
    EXPECT_EQ(srv.received, (std::vector<std::string>{"42 before", "42 during"}));
    EXPECT_EQ(conn.take(), (std::vector<std::string>{"connected", "msg 9 held"}));
    EXPECT_EQ(conn.waitingCount(), 0u);
    EXPECT_EQ(srv.resendCount(), 0u);
    pool.disconnect(conn);
    pump();
}
} // namespace
