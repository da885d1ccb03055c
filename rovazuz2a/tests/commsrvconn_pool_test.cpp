#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rovazuz2a/tests/commsrvconntest.h"

namespace
{
class CommServerConnectionPoolTest : public SrvConnPoolFixture
{
};

TEST_F(CommServerConnectionPoolTest, AcceptsGrantsAndExchangesUserMessages)
{
    deliver(connectRequest(peer, "t", {"PPWD", "NULL"}));
    _CommMsg accepted = inter.take();
    ASSERT_EQ(accepted.type, _COMM_MSGTYPE_CONNECT_REQUEST_ACCEPTED);
    const uint32_t thisId = leadingIds(accepted, 2)[1];
    EXPECT_EQ(leadingIds(accepted, 2), (std::vector<uint32_t>{peer, thisId}));
    _CommMsg granted = inter.take();
    CommMsgBody expected;
    expected.composeUINT32(peer).composeUINT32(thisId).composeBYTE(6).composeString("NULL");
    EXPECT_EQ(bodyBytes(granted.body), bodyBytes(expected));
    EXPECT_EQ(pool.getConnection(thisId)->getState(), CommServerConnection::_StateCreated);

    _CommMsg grant = guardRequest(thisId);
    CommMsgBody grantBody;
    grantBody.composeUINT32(peer).composeUINT32(thisId).composeUINT32(session).composeBYTE(6);
    EXPECT_EQ(bodyBytes(grant.body), bodyBytes(grantBody));
    EXPECT_EQ(grant.flags, 0);
    EXPECT_EQ(take(), (std::vector<std::string>{"auth NULL ", "connected"}));

    EXPECT_TRUE(deliver(clientUserMsg(thisId, peer, session, 42, "ping")));
    EXPECT_EQ(take(), (std::vector<std::string>{"msg 42 ping"}));

    CommMsgBody reply;
    reply.composeString("pong");
    pool.getConnection(thisId)->post(7, reply);
    _CommMsg out = inter.take();
    EXPECT_EQ(out.type, _COMM_MSGTYPE_CONNECT_SERVER_USERMSG);
    CommMsgBody wire;
    wire.composeUINT32(peer).composeUINT32(thisId).composeUINT32(session).composeUINT32(10);
    wire.composeUINT32(7).composeBYTE(0xFF).composeString("pong");
    EXPECT_EQ(bodyBytes(out.body), bodyBytes(wire));
}

TEST_F(CommServerConnectionPoolTest, PasswordGuardChecksThePasswordOnTheServer)
{
    struct Row
    {
        const char* password;
        std::vector<std::string> events;
        uint8_t answer;
    };
    const Row rows[] = {
        {"s3cret", {"auth PPWDSID alice", "connected"}, _COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED},
        {"guess", {"closed 4 Invalid password", "deleted"}, _COMM_MSGTYPE_CONNECT_SERVER_FATALERROR},
    };
    for (const Row& row : rows) {
        deliver(connectRequest(peer, "pwd", {"NULL", "PPWDSID"}));
        take(); // the previous row's connection, deleted once this call was over
        ASSERT_EQ(inter.take().type, _COMM_MSGTYPE_CONNECT_REQUEST_ACCEPTED);
        _CommMsg offered = inter.take();
        const char* guardName;
        uint32_t ids;
        uint8_t prio;
        CommMsgParser(offered.body).parseUINT32(ids).parseUINT32(ids).parseBYTE(prio).parseString(guardName);
        EXPECT_STREQ(guardName, "PPWDSID");
        const uint32_t thisId = leadingIds(offered, 2)[1];
        CommMsgBody creds;
        creds.composeString("alice").composeString(row.password).composeString("SID-1").composeMsgBody(CommMsgBody());
        deliver(clientMsg(_COMM_MSGTYPE_CONNECT_GUARD_REQUEST, {thisId, peer, session}, creds));
        _CommMsg answer = inter.take();
        EXPECT_EQ(answer.type, row.answer) << row.password;
        EXPECT_EQ(take(), row.events) << row.password;
        if (CommServerConnection* conn = pool.getConnection(thisId))
            pool.disconnect(conn);
        inter.posted.clear();
        take();
    }
}

TEST_F(CommServerConnectionPoolTest, RefusedRequestsGetTheirCodeAndLeaveNoConnection)
{
    struct Row
    {
        const char* name;
        const char* type;
        std::vector<const char*> guards;
        uint16_t flags;
        std::vector<uint32_t> tail; // the extended request's clientId and serverId
        uint16_t code;
        const char* text;
        const char* line;
    };
    const Row rows[] = {
        {"UnknownType", "nope", {"NULL"}, 0, {}, 5, "Unknown connection type",
         "CommServerConnectionPool: Connection ('server'/'object'/'nope') denied (unknown connType)"},
        {"NoGuard", "t", {"PPWD", "RSA"}, 0, {}, 6, "No acceptable guard",
         "CommServerConnectionPool: Connection ('server'/'object'/'t') denied (no acceptable guard)"},
        {"PlainToExtended", "x", {"NULL"}, 0, {}, 18, "Incorrect type of serverconnection",
         "CommServerConnectionPool: Connection ('server'/'object'/'x') denied (incorrect type of server connection)"},
        {"ExtendedToPlain", "t", {"NULL"}, 1, {peer, 0}, 18, "Incorrect parameters of extended protocol",
         "CommServerConnectionPool: _COMM_MSGTYPE_CONNECT_REQUEST: error install connection: peerId=000000C1 "
         "server='server' serverObject='object' connType='t', clientId=C1, serverId=0 - incompatible protocol "
         "versions"},
        {"ExtendedWithoutIds", "x", {"NULL"}, 1, {}, 18, "Incorrect parameters of extended protocol",
         "CommServerConnectionPool: _COMM_MSGTYPE_CONNECT_REQUEST: error install connection: peerId=000000C1 "
         "server='server' serverObject='object' connType='x' - parse ended"},
        {"ExtendedWithServerId", "x", {"NULL"}, 1, {peer, 0x5A}, 18, "Incorrect parameters of extended protocol",
         "CommServerConnectionPool: _COMM_MSGTYPE_CONNECT_REQUEST: error install connection: peerId=000000C1 "
         "server='server' serverObject='object' connType='x' clientId=C1, serverId=5A not zero"},
    };
    for (const Row& row : rows) {
        CommMsgBody more;
        more.composeString("server").composeString("object").composeString(row.type);
        for (const char* g : row.guards)
            more.composeString(g);
        more.composeString("").composeString("");
        for (uint32_t v : row.tail)
            more.composeUINT32(v);
        EXPECT_TRUE(deliver(clientMsg(_COMM_MSGTYPE_CONNECT_REQUEST, {peer}, more, row.flags, 9)));
        _CommMsg refusal = inter.take();
        EXPECT_EQ(refusal.type, _COMM_MSGTYPE_CONNECT_SERVER_FATALERROR) << row.name;
        EXPECT_EQ(refusal.priority, 6) << row.name;
        uint32_t to, from;
        uint16_t code;
        const char* text;
        CommMsgParser(refusal.body).parseUINT32(to).parseUINT32(from).parseUINT16(code).parseString(text);
        EXPECT_EQ(to, peer) << row.name;
        EXPECT_EQ(from, 0u) << row.name;
        EXPECT_EQ(code, row.code) << row.name;
        EXPECT_STREQ(text, row.text) << row.name;
        EXPECT_EQ(pool.connectionCount(), 0) << row.name;
        EXPECT_TRUE(inter.posted.empty()) << row.name;
        EXPECT_TRUE(log.has(row.line)) << row.name;
    }
}

TEST_F(CommServerConnectionPoolTest, PrioritiesComeFromTheFactoryUnlessTheClientsMayChoose)
{
    struct Row
    {
        const char* name;
        uint8_t requested;
        bool acceptClient;
        uint8_t priority, granted;
    };
    const Row rows[] = {
        {"DefaultRequestAccepting", 6, true, 3, 9},
        {"OtherRequestRefusing", 2, false, 3, 9},
        {"OtherRequestAccepting", 2, true, 2, 2},
    };
    plain.defaultPriority = 3;
    plain.defaultGrantedPriority = 9;
    for (const Row& row : rows) {
        plain.acceptClientPriority = row.acceptClient;
        const uint32_t thisId = requestConnection("t", peer, row.requested);
        CommServerConnection* conn = pool.getConnection(thisId);
        ASSERT_TRUE(conn) << row.name;
        EXPECT_EQ(conn->getPriority(), row.priority) << row.name;
        _CommMsg grant = guardRequest(thisId);
        EXPECT_EQ(grant.priority, row.granted) << row.name;
        EXPECT_EQ(conn->getPriority(), row.granted) << row.name;
        pool.disconnect(conn);
        inter.posted.clear();
    }
}

TEST_F(CommServerConnectionPoolTest, UserMessageBeforeTheGrantIsDropped)
{
    struct Row
    {
        const char* name;
        int state;
        uint32_t from;
    };
    const Row rows[] = {
        {"WaitingForTheGuardRequest", CommServerConnection::_StateCreated, 0xC3},
        {"GuardExchangeRunning", CommServerConnection::_StateGuard, 0xC4},
    };
    for (const Row& row : rows) {
        const bool created = row.state == CommServerConnection::_StateCreated;
        const uint32_t thisId = created ? requestConnection("t", row.from) : passwordConnection("later", row.from);
        take();
        inter.posted.clear();
        EXPECT_TRUE(deliver(clientUserMsg(thisId, row.from, created ? 0 : session, 1, "early")));
        EXPECT_TRUE(log.has("CommServerConnectionPool: unexpected _COMM_MSGTYPE_CONNECT_CLIENT_USERMSG msg for "
                            "connId=" +
                            hex8(thisId) + " in state=" + std::to_string(row.state) + " - ignored"))
            << row.name;
        EXPECT_TRUE(take().empty()) << row.name;
        EXPECT_TRUE(inter.posted.empty()) << row.name;
        EXPECT_EQ(pool.getConnection(thisId)->getState(), row.state) << row.name;
    }
}

TEST_F(CommServerConnectionPoolTest, OnlyPostsOverTheSizeLimitAreLogged)
{
    const uint32_t thisId = connect();
    char line[128];
    snprintf(line, sizeof(line), "CommServerConnection(thisId=%X): Message id=2,  XLPOST sz=512 MB", thisId);
    struct Row
    {
        const char* name;
        size_t size;
        int lines; // so far
    };
    const Row rows[] = {
        {"AtTheLimit", 512000000, 0},
        {"OneByteMore", 512000001, 1},
    };
    for (const Row& row : rows) {
        CommMsgBody body;
        body._append(row.size); // never read: only its length matters here
        pool.getConnection(thisId)->post(2, body);
        EXPECT_EQ(log.count(line), row.lines) << row.name;
        _CommMsg out = inter.take();
        EXPECT_EQ(out.type, _COMM_MSGTYPE_CONNECT_SERVER_USERMSG) << row.name;
        EXPECT_EQ(out.body._size(), 16 + 5 + row.size) << row.name; // sent all the same
    }
}

TEST_F(CommServerConnectionPoolTest, LaterAuthorisationHooksDefaultToTheGuard)
{
    const uint32_t waiting = passwordConnection("later");
    CommServerConnection* conn = pool.getConnection(waiting);
    EXPECT_EQ(take(), (std::vector<std::string>{"auth PPWDSID later"}));
    EXPECT_TRUE(inter.posted.empty());
    CommMsgBody right, wrong;
    right.composeString("s3cret");
    wrong.composeString("guess");
    EXPECT_TRUE(conn->checkUserAuth(right));
    EXPECT_FALSE(conn->checkUserAuth(wrong));

    CommMsgBody request;
    conn->getUserAuthEx("PPWDSID", "later", CommMsgBody(), request);
    EXPECT_EQ(inter.take().type, _COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED);
    EXPECT_EQ(conn->getState(), CommServerConnection::_StateConnected);
    EXPECT_EQ(take(), (std::vector<std::string>{"connected"}));

    const uint32_t open = connect(); // the NULL guard keeps the base check, which accepts
    EXPECT_TRUE(pool.getConnection(open)->checkUserAuth(wrong));
}

TEST_F(CommServerConnectionPoolTest, ClientErrorBeforeAcceptanceFindsTheConnectionByTheClientsId)
{
    requestConnection();
    CommMsgBody more;
    more.composeUINT16(2).composeString("Client-side authentication failed");
    deliver(clientMsg(_COMM_MSGTYPE_CONNECT_CLIENT_ERROR, {0, peer}, more));
    EXPECT_EQ(take(), (std::vector<std::string>{"closed 2 Client-side authentication failed", "deleted"}));
    EXPECT_EQ(pool.connectionCount(), 0);
    deliver(clientMsg(_COMM_MSGTYPE_CONNECT_CLIENT_ERROR, {0, peer}, more));
    EXPECT_TRUE(log.has("CommServerConnectionPool: Unable to find conn for _COMM_MSGTYPE_CONNECT_CLIENT_ERROR with "
                        "cliId=000000C1"));
}

TEST_F(CommServerConnectionPoolTest, SecondRequestFromTheSameClientIdNeverReplacesTheFirst)
{
    const uint32_t first = requestConnection();
    const uint32_t second = requestConnection();
    const uint32_t third = requestConnection();
    ASSERT_NE(first, second);
    // The later ones hold no entry of their own: leaving the map they find none, and the first
    // one's entry stays.
    EXPECT_EQ(guardRequest(second).type, _COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED);
    EXPECT_TRUE(log.has("CommServerConnectionPool:_getConn connection not found in pre-connection map: "
                        "peerId=000000C1, size=1"));
    pool.disconnect(pool.getConnection(third));
    EXPECT_TRUE(log.has("CommServerConnectionPool:_delConn connection not found in pre-connection map: "
                        "peerId=000000C1, size=1"));
    CommMsgBody more;
    more.composeUINT16(2).composeString("gone");
    deliver(clientMsg(_COMM_MSGTYPE_CONNECT_CLIENT_ERROR, {0, peer}, more));
    EXPECT_EQ(pool.getConnection(first), nullptr);
    EXPECT_NE(pool.getConnection(second), nullptr);
    EXPECT_EQ(take(), (std::vector<std::string>{"auth NULL ", "connected", "deleted", "closed 2 gone", "deleted"}));
}

TEST_F(CommServerConnectionPoolTest, DisconnectsFromEitherSide)
{
    const uint32_t byClient = connect();
    deliver(clientMsg(_COMM_MSGTYPE_CONNECT_CLIENT_DISCONNECT, {byClient, peer, session}));
    EXPECT_EQ(take(), (std::vector<std::string>{"auth NULL ", "connected", "closed 0 Connection closed by client side",
                                                "deleted"}));

    const uint32_t up = connect();
    take();
    pool.disconnect(pool.getConnection(up), 3, "bye");
    _CommMsg msg = inter.take();
    EXPECT_EQ(msg.type, _COMM_MSGTYPE_CONNECT_SERVER_DISCONNECT);
    CommMsgBody expected;
    expected.composeUINT32(peer).composeUINT32(up).composeUINT32(session).composeUINT16(3).composeString("bye");
    EXPECT_EQ(bodyBytes(msg.body), bodyBytes(expected));

    const uint32_t early = requestConnection();
    pool.disconnect(pool.getConnection(early));
    msg = inter.take();
    EXPECT_EQ(msg.type, _COMM_MSGTYPE_CONNECT_SERVER_ERROR);
    uint32_t ids;
    uint16_t code;
    const char* text;
    CommMsgParser(msg.body).parseUINT32(ids).parseUINT32(ids).parseUINT16(code).parseString(text);
    EXPECT_EQ(code, 1);
    EXPECT_STREQ(text, "Connection aborted by server side software during negotiation phase");
    deliver(clientMsg(_COMM_MSGTYPE_CONNQUALITY_SRVISALIVE, {up, peer})); // deleted at the next message
    EXPECT_EQ(take(), (std::vector<std::string>{"deleted", "deleted"}));
}

TEST_F(CommServerConnectionPoolTest, PhysicalDisconnectClosesEveryConnectionAndRefusesUntilTheNextConnect)
{
    connect();
    requestConnection("t", 0xC2);
    take();
    _CommMsg down(_COMM_MSGTYPE_PHYSICAL_DISCONNECT, 255);
    EXPECT_FALSE(deliver(std::move(down)));
    EXPECT_EQ(take(), (std::vector<std::string>{"closed 17 ", "closed 17 ", "deleted", "deleted"}));
    EXPECT_EQ(pool.connectionCount(), 0);
    EXPECT_FALSE(deliver(connectRequest(peer, "t", {"NULL"})));
    EXPECT_TRUE(log.has("CommServerConnectionPool: msgType = 10 when !connected - ignored"));
    EXPECT_TRUE(inter.posted.empty());
}

TEST_F(CommServerConnectionPoolTest, QualityMessagesNeedAnOpenConnection)
{
    const uint32_t thisId = connect();
    take();
    deliver(clientMsg(_COMM_MSGTYPE_CONNQUALITY_CLIMONITOR, {thisId, peer}));
    _CommMsg update = inter.take();
    EXPECT_EQ(update.type, _COMM_MSGTYPE_CONNQUALITY_CLIUPDATE);
    CommMsgBody expected;
    expected.composeUINT32(peer).composeUINT32(thisId).composeBYTE(100);
    EXPECT_EQ(bodyBytes(update.body), bodyBytes(expected));
    CommMsgBody q;
    q.composeBYTE(70);
    deliver(clientMsg(_COMM_MSGTYPE_CONNQUALITY_SRVUPDATE, {thisId, peer}, q));
    deliver(clientMsg(_COMM_MSGTYPE_CONNQUALITY_SRVISALIVE, {thisId, peer}));
    deliver(clientMsg(_COMM_MSGTYPE_CONNQUALITY_SRVISALIVE, {thisId, peer + 1}));
    EXPECT_EQ(take(), (std::vector<std::string>{"quality 70", "alive"}));

    const uint32_t early = requestConnection();
    deliver(clientMsg(_COMM_MSGTYPE_CONNQUALITY_CLIMONITOR, {early, peer}));
    EXPECT_TRUE(log.has("CommServerConnectionPool: unexpected _COMM_MSGTYPE_CONNQUALITY_CLIMONITOR msg for connId=" +
                        hex8(early) + " in state=3 - ignored"));
}

TEST_F(CommServerConnectionPoolTest, ConnectionDestroyedByItsOwnerLeavesThePool)
{
    const uint32_t open = connect();
    const uint32_t pending = requestConnection("t", 0xC2);
    delete pool.getConnection(open);
    delete pool.getConnection(pending);
    EXPECT_EQ(pool.connectionCount(), 0);
    int index;
    EXPECT_EQ(pool.firstConnection(index), nullptr);
    CommMsgBody more;
    more.composeUINT16(2).composeString("x");
    deliver(clientMsg(_COMM_MSGTYPE_CONNECT_CLIENT_ERROR, {0, 0xC2}, more)); // no stale pre-connection
    EXPECT_TRUE(log.has("CommServerConnectionPool: Unable to find conn for _COMM_MSGTYPE_CONNECT_CLIENT_ERROR with "
                        "cliId=000000C2"));
}

TEST_F(CommServerConnectionPoolTest, IteratesEveryConnectionOnce)
{
    std::vector<uint32_t> made;
    for (uint32_t i = 0; i < 5; ++i)
        made.push_back(requestConnection("t", 0x100 + i));
    std::vector<uint32_t> seen;
    int index;
    for (CommServerConnection* c = pool.firstConnection(index); c; c = pool.nextConnection(index))
        seen.push_back(c->thisId());
    std::sort(seen.begin(), seen.end());
    std::sort(made.begin(), made.end());
    EXPECT_EQ(seen, made);
}

// Every callback throws what it is told to.
class ThrowingConnection : public CommServerConnection
{
public:
    enum Kind
    {
        plibError,
        stdError,
        other,
    };
    explicit ThrowingConnection(Kind kind_) : kind(kind_) {}

    void processMessage(uint32_t, const CommMsgBody&) override { fail(); }
    void connected() override { fail(); }
    void qualityUpdated(int) override { fail(); }
    void isAlive() override { fail(); }
    void closedOrDisconnected(int, const char*) override { fail(); }

private:
    void fail()
    {
        if (kind == plibError)
            throw PError("boom");
        if (kind == stdError)
            throw std::runtime_error("boom");
        throw 7;
    }
    Kind kind;
};

class ThrowingFactory : public CommServerConnectionFactory
{
public:
    ThrowingFactory() : CommServerConnectionFactory(CommServerNullGuardFactory::instance()) {}
    std::unique_ptr<CommServerConnection> createConnection() override { return std::make_unique<ThrowingConnection>(kind); }
    ThrowingConnection::Kind kind = ThrowingConnection::plibError;
};

TEST_F(CommServerConnectionPoolTest, CallbackExceptionsAreLoggedAndProcessingGoesOn)
{
    struct Row
    {
        const char* name;
        ThrowingConnection::Kind kind;
        std::vector<std::string> lines;
    };
    const Row rows[] = {
        {"PlibError",
         ThrowingConnection::plibError,
         {"CommServerConnection: exception in connected() caught: boom",
          "CommServerConnection: exception in processMessage (msgId=26=0x1A) caught: boom",
          "CommServerConnection: exception in qualityUpdated() caught: boom",
          "CommServerConnection: exception in isAlive() caught: boom",
          "CommServerConnection: exception in closed() caught: boom"}},
        {"StdError",
         ThrowingConnection::stdError,
         {"CommServerConnection: unknown exception in connected() caught",
          "CommServerConnection: STD exception in processMessage (msgId=26=0x1A) caught: boom",
          "CommServerConnection: unknown exception in qualityUpdated() caught",
          "CommServerConnection: unknown exception in isAlive() caught",
          "CommServerConnection: unknown exception in closed() caught"}},
        {"Other",
         ThrowingConnection::other,
         {"CommServerConnection: unknown exception in connected() caught",
          "CommServerConnection: unknown exception in processMessage (msgId=26=0x1A) caught",
          "CommServerConnection: unknown exception in qualityUpdated() caught",
          "CommServerConnection: unknown exception in isAlive() caught",
          "CommServerConnection: unknown exception in closed() caught"}},
    };
    ThrowingFactory throwing;
    pool.registerFactory("throw", throwing);
    for (const Row& row : rows) {
        std::vector<int> before;
        for (const std::string& line : row.lines)
            before.push_back(log.count(line));
        throwing.kind = row.kind;
        const uint32_t thisId = connect("throw");
        EXPECT_TRUE(deliver(clientUserMsg(thisId, peer, session, 26, "x")));
        CommMsgBody q;
        q.composeBYTE(50);
        EXPECT_TRUE(deliver(clientMsg(_COMM_MSGTYPE_CONNQUALITY_SRVUPDATE, {thisId, peer}, q)));
        EXPECT_TRUE(deliver(clientMsg(_COMM_MSGTYPE_CONNQUALITY_SRVISALIVE, {thisId, peer})));
        EXPECT_TRUE(deliver(clientMsg(_COMM_MSGTYPE_CONNECT_CLIENT_DISCONNECT, {thisId, peer, session})));
        for (size_t i = 0; i < row.lines.size(); ++i)
            EXPECT_EQ(log.count(row.lines[i]), before[i] + 1) << row.name << ": " << row.lines[i];
        EXPECT_EQ(pool.getConnection(thisId), nullptr) << row.name;
    }
}

TEST_F(CommServerConnectionPoolTest, GuardMessagesOutOfTurnAreIgnored)
{
    const uint32_t created = requestConnection("t", 0xC5);
    const uint32_t waiting = passwordConnection("later", 0xC6);
    take();
    inter.posted.clear();
    struct Row
    {
        const char* name;
        _CommMsg msg;
        std::string line;
    };
    Row rows[] = {
        {"AddRequestBeforeTheFirst", clientMsg(_COMM_MSGTYPE_CONNECT_GUARD_ADD_REQUEST, {created, 0xC5, 0}),
         "CommServerConnectionPool: unexpected _COMM_MSGTYPE_CONNECT_GUARD_ADD_REQUEST msg for connId=" +
             hex8(created) + " in state=3 - ignored"},
        {"SecondFirstRequest", clientMsg(_COMM_MSGTYPE_CONNECT_GUARD_REQUEST, {waiting, 0xC6, session}),
         "CommServerConnectionPool: unexpected _COMM_MSGTYPE_CONNECT_GUARD_REQUEST msg for connId=" + hex8(waiting) +
             " in state=4 - ignored"},
        {"AddRequestOfAnotherSession", clientMsg(_COMM_MSGTYPE_CONNECT_GUARD_ADD_REQUEST, {waiting, 0xC6, 0x77}),
         "CommServerConnectionPool: msg type=16 for connId=" + hex8(waiting) +
             " with msg.sessionId=00000077 != conn.sessionId=" + hex8(session) + " - ignored"},
        {"OtherPeer", clientMsg(_COMM_MSGTYPE_CONNECT_GUARD_REQUEST, {created, 0xC9, session}),
         "CommServerConnectionPool: msg type=14 for connId=" + hex8(created) +
             " with msg.peerId=000000C9 != conn.peerId=000000C5 - ignored"},
        {"UnknownConnection", clientMsg(_COMM_MSGTYPE_CONNECT_GUARD_REQUEST, {0, 0xC5, session}),
         "CommServerConnectionPool: msg type=14 for unknown connId=00000000 - ignored"},
    };
    for (Row& row : rows) {
        EXPECT_TRUE(deliver(std::move(row.msg))) << row.name;
        EXPECT_TRUE(log.has(row.line)) << row.name;
        EXPECT_TRUE(inter.posted.empty()) << row.name;
    }
    EXPECT_EQ(pool.getConnection(created)->getState(), CommServerConnection::_StateCreated);
    EXPECT_EQ(pool.getConnection(waiting)->getState(), CommServerConnection::_StateGuard);
    EXPECT_TRUE(take().empty());
}

TEST_F(CommServerConnectionPoolTest, QualityMonitoringAndKeepAliveRequestsWaitForTheGrant)
{
    const uint32_t thisId = requestConnection();
    CommServerConnection* conn = pool.getConnection(thisId);
    conn->monitorQuality();
    conn->requestIsAlive();
    EXPECT_TRUE(inter.posted.empty());
    EXPECT_EQ(guardRequest(thisId).type, _COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED);
    _CommMsg monitor = inter.take();
    EXPECT_EQ(monitor.type, _COMM_MSGTYPE_CONNQUALITY_SRVMONITOR);
    EXPECT_EQ(monitor.body._size(), 8u);
    EXPECT_EQ(leadingIds(monitor, 2), (std::vector<uint32_t>{peer, thisId}));
    conn->requestIsAlive();
    _CommMsg alive = inter.take();
    EXPECT_EQ(alive.type, _COMM_MSGTYPE_CONNQUALITY_SRVREQISALIVE);
    EXPECT_EQ(leadingIds(alive, 2), (std::vector<uint32_t>{peer, thisId}));

    EXPECT_FALSE(conn->isHighPriorityTransit());
    EXPECT_TRUE(deliver(clientMsg(_COMM_MSGTYPE_CONNECT_CLIENT_HIGHPRIORITY_TRANSITDISCONNECT, {thisId, peer})));
    EXPECT_TRUE(conn->isHighPriorityTransit());
    EXPECT_TRUE(log.has("CommServerConnectionPool: _COMM_MSGTYPE_CONNECT_CLIENT_HIGHPRIORITY_TRANSITDISCONNECT: "
                        "thisId=" +
                        hex8(thisId) + " peerId=000000C1"));
    EXPECT_EQ(pool.getConnection(thisId), conn);
    EXPECT_TRUE(inter.posted.empty());
}

// Registers the type "late" when a client asks for it.
class LateRegisteringPool : public CommServerConnectionPool
{
public:
    LateRegisteringPool(_CommInterface& inter, CommServerConnectionFactory& factory_)
        : CommServerConnectionPool(inter), factory(factory_)
    {
    }
    bool unknownConnType(const CommMsgBody&, const char* connType) override
    {
        asked.push_back(connType);
        if (std::string(connType) != "late")
            return false;
        registerFactory(connType, factory);
        return true;
    }
    CommServerConnectionFactory& factory;
    std::vector<std::string> asked;
};

TEST_F(CommServerConnectionPoolTest, TypesRegisteredOnRequestAndViaNamesKept)
{
    LateRegisteringPool late(inter, plain);
    _CommMsg up(_COMM_MSGTYPE_PHYSICAL_CONNECT, 255);
    late._processMessage(up);
    CommMsgBody more;
    more.composeString("server").composeString("object").composeString("late").composeString("NULL");
    more.composeString("").composeString("gw1").composeString("gw2").composeString("");
    _CommMsg request = clientMsg(_COMM_MSGTYPE_CONNECT_REQUEST, {peer}, more);
    EXPECT_TRUE(late._processMessage(request));
    _CommMsg accepted = inter.take();
    ASSERT_EQ(accepted.type, _COMM_MSGTYPE_CONNECT_REQUEST_ACCEPTED);
    CommServerConnection* conn = late.getConnection(leadingIds(accepted, 2)[1]);
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(conn->incomingViaSize(), 2);
    EXPECT_STREQ(conn->incomingVia(0), "gw1");
    EXPECT_STREQ(conn->incomingVia(1), "gw2");
    EXPECT_THROW(conn->incomingVia(2), PAssert);
    EXPECT_TRUE(log.has("CommServerConnectionPool: Incoming connection via 'gw1'"));
    EXPECT_TRUE(log.has("CommServerConnectionPool: Incoming connection via 'gw2'"));

    _CommMsg again = connectRequest(0xC7, "late", {"NULL"});
    late._processMessage(again); // now registered: not asked again
    EXPECT_EQ(late.asked, (std::vector<std::string>{"late"}));
    late.unregisterFactory("late");
    late.unregisterFactory("late");
    EXPECT_EQ(log.count("CommServerConnectionPool::unregisterFactory - factory 'late' bot foun d, ignore"), 1);
}

// The NULL guard with its wrap used for every user message.
class WrappingNullGuard : public CommServerNullGuard
{
public:
    bool isPassThrough() const override { return false; }
};

class WrappingNullGuardFactory : public CommServerGuardFactory
{
public:
    std::unique_ptr<CommServerGuard> createGuard(const std::vector<const char*>&,
                                                 CommServerConnectionFactory*) override
    {
        return std::make_unique<WrappingNullGuard>();
    }
};

TEST_F(CommServerConnectionPoolTest, UserMessagesCrossEitherGuardPathWithTheSameBytes)
{
    WrappingNullGuardFactory wrapping;
    RecordingSrvFactory<CommServerConnection> wrapped{wrapping, events};
    pool.registerFactory("wrap", wrapped);
    struct Row
    {
        const char* name;
        const char* type;
    };
    const Row rows[] = {{"PassThrough", "t"}, {"Wrapped", "wrap"}};
    for (const Row& row : rows) {
        const uint32_t thisId = connect(row.type);
        take();
        EXPECT_TRUE(deliver(clientUserMsg(thisId, peer, session, 5, "in"))) << row.name;
        EXPECT_EQ(take(), (std::vector<std::string>{"msg 5 in"})) << row.name;
        CommMsgBody reply;
        reply.composeString("out");
        pool.getConnection(thisId)->post(6, reply);
        CommMsgBody wire;
        wire.composeUINT32(peer).composeUINT32(thisId).composeUINT32(session).composeUINT32(9);
        wire.composeUINT32(6).composeBYTE(0xFF).composeString("out");
        EXPECT_EQ(bodyBytes(inter.take().body), bodyBytes(wire)) << row.name;
        pool.disconnect(pool.getConnection(thisId));
        inter.posted.clear();
    }
}

TEST_F(CommServerConnectionPoolTest, PassThroughSkipsTheBlockLengthWithoutComparingIt)
{
    const uint32_t thisId = connect();
    take();
    struct Row
    {
        const char* name;
        uint32_t length; // written over the block length
    };
    const Row rows[] = {{"Larger", 99}, {"Smaller", 1}, {"Zero", 0}};
    for (const Row& row : rows) {
        _CommMsg msg = clientUserMsg(thisId, peer, session, 5, row.name);
        msg.body.patchUINT32(msg.body._getOffset() + 12, row.length);
        EXPECT_TRUE(deliver(std::move(msg))) << row.name;
        EXPECT_EQ(take(), (std::vector<std::string>{std::string("msg 5 ") + row.name})) << row.name;
    }
    // A body that ends inside the head cannot be cut and reaches nobody.
    EXPECT_THROW(deliver(clientMsg(_COMM_MSGTYPE_CONNECT_CLIENT_USERMSG, {thisId, peer, session})), PParserError);
    EXPECT_TRUE(take().empty());
}

} // namespace
