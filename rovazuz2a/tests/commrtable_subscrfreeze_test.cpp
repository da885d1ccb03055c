#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/tests/commrtablesubscrtest.h"

namespace
{
class CommRoutingTableSubscrFreeze : public SubscrFixture
{
protected:
    void freeze(const Subscriber& s) { send(s.phys, _COMM_MSGTYPE_SUBSCRIPTION_FREEZE, 5, ids(s.cliThisId, s.cliId)); }
    void defrost(const Subscriber& s)
    {
        CommMsgBody body = ids(s.cliThisId, s.cliId);
        const std::vector<uint8_t> state = s.state();
        memcpy(body._append(state.size()), state.data(), state.size());
        send(s.phys, _COMM_MSGTYPE_SUBSCRIPTION_DEFROST, 5, body);
    }
    Table::_Subscr* subscr() { return Access::subscr(table, "srv", "obj", "ch"); }
};

TEST_F(CommRoutingTableSubscrFreeze, AFrozenLeafMissesUpdatesAndCatchesUpOnResume)
{
    Subscriber subs[] = {{client, 0x101}, {client, 0x102}};
    synchronised(subs[0]);
    subscribe(subs[1]);
    std::vector<size_t> taken(2, 0);
    deliver(subs[0], taken[0]);
    deliver(subs[1], taken[1]);
    freeze(subs[1]);
    EXPECT_EQ(subscr()->frozenCounter, 1);
    update(published.append("missed"));
    EXPECT_EQ(cli.ofType(_COMM_MSGTYPE_SUBSCRIPTION_ONLINE_UPDATE).size(), 1u);
    EXPECT_EQ(timersOf(_TIMER_DELSUBSCR), 0) << "one leaf is still active";

    cli.posts.clear();
    taken.assign(2, 0);
    defrost(subs[1]);
    ASSERT_EQ(cli.posts.size(), 1u);
    EXPECT_EQ(cli.posts[0].type, _COMM_MSGTYPE_SUBSCRIPTION_RESYNC);
    deliver(subs[1], taken[1]);
    EXPECT_EQ(treeOf(subs[1].copy), treeOf(published.tree));
    update(published.append("seen"));
    deliver(subs[1], taken[1]);
    EXPECT_EQ(treeOf(subs[1].copy), treeOf(published.tree));
    EXPECT_EQ(subscr()->frozenCounter, 0);
}

TEST_F(CommRoutingTableSubscrFreeze, AWhollyFrozenSubscriptionIsUnsubscribedButKept)
{
    Subscriber subs[] = {{client, 0x201}, {client, 0x202}};
    synchronised(subs[0]);
    subscribe(subs[1]);
    std::vector<size_t> taken(2, 0);
    for (size_t i = 0; i < 2; ++i) {
        deliver(subs[i], taken[i]);
        freeze(subs[i]);
    }
    ASSERT_EQ(timersOf(_TIMER_DELSUBSCR), 1);
    table.fire(lastTimer(_TIMER_DELSUBSCR));
    ASSERT_EQ(srv.ofType(_COMM_MSGTYPE_SUBSCRIPTION_UNSUBSCRIBE).size(), 1u);
    Table::_Subscr* s = subscr();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->frozen);
    EXPECT_EQ(s->frozenCounter, 2);
    EXPECT_EQ(s->state, 0);
    EXPECT_EQ(s->physSrv, nullptr);
    EXPECT_EQ(Access::leafCount(table), 2);
    CommMsgBody dump;
    dump.composeINT32(6).composeString("srv").composeString("obj").composeString("ch");
    CommMsgParser dumpParser(dump);
    table.dumpRequest(dumpParser);
    EXPECT_TRUE(log.contains("Dump=== Subscription: 'srv'/'obj'/'ch', state=0, priority=6, srvThisId=0,"));
    EXPECT_TRUE(log.contains("physSrv='null', muxSrv=0, muxSrvChannelId=0, leafSize=2, frozen=yes, frozenCounter=2, "
                             "timerPost=no, version=0"));
    table.physicalConnDisconnected(server, 0);
    EXPECT_EQ(timersOf(_TIMER_RESUBSCR), 0) << "nothing on the link any more";

    // The publisher changes meanwhile; the first resume subscribes again with the copy's state.
    published.append("later");
    const uint32_t oldSrvThisId = srvThisId;
    defrost(subs[0]);
    ASSERT_EQ(srv.connects.size(), 2u);
    publisherUp();
    EXPECT_NE(srvThisId, oldSrvThisId);
    EXPECT_EQ(stateOf(lastRequest()), subs[0].state());
    cli.posts.clear();
    taken.assign(2, 0);
    respond();
    deliver(subs[0], taken[0]);
    EXPECT_EQ(treeOf(subs[0].copy), treeOf(published.tree));
    EXPECT_EQ(cli.ofType(_COMM_MSGTYPE_SUBSCRIPTION_RESYNC).size(), 1u);
    // The frozen one was answered from the copy as well, and stays frozen.
    ASSERT_EQ(cli.ofType(_COMM_MSGTYPE_SUBSCRIPTION_RESPONSE).size(), 1u);
    EXPECT_EQ(cli.ofType(_COMM_MSGTYPE_SUBSCRIPTION_RESPONSE)[0].u32(0), subs[1].cliId);
    EXPECT_EQ(subscr()->frozenCounter, 1);
    update(published.append("news"));
    EXPECT_EQ(cli.ofType(_COMM_MSGTYPE_SUBSCRIPTION_ONLINE_UPDATE).size(), 1u);
}

TEST_F(CommRoutingTableSubscrFreeze, FreezingAndResumingOutOfTurnIsLogged)
{
    Subscriber s{client, 0x301};
    synchronised(s);
    const std::string leafIds = hex8(s.cliThisId) + ", cliId=" + hex8(s.cliId);
    defrost(s);
    EXPECT_TRUE(log.has("Incorrect state 0 of subscr for _COMM_MSGTYPE_SUBSCRIPTION_DEFROST , thisId = " + leafIds +
                        " and physConn='cli://10.0.0.9'"));
    freeze(s);
    freeze(s);
    EXPECT_TRUE(log.has("Incorrect state 1 of subscr for _COMM_MSGTYPE_SUBSCRIPTION_FREEZE , thisId = " + leafIds +
                        " and physConn='cli://10.0.0.9'"));
    EXPECT_EQ(subscr()->frozenCounter, 1);
    send(client, _COMM_MSGTYPE_SUBSCRIPTION_FREEZE, 5, ids(0, 0x999));
    EXPECT_TRUE(log.has("Unable to find subscr for _COMM_MSGTYPE_SUBSCRIPTION_FREEZE with cliId=00000999 and "
                        "physConn='cli://10.0.0.9'"));
}

TEST_F(CommRoutingTableSubscrFreeze, CountingAsksTheLocalLeavesAndReportsTheSum)
{
    Table::_PhysConn* local = table.createIncomingPhysConn("loc://app", &loc);
    table.physicalConnConnected(local, 0, 3, 11, 3);
    Subscriber subs[] = {{client, 0x401}, {local, 0x402}, {local, 0x403}};
    for (Subscriber& s : subs)
        subscribe(s);
    publisherUp();
    respond();

    send(server, _COMM_MSGTYPE_SUBSCRIPTION_COUNT_REQUEST, 5, ids(srvThisId, srvId).composeBYTE(1));
    const std::vector<RecordedMsg> asked = loc.ofType(_COMM_MSGTYPE_SUBSCRIPTION_COUNT_REQUEST);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(cli.ofType(_COMM_MSGTYPE_SUBSCRIPTION_COUNT_REQUEST).empty()) << "remote leaves count 1";
    EXPECT_EQ(asked[0].content, asked[1].content);
    EXPECT_NE(asked[0].recvId, asked[1].recvId);
    ASSERT_EQ(timersOf(_TIMER_SUBSCR_COUNTING), 1);
    EXPECT_EQ(table.timers[lastTimer(_TIMER_SUBSCR_COUNTING)].delay, 10000);

    table.fire(lastTimer(_TIMER_SUBSCR_COUNTING));
    ASSERT_EQ(srv.ofType(_COMM_MSGTYPE_SUBSCRIPTION_COUNT_UPDATE).size(), 1u);
    EXPECT_EQ(srv.ofType(_COMM_MSGTYPE_SUBSCRIPTION_COUNT_UPDATE)[0].body,
              bytesOf(ids(srvId, srvThisId).composeUINT32(3)));

    // A local subscriber reports its own count; a report without the routing table's id is refused.
    send(local, _COMM_MSGTYPE_SUBSCRIPTION_COUNT_UPDATE, 5, ids(subs[1].cliThisId, subs[1].cliId).composeINT32(40));
    send(local, _COMM_MSGTYPE_SUBSCRIPTION_COUNT_UPDATE, 5, ids(0, subs[2].cliId).composeINT32(1000));
    EXPECT_TRUE(log.has("Unable to find subscr for _COMM_MSGTYPE_SUBSCRIPTION_COUNT_UPDATE with cliId=" +
                        hex8(subs[2].cliId) + " and physConn='loc://app'"));
    // A new local leaf is asked at once.
    Subscriber late{local, 0x404};
    subscribe(late);
    EXPECT_EQ(loc.ofType(_COMM_MSGTYPE_SUBSCRIPTION_COUNT_REQUEST).size(), 3u);
    table.fire(lastTimer(_TIMER_SUBSCR_COUNTING));
    ASSERT_EQ(srv.ofType(_COMM_MSGTYPE_SUBSCRIPTION_COUNT_UPDATE).size(), 2u);
    EXPECT_EQ(srv.ofType(_COMM_MSGTYPE_SUBSCRIPTION_COUNT_UPDATE)[1].u32(8), 43u);

    // Stopping is passed on; the next timer ends the chain.
    send(server, _COMM_MSGTYPE_SUBSCRIPTION_COUNT_REQUEST, 5, ids(srvThisId, srvId).composeBYTE(0));
    EXPECT_EQ(loc.ofType(_COMM_MSGTYPE_SUBSCRIPTION_COUNT_REQUEST).size(), 6u);
    const int timers = timersOf(_TIMER_SUBSCR_COUNTING);
    table.fire(lastTimer(_TIMER_SUBSCR_COUNTING));
    EXPECT_EQ(timersOf(_TIMER_SUBSCR_COUNTING), timers);
    EXPECT_EQ(srv.ofType(_COMM_MSGTYPE_SUBSCRIPTION_COUNT_UPDATE).size(), 2u);
    send(server, _COMM_MSGTYPE_SUBSCRIPTION_COUNT_REQUEST, 5, ids(srvThisId, srvId).composeBYTE(0));
    EXPECT_EQ(loc.ofType(_COMM_MSGTYPE_SUBSCRIPTION_COUNT_REQUEST).size(), 6u) << "not counting: not passed on";
}

TEST_F(CommRoutingTableSubscrFreeze, ACountingTimerOfAnEarlierSubscriptionEndsItsChain)
{
    Subscriber s{client, 0x501};
    synchronised(s);
    send(server, _COMM_MSGTYPE_SUBSCRIPTION_COUNT_REQUEST, 5, ids(srvThisId, srvId).composeBYTE(1));
    const size_t timer = lastTimer(_TIMER_SUBSCR_COUNTING);
    subscr()->srvId = srvId + 1; // as if answered anew under the same id
    table.fire(timer);
    EXPECT_TRUE(log.has("CommRoutingTable: _TIMER_SUBSCR_COUNTING invalid for srvSubscrId=" + hex8(srvThisId) +
                        ": srvId=" + hex8(srvId) + ", subscr->srvId=" + hex8(srvId + 1) + " uniqueId = " +
                        hex8(subscr()->_subscrUniqueId) + ", subscr->_subscrUniqueId=" +
                        hex8(subscr()->_subscrUniqueId)));
    EXPECT_EQ(timersOf(_TIMER_SUBSCR_COUNTING), 1);
    EXPECT_TRUE(srv.ofType(_COMM_MSGTYPE_SUBSCRIPTION_COUNT_UPDATE).empty());
}
// An aliased subscription keeps no server name; its return after a whole freeze finds the local
// object again instead of searching a route for an empty name.
TEST_F(CommRoutingTableSubscrFreeze, AFrozenLocalSubscriptionReturnsToItsLocalObject)
{
    Table::_PhysConn* local = table.createIncomingPhysConn("loc://publisher", &loc);
    table.physicalConnConnected(local, 0, 3, 11, 3);
    CommMsgBody reg;
    reg.composeUINT32(1).composeString("lobby");
    send(local, _COMM_MSGTYPE_REGISTER_SERVEROBJECT, 5, reg);
    Access::rules(table).addAlias("here", "", "");
    Subscriber s{client, 0x601};
    CommMsgBody req;
    req.composeUINT32(s.cliId).composeString("here").composeString("lobby").composeString("");
    const std::vector<uint8_t> state = s.state();
    memcpy(req._append(state.size()), state.data(), state.size());
    send(client, _COMM_MSGTYPE_SUBSCRIPTION_REQUEST, 5, req);
    s.cliThisId = cli.ofType(_COMM_MSGTYPE_SUBSCRIPTION_REQUEST_ACCEPTED).at(0).u32(4);
    const uint32_t first = loc.ofType(_COMM_MSGTYPE_SUBSCRIPTION_REQUEST).at(0).u32(0);
    send(local, _COMM_MSGTYPE_SUBSCRIPTION_REQUEST_ACCEPTED, 5, ids(first, 0x44));

    freeze(s);
    table.fire(lastTimer(_TIMER_DELSUBSCR));
    ASSERT_EQ(loc.ofType(_COMM_MSGTYPE_SUBSCRIPTION_UNSUBSCRIBE).size(), 1u);
    defrost(s);
    EXPECT_TRUE(cli.ofType(_COMM_MSGTYPE_SUBSCRIPTION_FATALERROR).empty());
    const std::vector<RecordedMsg> requests = loc.ofType(_COMM_MSGTYPE_SUBSCRIPTION_REQUEST);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[1].u32(0), first);
}
} // namespace
