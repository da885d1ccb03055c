#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rovazuz2a/tests/commsrvconntest.h"

namespace
{
class CommServerConnectionExTest : public SrvConnPoolFixture
{
protected:
    static constexpr uint32_t clientId = 0xAB; // the client's own id, unlike the routed peer id

    _CommMsg extendedRequest(uint32_t from, uint32_t serverId, uint16_t flags, uint32_t cid = clientId,
                             bool withIds = true)
    {
        CommMsgBody more;
        more.composeString("server").composeString("object").composeString("x").composeString("NULL");
        more.composeString("").composeString("");
        if (withIds)
            more.composeUINT32(cid).composeUINT32(serverId);
        return clientMsg(_COMM_MSGTYPE_CONNECT_REQUEST, {from}, more, flags);
    }
    // Accepts and grants an extended connection; leaves its first timer tick pending.
    void SetUp() override
    {
        SrvConnPoolFixture::SetUp();
        deliver(extendedRequest(peer, 0, 1));
        thisId = leadingIds(inter.take(), 2)[1];
        inter.take();
        grant = guardRequest(thisId);
        conn = static_cast<CommServerConnectionEx*>(pool.getConnection(thisId));
        take();
    }
    // A client message 30 of the extended form.
    _CommMsg userMsg(uint32_t number, uint32_t ack, const char* text, uint32_t from = peer)
    {
        CommMsgBody more;
        more.composeUINT32(clientId).composeUINT32(thisId).composeUINT32(number).composeUINT32(ack);
        if (text) {
            CommMsgBody user;
            user.composeUINT32(number).composeBYTE(0xFF).composeString(text);
            more.composeBYTE(1).composeUINT32(static_cast<uint32_t>(user._size())).appendContent(user);
        } else {
            more.composeBYTE(0);
        }
        return clientMsg(_COMM_MSGTYPE_CONNECT_CLIENT_USERMSG, {thisId, from, session}, more);
    }
    void postText(const char* text)
    {
        CommMsgBody body;
        body.composeString(text);
        conn->post(1, body);
    }
    // Fires the pending tick as the timer would; answers whether the connection still exists.
    bool tick()
    {
        _CommMsg timer = inter.takeTimer();
        EXPECT_EQ(timer.type, _COMM_MSGTYPE_SRVCONNPOOL_TIMER_CONNECTION_EX);
        EXPECT_TRUE(deliver(std::move(timer)));
        return pool.getConnection(thisId) != nullptr;
    }
    // The numbers of a server message 31: number, received number, hasPayload.
    static std::vector<uint32_t> numbers(const _CommMsg& msg)
    {
        std::vector<uint32_t> ids = leadingIds(msg, 7);
        uint8_t payload;
        CommMsgParser p(msg.body);
        uint32_t skip;
        for (int i = 0; i < 7; ++i)
            p.parseUINT32(skip);
        p.parseBYTE(payload);
        return {ids[5], ids[6], payload};
    }

    uint32_t thisId = 0;
    _CommMsg grant;
    CommServerConnectionEx* conn = nullptr;
};

TEST_F(CommServerConnectionExTest, GrantCarriesTheClientsOwnIdAndTheTimerRuns)
{
    EXPECT_EQ(grant.flags, 1);
    CommMsgBody expected;
    expected.composeUINT32(peer).composeUINT32(thisId).composeUINT32(session).composeBYTE(6);
    expected.composeUINT32(thisId).composeUINT32(clientId);
    EXPECT_EQ(bodyBytes(grant.body), bodyBytes(expected));
    ASSERT_EQ(inter.timers.size(), 1u);
    EXPECT_EQ(inter.timerDelays[0], 100);
    EXPECT_EQ(inter.timers[0].priority, 0);
    EXPECT_EQ(leadingIds(inter.timers[0], 2), (std::vector<uint32_t>{thisId, 0}));
}

TEST_F(CommServerConnectionExTest, ClientNumbersDeliverOnceAndAGapIsAnError)
{
    deliver(userMsg(1, 0, "a"));
    deliver(userMsg(1, 0, "a")); // a repeat: acknowledged, not delivered again
    EXPECT_EQ(take(), (std::vector<std::string>{"msg 1 a"}));
    deliver(userMsg(3, 0, "c"));
    _CommMsg error = inter.take();
    EXPECT_EQ(error.type, _COMM_MSGTYPE_CONNECT_SERVER_ERROR);
    CommMsgBody expected;
    expected.composeUINT32(peer).composeUINT32(thisId).composeUINT16(18).composeString(
        "Incorrect parameters of extended protocol");
    EXPECT_EQ(bodyBytes(error.body), bodyBytes(expected));
    EXPECT_EQ(take(), (std::vector<std::string>{"closed 18 Incorrect parameters of extended protocol", "deleted"}));
    EXPECT_EQ(pool.getConnection(thisId), nullptr);
    char line[128];
    snprintf(line, sizeof(line), "CommServerConnectionEx: _processErrors: thisId=%X, 12, %s", thisId,
             "Incorrect parameters of extended protocol");
    EXPECT_TRUE(log.has(line));
}

TEST_F(CommServerConnectionExTest, AcknowledgementAheadOfTheServerIsAnError)
{
    postText("one");
    inter.take();
    deliver(userMsg(0, 2, nullptr));
    EXPECT_EQ(inter.take().type, _COMM_MSGTYPE_CONNECT_SERVER_ERROR);
    EXPECT_EQ(pool.getConnection(thisId), nullptr);
}

TEST_F(CommServerConnectionExTest, AcknowledgementDropsExactlyTheEntriesUpToItsNumber)
{
    for (const char* text : {"one", "two", "three"})
        postText(text);
    EXPECT_EQ(numbers(inter.posted[2]), (std::vector<uint32_t>{3, 0, 1}));
    inter.posted.clear();
    deliver(userMsg(0, 2, nullptr));
    EXPECT_EQ(conn->resendCount(), 1u);
    deliver(userMsg(0, 3, nullptr));
    EXPECT_EQ(conn->resendCount(), 0u);
    EXPECT_TRUE(inter.posted.empty());
}

TEST_F(CommServerConnectionExTest, SequenceNumbersWrapAround)
{
    CommServerConnectionExTestAccess::setNumbers(*conn, 0xFFFFFFFE, 0xFFFFFFFF);
    postText("last");
    postText("first");
    EXPECT_EQ(numbers(inter.take()), (std::vector<uint32_t>{0xFFFFFFFF, 0xFFFFFFFF, 1}));
    EXPECT_EQ(numbers(inter.take()), (std::vector<uint32_t>{0, 0xFFFFFFFF, 1}));

    deliver(userMsg(0, 0xFFFFFFFF, "a"));
    EXPECT_EQ(take(), (std::vector<std::string>{"msg 0 a"}));
    EXPECT_EQ(conn->resendCount(), 1u);
    deliver(userMsg(0xFFFFFFFF, 0, "old")); // behind the wrap: a repeat, not a gap
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(conn->resendCount(), 0u);
    EXPECT_TRUE(tick());
    EXPECT_EQ(numbers(inter.take()), (std::vector<uint32_t>{0, 0, 0}));
    EXPECT_TRUE(inter.posted.empty());
}

TEST_F(CommServerConnectionExTest, TimerAcknowledgesOnlyWhatIsNew)
{
    EXPECT_TRUE(tick());
    EXPECT_TRUE(inter.posted.empty());
    deliver(userMsg(1, 0, "a"));
    EXPECT_TRUE(tick());
    _CommMsg ack = inter.take();
    EXPECT_EQ(numbers(ack), (std::vector<uint32_t>{0, 1, 0}));
    EXPECT_EQ(ack.body._size(), 29u);
    EXPECT_TRUE(tick());
    EXPECT_TRUE(inter.posted.empty());
    EXPECT_EQ(inter.timers.size(), 1u);
}

TEST_F(CommServerConnectionExTest, MessagesPostedInTransitGoOutAfterReinstatementWithTheNewPeer)
{
    deliver(userMsg(1, 0, "a"));
    postText("before");
    inter.posted.clear();
    deliver(clientMsg(_COMM_MSGTYPE_CONNECT_CLIENT_TRANSITDISCONNECT, {thisId, peer}));
    EXPECT_TRUE(conn->isTransitDisconnected());
    postText("during");
    EXPECT_TRUE(inter.posted.empty());

    const uint32_t newPeer = 0xD1;
    deliver(extendedRequest(newPeer, thisId, 3));
    EXPECT_EQ(leadingIds(inter.take(), 2), (std::vector<uint32_t>{newPeer, thisId}));
    _CommMsg reinstated = inter.take();
    EXPECT_EQ(reinstated.flags, 3);
    CommMsgBody expected;
    expected.composeUINT32(newPeer).composeUINT32(thisId).composeUINT32(session).composeBYTE(6);
    expected.composeUINT32(thisId).composeUINT32(clientId).composeUINT32(1);
    EXPECT_EQ(bodyBytes(reinstated.body), bodyBytes(expected));
    ASSERT_EQ(inter.posted.size(), 2u);
    for (uint32_t n = 1; n <= 2; ++n) {
        _CommMsg resent = inter.take();
        EXPECT_EQ(leadingIds(resent, 1)[0], newPeer);
        EXPECT_EQ(numbers(resent), (std::vector<uint32_t>{n, 1, 1}));
    }
    EXPECT_EQ(conn->resendCount(), 2u);
    EXPECT_FALSE(conn->isTransitDisconnected());
}

TEST_F(CommServerConnectionExTest, ReinstatementIsRefusedWhenItDoesNotFit)
{
    const uint32_t plainId = connect();
    take();
    const std::string head = "CommServerConnectionPool: _COMM_MSGTYPE_CONNECT_REQUEST: error reinstate connection: "
                             "peerId=000000D1 server='server' serverObject='object' connType='x'";
    char ids[96];
    auto tail = [&](uint32_t cid, uint32_t serverId, const char* what) {
        snprintf(ids, sizeof(ids), ", clientId=%X, serverId=%x - %s", cid, serverId, what);
        return std::string(ids);
    };
    struct Row
    {
        const char* name;
        uint32_t serverId;
        uint32_t cid;
        bool withIds;
        std::string line;
    };
    const Row rows[] = {
        {"NoIds", thisId, clientId, false, head + " - parse ended"},
        {"ZeroServerId", 0, clientId, true, head + ", clientId=AB - zero serverId"},
        {"UnknownServerId", 0x7777, clientId, true, head + tail(clientId, 0x7777, "connecton not found")},
        {"PlainConnection", plainId, clientId, true, head + tail(clientId, plainId, "incompatible protocol versions")},
        {"OtherClientId", thisId, 0xAC, true, head + tail(0xAC, thisId, "incorrect clientId (ab)")},
        {"NotInTransit", thisId, clientId, true,
         "CommServerConnectionPool: _COMM_MSGTYPE_CONNECT_REQUEST: reinstate connection: peerId=000000D1 "
         "server='server' serverObject='object' connType='x'" +
             tail(clientId, thisId, "not in transdisconnected state")},
    };
    for (const Row& row : rows) {
        deliver(extendedRequest(0xD1, row.serverId, 3, row.cid, row.withIds));
        _CommMsg refusal = inter.take();
        EXPECT_EQ(refusal.type, _COMM_MSGTYPE_CONNECT_SERVER_FATALERROR) << row.name;
        EXPECT_EQ(refusal.priority, 6) << row.name;
        CommMsgBody expected;
        expected.composeUINT32(0xD1).composeUINT32(0).composeUINT16(18).composeString(
            "Incorrect parameters of extended protocol");
        EXPECT_EQ(bodyBytes(refusal.body), bodyBytes(expected)) << row.name;
        EXPECT_TRUE(log.has(row.line)) << row.name << ": " << row.line;
        EXPECT_TRUE(inter.posted.empty()) << row.name;
    }
    EXPECT_TRUE(log.has("CommServerConnectionPool: msg type=10 for unknown connId=00007777 - ignored"));
    EXPECT_EQ(pool.getConnection(thisId), conn);
    EXPECT_EQ(conn->peerId(), peer);
    EXPECT_EQ(conn->getState(), CommServerConnection::_StateConnected);
    EXPECT_EQ(pool.connectionCount(), 2);
}

TEST_F(CommServerConnectionExTest, TransitEndsAfterItsTimeout)
{
    deliver(clientMsg(_COMM_MSGTYPE_CONNECT_CLIENT_TRANSITDISCONNECT, {thisId, peer}));
    clock.advanceMs(30000);
    EXPECT_TRUE(tick());
    clock.advanceMs(1);
    EXPECT_FALSE(tick());
    EXPECT_EQ(take(), (std::vector<std::string>{"closed 17 ", "deleted"}));
    EXPECT_TRUE(inter.posted.empty());
}

TEST_F(CommServerConnectionExTest, PlainTransitDisconnectClosesAPlainConnection)
{
    const uint32_t plainId = connect();
    take();
    deliver(clientMsg(_COMM_MSGTYPE_CONNECT_CLIENT_TRANSITDISCONNECT, {plainId, peer}));
    EXPECT_EQ(take(), (std::vector<std::string>{"closed 17 ", "deleted"}));
}
} // namespace
