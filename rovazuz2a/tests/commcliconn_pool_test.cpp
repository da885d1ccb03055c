#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/pclock.h"
#include "plib/perror.h"
#include "plib/tests/perrortestutil.h"
#include "rovazuz2a/commcliconn.h"
#include "rovazuz2a/commguardnull.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commusermsgprefix.h"
#include "rovazuz2a/tests/commcliconntest.h"

namespace
{
std::string hex8(uint32_t v)
{
    char text[16];
    snprintf(text, sizeof(text), "%08X", v);
    return text;
}

// A guard whose answers the test sets: one add-response round, then the grant.
class ScriptedGuard : public CommClientGuard
{
public:
    struct Script
    {
        bool addOk = true;
        bool grantOk = true;
        bool passThrough = true;
    };
    explicit ScriptedGuard(const Script& script_) : CommClientGuard("SCRIPT"), script(script_) {}

    void composeFirstRequest(CommMsgBody& msg) override { msg.composeString("first"); }
    bool processAddResponse(CommMsgBody& msg, CommMsgParser& parser) override
    {
        const char* challenge;
        parser.parseString(challenge);
        msg.composeString((std::string("answer ") + challenge).c_str());
        return script.addOk;
    }
    bool processGranted(CommMsgParser&) override { return script.grantOk; }
    void composeGuardNames(CommMsgBody& msg) const override { msg.composeString("SCRIPT"); }
    // The wrapped form: a marker byte, then the body as a block.
    void wrapUserMsg(CommMsgBody& out, const CommMsgBody& in) override
    {
        out.composeBYTE(0xAB);
        commGuardWrapPlain(out, in);
    }
    void unwrapUserMsg(CommMsgBody& out, CommMsgParser& parser) override
    {
        uint8_t marker;
        parser.parseBYTE(marker);
        EXPECT_EQ(marker, 0xAB);
        commGuardUnwrapPlain(out, parser);
    }
    bool isPassThrough() const override { return script.passThrough; }

private:
    Script script;
};

class ScriptedGuardFactory : public CommClientGuardFactory
{
public:
    std::unique_ptr<CommClientGuardAuth> createAuth() override
    {
        ++auths;
        return std::make_unique<CommClientGuardAuth>();
    }
    void composeGuardNames(CommMsgBody& msg) const override { msg.composeString("SCRIPT").composeString("OTHER"); }
    std::unique_ptr<CommClientGuard> createGuard(const char* name, CommClientGuardAuth*) override
    {
        if (std::string(name) != "SCRIPT")
            return nullptr;
        return std::make_unique<ScriptedGuard>(script);
    }

    ScriptedGuard::Script script;
    int auths = 0;
};

class CommClientConnectionPoolTest : public CliConnPoolFixture
{
protected:
    CommClientConnectionPoolTest() { guardName = "SCRIPT"; }

    ScriptedGuardFactory factory;
};

TEST_F(CommClientConnectionPoolTest, ConnectionRegisteredWhileDownWaitsAndGetsANewIdAtThePhysicalConnect)
{
    TestConnection conn{factory};
    pool.connect(conn, "srv", "obj", "kind");
    EXPECT_EQ(conn.getState(), CommClientConnection::_StateConnIdle);
    EXPECT_TRUE(inter.posted.empty());
    const uint32_t first = conn.getThisId();
    EXPECT_NE(first, 0u);
    EXPECT_EQ(conn.getSessionId(), static_cast<uint32_t>(PClock::wallTime().usec));

    physicalConnect();
    EXPECT_TRUE(log.has("CommClientConnectionPool: _COMM_MSGTYPE_PHYSICAL_CONNECT"));
    EXPECT_NE(conn.getThisId(), first);
    expectConnectRequest(conn);
    EXPECT_EQ(conn.getState(), CommClientConnection::_StateConnRequestSent);

    physicalConnect();
    EXPECT_TRUE(log.has("CommClientConnectionPool: _COMM_MSGTYPE_PHYSICAL_CONNECT in connected state - ignored"));
    EXPECT_TRUE(inter.posted.empty());
    pool.disconnect(conn);
}

TEST_F(CommClientConnectionPoolTest, FullExchangeDeliversUserMessagesBothWaysWithoutCopyingTheBody)
{
    factory.script.grantOk = true;
    TestConnection conn{factory};
    physicalConnect();
    pool.connect(conn, "srv", "obj", "kind");
    expectConnectRequest(conn);
    const uint32_t before = conn.getSessionId();
    // One add round: the guard answers the server's challenge.
    const uint32_t session = grant(conn);
    EXPECT_EQ(session, before + 1);
    CommMsgBody challenge;
    challenge.composeString("c1");
    EXPECT_TRUE(feed(serverMsg(_COMM_MSGTYPE_CONNECT_GUARD_ADD_RESPONSE,
                                              {conn.getThisId(), serverPeer, session}, std::move(challenge))));
    _CommMsg add = inter.take();
    EXPECT_EQ(add.type, _COMM_MSGTYPE_CONNECT_GUARD_ADD_REQUEST);
    CommMsgParser addParser(add.body);
    uint32_t ids[3];
    const char* answer;
    addParser.parseUINT32(ids[0]).parseUINT32(ids[1]).parseUINT32(ids[2]).parseString(answer);
    EXPECT_STREQ(answer, "answer c1");

    CommMsgBody info;
    info.composeString("welcome");
    CommMsgBody more;
    more.composeMsgBody(info);
    guardGranted(conn, std::move(more));
    EXPECT_EQ(conn.take(), (std::vector<std::string>{"connected info"}));

    CommMsgBody body;
    body.composeString("request");
    const uint8_t* content = body._readPtr();
    conn.post(0x1234, body);
    EXPECT_EQ(body._size(), 0u);
    _CommMsg out = inter.take();
    EXPECT_EQ(out.type, _COMM_MSGTYPE_CONNECT_CLIENT_USERMSG);
    EXPECT_EQ(out.priority, 6);
    EXPECT_EQ(out.body._readPtr() + 21, content); // the same bytes, header in front
    EXPECT_EQ(leadingIds(out, 4), (std::vector<uint32_t>{serverPeer, conn.getThisId(), session, 5 + 8}));

    EXPECT_TRUE(feed(userMsg(conn, 0x99, "reply")));
    EXPECT_EQ(conn.take(), (std::vector<std::string>{"msg 153 reply"}));
    pool.disconnect(conn);
    EXPECT_EQ(inter.take().type, _COMM_MSGTYPE_CONNECT_CLIENT_DISCONNECT);
}

TEST_F(CommClientConnectionPoolTest, GuardThatIsNotPassThroughWrapsAndUnwrapsUserBodies)
{
    factory.script.passThrough = false;
    TestConnection conn{factory};
    open(conn);
    CommMsgBody body;
    body.composeString("x");
    conn.post(7, body);
    _CommMsg out = inter.take();
    CommMsgParser parser(out.body);
    uint32_t id;
    uint8_t marker;
    parser.parseUINT32(id).parseUINT32(id).parseUINT32(id).parseBYTE(marker);
    EXPECT_EQ(marker, 0xAB);

    CommMsgBody user;
    user.composeString("wrapped");
    composeUserMsgPrefix(user, 8);
    CommMsgBody more;
    more.composeBYTE(0xAB).composePBlock(user._readPtr(), user._size());
    feed(serverMsg(_COMM_MSGTYPE_CONNECT_SERVER_USERMSG,
                                  {conn.getThisId(), serverPeer, conn.getSessionId()}, std::move(more)));
    EXPECT_EQ(conn.take(), (std::vector<std::string>{"connected", "msg 8 wrapped"}));
    pool.disconnect(conn);
}

// Closing messages of the server: the code and text closed() sees and whether a reconnect follows.
TEST_F(CommClientConnectionPoolTest, ServerEndingsGiveTheirCodesAndTheDecidedReconnect)
{
    struct Row
    {
        const char* name;
        uint8_t type;
        uint32_t peer; // 0: not checked
        bool optional; // the code and text are sent
        uint16_t code;
        const char* text;
        int state;
        const char* closed;
        bool reconnect;
    };
    const Row rows[] = {
        {"disconnect without fields", _COMM_MSGTYPE_CONNECT_SERVER_DISCONNECT, serverPeer, false, 0, "", -1,
         "closed 0 Connection closed by server side", false},
        {"disconnect with code 9", _COMM_MSGTYPE_CONNECT_SERVER_DISCONNECT, serverPeer, true, 9, "gone", -1,
         "closed 9 gone", true},
        {"server error, peer 0", _COMM_MSGTYPE_CONNECT_SERVER_ERROR, 0, true, 4, "No route to host", 0, "closed 17 ",
         true},
        {"unknown connection type", _COMM_MSGTYPE_CONNECT_SERVER_FATALERROR, serverPeer, true, 5,
         "Unknown connection type", -2, "closed 5 Unknown connection type", true},
        {"no acceptable guard", _COMM_MSGTYPE_CONNECT_SERVER_FATALERROR, 0, true, 6, "No acceptable guard", -2,
         "closed 6 No acceptable guard", false},
        {"server aborted the negotiation", _COMM_MSGTYPE_CONNECT_SERVER_FATALERROR, serverPeer, true, 1,
         "Connection aborted by server side software during negotiation phase", -2,
         "closed 1 Connection aborted by server side software during negotiation phase", false},
        {"no local object", _COMM_MSGTYPE_CONNECT_SERVER_FATALERROR, 0, true, 3, "No local object", -2,
         "closed 3 No local object", true},
        // a plain connection is closed and waits for the routing table to grant it again
        {"transit disconnect", _COMM_MSGTYPE_CONNECT_SERVER_TRANSITDISCONNECT, 0, false, 0, "", 2, "closed 17 ",
         false},
    };
    for (const Row& row : rows) {
        TestConnection conn{factory};
        open(conn);
        conn.take();
        inter.timers.clear();
        const bool withSession = row.type == _COMM_MSGTYPE_CONNECT_SERVER_DISCONNECT;
        CommMsgBody more;
        if (row.optional)
            more.composeUINT16(row.code).composeString(row.text);
        _CommMsg msg = withSession ? serverMsg(row.type, {conn.getThisId(), row.peer, conn.getSessionId()}, std::move(more))
                                   : serverMsg(row.type, {conn.getThisId(), row.peer}, std::move(more));
        EXPECT_TRUE(pool.processMessage(msg)) << row.name;
        EXPECT_EQ(conn.getState(), row.state) << row.name;
        EXPECT_EQ(conn.take(), (std::vector<std::string>{row.closed})) << row.name;
        EXPECT_EQ(inter.timerCount(_COMM_MSGTYPE_CLICONNPOOL_TIMER), row.reconnect ? 1 : 0) << row.name;
        if (row.reconnect) {
            const uint32_t old = conn.getThisId();
            feed(inter.takeTimer(_COMM_MSGTYPE_CLICONNPOOL_TIMER, 1000));
            EXPECT_NE(conn.getThisId(), old) << row.name;
            expectConnectRequest(conn);
        }
        pool.disconnect(conn);
        inter.posted.clear();
    }
}

TEST_F(CommClientConnectionPoolTest, TransitDisconnectOfAPlainConnectionIsEndedByANewGrant)
{
    TestConnection conn{factory};
    open(conn);
    const uint32_t id = conn.getThisId();
    EXPECT_TRUE(feed(serverMsg(_COMM_MSGTYPE_CONNECT_SERVER_HIGHPRIORITY_TRANSITDISCONNECT, {id, 0})));
    EXPECT_TRUE(log.has("CommClientConnectionPool: _COMM_MSGTYPE_CONNECT_SERVER_HIGHPRIORITY_TRANSITDISCONNECT: thisId=" +
                        hex8(id) + " peerId=00000000"));
    EXPECT_TRUE(conn.isHighPriorityTransit());
    EXPECT_TRUE(feed(serverMsg(_COMM_MSGTYPE_CONNECT_SERVER_TRANSITDISCONNECT, {id, serverPeer})));
    EXPECT_TRUE(log.has("CommClientConnectionPool: _COMM_MSGTYPE_CONNECT_SERVER_TRANSITDISCONNECT: thisId=" + hex8(id) +
                        " peerId=" + hex8(serverPeer)));
    EXPECT_EQ(conn.take(), (std::vector<std::string>{"connected", "closed 17 "}));
    EXPECT_EQ(conn.getState(), CommClientConnection::_StateConnPeerAssigned);
    // The routing table grants it again under the same ids: a new guard exchange with the next session.
    const uint32_t session = conn.getSessionId();
    inter.posted.clear();
    CommMsgBody rest;
    rest.composeBYTE(6).composeString("SCRIPT");
    EXPECT_TRUE(feed(serverMsg(_COMM_MSGTYPE_CONNECT_REQUEST_GRANTED, {id, serverPeer}, std::move(rest))));
    EXPECT_EQ(conn.getState(), CommClientConnection::_StateConnGuardNegotiation);
    EXPECT_EQ(leadingIds(inter.take(), 3), (std::vector<uint32_t>{serverPeer, id, session + 1}));
    // Only a connect request clears the high-priority flag.
    EXPECT_TRUE(conn.isHighPriorityTransit());
    feed(serverMsg(_COMM_MSGTYPE_PHYSICAL_DISCONNECT, {}));
    physicalConnect();
    EXPECT_FALSE(conn.isHighPriorityTransit());
    pool.disconnect(conn);
}

TEST_F(CommClientConnectionPoolTest, FatalErrorKeepsItsBodyForClosed)
{
    TestConnection conn{factory};
    open(conn);
    CommMsgBody errBody;
    errBody.composeString("why");
    CommMsgBody more;
    more.composeUINT16(7).composeString("Denied").composeMsgBody(errBody);
    feed(serverMsg(_COMM_MSGTYPE_CONNECT_SERVER_FATALERROR, {conn.getThisId(), serverPeer}, std::move(more)));
    EXPECT_EQ(conn.take(), (std::vector<std::string>{"connected", "closed 7 Denied body"}));
    EXPECT_TRUE(log.has("CommClientConnectionPool: ServerFatalError: 07, Denied"));
    pool.disconnect(conn);
}

TEST_F(CommClientConnectionPoolTest, GuardRefusalIsAClientFatalErrorWithCodeTwo)
{
    struct Row
    {
        const char* name;
        bool addOk;
        bool grantOk;
    };
    const Row rows[] = {{"add response refused", false, true}, {"grant refused", true, false}};
    for (const Row& row : rows) {
        factory.script.addOk = row.addOk;
        factory.script.grantOk = row.grantOk;
        TestConnection conn{factory};
        physicalConnect();
        pool.connect(conn, "srv", "obj", "kind");
        inter.posted.clear();
        const uint32_t session = grant(conn);
        if (!row.addOk) {
            CommMsgBody challenge;
            challenge.composeString("c");
            feed(serverMsg(_COMM_MSGTYPE_CONNECT_GUARD_ADD_RESPONSE,
                                          {conn.getThisId(), serverPeer, session}, std::move(challenge)));
        }
        else
            guardGranted(conn);
        _CommMsg error = inter.take();
        EXPECT_EQ(error.type, _COMM_MSGTYPE_CONNECT_CLIENT_ERROR) << row.name;
        CommMsgParser parser(error.body);
        uint32_t peer;
        uint32_t self;
        uint16_t code;
        const char* text;
        parser.parseUINT32(peer).parseUINT32(self).parseUINT16(code).parseString(text);
        EXPECT_EQ(peer, serverPeer);
        EXPECT_EQ(code, 2);
        EXPECT_STREQ(text, "Client-side authentication failed");
        EXPECT_EQ(conn.getState(), -3) << row.name;
        EXPECT_EQ(conn.take(), (std::vector<std::string>{"closed 2 Client-side authentication failed"})) << row.name;
        EXPECT_EQ(inter.timerCount(_COMM_MSGTYPE_CLICONNPOOL_TIMER), 0) << row.name; // code 2 stays closed
        pool.disconnect(conn);
        inter.posted.clear();
    }
    EXPECT_EQ(log.count("CommClientConnectionPool: ClientFatalError: 02, Client-side authentication failed"), 2);
}

TEST_F(CommClientConnectionPoolTest, PhysicalDisconnectClosesAllAndTheNextConnectReconnectsEvenTheClosedOnes)
{
    TestConnection stays{factory};
    TestConnection retries{factory};
    stays.stayClosed = 1;
    retries.stayClosed = 0;
    open(stays);
    open(retries);
    const uint32_t ids[] = {stays.getThisId(), retries.getThisId()};
    EXPECT_FALSE(feed(serverMsg(_COMM_MSGTYPE_PHYSICAL_DISCONNECT, {})));
    for (TestConnection* conn : {&stays, &retries}) {
        EXPECT_EQ(conn->take(), (std::vector<std::string>{"connected", "closed 17 "}));
        EXPECT_EQ(conn->getState(), 0);
    }
    EXPECT_FALSE(feed(userMsg(stays, 1, "late")));
    EXPECT_TRUE(log.has("CommClientConnectionPool: msgType = 1F when !connected - ignored"));
    CommMsgBody body;
    body.composeString("dropped");
    stays.post(3, body);
    EXPECT_TRUE(log.has("CommClientConnection: Message id=3 to disconnected logical connection (srv/obj/kind)- ignored"));
    EXPECT_EQ(body._size(), 8u); // left as it was

    physicalConnect();
    EXPECT_NE(stays.getThisId(), ids[0]);
    EXPECT_NE(retries.getThisId(), ids[1]);
    EXPECT_EQ(inter.posted.size(), 2u);
    EXPECT_EQ(stays.getState(), 1);
    EXPECT_EQ(retries.getState(), 1);
    pool.disconnect(stays);
    pool.disconnect(retries);
}

TEST_F(CommClientConnectionPoolTest, DisconnectTellsTheServerByState)
{
    struct Row
    {
        const char* name;
        int steps; // 0: idle, 1: request sent, 2: accepted, 4: granted, 5: connected
        int sent;  // message type, 0 for none
    };
    const Row rows[] = {
        {"idle", 0, 0},
        {"request sent", 1, _COMM_MSGTYPE_CONNECT_CLIENT_ERROR},
        {"negotiating", 4, _COMM_MSGTYPE_CONNECT_CLIENT_ERROR},
        {"connected", 5, _COMM_MSGTYPE_CONNECT_CLIENT_DISCONNECT},
    };
    for (const Row& row : rows) {
        TestConnection conn{factory};
        if (row.steps > 0)
            physicalConnect();
        pool.connect(conn, "srv", "obj", "kind");
        if (row.steps >= 4)
            grant(conn);
        if (row.steps == 5)
            guardGranted(conn);
        ASSERT_EQ(conn.getState(), row.steps) << row.name;
        inter.posted.clear();
        const uint32_t thisId = conn.getThisId();
        const uint32_t session = conn.getSessionId();
        pool.disconnect(conn);
        EXPECT_FALSE(conn.isRegistered());
        EXPECT_STREQ(conn.getServer(), "");
        if (row.sent == 0) {
            EXPECT_TRUE(inter.posted.empty()) << row.name;
        }
        else {
            _CommMsg msg = inter.take();
            EXPECT_EQ(msg.type, row.sent) << row.name;
            CommMsgParser parser(msg.body);
            uint32_t peer;
            uint32_t self;
            parser.parseUINT32(peer).parseUINT32(self);
            EXPECT_EQ(self, thisId);
            if (row.sent == _COMM_MSGTYPE_CONNECT_CLIENT_ERROR) {
                uint16_t code;
                const char* text;
                parser.parseUINT16(code).parseString(text);
                EXPECT_EQ(code, 1);
                EXPECT_STREQ(text, "Connection aborted by client side software during negotiation phase");
                EXPECT_EQ(peer, row.steps >= 2 ? serverPeer : 0u);
            }
            else {
                uint32_t s;
                parser.parseUINT32(s);
                EXPECT_EQ(s, session);
            }
        }
        for (const std::string& event : conn.take())
            EXPECT_NE(event.rfind("closed", 0), 0u) << row.name; // closed() is never called
    }
    TestConnection never{factory};
    pool.disconnect(never);
    EXPECT_TRUE(log.has("CommClientConnectionPool::disconnect: connection not foud"));
}

TEST_F(CommClientConnectionPoolTest, GrantWithInvalidPriorityKeepsTheOldAndStillSendsTheGuardRequest)
{
    TestConnection conn{factory};
    conn.setPriority(3);
    physicalConnect();
    pool.connect(conn, "srv", "obj", "kind");
    inter.posted.clear();
    const uint32_t before = conn.getSessionId();
    EXPECT_EQ(grant(conn, "SCRIPT", 16), before + 1);
    EXPECT_EQ(conn.getPriority(), 3);
    EXPECT_TRUE(log.has("CommClientConnectionPool: invalid priority=16 in _COMM_MSGTYPE_CONNECT_REQUEST_GRANTED for "
                        "connId=" +
                        hex8(conn.getThisId()) + " - ignored"));
    pool.disconnect(conn);
}

TEST_F(CommClientConnectionPoolTest, UnknownGuardNameLeavesTheConnectionWaitingForAGrant)
{
    TestConnection conn{factory};
    physicalConnect();
    pool.connect(conn, "srv", "obj", "kind");
    inter.posted.clear();
    grant(conn, "ELSE");
    EXPECT_EQ(conn.getState(), CommClientConnection::_StateConnPeerAssigned);
    EXPECT_TRUE(log.has("CommClientConnectionPool: unknown guard name='ELSE' for connId=" + hex8(conn.getThisId()) +
                        " - ignored"));
    CommMsgBody body;
    body.composeString("early");
    conn.post(4, body);
    EXPECT_TRUE(log.has("CommClientConnection: Message id=4 to disconnected logical connection (srv/obj/kind)- ignored"));
    EXPECT_TRUE(inter.posted.empty());
    pool.disconnect(conn);
}

TEST_F(CommClientConnectionPoolTest, MessagesThatDoNotFitAreLoggedAndDropped)
{
    TestConnection conn{factory};
    open(conn);
    conn.take();
    char line[200];
    const uint32_t id = conn.getThisId();
    const uint32_t session = conn.getSessionId();
    struct Row
    {
        const char* name;
        _CommMsg msg;
        std::string line;
    };
    std::vector<Row> rows;
    snprintf(line, sizeof(line), "CommClientConnectionPool: msg type=1F for unknown connId=%08X - ignored", id + 1);
    rows.push_back({"unknown id", serverMsg(_COMM_MSGTYPE_CONNECT_SERVER_USERMSG, {id + 1, serverPeer, session}), line});
    snprintf(line, sizeof(line),
             "CommClientConnectionPool: msg type=1F for connId=%08X with msg.peerId=%08X != conn.peerId=%08X - ignored",
             id, serverPeer + 1, serverPeer);
    rows.push_back({"other peer", serverMsg(_COMM_MSGTYPE_CONNECT_SERVER_USERMSG, {id, serverPeer + 1, session}), line});
    snprintf(line, sizeof(line),
             "CommClientConnectionPool: msg type=21 for connId=%08X with msg.sessionId=%08X != conn.sessionId=%08X - "
             "ignored",
             id, session + 1, session);
    rows.push_back({"old session", serverMsg(_COMM_MSGTYPE_CONNECT_SERVER_DISCONNECT, {id, serverPeer, session + 1}), line});
    snprintf(line, sizeof(line),
             "CommClientConnectionPool: unexpected _COMM_MSGTYPE_CONNECT_REQUEST_ACCEPTED msg for connId=%08X in "
             "state=5 - ignored",
             id);
    rows.push_back({"wrong state", serverMsg(_COMM_MSGTYPE_CONNECT_REQUEST_ACCEPTED, {id, serverPeer}), line});
    for (Row& row : rows) {
        EXPECT_TRUE(pool.processMessage(row.msg)) << row.name;
        EXPECT_TRUE(log.has(row.line)) << row.name << ": " << row.line;
        EXPECT_EQ(conn.getState(), 5) << row.name;
    }
    EXPECT_TRUE(conn.take().empty());
    EXPECT_FALSE(feed(serverMsg(_COMM_MSGTYPE_SUBSCRIPTION_RESPONSE, {id})));
    CommMsgBody shortBody;
    shortBody.composeUINT16(1);
    _CommMsg broken(_COMM_MSGTYPE_CONNECT_SERVER_USERMSG, 6, shortBody);
    EXPECT_THROW(pool.processMessage(broken), PParserError);
    pool.disconnect(conn);
}

TEST_F(CommClientConnectionPoolTest, StaleReconnectTimerIsLoggedAndDoesNothing)
{
    struct Row
    {
        const char* name;
        bool disconnected; // else reconnected under a new id by the link coming back
    };
    const Row rows[] = {{"disconnected", true}, {"reconnected under a new id", false}};
    for (const Row& row : rows) {
        TestConnection conn{factory};
        open(conn);
        feed(serverMsg(_COMM_MSGTYPE_CONNECT_SERVER_ERROR, {conn.getThisId(), 0, 0, 0}));
        const uint32_t old = conn.getThisId();
        _CommMsg timer = inter.takeTimer(_COMM_MSGTYPE_CLICONNPOOL_TIMER, 1000);
        if (row.disconnected)
            pool.disconnect(conn);
        else {
            feed(serverMsg(_COMM_MSGTYPE_PHYSICAL_DISCONNECT, {}));
            physicalConnect();
            ASSERT_NE(conn.getThisId(), old) << row.name;
        }
        const uint32_t now = conn.getThisId();
        inter.posted.clear();
        EXPECT_TRUE(pool.processMessage(timer)) << row.name;
        EXPECT_TRUE(log.has("CommClientConnectionPool: timer msg for unknown connId=" + hex8(old) + " - ignored"))
            << row.name;
        EXPECT_TRUE(inter.posted.empty()) << row.name;
        EXPECT_EQ(conn.getThisId(), now) << row.name;
        if (!row.disconnected)
            pool.disconnect(conn);
    }
}

// The size warning is only a warning: both bodies are sent.
TEST_F(CommClientConnectionPoolTest, PostsAboveTheLargeSizeAreLoggedAndStillSent)
{
    struct Row
    {
        const char* name;
        size_t size;
        bool logged;
    };
    // The silent row first: the log is read as a whole.
    const Row rows[] = {{"exactly the limit", 512000000, false}, {"600 MB", 600000000, true}};
    TestConnection conn{factory};
    open(conn);
    inter.posted.clear();
    for (const Row& row : rows) {
        CommMsgBody body;
        body._append(row.size);
        conn.post(7, body);
        EXPECT_EQ(log.has(formatLine("CommClientConnection(thisId=%X): Message id=7,  XLPOST sz=%zu MB",
                                     conn.getThisId(), row.size / 1000000)),
                  row.logged)
            << row.name;
        EXPECT_EQ(log.contains("XLPOST"), row.logged) << row.name;
        ASSERT_EQ(inter.posted.size(), 1u) << row.name;
        EXPECT_EQ(inter.posted.front().body._size(), 16 + 5 + row.size) << row.name;
        inter.posted.clear();
    }
    pool.disconnect(conn);
}

TEST_F(CommClientConnectionPoolTest, CallbackExceptionsAreLoggedAndAThrowingClosedStaysClosed)
{
    struct Row
    {
        const char* callback;
        const char* line;
    };
    const Row rows[] = {
        {"connected", "CommClientConnection: STD exception caught in connected(): 'std failure'"},
        {"processMessage", "CommClientConnection: exception in processMessage (msgId=10=0xA) caught: app failure"},
        {"closed", "CommClientConnection: unknown exception in closed() caught"},
    };
    for (const Row& row : rows) {
        TestConnection conn{factory};
        conn.throwIn = row.callback;
        open(conn);
        feed(userMsg(conn, 10, "x"));
        inter.timers.clear();
        feed(serverMsg(_COMM_MSGTYPE_CONNECT_SERVER_DISCONNECT,
                                      {conn.getThisId(), serverPeer, conn.getSessionId(), 0x00090000}));
        EXPECT_TRUE(log.has(row.line)) << row.callback;
        // code 9 reconnects unless closed() threw
        EXPECT_EQ(inter.timerCount(_COMM_MSGTYPE_CLICONNPOOL_TIMER), std::string(row.callback) == "closed" ? 0 : 1)
            << row.callback;
        pool.disconnect(conn);
    }
}

TEST_F(CommClientConnectionPoolTest, DefaultCloseDecisionReconnectsOnlyForRouteAndPoolCodes)
{
    TestConnection conn{factory};
    for (int code = -1; code <= 40; ++code) {
        const bool reconnect = code == 3 || code == 5 || code == 9 || code == 17;
        EXPECT_EQ(conn.closedOrDisconnected(code, ""), !reconnect) << code;
    }
}

TEST_F(CommClientConnectionPoolTest, QualityAndKeepAliveExchanges)
{
    TestConnection conn{factory};
    conn.monitorQuality();
    open(conn);
    auto sent = [&] {
        std::vector<std::string> out;
        while (!inter.posted.empty()) {
            _CommMsg msg = inter.take();
            std::string line = std::to_string(msg.type);
            CommMsgParser parser(msg.body);
            uint32_t id;
            parser.parseUINT32(id).parseUINT32(id);
            if (!parser.parseEnded()) {
                uint8_t q;
                parser.parseBYTE(q);
                line += " " + std::to_string(q);
            }
            out.push_back(line);
        }
        return out;
    };
    EXPECT_EQ(sent(), (std::vector<std::string>{"64"})); // monitoring asked again at the connect
    const uint32_t id = conn.getThisId();
    feed(serverMsg(_COMM_MSGTYPE_CONNQUALITY_SRVMONITOR, {id, serverPeer}));
    EXPECT_EQ(sent(), (std::vector<std::string>{"67 112", "67 100"}));
    feed(serverMsg(_COMM_MSGTYPE_CONNQUALITY_SRVMONITOR, {id, serverPeer}));
    EXPECT_EQ(sent(), (std::vector<std::string>{"67 100"}));
    conn.updateQuality(100); // the stored value: nothing to say
    conn.updateQuality(150); // sent, not stored
    conn.updateQuality(100); // so 100 is still the stored value
    conn.updateQuality(0);
    EXPECT_EQ(sent(), (std::vector<std::string>{"67 150", "67 0"}));
    feed(serverMsg(_COMM_MSGTYPE_CONNQUALITY_SRVREQISALIVE, {id, serverPeer}));
    EXPECT_EQ(sent(), (std::vector<std::string>{"69"}));
    CommMsgBody q;
    q.composeBYTE(42);
    feed(serverMsg(_COMM_MSGTYPE_CONNQUALITY_CLIUPDATE, {id, serverPeer}, std::move(q)));
    EXPECT_EQ(conn.take(), (std::vector<std::string>{"connected", "quality 42"}));
    pool.disconnect(conn);
}

TEST_F(CommClientConnectionPoolTest, ConnectionsAreWalkedInTableOrder)
{
    std::vector<std::unique_ptr<TestConnection>> conns;
    for (int i = 0; i < 5; ++i) {
        conns.push_back(std::make_unique<TestConnection>(factory));
        pool.connect(*conns.back(), "srv", "obj", "kind");
    }
    int pos;
    int last = -1;
    int n = 0;
    for (CommClientConnection* c = pool.firstConnection(pos); c; c = pool.nextConnection(pos)) {
        EXPECT_GT(pos, last);
        last = pos;
        ++n;
    }
    EXPECT_EQ(n, 5);
    for (auto& c : conns)
        pool.disconnect(*c);
    EXPECT_EQ(pool.firstConnection(pos), nullptr);
}

TEST_F(CommClientConnectionPoolTest, RegistrationMisuseIsAnAssertion)
{
    TestConnection conn{factory};
    pool.connect(conn, "srv", "obj", "kind");
    EXPECT_THROW(pool.connect(conn, "srv", "obj", "kind"), PAssert);
    CliConnTestInterface otherInter;
    CommClientConnectionPool other{otherInter};
    EXPECT_THROW(other.disconnect(conn), PAssert);
    pool.disconnect(conn);
    CommMsgBody body;
    EXPECT_THROW(conn.post(1, body), PAssert);
}

// A connection destroyed while registered leaves no pointer in its pool, and a pool destroyed first
// leaves none in its connections.
TEST_F(CommClientConnectionPoolTest, DestroyedRegisteredConnectionUnregistersItself)
{
    auto conn = std::make_unique<TestConnection>(factory);
    open(*conn);
    const uint32_t id = conn->getThisId();
    const uint32_t session = conn->getSessionId();
    inter.posted.clear();
    conn.reset();
    EXPECT_TRUE(log.has("CommClientConnection::~CommClientConnection(): destroying non-disconnected connection"));
    EXPECT_EQ(inter.take().type, _COMM_MSGTYPE_CONNECT_CLIENT_DISCONNECT);
    int pos;
    EXPECT_EQ(pool.firstConnection(pos), nullptr);
    EXPECT_TRUE(feed(serverMsg(_COMM_MSGTYPE_CONNECT_SERVER_USERMSG, {id, serverPeer, session})));
    EXPECT_TRUE(log.contains("for unknown connId="));

    TestConnection survivor{factory};
    {
        CliConnTestInterface otherInter;
        CommClientConnectionPool shortLived{otherInter};
        shortLived.connect(survivor, "srv", "obj", "kind");
    }
    EXPECT_FALSE(survivor.isRegistered());
}

TEST_F(CommClientConnectionPoolTest, EmbeddedMessageIsSeenInPlaceAndLeftAsItCame)
{
    struct Peek : CommClientConnectionPool::CommEmbeddedMessageOnTheFlyCallback
    {
        void processMessage(_CommMsg& msg) override
        {
            seen.push_back(msg.type);
            priority = msg.priority;
            const char* text;
            CommMsgParser(msg.body).parseString(text);
            rest = text;
        }
        std::vector<int> seen;
        int priority = 0;
        std::string rest;
    } peek;
    CommMsgBody user;
    user.composeBYTE(0x33).composeString("update");
    composeUserMsgPrefix(user, 256);
    CommMsgBody more;
    more.composePBlock(user._readPtr(), user._size());
    _CommMsg msg = serverMsg(_COMM_MSGTYPE_CONNECT_SERVER_USERMSG, {1, 2, 3}, std::move(more));
    const size_t size = msg.body._size();
    CommClientConnectionPool::processEmbeddedMessageOnTheFly(msg, 256, peek);
    EXPECT_EQ(peek.seen, (std::vector<int>{0x33}));
    EXPECT_EQ(peek.priority, 255);
    EXPECT_EQ(peek.rest, "update");
    EXPECT_EQ(msg.body._size(), size);
    EXPECT_EQ(leadingIds(msg, 5), (std::vector<uint32_t>{1, 2, 3, static_cast<uint32_t>(user._size()), 256}));

    CommClientConnectionPool::processEmbeddedMessageOnTheFly(msg, 257, peek); // another id: not looked at
    EXPECT_EQ(peek.seen.size(), 1u);
    _CommMsg tooShort = serverMsg(_COMM_MSGTYPE_CONNECT_SERVER_USERMSG, {1, 2, 3, 4, 256});
    EXPECT_EQ(dataErrorOf([&] { CommClientConnectionPool::processEmbeddedMessageOnTheFly(tooShort, 256, peek); }),
              "CommClientConnectionPool::processEmbeddedMessageOnTheFly: message too short");

    // A complete user message with an empty body (21 bytes) embeds nothing and stays deliverable.
    CommMsgBody none;
    composeUserMsgPrefix(none, 256);
    CommMsgBody block;
    block.composePBlock(none._readPtr(), none._size());
    _CommMsg empty = serverMsg(_COMM_MSGTYPE_CONNECT_SERVER_USERMSG, {1, 2, 3}, std::move(block));
    ASSERT_EQ(empty.body._size(), 21u);
    const std::string before(reinterpret_cast<const char*>(empty.body._readPtr()), empty.body._size());
    EXPECT_NO_THROW(CommClientConnectionPool::processEmbeddedMessageOnTheFly(empty, 256, peek));
    EXPECT_EQ(peek.seen.size(), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(empty.body._readPtr()), empty.body._size()), before);
}
} // namespace
