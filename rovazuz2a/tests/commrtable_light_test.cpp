#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/tests/commrtablesubscrtest.h"

namespace
{
class CommRoutingTableLight : public SubscrFixture
{
protected:
    struct Leaf
    {
        uint32_t cliId;
        uint32_t cliThisId = 0;
    };

    void subscribeLight(Leaf& leaf)
    {
        CommMsgBody body;
        body.composeUINT32(leaf.cliId).composeString("srv").composeString("obj").composeString("ch");
        const size_t before = cli.posts.size();
        send(client, _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_REQUEST, 5, body);
        ASSERT_GT(cli.posts.size(), before);
        ASSERT_EQ(cli.posts[before].type, _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_REQUEST_ACCEPTED);
        leaf.cliThisId = cli.posts[before].u32(4);
    }
    // The publisher's link up and its light request taken.
    void lightPublisherUp()
    {
        server = linkUp("tcp://s1");
        const std::vector<RecordedMsg> requests = srv.ofType(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_REQUEST);
        ASSERT_FALSE(requests.empty());
        srvThisId = requests.back().u32(0);
    }
    void lightResponse(uint8_t priority)
    {
        send(server, _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_RESPONSE, 5, ids(srvThisId, srvId).composeBYTE(priority));
    }
};

TEST_F(CommRoutingTableLight, ASecondLeafIsAnsweredAtOnce)
{
    Leaf first{0x101};
    subscribeLight(first);
    lightPublisherUp();
    const std::vector<RecordedMsg> requests = srv.ofType(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_REQUEST);
    ASSERT_EQ(requests.size(), 1u);
    CommMsgBody expected;
    expected.composeUINT32(srvThisId).composeString("srv").composeString("obj").composeString("ch");
    EXPECT_EQ(requests[0].body, bytesOf(expected));
    lightResponse(8);
    ASSERT_EQ(cli.ofType(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_RESPONSE).size(), 1u);

    const size_t toPublisher = srv.posts.size();
    Leaf second{0x102};
    subscribeLight(second);
    const std::vector<RecordedMsg> responses = cli.ofType(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_RESPONSE);
    ASSERT_EQ(responses.size(), 2u);
    EXPECT_EQ(responses[1].body, bytesOf(ids(second.cliId, second.cliThisId).composeBYTE(8)));
    EXPECT_EQ(responses[1].priority, 8);
    EXPECT_EQ(srv.posts.size(), toPublisher);

    // After a transit disconnect the next response answers every leaf again.
    send(server, _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_TRANSITDISCONNECT, 5, ids(srvThisId, srvId));
    EXPECT_EQ(cli.ofType(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_TRANSITDISCONNECT).size(), 2u);
    EXPECT_EQ(Access::subscrLight(table, "srv", "obj", "ch")->state, 4);
    lightResponse(8);
    EXPECT_EQ(cli.ofType(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_RESPONSE).size(), 4u);
    EXPECT_EQ(Access::subscrLight(table, "srv", "obj", "ch")->state, 3);
}

TEST_F(CommRoutingTableLight, UpdatesGoToEveryLeafFromOneBody)
{
    table.setOption("subscrtrafficcounter", "0;*;obj");
    Leaf leaves[] = {{0x201}, {0x202}, {0x203}};
    for (Leaf& leaf : leaves)
        subscribeLight(leaf);
    lightPublisherUp();
    lightResponse(6);
    const uint32_t updatesBefore = Access::subscrTrafficNumbers(table)[1][0];
    send(server, _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_ONLINE_UPDATE, 5, ids(srvThisId, srvId).composeString("news"));
    const std::vector<RecordedMsg> updates = cli.ofType(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_ONLINE_UPDATE);
    ASSERT_EQ(updates.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(updates[i].content, updates[0].content);
        EXPECT_TRUE(updates[i].direct);
        EXPECT_EQ(updates[i].wireU32(4), updates[i].sendId);
    }
    EXPECT_EQ(Access::subscrTrafficNumbers(table)[1][0] - updatesBefore, 3u);
    EXPECT_EQ(Access::subscrTrafficNumbers(table)[2][0], 3u) << "each leaf counted from the client";
}

TEST_F(CommRoutingTableLight, TheLastLeafLeavingUnsubscribesAtOnce)
{
    Leaf leaves[] = {{0x301}, {0x302}};
    for (Leaf& leaf : leaves)
        subscribeLight(leaf);
    lightPublisherUp();
    lightResponse(6);
    const uint32_t oldUnique = Access::subscrLight(table, "srv", "obj", "ch")->_subscrUniqueId;
    send(client, _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_UNSUBSCRIBE, 5, ids(leaves[0].cliThisId, leaves[0].cliId));
    EXPECT_TRUE(srv.ofType(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_UNSUBSCRIBE).empty());
    send(client, _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_UNSUBSCRIBE, 5, ids(0, leaves[1].cliId));
    const std::vector<RecordedMsg> gone = srv.ofType(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_UNSUBSCRIBE);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].body, bytesOf(ids(srvId, srvThisId)));
    EXPECT_EQ(Access::subscrLight(table, "srv", "obj", "ch"), nullptr);
    EXPECT_TRUE(table.timers.empty());

    const uint32_t oldSrvThisId = srvThisId;
    Leaf again{0x303};
    subscribeLight(again);
    const std::vector<RecordedMsg> requests = srv.ofType(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_REQUEST);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[1].u32(0), oldSrvThisId);
    EXPECT_NE(Access::subscrLight(table, "srv", "obj", "ch")->_subscrUniqueId, oldUnique);
    send(client, _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_UNSUBSCRIBE, 5, ids(0, 0x999));
    EXPECT_TRUE(log.has("Unable to find subscr for _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_UNSUBSCRIBE with cliId=00000999 "
                        "and physConn='cli://10.0.0.9'"));
}

TEST_F(CommRoutingTableLight, AFatalErrorOfAnyCodeEndsTheSubscription)
{
    Leaf leaves[] = {{0x401}, {0x402}};
    for (Leaf& leaf : leaves)
        subscribeLight(leaf);
    lightPublisherUp();
    send(server, _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_FATALERROR, 5,
         ids(srvThisId, 0).composeUINT16(16).composeString("Protocol not supported"));
    const std::vector<RecordedMsg> errors = cli.ofType(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_FATALERROR);
    ASSERT_EQ(errors.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        CommMsgBody expected = ids(leaves[i].cliId, leaves[i].cliThisId);
        expected.composeUINT16(16).composeString("Protocol not supported");
        const RecordedMsg& got = errors[0].recvId == leaves[i].cliId ? errors[0] : errors[1];
        EXPECT_EQ(got.wire(), bytesOf(expected));
    }
    EXPECT_EQ(Access::subscrLight(table, "srv", "obj", "ch"), nullptr);
    EXPECT_TRUE(srv.ofType(_COMM_MSGTYPE_SUBSCRIPTION_REQUEST).empty());
}

// The only leaf cannot be answered: it goes with its link, and the publisher is told at once.
TEST_F(CommRoutingTableLight, ALeafThatCannotBeAnsweredGoesWithItsLink)
{
    Table::_PhysConn* broken = brokenLink(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_RESPONSE);
    CommMsgBody body;
    body.composeUINT32(0x601).composeString("srv").composeString("obj").composeString("ch");
    send(broken, _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_REQUEST, 5, body);
    const uint32_t leafId = cli.ofType(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_REQUEST_ACCEPTED).at(0).u32(4);
    lightPublisherUp();
    lightResponse(6);

    EXPECT_TRUE(log.has("Exception while processing subscription delayed request for leaf.cliThisId=" + hex8(leafId) +
                        " - leaf deleted, physical connection will be closed: 'link broken'"));
    ASSERT_EQ(cli.disconnects.size(), 1u);
    EXPECT_EQ(cli.disconnects[0], broken);
    const std::vector<RecordedMsg> gone = srv.ofType(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_UNSUBSCRIBE);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].body, bytesOf(ids(srvId, srvThisId)));
    EXPECT_EQ(Access::subscrLight(table, "srv", "obj", "ch"), nullptr);
}

TEST_F(CommRoutingTableLight, ALinkLossResubscribesAndCountingWorksAsForFullSubscriptions)
{
    Table::_PhysConn* local = table.createIncomingPhysConn("loc://app", &loc);
    table.physicalConnConnected(local, 0, 3, 11, 3);
    CommMsgBody body;
    body.composeUINT32(0x501).composeString("srv").composeString("obj").composeString("ch");
    send(local, _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_REQUEST, 5, body);
    lightPublisherUp();
    lightResponse(6);
    send(server, _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_COUNT_REQUEST, 5, ids(srvThisId, srvId).composeBYTE(1));
    EXPECT_EQ(loc.ofType(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_COUNT_REQUEST).size(), 1u);
    table.fire(lastTimer(_TIMER_SUBSCR_LIGHT_COUNTING));
    ASSERT_EQ(srv.ofType(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_COUNT_UPDATE).size(), 1u);
    EXPECT_EQ(srv.ofType(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_COUNT_UPDATE)[0].u32(8), 1u);

    table.physicalConnDisconnected(server, 0);
    EXPECT_EQ(loc.ofType(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_TRANSITDISCONNECT).size(), 1u);
    table.fire(lastTimer(_TIMER_RESUBSCR_LIGHT));
    lightPublisherUp();
    EXPECT_EQ(srv.ofType(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_REQUEST).size(), 2u);
}
} // namespace
