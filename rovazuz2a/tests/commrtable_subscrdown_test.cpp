#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/pclock.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/tests/commrtablesubscrtest.h"

namespace
{
using CommRoutingTableSubscrDown = SubscrFixture;

TEST_F(CommRoutingTableSubscrDown, TheLastLeafLeavingUnsubscribesAfterTheDelay)
{
    PFakeClock clock;
    Subscriber s{client, 0x101};
    synchronised(s);
    send(client, _COMM_MSGTYPE_SUBSCRIPTION_UNSUBSCRIBE, 5, ids(s.cliThisId, s.cliId));
    EXPECT_TRUE(srv.ofType(_COMM_MSGTYPE_SUBSCRIPTION_UNSUBSCRIBE).empty()) << "the publisher is told later";
    ASSERT_EQ(timersOf(_TIMER_DELSUBSCR), 1);
    const RecordingTable::Timer& timer = table.timers[lastTimer(_TIMER_DELSUBSCR)];
    EXPECT_EQ(timer.delay, 5000);
    CommMsgBody expected;
    expected.composeString("srv").composeString("obj").composeString("ch").composeUINT32(getSystemTicksMs());
    EXPECT_EQ(timer.body, bytesOf(expected));

    table.fire(lastTimer(_TIMER_DELSUBSCR));
    const std::vector<RecordedMsg> unsubscribed = srv.ofType(_COMM_MSGTYPE_SUBSCRIPTION_UNSUBSCRIBE);
    ASSERT_EQ(unsubscribed.size(), 1u);
    EXPECT_EQ(unsubscribed[0].body, bytesOf(ids(srvId, srvThisId)));
    EXPECT_EQ(Access::subscrCount(table), 0u);

    // A new subscription of that name is a new one, with its own request.
    Subscriber again{client, 0x102};
    subscribe(again);
    EXPECT_NE(lastRequest().u32(0), 0u);
    EXPECT_EQ(srv.ofType(_COMM_MSGTYPE_SUBSCRIPTION_REQUEST).size(), 2u);
}

TEST_F(CommRoutingTableSubscrDown, ReturningWithinTheDelayCostsThePublisherNothing)
{
    PFakeClock clock;
    Subscriber s{client, 0x201};
    synchronised(s);
    send(client, _COMM_MSGTYPE_SUBSCRIPTION_UNSUBSCRIBE, 5, ids(s.cliThisId, s.cliId));
    const size_t toPublisher = srv.posts.size();
    Subscriber back{client, 0x202};
    subscribe(back);
    size_t taken = 0;
    deliver(back, taken);
    EXPECT_EQ(treeOf(back.copy), treeOf(published.tree));
    table.fire(lastTimer(_TIMER_DELSUBSCR));
    EXPECT_EQ(srv.posts.size(), toPublisher);
    EXPECT_EQ(Access::subscrCount(table), 1u);

    // Leaving again moves the time; a timer that finds a newer time waits for the rest.
    clock.advanceMs(3000);
    send(client, _COMM_MSGTYPE_SUBSCRIPTION_UNSUBSCRIBE, 5, ids(back.cliThisId, back.cliId));
    ASSERT_EQ(timersOf(_TIMER_DELSUBSCR), 2);
    clock.advanceMs(2000);
    Subscriber third{client, 0x203};
    subscribe(third);
    send(client, _COMM_MSGTYPE_SUBSCRIPTION_UNSUBSCRIBE, 5, ids(third.cliThisId, third.cliId));
    EXPECT_EQ(timersOf(_TIMER_DELSUBSCR), 2) << "re-arming only moves the time";
    table.fire(lastTimer(_TIMER_DELSUBSCR));
    ASSERT_EQ(timersOf(_TIMER_DELSUBSCR), 3);
    EXPECT_EQ(table.timers[lastTimer(_TIMER_DELSUBSCR)].delay, 2000);
    EXPECT_EQ(srv.posts.size(), toPublisher);
    table.fire(lastTimer(_TIMER_DELSUBSCR));
    EXPECT_EQ(srv.ofType(_COMM_MSGTYPE_SUBSCRIPTION_UNSUBSCRIBE).size(), 1u);
    EXPECT_EQ(Access::subscrCount(table), 0u);
}

TEST_F(CommRoutingTableSubscrDown, AnUnansweredRequestPutsTheUnsubscribeOff)
{
    Subscriber s{client, 0x301};
    subscribe(s);
    publisherUp();
    send(client, _COMM_MSGTYPE_SUBSCRIPTION_UNSUBSCRIBE, 5, ids(0, s.cliId)); // found by the subscriber's id
    table.fire(lastTimer(_TIMER_DELSUBSCR));
    EXPECT_TRUE(log.has("CommRoutingTable: unsubscribing from subscription 'srv'/'obj'/'ch' - zero srvId, timer "
                        "rescheduled"));
    EXPECT_EQ(timersOf(_TIMER_DELSUBSCR), 2);
    EXPECT_TRUE(srv.ofType(_COMM_MSGTYPE_SUBSCRIPTION_UNSUBSCRIBE).empty());
    EXPECT_EQ(Access::leafCount(table), 0);
}

TEST_F(CommRoutingTableSubscrDown, APublishersFatalErrorEndsTheSubscriptionForEveryLeaf)
{
    Subscriber subs[] = {{client, 0x401}, {client, 0x402}};
    synchronised(subs[0]);
    subscribe(subs[1]);
    send(client, _COMM_MSGTYPE_SUBSCRIPTION_FREEZE, 5, ids(subs[1].cliThisId, subs[1].cliId));
    send(server, _COMM_MSGTYPE_SUBSCRIPTION_FATALERROR, 5,
         ids(srvThisId, srvId).composeUINT16(7).composeString("gone"));
    const std::vector<RecordedMsg> errors = cli.ofType(_COMM_MSGTYPE_SUBSCRIPTION_FATALERROR);
    ASSERT_EQ(errors.size(), 2u) << "frozen leaves too";
    for (size_t i = 0; i < 2; ++i) {
        const Subscriber& s = errors[i].recvId == subs[0].cliId ? subs[0] : subs[1];
        CommMsgBody expected = ids(s.cliId, s.cliThisId);
        expected.composeUINT16(7).composeString("gone");
        EXPECT_EQ(errors[i].wire(), bytesOf(expected));
    }
    EXPECT_NE(errors[0].recvId, errors[1].recvId);
    EXPECT_EQ(Access::subscrCount(table), 0u);
    EXPECT_EQ(Access::leafCount(table), 0);
}

TEST_F(CommRoutingTableSubscrDown, ResubscriptionFindsItsOwnSubscriptionOnly)
{
    Subscriber s{client, 0x501};
    synchronised(s);
    table.physicalConnDisconnected(server, 0);
    const size_t resubscribe = lastTimer(_TIMER_RESUBSCR);
    // The subscription goes and comes back under the same name before the timer.
    send(client, _COMM_MSGTYPE_SUBSCRIPTION_UNSUBSCRIBE, 5, ids(s.cliThisId, s.cliId));
    table.fire(lastTimer(_TIMER_DELSUBSCR));
    ASSERT_EQ(Access::subscrCount(table), 0u);
    Subscriber again{client, 0x502};
    subscribe(again);
    const size_t connects = srv.connects.size();
    table.fire(resubscribe);
    EXPECT_TRUE(log.has("CommRoutingTable: subscription name conflict: resubscribe request for subscription "
                        "('srv'/'obj'/'ch') - ignored"));
    EXPECT_EQ(srv.connects.size(), connects);
}

TEST_F(CommRoutingTableSubscrDown, AResubscriptionWithoutARouteEndsTheSubscription)
{
    Subscriber s{client, 0x601};
    synchronised(s);
    table.physicalConnDisconnected(server, 0);
    Access::rules(table).routeRules.clear();
    table.fire(lastTimer(_TIMER_RESUBSCR));
    const std::vector<RecordedMsg> errors = cli.ofType(_COMM_MSGTYPE_SUBSCRIPTION_FATALERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].body, bytesOf(ids(s.cliId, s.cliThisId).composeUINT16(4).composeString("No route to host")));
    EXPECT_EQ(Access::subscrCount(table), 0u);
}

TEST_F(CommRoutingTableSubscrDown, ALinkFailingWhileConnectingListsItsSubscriptions)
{
    Subscriber s{client, 0x701};
    subscribe(s);
    Table::_PhysConn* link = Access::outbound(table, "tcp://s1");
    table.physicalConnFailure(link, 1, 0);
    ASSERT_EQ(timersOf(_TIMER_RESUBSCR), 1);
    EXPECT_EQ(cli.ofType(_COMM_MSGTYPE_SUBSCRIPTION_TRANSITDISCONNECT).size(), 0u) << "the leaves are told nothing";
    CommMsgBody expected;
    expected.composeString("srv").composeString("obj").composeString("ch");
    expected.composeUINT32(Access::subscr(table, "srv", "obj", "ch")->_subscrUniqueId);
    expected.composeString("").composeString("").composeString("").composeUINT32(0);
    EXPECT_EQ(table.timers[lastTimer(_TIMER_RESUBSCR)].body, bytesOf(expected));
    table.fire(lastTimer(_TIMER_RESUBSCR));
    EXPECT_EQ(srv.connects.size(), 2u);
    publisherUp();
    respond();
    size_t taken = 0;
    deliver(s, taken);
    EXPECT_EQ(treeOf(s.copy), treeOf(published.tree));
}

// A publisher that is a local server object on a link a manager accepted: nothing can restore it.
TEST_F(CommRoutingTableSubscrDown, ALostLocalPublisherEndsItsSubscriptionsWithCode9)
{
    Table::_PhysConn* local = table.createIncomingPhysConn("loc://publisher", &loc);
    table.physicalConnConnected(local, 0, 3, 11, 3);
    CommMsgBody reg;
    reg.composeUINT32(1).composeString("lobby");
    send(local, _COMM_MSGTYPE_REGISTER_SERVEROBJECT, 5, reg);
    Access::rules(table).addAlias("here", "", "");
    CommMsgBody req;
    Subscriber s{client, 0x801};
    req.composeUINT32(s.cliId).composeString("here").composeString("lobby").composeString("");
    const std::vector<uint8_t> state = s.state();
    memcpy(req._append(state.size()), state.data(), state.size());
    send(client, _COMM_MSGTYPE_SUBSCRIPTION_REQUEST, 5, req);
    ASSERT_NE(Access::subscr(table, "", "lobby", ""), nullptr) << "an aliased request keeps no server name";
    ASSERT_EQ(loc.ofType(_COMM_MSGTYPE_SUBSCRIPTION_REQUEST).size(), 1u);
    s.cliThisId = cli.ofType(_COMM_MSGTYPE_SUBSCRIPTION_REQUEST_ACCEPTED).at(0).u32(4);

    table.physicalConnDisconnected(local, 0);
    const std::vector<RecordedMsg> errors = cli.ofType(_COMM_MSGTYPE_SUBSCRIPTION_FATALERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].body, bytesOf(ids(s.cliId, s.cliThisId)
                                          .composeUINT16(9)
                                          .composeString("Inbound connection disconnected - no way to restore "
                                                         "connection")));
    EXPECT_EQ(Access::subscrCount(table), 0u);
    EXPECT_EQ(timersOf(_TIMER_RESUBSCR), 0);
}

TEST_F(CommRoutingTableSubscrDown, ASubscribersLinkClosingDeletesItsLeaves)
{
    Table::_PhysConn* second = table.createIncomingPhysConn("cli://second", &cli);
    table.physicalConnConnected(second, 0, 5, 12, 0);
    Subscriber subs[] = {{client, 0x901}, {second, 0x902}};
    synchronised(subs[0]);
    subscribe(subs[1]);
    table.physicalConnDisconnected(second, 0);
    EXPECT_EQ(Access::leafCount(table), 1);
    EXPECT_EQ(timersOf(_TIMER_DELSUBSCR), 0) << "a leaf stays";
    table.physicalConnDisconnected(client, 0);
    EXPECT_EQ(Access::leafCount(table), 0);
    EXPECT_EQ(timersOf(_TIMER_DELSUBSCR), 1);
}
} // namespace
