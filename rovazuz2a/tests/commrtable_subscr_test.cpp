#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/pinifile.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/tests/commrtablesubscrtest.h"

namespace
{
using CommRoutingTableSubscr = SubscrFixture;

TEST_F(CommRoutingTableSubscr, SecondSubscriberIsAnsweredFromTheCopy)
{
    Subscriber first{client, 0x101};
    subscribe(first);
    // Accepted at once; the publisher's link is asked to come up, nothing is sent to it yet.
    ASSERT_EQ(postsOn(client).size(), 1u);
    EXPECT_EQ(postsOn(client)[0].type, _COMM_MSGTYPE_SUBSCRIPTION_REQUEST_ACCEPTED);
    EXPECT_EQ(postsOn(client)[0].priority, 6);
    EXPECT_EQ(srv.connects.size(), 1u);
    EXPECT_TRUE(srv.posts.empty());

    publisherUp();
    const RecordedMsg req = lastRequest();
    EXPECT_NE(srvThisId, 0u);
    CommMsgBody expected = request(srvThisId, freshState());
    EXPECT_EQ(req.body, bytesOf(expected));
    respond(7);
    size_t taken = 0;
    deliver(first, taken);
    EXPECT_EQ(treeOf(first.copy), treeOf(published.tree));

    const size_t toPublisher = srv.posts.size();
    Subscriber second{client, 0x102};
    subscribe(second);
    EXPECT_EQ(srv.posts.size(), toPublisher);
    const std::vector<RecordedMsg> answers = postsOn(client);
    ASSERT_GE(answers.size(), 2u);
    EXPECT_EQ(answers[answers.size() - 2].type, _COMM_MSGTYPE_SUBSCRIPTION_REQUEST_ACCEPTED);
    EXPECT_EQ(answers.back().type, _COMM_MSGTYPE_SUBSCRIPTION_RESPONSE);
    EXPECT_EQ(answers.back().priority, 7);
    EXPECT_EQ(answers.back().body.at(8), 7); // the priority byte
    size_t secondTaken = answers.size() - 1;
    deliver(second, secondTaken);
    EXPECT_EQ(treeOf(second.copy), treeOf(published.tree));
}

TEST_F(CommRoutingTableSubscr, OnlineUpdateReachesEveryActiveLeafFromOneSharedBody)
{
    Subscriber subs[] = {{client, 0x201}, {client, 0x202}, {client, 0x203}};
    synchronised(subs[0]);
    subscribe(subs[1]);
    subscribe(subs[2]);
    send(client, _COMM_MSGTYPE_SUBSCRIPTION_FREEZE, 5, ids(subs[2].cliThisId, subs[2].cliId));
    std::vector<size_t> taken(std::size(subs), 0);
    for (size_t i = 0; i < std::size(subs); ++i)
        deliver(subs[i], taken[i]);
    cli.posts.clear();
    std::fill(taken.begin(), taken.end(), 0);

    update(published.append("news"));
    const std::vector<RecordedMsg> updates = cli.ofType(_COMM_MSGTYPE_SUBSCRIPTION_ONLINE_UPDATE);
    ASSERT_EQ(updates.size(), 2u); // the frozen leaf is skipped
    for (const RecordedMsg& m : updates) {
        EXPECT_TRUE(m.direct);
        EXPECT_TRUE(m.flags & _CommMsg::flagIdPatch);
        EXPECT_EQ(m.content, updates[0].content) << "one body for all leaves";
    }
    for (size_t i = 0; i < 2; ++i) {
        deliver(subs[i], taken[i]);
        EXPECT_EQ(treeOf(subs[i].copy), treeOf(published.tree)) << i;
    }
}

// A publisher's link lost while synchronised: the leaves hear of it, the copy's state goes with the
// new request, and a subscriber that came meanwhile is answered from the updated copy.
TEST_F(CommRoutingTableSubscr, AfterALinkLossOnlyTheChangesTravel)
{
    Subscriber first{client, 0x301};
    synchronised(first);
    size_t taken = 0;
    deliver(first, taken);
    const uint32_t oldSrvThisId = srvThisId;

    table.physicalConnDisconnected(server, 0);
    const std::vector<RecordedMsg> transit = postsOn(client, _COMM_MSGTYPE_SUBSCRIPTION_TRANSITDISCONNECT);
    ASSERT_EQ(transit.size(), 1u);
    EXPECT_EQ(transit[0].u32(0), first.cliId);
    table.fire(lastTimer(_TIMER_RESUBSCR));
    EXPECT_EQ(table.timers[lastTimer(_TIMER_RESUBSCR)].delay, 1000);
    ASSERT_EQ(srv.connects.size(), 2u);
    publisherUp();
    EXPECT_NE(srvThisId, oldSrvThisId);
    EXPECT_EQ(stateOf(lastRequest()), first.state()) << "the copy's state goes with the request";

    Subscriber second{client, 0x302};
    subscribe(second);
    EXPECT_TRUE(postsOn(client, _COMM_MSGTYPE_SUBSCRIPTION_RESPONSE).size() == 1u) << "only the acceptance";

    published.append("while away");
    const std::vector<uint8_t> answer = published.answer(stateOf(lastRequest()));
    EXPECT_EQ(answer.at(8), 'U');
    respond();
    const std::vector<RecordedMsg> resyncs = postsOn(client, _COMM_MSGTYPE_SUBSCRIPTION_RESYNC);
    ASSERT_EQ(resyncs.size(), 1u);
    EXPECT_EQ(resyncs[0].wireU32(0), first.cliId);
    EXPECT_EQ(resyncs[0].body.size(), 8 + answer.size()) << "the response without its priority byte";
    deliver(first, taken);
    EXPECT_EQ(treeOf(first.copy), treeOf(published.tree));
    // The leaves are answered in the order of their set, so the two posts may come either way.
    const std::vector<RecordedMsg> responses = postsOn(client, _COMM_MSGTYPE_SUBSCRIPTION_RESPONSE);
    ASSERT_EQ(responses.size(), 2u);
    EXPECT_EQ(responses.back().u32(0), second.cliId);
    size_t secondTaken = 0;
    deliver(second, secondTaken);
    EXPECT_EQ(treeOf(second.copy), treeOf(published.tree));
}

TEST_F(CommRoutingTableSubscr, TransitDisconnectAndResyncReachEveryLeafWithItsIds)
{
    Subscriber subs[] = {{client, 0x401}, {client, 0x402}};
    synchronised(subs[0]);
    subscribe(subs[1]);
    std::vector<size_t> taken(2, 0);
    for (size_t i = 0; i < 2; ++i)
        deliver(subs[i], taken[i]);

    send(server, _COMM_MSGTYPE_SUBSCRIPTION_TRANSITDISCONNECT, 5, ids(srvThisId, 0));
    EXPECT_EQ(postsOn(client, _COMM_MSGTYPE_SUBSCRIPTION_TRANSITDISCONNECT).size(), 2u);
    update(published.append("lost")); // not expected in the transit state
    EXPECT_TRUE(log.has("CommRoutingTable: unexpected _COMM_MSGTYPE_SUBSCRIPTION_ONLINE_UPDATE msg for subscrId=" +
                        hex8(srvThisId) + " in state=4 - ignored"));
    Subscriber late{client, 0x403};
    subscribe(late);

    // The publisher's resync after its own break, from the revision the copy stands at.
    CommMsgBody resync = ids(srvThisId, srvId);
    const std::vector<uint8_t> answer = published.answer(subs[0].state());
    memcpy(resync._append(answer.size()), answer.data(), answer.size());
    send(server, _COMM_MSGTYPE_SUBSCRIPTION_RESYNC, 5, resync);
    const std::vector<RecordedMsg> resyncs = postsOn(client, _COMM_MSGTYPE_SUBSCRIPTION_RESYNC);
    ASSERT_EQ(resyncs.size(), 2u);
    EXPECT_EQ(resyncs[0].content, resyncs[1].content);
    for (size_t i = 0; i < 2; ++i) {
        deliver(subs[i], taken[i]);
        EXPECT_EQ(treeOf(subs[i].copy), treeOf(published.tree)) << i;
    }
    // A subscriber that came during the break is answered from the copy, now current again.
    size_t lateTaken = 0;
    deliver(late, lateTaken);
    EXPECT_EQ(treeOf(late.copy), treeOf(published.tree));
}

TEST_F(CommRoutingTableSubscr, ResponsesFromThePublisher)
{
    struct Row
    {
        const char* name;
        bool accept;      // an acceptance comes first
        uint8_t priority; // of the response
        uint8_t expectedPriority;
        bool renewed; // the waiting remote leaf hears a fresh acceptance first
        const char* line;
    };
    const Row rows[] = {
        {"accepted, then answered", true, 6, 6, false, nullptr},
        {"answered without an acceptance", false, 6, 6, false, nullptr},
        {"a raised priority renews the acceptance", false, 9, 9, true, nullptr},
        {"a lowered priority is taken silently", true, 2, 2, false, nullptr},
        {"an invalid priority is ignored, the tree still applied", false, 16, 6, false,
         "CommRoutingTable: invalid priority=16 in _COMM_MSGTYPE_SUBSCRIPTION_RESPONSE for subscrId=%s - ignored"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        cli.posts.clear();
        Subscriber s{client, 0x500};
        subscribe(s);
        publisherUp();
        if (row.accept)
            send(server, _COMM_MSGTYPE_SUBSCRIPTION_REQUEST_ACCEPTED, 5, ids(srvThisId, srvId));
        respond(row.priority);
        const std::vector<RecordedMsg> got = postsOn(client);
        ASSERT_EQ(got.size(), row.renewed ? 3u : 2u);
        EXPECT_EQ(got.back().type, _COMM_MSGTYPE_SUBSCRIPTION_RESPONSE);
        EXPECT_EQ(got.back().priority, row.expectedPriority);
        if (row.renewed) {
            EXPECT_EQ(got[1].type, _COMM_MSGTYPE_SUBSCRIPTION_REQUEST_ACCEPTED);
            EXPECT_EQ(got[1].priority, row.expectedPriority);
        }
        if (row.line) {
            char line[200];
            snprintf(line, sizeof(line), row.line, hex8(srvThisId).c_str());
            EXPECT_TRUE(log.has(line));
        }
        size_t taken = 0;
        deliver(s, taken);
        EXPECT_EQ(treeOf(s.copy), treeOf(published.tree));
        // Once synchronised, a further acceptance is out of place.
        send(server, _COMM_MSGTYPE_SUBSCRIPTION_REQUEST_ACCEPTED, 5, ids(srvThisId, srvId));
        EXPECT_TRUE(log.has("CommRoutingTable: unexpected _COMM_MSGTYPE_SUBSCRIPTION_REQUEST_ACCEPTED msg for subscrId=" +
                            hex8(srvThisId) + " in state=3 - ignored"));
        send(client, _COMM_MSGTYPE_SUBSCRIPTION_UNSUBSCRIBE, 5, ids(s.cliThisId, s.cliId));
        table.fire(lastTimer(_TIMER_DELSUBSCR));
        ASSERT_EQ(Access::subscrCount(table), 0u);
        table.physicalConnDisconnected(server, 0);
    }
}

TEST_F(CommRoutingTableSubscr, MessagesThatFindNothingAreDropped)
{
    Subscriber s{client, 0x600};
    synchronised(s);
    Table::_PhysConn* other = table.createIncomingPhysConn("cli://other", &cli);
    table.physicalConnConnected(other, 0, 4, 8, 0);
    const size_t posts = cli.posts.size() + srv.posts.size();
    struct Row
    {
        const char* name;
        Table::_PhysConn* from;
        uint8_t type;
        uint32_t thisId;
        uint32_t peerId;
        std::string line;
    };
    const Row rows[] = {
        {"unknown subscription", server, _COMM_MSGTYPE_SUBSCRIPTION_ONLINE_UPDATE, srvThisId + 1, srvId,
         "CommRoutingTable: msg type=33 for unknown srvSubscrId=" + hex8(srvThisId + 1) + " - ignored"},
        {"publisher message from elsewhere", other, _COMM_MSGTYPE_SUBSCRIPTION_ONLINE_UPDATE, srvThisId, srvId,
         "CommRoutingTable: msg type=33 for srvSubscrId=" + hex8(srvThisId) +
             " from invalid source 'cli://other'/0 - ignored"},
        {"publisher's peer id wrong", server, _COMM_MSGTYPE_SUBSCRIPTION_RESYNC, srvThisId, srvId + 1,
         "CommRoutingTable: msg type=37 for srvSubscrId=" + hex8(srvThisId) + " with msg.peerId=" +
             hex8(srvId + 1) + " != subscr.srvId=" + hex8(srvId) + " - ignored"},
        {"unknown leaf", client, _COMM_MSGTYPE_SUBSCRIPTION_UNSUBSCRIBE, s.cliThisId + 1, s.cliId,
         "CommRoutingTable: msg type=34 for unknown cliSubscrId=" + hex8(s.cliThisId + 1) + " - ignored"},
        {"leaf message from elsewhere", other, _COMM_MSGTYPE_SUBSCRIPTION_UNSUBSCRIBE, s.cliThisId, s.cliId,
         "CommRoutingTable: msg type=34 for subscrId=" + hex8(s.cliThisId) +
             " from invalid source 'cli://other'/0 - ignored"},
        {"subscriber's peer id wrong", client, _COMM_MSGTYPE_SUBSCRIPTION_UNSUBSCRIBE, s.cliThisId, s.cliId + 1,
         "CommRoutingTable: msg type=34 for cliSubscrId=" + hex8(s.cliThisId) + " with msg.peerId=" +
             hex8(s.cliId + 1) + " != subscr.cliId=" + hex8(s.cliId) + " - ignored"},
        {"unsubscribe by an unknown subscriber id", client, _COMM_MSGTYPE_SUBSCRIPTION_UNSUBSCRIBE, 0, 0x777,
         "Unable to find subscr for _COMM_MSGTYPE_SUBSCRIPTION_UNSUBSCRIBE with cliId=00000777 and "
         "physConn='cli://10.0.0.9'"},
    };
    for (const Row& row : rows) {
        send(row.from, row.type, 5, ids(row.thisId, row.peerId).composeUINT32(0));
        EXPECT_TRUE(log.has(row.line)) << row.name;
    }
    EXPECT_EQ(cli.posts.size() + srv.posts.size(), posts);
    EXPECT_EQ(Access::leafCount(table), 1);
    EXPECT_TRUE(cli.disconnects.empty() && srv.disconnects.empty());
}

TEST_F(CommRoutingTableSubscr, RequestsThatCannotBeServedAreRefused)
{
    Access::rules(table).addAlias("local", "", "");
    struct Row
    {
        const char* name;
        const char* ini;
        const char* server;
        uint16_t code;
        const char* text;
    };
    const Row rows[] = {
        {"no route", "", "elsewhere", 4, "No route to host"},
        {"denied by the restrictions", "[restrictsubscription]\nsrv=routedeny\n", "srv", 4, "No allowed route to host"},
        {"an alias without its local object", "", "local", 3, "No local object"},
    };
    for (const Row& row : rows) {
        if (*row.ini) {
            PIniFile ini;
            ini.loadFromBuffer(row.ini, strlen(row.ini));
            Access::rules(table).load(ini);
        }
        cli.posts.clear();
        CommMsgBody body;
        body.composeUINT32(0x700).composeString(row.server).composeString("obj").composeString("ch");
        send(client, _COMM_MSGTYPE_SUBSCRIPTION_REQUEST, 5, body);
        ASSERT_EQ(cli.posts.size(), 1u) << row.name;
        CommMsgBody expected;
        expected.composeUINT32(0x700).composeUINT32(0).composeUINT16(row.code).composeString(row.text);
        EXPECT_EQ(cli.posts[0].type, _COMM_MSGTYPE_SUBSCRIPTION_FATALERROR) << row.name;
        EXPECT_EQ(cli.posts[0].priority, 6) << row.name;
        EXPECT_EQ(cli.posts[0].body, bytesOf(expected)) << row.name;
        EXPECT_EQ(Access::subscrCount(table), 0u) << row.name;
    }
    EXPECT_EQ(Access::subscriptionsDenied(table), 1u);
}

// A waiting leaf whose answer cannot be posted goes with its link; the fan-out answers the others,
// and a subscription left without leaves arms its delayed unsubscribe.
TEST_F(CommRoutingTableSubscr, ALeafThatCannotBeAnsweredGoesWithItsLink)
{
    Table::_PhysConn* broken = brokenLink(_COMM_MSGTYPE_SUBSCRIPTION_RESPONSE);
    struct Row
    {
        const char* name;
        const char* object;
        bool withAnswerableLeaf;
        int unsubscribeTimers;
    };
    const Row rows[] = {
        {"one of two leaves fails", "obj", true, 0},
        {"the only leaf fails", "solo", false, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Subscriber bad{broken, 0xB01};
        Subscriber good{client, 0x901};
        subscribe(bad, _COMM_MSGTYPE_SUBSCRIPTION_REQUEST, row.object);
        if (row.withAnswerableLeaf)
            subscribe(good, _COMM_MSGTYPE_SUBSCRIPTION_REQUEST, row.object);
        if (!server)
            publisherUp();
        const size_t disconnects = cli.disconnects.size();
        respond();

        EXPECT_TRUE(log.has("Exception while processing subscription delayed request for leaf.cliThisId=" +
                            hex8(bad.cliThisId) + " - leaf deleted, physical connection will be closed: 'link broken'"));
        ASSERT_EQ(cli.disconnects.size(), disconnects + 1);
        EXPECT_EQ(cli.disconnects.back(), broken);
        const Table::_Subscr* subscr = Access::subscr(table, "srv", row.object, "ch");
        ASSERT_NE(subscr, nullptr);
        EXPECT_EQ(subscr->leaves.size(), row.withAnswerableLeaf ? 1u : 0u);
        EXPECT_EQ(timersOf(_TIMER_DELSUBSCR), row.unsubscribeTimers);
        if (row.withAnswerableLeaf) {
            size_t taken = 0;
            deliver(good, taken);
            EXPECT_EQ(treeOf(good.copy), treeOf(published.tree));
        }
    }
}

// A request whose handling throws is logged with its names, and whether its subscription was found
// or made by then, and passed on: the dispatcher closes the requester's link.
TEST_F(CommRoutingTableSubscr, ARequestThatThrowsIsLoggedWithItsNames)
{
    table.setOption("acceptnewsubscription", "1");
    Table::_PhysConn* broken = brokenLink(-1);
    struct Row
    {
        const char* name;
        uint8_t type;
        const char* server;
        const char* object;
        const char* line;
    };
    const Row rows[] = {
        {"plain request", _COMM_MSGTYPE_SUBSCRIPTION_REQUEST, "srv", "p",
         "Exception in _COMM_MSGTYPE_SUBSCRIPTION_REQUEST 'cli://broken' err='link broken'\n"
         "server='srv', serverObject='p', serverChannel='ch'subscription found "},
        {"extended request", _COMM_MSGTYPE_SUBSCRIPTION_REQUEST_EX_PHASE1, "srv", "x",
         "Exception in _COMM_MSGTYPE_SUBSCRIPTION_REQUEST_EX_PHASE1 'cli://broken' err='link broken' server='srv', "
         "serverObject='x', serverChannel='ch'subscription found"},
        {"light request", _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_REQUEST, "srv", "l",
         "Exception in _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_REQUEST 'cli://broken' err='link broken'\n"
         "server='srv', serverObject='l', serverChannel='ch'subscription found "},
        {"refusal of a request without a route", _COMM_MSGTYPE_SUBSCRIPTION_REQUEST, "elsewhere", "p",
         "Exception in _COMM_MSGTYPE_SUBSCRIPTION_REQUEST 'cli://broken' err='link broken'\n"
         "server='elsewhere', serverObject='p', serverChannel='ch'subscription not found "},
    };
    for (const Row& row : rows) {
        const size_t disconnects = cli.disconnects.size();
        CommMsgBody body;
        body.composeUINT32(0xC01).composeString(row.server).composeString(row.object).composeString("ch");
        send(broken, row.type, 5, body);
        EXPECT_TRUE(log.has(row.line)) << row.name;
        ASSERT_EQ(cli.disconnects.size(), disconnects + 1) << row.name;
        EXPECT_EQ(cli.disconnects.back(), broken) << row.name;
    }
}

// Every answer of the publisher that the copy cannot take empties it and is passed on, which closes
// the publisher's link; the next request asks for the whole tree.
TEST_F(CommRoutingTableSubscr, EveryAnswerTheCopyCannotTakeClearsIt)
{
    const std::string processLine =
        "CommRoutingTable: exception in CommSubscription::processSyncResponse() - subscription cleared, exception "
        "rethrown";
    // Waits for the publisher's answer to the request of a new subscriber of the object.
    auto requested = [this](const char* object, uint32_t cliId) {
        Subscriber s{client, cliId};
        subscribe(s, _COMM_MSGTYPE_SUBSCRIPTION_REQUEST, object);
        if (server)
            lastRequest();
        else
            publisherUp();
    };
    struct Row
    {
        const char* name;
        const char* object;
        std::function<void()> reach;
        uint8_t type;
        bool priorityByte;
        std::string line;
    };
    const Row rows[] = {
        {"response", "r", [&] { requested("r", 0xD01); }, _COMM_MSGTYPE_SUBSCRIPTION_RESPONSE, true, processLine},
        {"resync after a transit disconnect", "t",
         [&] {
             requested("t", 0xD02);
             respond();
             send(server, _COMM_MSGTYPE_SUBSCRIPTION_TRANSITDISCONNECT, 5, ids(srvThisId, 0));
         },
         _COMM_MSGTYPE_SUBSCRIPTION_RESYNC, false, processLine},
        {"extended answer", "x",
         [&] {
             table.setOption("sendnewsubscription", "1");
             requested("x", 0xD03);
         },
         _COMM_MSGTYPE_SUBSCRIPTION_RESPONSE_EX_PHASE1, true,
         "CommRoutingTable: exception in CommSubscription::processSyncResponseEx() - subscription cleared, exception "
         "rethrown, CommSubscription: unexpected root revision in syncResponse"},
    };
    for (const Row& row : rows) {
        row.reach();
        const size_t disconnects = srv.disconnects.size();
        CommMsgBody body = ids(srvThisId, srvId);
        if (row.priorityByte)
            body.composeBYTE(6);
        body.composeUINT32(99).composeUINT32(100).composeBYTE('U').composeBYTE('0'); // not the copy's revision
        send(server, row.type, 5, body);
        EXPECT_TRUE(log.has(row.line)) << row.name;
        EXPECT_EQ(srv.disconnects.size(), disconnects + 1) << row.name;
        const Table::_Subscr* subscr = Access::subscr(table, "srv", row.object, "ch");
        ASSERT_NE(subscr, nullptr) << row.name;
        EXPECT_EQ(subscr->state, -2) << row.name;
        EXPECT_EQ(subscr->getRootRevision(), 0u) << row.name;
    }
}

// The copy that cannot take the publisher's data is emptied, and the publisher's link closed; the
// next request after the link's return asks for the whole tree.
TEST_F(CommRoutingTableSubscr, AFailureToApplyThePublishersDataClearsTheCopy)
{
    Subscriber s{client, 0x800};
    synchronised(s);
    CommMsgBody bad = ids(srvThisId, srvId);
    bad.composeUINT32(0x1F).composeBYTE('0').composeUINT32(0x20); // another base revision
    send(server, _COMM_MSGTYPE_SUBSCRIPTION_ONLINE_UPDATE, 5, bad);
    EXPECT_TRUE(log.has("CommRoutingTable: exception in CommSubscription::processOnlineUpdate() (srv/obj/ch) - "
                        "subscription cleared, exception rethrown"));
    EXPECT_TRUE(log.contains("Exception in CommRoutingTable::routeIncomingMessage() while processing msg with type 33 "
                             "from 'tcp://s1' - physical connection will be closed"));
    ASSERT_EQ(srv.disconnects.size(), 1u);
    EXPECT_EQ(srv.disconnects[0], server);
    Table::_Subscr* subscr = Access::subscr(table, "srv", "obj", "ch");
    ASSERT_NE(subscr, nullptr);
    EXPECT_EQ(subscr->state, -2);
    EXPECT_EQ(subscr->getRootRevision(), 0u);

    table.physicalConnDisconnected(server, 0);
    table.fire(lastTimer(_TIMER_RESUBSCR));
    publisherUp();
    EXPECT_EQ(stateOf(lastRequest()), freshState());
}
} // namespace
