#include <algorithm>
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
    const uint32_t thisId = bodyIds(accepted, 2)[1];
    EXPECT_EQ(bodyIds(accepted, 2), (std::vector<uint32_t>{peer, thisId}));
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
        const uint32_t thisId = bodyIds(offered, 2)[1];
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
        uint16_t code;
        const char* text;
    };
    const Row rows[] = {
        {"UnknownType", "nope", {"NULL"}, 0, 5, "Unknown connection type"},
        {"NoGuard", "t", {"PPWD", "RSA"}, 0, 6, "No acceptable guard"},
        {"PlainToExtended", "x", {"NULL"}, 0, 18, "Incorrect type of serverconnection"},
        {"ExtendedToPlain", "t", {"NULL"}, 1, 18, "Incorrect parameters of extended protocol"},
    };
    for (const Row& row : rows) {
        CommMsgBody more;
        more.composeString("server").composeString("object").composeString(row.type);
        for (const char* g : row.guards)
            more.composeString(g);
        more.composeString("").composeString("");
        if (row.flags)
            more.composeUINT32(peer).composeUINT32(0);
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
    }
    EXPECT_TRUE(log.has("CommServerConnectionPool: Connection ('server'/'object'/'nope') denied (unknown connType)"));
    EXPECT_TRUE(log.has("CommServerConnectionPool: Connection ('server'/'object'/'t') denied (no acceptable guard)"));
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
    const uint32_t thisId = requestConnection();
    EXPECT_TRUE(deliver(clientUserMsg(thisId, peer, 0, 1, "early")));
    EXPECT_TRUE(log.has("CommServerConnectionPool: unexpected _COMM_MSGTYPE_CONNECT_CLIENT_USERMSG msg for connId=" +
                        hex8(thisId) + " in state=3 - ignored"));
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(inter.posted.empty());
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
    ASSERT_NE(first, second);
    CommMsgBody more;
    more.composeUINT16(2).composeString("gone");
    deliver(clientMsg(_COMM_MSGTYPE_CONNECT_CLIENT_ERROR, {0, peer}, more));
    EXPECT_EQ(pool.getConnection(first), nullptr);
    ASSERT_NE(pool.getConnection(second), nullptr);
    // The second one was never in the map: addressing it by id is quiet.
    EXPECT_EQ(guardRequest(second).type, _COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED);
    EXPECT_FALSE(log.contains("not found in pre-connection map"));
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

} // namespace
