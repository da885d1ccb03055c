#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/tests/commrtablesubscrtest.h"

namespace
{
class CommRoutingTableSubscrExt : public SubscrFixture
{
protected:
    // The publisher answers the last first-phase request from its tree.
    void respondPhase1()
    {
        const RecordedMsg req = lastRequest();
        EXPECT_EQ(req.type, _COMM_MSGTYPE_SUBSCRIPTION_REQUEST_EX_PHASE1);
        sendAnswer(_COMM_MSGTYPE_SUBSCRIPTION_RESPONSE_EX_PHASE1, published.answer(stateOf(req), true));
    }
    void sendAnswer(uint8_t type, const std::vector<uint8_t>& answer)
    {
        CommMsgBody body = ids(srvThisId, srvId);
        body.composeBYTE(6);
        memcpy(body._append(answer.size()), answer.data(), answer.size());
        send(server, type, 6, body);
    }
    static std::vector<uint8_t> phase1State(const CommSubscription& copy)
    {
        CommMsgBody body;
        copy.composeSyncRequestExPhase1(body);
        return bytesOf(body);
    }
};

TEST_F(CommRoutingTableSubscrExt, AnExtendedRequestIsRefusedWhileTheOptionIsOff)
{
    Subscriber s{client, 0x101};
    send(client, _COMM_MSGTYPE_SUBSCRIPTION_REQUEST_EX_PHASE1, 5, request(s.cliId, phase1State(s.copy)));
    ASSERT_EQ(cli.posts.size(), 1u);
    EXPECT_EQ(cli.posts[0].type, _COMM_MSGTYPE_SUBSCRIPTION_FATALERROR);
    EXPECT_EQ(cli.posts[0].priority, 6);
    CommMsgBody expected = ids(s.cliId, 0);
    expected.composeUINT16(16).composeString("Protocol not supported");
    EXPECT_EQ(cli.posts[0].body, bytesOf(expected));
    EXPECT_EQ(Access::subscrCount(table), 0u);
    EXPECT_EQ(Access::leafCount(table), 0);
    EXPECT_TRUE(srv.connects.empty());
}

TEST_F(CommRoutingTableSubscrExt, APublisherWithoutTheExtendedFormGetsThePlainRequest)
{
    table.setOption("sendnewsubscription", "1");
    Subscriber s{client, 0x201};
    subscribe(s);
    publisherUp();
    const RecordedMsg first = lastRequest();
    ASSERT_EQ(first.type, _COMM_MSGTYPE_SUBSCRIPTION_REQUEST_EX_PHASE1);
    EXPECT_EQ(stateOf(first), phase1State(CommSubscription(false)));
    const size_t toClient = cli.posts.size();
    send(server, _COMM_MSGTYPE_SUBSCRIPTION_FATALERROR, 5, ids(srvThisId, 0).composeUINT16(16).composeString("?"));
    EXPECT_EQ(cli.posts.size(), toClient) << "the leaves are told nothing";
    const std::vector<RecordedMsg> plain = srv.ofType(_COMM_MSGTYPE_SUBSCRIPTION_REQUEST);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].u32(0), first.u32(0)) << "the same srvThisId";
    EXPECT_EQ(stateOf(plain[0]), freshState());
    respond();
    size_t taken = 0;
    deliver(s, taken);
    EXPECT_EQ(treeOf(s.copy), treeOf(published.tree));
    EXPECT_EQ(Access::subscr(table, "srv", "obj", "ch")->version, 0);

    // The plain form refused as well ends the subscription instead of asking again.
    send(server, _COMM_MSGTYPE_SUBSCRIPTION_FATALERROR, 5, ids(srvThisId, srvId).composeUINT16(16).composeString("?"));
    EXPECT_EQ(srv.ofType(_COMM_MSGTYPE_SUBSCRIPTION_REQUEST).size(), 1u);
    EXPECT_EQ(cli.ofType(_COMM_MSGTYPE_SUBSCRIPTION_FATALERROR).size(), 1u);
    EXPECT_EQ(Access::subscrCount(table), 0u);
}

// An extended answer to a subscription asked for in the plain form (as after a fall-back) is
// dropped; the plain answer still synchronises the copy.
TEST_F(CommRoutingTableSubscrExt, AnExtendedAnswerToAPlainRequestIsIgnored)
{
    Subscriber s{client, 0x401};
    subscribe(s);
    publisherUp();
    const RecordedMsg req = lastRequest();
    ASSERT_EQ(req.type, _COMM_MSGTYPE_SUBSCRIPTION_REQUEST);
    const auto asserts = PError::assertCount.load();
    sendAnswer(_COMM_MSGTYPE_SUBSCRIPTION_RESPONSE_EX_PHASE1, published.answer(stateOf(req), true));
    EXPECT_EQ(PError::assertCount.load(), asserts);
    EXPECT_EQ(Access::subscr(table, "srv", "obj", "ch")->state, 2);
    EXPECT_TRUE(cli.ofType(_COMM_MSGTYPE_SUBSCRIPTION_RESPONSE).empty());

    respond();
    size_t taken = 0;
    deliver(s, taken);
    EXPECT_EQ(treeOf(s.copy), treeOf(published.tree));
}

// After a break the publisher's history no longer reaches back to the copy's revision: it asks for
// the second phase, which the routing table sends without troubling its leaves.
TEST_F(CommRoutingTableSubscrExt, TheSecondPhaseTowardThePublisher)
{
    table.setOption("sendnewsubscription", "1");
    Subscriber s{client, 0x301};
    subscribe(s);
    publisherUp();
    respondPhase1();
    size_t taken = 0;
    deliver(s, taken);
    ASSERT_EQ(treeOf(s.copy), treeOf(published.tree));

    table.physicalConnDisconnected(server, 0);
    published.remove(0);
    published.append("after");
    table.fire(lastTimer(_TIMER_RESUBSCR));
    publisherUp();
    const size_t toClient = cli.posts.size();
    respondPhase1();
    const std::vector<RecordedMsg> second = srv.ofType(_COMM_MSGTYPE_SUBSCRIPTION_REQUEST_EX_PHASE2);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].u32(0), srvId);
    EXPECT_EQ(second[0].u32(4), srvThisId);
    EXPECT_EQ(std::vector<uint8_t>(second[0].body.begin() + 8, second[0].body.end()), s.state());
    EXPECT_EQ(cli.posts.size(), toClient);

    CommMsgBody state = bodyOfBytes(s.state());
    CommMsgParser parser(state);
    CommMsgBody answer;
    published.tree.processSyncRequestExPhase2(answer, parser);
    sendAnswer(_COMM_MSGTYPE_SUBSCRIPTION_RESPONSE_EX_PHASE2, bytesOf(answer));
    ASSERT_EQ(cli.ofType(_COMM_MSGTYPE_SUBSCRIPTION_RESYNC).size(), 1u);
    deliver(s, taken);
    EXPECT_EQ(treeOf(s.copy), treeOf(published.tree));
    EXPECT_EQ(Access::subscr(table, "srv", "obj", "ch")->state, 3);
}

// A subscriber whose first phase cannot be answered from the history gets its second phase from
// the copy; the publisher hears nothing.
TEST_F(CommRoutingTableSubscrExt, TheSecondPhaseOfASubscriberIsAnsweredFromTheCopy)
{
    table.setOption("acceptnewsubscription", "1");
    Subscriber first{client, 0x401};
    synchronised(first);
    size_t taken = 0;
    deliver(first, taken);
    Subscriber old{client, 0x402}; // holds the tree as it was before the deletion below
    {
        CommMsgBody state = bodyOfBytes(freshState());
        CommMsgParser parser(state);
        CommMsgBody answer;
        first.copy.processSyncRequest(answer, parser);
        CommMsgParser apply(answer);
        old.copy.processSyncResponse(apply);
    }
    update(published.remove(1)); // the copy's history now starts after this deletion
    const size_t toPublisher = srv.posts.size();

    send(client, _COMM_MSGTYPE_SUBSCRIPTION_REQUEST_EX_PHASE1, 5, request(old.cliId, phase1State(old.copy)));
    const std::vector<RecordedMsg> phase1 = cli.ofType(_COMM_MSGTYPE_SUBSCRIPTION_RESPONSE_EX_PHASE1);
    ASSERT_EQ(phase1.size(), 1u);
    old.cliThisId = phase1[0].u32(4);
    EXPECT_EQ(phase1[0].body.at(8), 6);
    EXPECT_EQ(phase1[0].body.at(17), 'X');

    CommMsgBody phase2 = ids(old.cliThisId, old.cliId);
    const std::vector<uint8_t> state = old.state();
    memcpy(phase2._append(state.size()), state.data(), state.size());
    send(client, _COMM_MSGTYPE_SUBSCRIPTION_REQUEST_EX_PHASE2, 5, phase2);
    const std::vector<RecordedMsg> answer = cli.ofType(_COMM_MSGTYPE_SUBSCRIPTION_RESPONSE_EX_PHASE2);
    ASSERT_EQ(answer.size(), 1u);
    CommMsgBody body = bodyOfBytes(answer[0].body, 9);
    CommMsgParser parser(body);
    EXPECT_TRUE(old.copy.processSyncResponseEx(parser));
    EXPECT_EQ(treeOf(old.copy), treeOf(published.tree));
    EXPECT_EQ(srv.posts.size(), toPublisher);
}
} // namespace
