#include <gtest/gtest.h>

#include "rovazuz2a/tests/commclisubscrpooltest.h"
#include "rovazuz2a/tests/commconntest.h"

namespace
{
using Subscr = CommClientSubscriber;
using Events = std::vector<std::string>;

class CommClientSubscriberPoolTest : public SubscrPoolsFixture
{
protected:
    static constexpr uint32_t tablePeer = 0x7700;

    // A message of the routing table to the subscription: its id, the table's, then more.
    _CommMsg tableMsg(uint8_t type, const Subscr& s, CommMsgBody more = CommMsgBody(), uint32_t peer = tablePeer)
    {
        return routedMsg(type, {s.getThisId(), peer}, more, 0, 6);
    }
    _CommMsg fatalError(const Subscr& s, uint16_t code, const char* text, uint32_t peer = tablePeer)
    {
        CommMsgBody more;
        more.composeUINT16(code).composeString(text);
        return tableMsg(_COMM_MSGTYPE_SUBSCRIPTION_FATALERROR, s, std::move(more), peer);
    }
    // The publisher's answer to the copy's current state, as a response with this priority.
    _CommMsg response(const Subscr& s, uint8_t priority = 6, uint8_t type = _COMM_MSGTYPE_SUBSCRIPTION_RESPONSE)
    {
        CommMsgBody request;
        s.composeSyncRequest(request);
        CommMsgParser parser(request);
        CommMsgBody more;
        if (type == _COMM_MSGTYPE_SUBSCRIPTION_RESPONSE)
            more.composeBYTE(priority);
        publisher.processSyncRequest(more, parser);
        return tableMsg(type, s, std::move(more));
    }
    // Takes a subscription request and checks its head; returns the id it carries.
    uint32_t takeRequest(const Subscr& s, uint32_t revision = 0)
    {
        _CommMsg msg = takeClient(_COMM_MSGTYPE_SUBSCRIPTION_REQUEST, s.getPriority());
        CommMsgParser parser(msg.body);
        uint32_t id;
        uint32_t rev;
        const char* server;
        const char* object;
        const char* chan;
        parser.parseUINT32(id).parseString(server).parseString(object).parseString(chan).parseUINT32(rev);
        EXPECT_STREQ(server, "srv");
        EXPECT_STREQ(object, "obj");
        EXPECT_STREQ(chan, channel);
        EXPECT_EQ(rev, revision);
        EXPECT_EQ(id, s.getThisId());
        return id;
    }
    // Brings s to state 3 with the table as its peer.
    void synchronizeWithTable(RecordingSubscriber& s)
    {
        if (!pool.isConnected()) {
            EXPECT_FALSE(feed(_CommMsg(_COMM_MSGTYPE_PHYSICAL_CONNECT, 0)));
        }
        pool.subscribe(s, "srv", "obj", channel);
        takeRequest(s, s.getRootRevision());
        EXPECT_TRUE(feed(tableMsg(_COMM_MSGTYPE_SUBSCRIPTION_REQUEST_ACCEPTED, s)));
        EXPECT_TRUE(feed(response(s)));
        ASSERT_EQ(s.getState(), Subscr::_StateSubscrSync);
        s.take();
    }
    void fillPublisher()
    {
        publisher.appendLeaf({}, "one");
        const int node = publisher.appendNode({});
        publisher.appendLeaf({node}, "two");
    }
};

TEST_F(CommClientSubscriberPoolTest, SubscribingWhileDisconnectedWaitsForTheLinkAndThenRequestsUnderANewId)
{
    RecordingSubscriber s;
    pool.subscribe(s, "srv", "obj", channel);
    EXPECT_TRUE(inter.posted.empty());
    EXPECT_EQ(s.getState(), Subscr::_StateSubscrIdle);
    EXPECT_EQ(s.getPriority(), 6);
    const uint32_t firstId = s.getThisId();
    EXPECT_NE(firstId, 0u);

    EXPECT_FALSE(feed(_CommMsg(_COMM_MSGTYPE_PHYSICAL_CONNECT, 0)));
    EXPECT_TRUE(log.has("CommClientSubscriberPool: _COMM_MSGTYPE_PHYSICAL_CONNECT"));
    EXPECT_NE(s.getThisId(), firstId);
    takeRequest(s);
    EXPECT_EQ(s.getState(), Subscr::_StateSubscrRequestSent);
    EXPECT_EQ(s.getPeerId(), 0u);
}

TEST_F(CommClientSubscriberPoolTest, ASecondPhysicalConnectIsLoggedAndChangesNothing)
{
    RecordingSubscriber s;
    synchronizeWithTable(s);
    EXPECT_FALSE(feed(_CommMsg(_COMM_MSGTYPE_PHYSICAL_CONNECT, 0)));
    EXPECT_TRUE(log.has("CommClientSubscriberPool: _COMM_MSGTYPE_PHYSICAL_CONNECT in connected state - ignored"));
    EXPECT_TRUE(inter.posted.empty());
    EXPECT_EQ(s.getState(), Subscr::_StateSubscrSync);
}

TEST_F(CommClientSubscriberPoolTest, AResponseWithoutAcceptanceIsAppliedAndGivesThePeerId)
{
    fillPublisher();
    RecordingSubscriber s;
    EXPECT_FALSE(feed(_CommMsg(_COMM_MSGTYPE_PHYSICAL_CONNECT, 0)));
    pool.subscribe(s, "srv", "obj", channel);
    takeRequest(s);
    _CommMsg msg = response(s, 9);
    const int size = static_cast<int>(msg.body._size());
    EXPECT_TRUE(feed(std::move(msg)));
    EXPECT_EQ(s.getPeerId(), tablePeer);
    EXPECT_EQ(s.getPriority(), 9);
    EXPECT_EQ(s.getState(), Subscr::_StateSubscrSync);
    EXPECT_EQ(s.take(), (Events{"beginTrans", "nodeChanged /", "commitTrans", "synchronized"}));
    expectCopyEqual(s);
    EXPECT_TRUE(log.has(formatLine("CommClientSubscriberPool: _COMM_MSGTYPE_SUBSCRIPTION_RESPONSE: thisId=%08X "
                                   "peerId=%08X priority=9 size=%d",
                                   s.getThisId(), tablePeer, size)));
}

TEST_F(CommClientSubscriberPoolTest, AResponseWithPriority16IsAppliedAndKeepsTheOldPriority)
{
    RecordingSubscriber s;
    EXPECT_FALSE(feed(_CommMsg(_COMM_MSGTYPE_PHYSICAL_CONNECT, 0)));
    pool.subscribe(s, "srv", "obj", channel);
    takeRequest(s);
    EXPECT_TRUE(feed(tableMsg(_COMM_MSGTYPE_SUBSCRIPTION_REQUEST_ACCEPTED, s)));
    EXPECT_TRUE(log.has(formatLine("CommClientSubscriberPool: _COMM_MSGTYPE_SUBSCRIPTION_REQUEST_ACCEPTED: "
                                   "thisId=%08X peerId=%08X",
                                   s.getThisId(), tablePeer)));
    EXPECT_EQ(s.getState(), Subscr::_StateSubscrAccepted);
    EXPECT_TRUE(feed(response(s, 16)));
    EXPECT_EQ(s.getState(), Subscr::_StateSubscrSync);
    EXPECT_EQ(s.getPriority(), 6);
    EXPECT_TRUE(log.has(formatLine("CommClientSubscriberPool: invalid priority=16 in "
                                   "_COMM_MSGTYPE_SUBSCRIPTION_RESPONSE for subscrId=%08X - ignored",
                                   s.getThisId())));
}

TEST_F(CommClientSubscriberPoolTest, OnlineUpdatesAreAppliedOnlyWhenSynchronized)
{
    RecordingSubscriber s;
    synchronize(s);
    publisher.appendLeaf({}, "one");
    exchange();
    EXPECT_EQ(s.take(), (Events{"beginTrans", "leafAppended / one", "commitTrans"}));
    expectCopyEqual(s);

    EXPECT_TRUE(feed(tableMsg(_COMM_MSGTYPE_SUBSCRIPTION_TRANSITDISCONNECT, s, CommMsgBody(), s.getPeerId())));
    EXPECT_EQ(s.getState(), Subscr::_StateSubscrDesync);
    EXPECT_EQ(s.take(), (Events{"desynchronized"}));
    publisher.appendLeaf({}, "two");
    exchange();
    EXPECT_TRUE(s.take().empty());
    EXPECT_TRUE(log.has(formatLine("CommClientSubscriberPool: unexpected _COMM_MSGTYPE_SUBSCRIPTION_ONLINE_UPDATE "
                                   "msg for subscrId=%08X in state=4 - ignored",
                                   s.getThisId())));
    // The resync brings what was missed.
    EXPECT_TRUE(feed(response(s, 6, _COMM_MSGTYPE_SUBSCRIPTION_RESYNC)));
    EXPECT_EQ(s.getState(), Subscr::_StateSubscrSync);
    EXPECT_EQ(s.take(), (Events{"beginTrans", "nodeChanged /", "commitTrans", "synchronized"}));
    expectCopyEqual(s);
}

TEST_F(CommClientSubscriberPoolTest, FatalErrorWithCode8RetriesUnderANewIdAfterOneSecond)
{
    RecordingSubscriber s;
    synchronizeWithTable(s);
    const uint32_t oldId = s.getThisId();
    EXPECT_TRUE(feed(fatalError(s, 8, "Unknown publisher channel")));
    EXPECT_EQ(s.take(), (Events{"desynchronized", "closed 8 Unknown publisher channel"}));
    EXPECT_EQ(s.getState(), Subscr::_StateSubscrClosed);
    EXPECT_TRUE(log.has(formatLine("CommClientSubscriberPool: _COMM_MSGTYPE_SUBSCRIPTION_FATALERROR: thisId=%08X "
                                   "peerId=%08X errCode=08 errMsg='Unknown publisher channel'",
                                   oldId, tablePeer)));
    EXPECT_TRUE(inter.posted.empty());
    _CommMsg timer = inter.takeTimer(_COMM_MSGTYPE_CLISUBSCRPOOL_TIMER, 1000);
    EXPECT_EQ(timer.priority, 0);
    EXPECT_EQ(leadingIds(timer, 1)[0], oldId);
    EXPECT_TRUE(feed(std::move(timer)));
    EXPECT_NE(s.getThisId(), oldId);
    takeRequest(s);
    EXPECT_EQ(s.getState(), Subscr::_StateSubscrRequestSent);
}

TEST_F(CommClientSubscriberPoolTest, TheDefaultClosedDecisionRetriesOnlyForCodes3_8_9And11)
{
    const struct
    {
        uint16_t code;
        bool retries;
    } rows[] = {{3, true}, {8, true}, {9, true}, {11, true}, {5, false}, {16, false}, {0, false}, {4, false}};
    for (const auto& row : rows) {
        RecordingSubscriber s;
        synchronizeWithTable(s);
        EXPECT_TRUE(feed(fatalError(s, row.code, "x")));
        EXPECT_EQ(inter.timerCount(_COMM_MSGTYPE_CLISUBSCRPOOL_TIMER), row.retries ? 1 : 0) << row.code;
        inter.timers.clear();
        pool.unsubscribe(s);
    }
}

TEST_F(CommClientSubscriberPoolTest, AClosedSubscriptionComesBackAfterTheNextPhysicalConnect)
{
    RecordingSubscriber s;
    synchronizeWithTable(s);
    EXPECT_TRUE(feed(fatalError(s, 5, "gone")));
    EXPECT_EQ(s.getState(), Subscr::_StateSubscrClosed);
    EXPECT_EQ(inter.timerCount(_COMM_MSGTYPE_CLISUBSCRPOOL_TIMER), 0);
    s.take();
    EXPECT_FALSE(feed(_CommMsg(_COMM_MSGTYPE_PHYSICAL_DISCONNECT, 0)));
    EXPECT_TRUE(log.has("CommClientSubscriberPool: _COMM_MSGTYPE_PHYSICAL_DISCONNECT"));
    EXPECT_EQ(s.take(), (Events{"desynchronized"}));
    EXPECT_EQ(s.getState(), Subscr::_StateSubscrIdle);
    EXPECT_FALSE(feed(_CommMsg(_COMM_MSGTYPE_PHYSICAL_CONNECT, 0)));
    takeRequest(s, s.getRootRevision());
}

TEST_F(CommClientSubscriberPoolTest, TheRetryTimerWhileDisconnectedLeavesTheSubscriptionForTheNextConnect)
{
    RecordingSubscriber s;
    synchronizeWithTable(s);
    EXPECT_TRUE(feed(fatalError(s, 8, "Unknown publisher channel")));
    _CommMsg timer = inter.takeTimer(_COMM_MSGTYPE_CLISUBSCRPOOL_TIMER, 1000);
    EXPECT_FALSE(feed(_CommMsg(_COMM_MSGTYPE_PHYSICAL_DISCONNECT, 0)));
    EXPECT_TRUE(feed(std::move(timer)));
    EXPECT_EQ(s.getState(), Subscr::_StateSubscrIdle);
    EXPECT_TRUE(inter.posted.empty());
    EXPECT_FALSE(feed(_CommMsg(_COMM_MSGTYPE_PHYSICAL_CONNECT, 0)));
    takeRequest(s, s.getRootRevision());
}

TEST_F(CommClientSubscriberPoolTest, AFatalErrorForAFrozenSubscriptionDropsItWithoutClosed)
{
    RecordingSubscriber s;
    synchronizeWithTable(s);
    pool.freeze(s);
    takeClient(_COMM_MSGTYPE_SUBSCRIPTION_FREEZE);
    EXPECT_EQ(s.getState(), Subscr::_StateSubscrFrozen);
    EXPECT_TRUE(feed(fatalError(s, 8, "Unknown publisher channel")));
    EXPECT_EQ(s.getState(), Subscr::_StateSubscrFrozenDropped);
    EXPECT_TRUE(s.take().empty());
    EXPECT_EQ(inter.timerCount(_COMM_MSGTYPE_CLISUBSCRPOOL_TIMER), 0);
}

TEST_F(CommClientSubscriberPoolTest, FreezingARequestedSubscriptionPostsTheFreezeAndTheAcceptanceKeepsIt)
{
    RecordingSubscriber s;
    EXPECT_FALSE(feed(_CommMsg(_COMM_MSGTYPE_PHYSICAL_CONNECT, 0)));
    pool.subscribe(s, "srv", "obj", channel);
    takeRequest(s);
    pool.freeze(s);
    _CommMsg freeze = takeClient(_COMM_MSGTYPE_SUBSCRIPTION_FREEZE);
    EXPECT_EQ(leadingIds(freeze, 2), (std::vector<uint32_t>{0, s.getThisId()}));
    EXPECT_EQ(s.getState(), Subscr::_StateSubscrFrozenDropped);
    EXPECT_TRUE(feed(tableMsg(_COMM_MSGTYPE_SUBSCRIPTION_REQUEST_ACCEPTED, s)));
    EXPECT_EQ(s.getState(), Subscr::_StateSubscrFrozen);
    EXPECT_EQ(s.getPeerId(), tablePeer);
    // A response while frozen only gives the priority.
    EXPECT_TRUE(feed(response(s, 3)));
    EXPECT_EQ(s.getPriority(), 3);
    EXPECT_EQ(s.getState(), Subscr::_StateSubscrFrozen);
    EXPECT_TRUE(s.take().empty());
    EXPECT_EQ(s.getRootRevision(), 0u);
}

TEST_F(CommClientSubscriberPoolTest, DefrostingAKeptSubscriptionResynchronizesIt)
{
    fillPublisher();
    RecordingSubscriber s;
    synchronizeWithTable(s);
    pool.freeze(s);
    takeClient(_COMM_MSGTYPE_SUBSCRIPTION_FREEZE);
    publisher.updateLeaf({0}, "changed");
    pool.defrost(s);
    EXPECT_EQ(s.getState(), Subscr::_StateSubscrDesync);
    _CommMsg defrost = takeClient(_COMM_MSGTYPE_SUBSCRIPTION_DEFROST);
    CommMsgBody expected;
    expected.composeUINT32(tablePeer).composeUINT32(s.getThisId());
    s.composeSyncRequest(expected);
    EXPECT_EQ(subscrBodyText(defrost.body), subscrBodyText(expected));
    EXPECT_TRUE(feed(response(s, 6, _COMM_MSGTYPE_SUBSCRIPTION_RESYNC)));
    EXPECT_EQ(s.getState(), Subscr::_StateSubscrSync);
    EXPECT_EQ(s.take(), (Events{"beginTrans", "leafUpdated /0 changed", "commitTrans", "synchronized"}));
    expectCopyEqual(s);
}

// Each row: the state before, what freeze posts (0: nothing) and the state after.
struct StateRow
{
    const char* name;
    int before;
    uint8_t posted;
    int after;
};

class CommClientSubscriberPoolStates : public CommClientSubscriberPoolTest
{
protected:
    // Brings a subscription to the state through the protocol.
    void bringTo(RecordingSubscriber& s, int state)
    {
        EXPECT_FALSE(feed(_CommMsg(_COMM_MSGTYPE_PHYSICAL_CONNECT, 0)));
        switch (state) {
        case Subscr::_StateSubscrIdle:
            feed(_CommMsg(_COMM_MSGTYPE_PHYSICAL_DISCONNECT, 0));
            pool.subscribe(s, "srv", "obj", channel);
            break;
        case Subscr::_StateSubscrClosed:
            synchronizeWithTable(s);
            feed(fatalError(s, 5, "x"));
            break;
        case Subscr::_StateSubscrRequestSent:
            pool.subscribe(s, "srv", "obj", channel);
            break;
        case Subscr::_StateSubscrAccepted:
            pool.subscribe(s, "srv", "obj", channel);
            feed(tableMsg(_COMM_MSGTYPE_SUBSCRIPTION_REQUEST_ACCEPTED, s));
            break;
        case Subscr::_StateSubscrSync:
            synchronizeWithTable(s);
            break;
        case Subscr::_StateSubscrDesync:
            synchronizeWithTable(s);
            feed(tableMsg(_COMM_MSGTYPE_SUBSCRIPTION_TRANSITDISCONNECT, s));
            break;
        case Subscr::_StateSubscrFrozen:
            synchronizeWithTable(s);
            pool.freeze(s);
            break;
        case Subscr::_StateSubscrFrozenDropped:
            pool.subscribeFrozen(s, "srv", "obj", channel);
            break;
        }
        ASSERT_EQ(s.getState(), state);
        inter.posted.clear();
        s.take();
    }
};

TEST_F(CommClientSubscriberPoolStates, FreezeFollowsItsTableRowByRow)
{
    const StateRow rows[] = {
        {"closed", -1, 0, 6},
        {"waiting for the link", 0, 0, 6},
        {"accepted", 1, _COMM_MSGTYPE_SUBSCRIPTION_FREEZE, 5},
        {"requested", 2, _COMM_MSGTYPE_SUBSCRIPTION_FREEZE, 6},
        {"synchronized", 3, _COMM_MSGTYPE_SUBSCRIPTION_FREEZE, 5},
        {"desynchronized", 4, _COMM_MSGTYPE_SUBSCRIPTION_FREEZE, 5},
        {"frozen, kept", 5, 0, 5},
        {"frozen, dropped", 6, 0, 6},
    };
    for (const StateRow& row : rows) {
        RecordingSubscriber s;
        bringTo(s, row.before);
        pool.freeze(s);
        EXPECT_EQ(s.getState(), row.after) << row.name;
        if (row.posted) {
            _CommMsg msg = takeClient(row.posted);
            EXPECT_EQ(leadingIds(msg, 2), (std::vector<uint32_t>{s.getPeerId(), s.getThisId()})) << row.name;
        }
        EXPECT_TRUE(inter.posted.empty()) << row.name;
        EXPECT_TRUE(s.take().empty()) << row.name;
        pool.unsubscribe(s);
        inter.posted.clear();
    }
}

TEST_F(CommClientSubscriberPoolStates, DefrostFollowsItsTableRowByRow)
{
    const StateRow rows[] = {
        {"closed", -1, 0, -1},
        {"waiting for the link", 0, 0, 0},
        {"accepted", 1, 0, 1},
        {"requested", 2, 0, 2},
        {"synchronized", 3, 0, 3},
        {"desynchronized", 4, 0, 4},
        {"frozen, kept", 5, _COMM_MSGTYPE_SUBSCRIPTION_DEFROST, 4},
        {"frozen, dropped", 6, _COMM_MSGTYPE_SUBSCRIPTION_REQUEST, 2},
    };
    for (const StateRow& row : rows) {
        RecordingSubscriber s;
        bringTo(s, row.before);
        pool.defrost(s);
        EXPECT_EQ(s.getState(), row.after) << row.name;
        if (row.posted)
            takeClient(row.posted);
        EXPECT_TRUE(inter.posted.empty()) << row.name;
        EXPECT_TRUE(s.take().empty()) << row.name;
        pool.unsubscribe(s);
        inter.posted.clear();
    }
}

TEST_F(CommClientSubscriberPoolTest, DefrostingADroppedSubscriptionWithoutTheLinkWaitsForIt)
{
    RecordingSubscriber s;
    const uint32_t id = pool.subscribeFrozen(s, "srv", "obj", channel);
    EXPECT_EQ(id, s.getThisId());
    pool.defrost(s);
    EXPECT_EQ(s.getState(), Subscr::_StateSubscrIdle);
    EXPECT_TRUE(inter.posted.empty());
}

TEST_F(CommClientSubscriberPoolTest, UnsubscribePostsOnlyWhereTheTableKnowsTheSubscription)
{
    const struct
    {
        const char* name;
        bool frozen;
        bool connectedFirst;
        bool posts;
    } rows[] = {{"waiting for the link", false, false, false},
                {"frozen, dropped", true, true, false},
                {"requested", false, true, true}};
    for (const auto& row : rows) {
        RecordingSubscriber s;
        if (row.connectedFirst && !pool.isConnected()) {
            EXPECT_FALSE(feed(_CommMsg(_COMM_MSGTYPE_PHYSICAL_CONNECT, 0)));
        }
        if (row.frozen)
            pool.subscribeFrozen(s, "srv", "obj", channel);
        else
            pool.subscribe(s, "srv", "obj", channel);
        inter.posted.clear();
        const uint32_t id = s.getThisId();
        pool.unsubscribe(s);
        if (row.posts) {
            _CommMsg msg = takeClient(_COMM_MSGTYPE_SUBSCRIPTION_UNSUBSCRIBE);
            EXPECT_EQ(leadingIds(msg, 2), (std::vector<uint32_t>{0, id})) << row.name;
        }
        EXPECT_TRUE(inter.posted.empty()) << row.name;
        EXPECT_FALSE(s.isSubscribed());
        EXPECT_STREQ(s.getServerChannel(), "");
    }
}

TEST_F(CommClientSubscriberPoolTest, ResubscribingKeepsRevisionAndInstanceAndGetsTheWholeTreeIncrementally)
{
    fillPublisher();
    RecordingSubscriber s;
    synchronize(s);
    const uint32_t revision = s.getRootRevision();
    pool.unsubscribe(s);
    exchange();
    EXPECT_EQ(publisher.subscriptionCount(), 0u);
    EXPECT_EQ(s.getRootRevision(), revision);
    EXPECT_EQ(memcmp(s.getInstanceId(), publisher.getInstanceId(), 16), 0);
    EXPECT_EQ(s.getNodeSize(nullptr, 0), 0);

    pool.subscribe(s, "srv", "obj", channel);
    feedServer(inter.take());
    _CommMsg accepted = serverInter.take();
    _CommMsg answer = serverInter.take();
    ASSERT_EQ(answer.type, _COMM_MSGTYPE_SUBSCRIPTION_RESPONSE);
    // Ids, priority, the requested and the new revision, then the kind and the first command.
    CommMsgParser head(answer.body);
    uint8_t kind;
    uint8_t first;
    head.skip(9 + 8).parseBYTE(kind).parseBYTE(first);
    EXPECT_EQ(kind, 'U');
    EXPECT_EQ(first, 'a');
    feed(std::move(accepted));
    feed(std::move(answer));
    EXPECT_EQ(s.take(), (Events{"beginTrans", "nodeChanged /", "commitTrans", "synchronized"}));
    expectCopyEqual(s);
}

TEST_F(CommClientSubscriberPoolTest, MessagesThatDoNotFitAreLoggedAndDropped)
{
    RecordingSubscriber s;
    EXPECT_FALSE(feed(tableMsg(_COMM_MSGTYPE_SUBSCRIPTION_RESPONSE, s)));
    EXPECT_TRUE(log.has("CommClientSubscriberPool: msgType = 32 when !connected - ignored"));
    synchronizeWithTable(s);

    EXPECT_TRUE(feed(routedMsg(_COMM_MSGTYPE_SUBSCRIPTION_REQUEST_ACCEPTED, {0x1234, 1}, CommMsgBody(), 0, 6)));
    EXPECT_TRUE(log.has("CommClientSubscriberPool: msg type=31 for unknown subscrId=00001234 - ignored"));
    EXPECT_TRUE(feed(fatalError(s, 8, "x", 0x999)));
    EXPECT_TRUE(log.has(formatLine("CommClientSubscriberPool: msg type=35 for subcrId=%08X with msg.peerId=00000999 "
                                   "!= subscr.peerId=%08X - ignored",
                                   s.getThisId(), tablePeer)));
    EXPECT_TRUE(feed(tableMsg(_COMM_MSGTYPE_SUBSCRIPTION_TRANSITDISCONNECT, s, CommMsgBody(), 0x999)));
    EXPECT_TRUE(log.has(formatLine("CommClientSubscriberPool: msg type=36 for subcrId=%08X with msg.peerId=00000999 "
                                   "!= subscr.peerId=%08X - ignored",
                                   s.getThisId(), tablePeer)));
    EXPECT_EQ(s.getState(), Subscr::_StateSubscrSync);
    // A zero peer id passes the check.
    EXPECT_TRUE(feed(tableMsg(_COMM_MSGTYPE_SUBSCRIPTION_TRANSITDISCONNECT, s, CommMsgBody(), 0)));
    EXPECT_EQ(s.getState(), Subscr::_StateSubscrDesync);

    EXPECT_TRUE(feed(tableMsg(_COMM_MSGTYPE_SUBSCRIPTION_REQUEST_ACCEPTED, s)));
    EXPECT_TRUE(log.has(formatLine("CommClientSubscriberPool: unexpected _COMM_MSGTYPE_SUBSCRIPTION_REQUEST_ACCEPTED "
                                   "msg for subscrId=%08X in state=4 - ignored",
                                   s.getThisId())));
    EXPECT_TRUE(feed(response(s)));
    EXPECT_TRUE(log.has(formatLine("CommClientSubscriberPool: unexpected _COMM_MSGTYPE_SUBSCRIPTION_RESPONSE msg for "
                                   "subscrId=%08X in state=4 - ignored",
                                   s.getThisId())));
    EXPECT_TRUE(feed(response(s, 6, _COMM_MSGTYPE_SUBSCRIPTION_RESYNC)));
    EXPECT_TRUE(feed(response(s, 6, _COMM_MSGTYPE_SUBSCRIPTION_RESYNC)));
    EXPECT_TRUE(log.has(formatLine("CommClientSubscriberPool: unexpected _COMM_MSGTYPE_SUBSCRIPTION_RESYNC msg for "
                                   "subscrId=%08X in state=3 - ignored",
                                   s.getThisId())));
    EXPECT_TRUE(feed(routedMsg(_COMM_MSGTYPE_CLISUBSCRPOOL_TIMER, {0x4321}, CommMsgBody(), 0, 0)));
    EXPECT_TRUE(log.has("CommClientSubscriberPool: timer msg for unknown subscrId=00004321 - ignored"));
    EXPECT_FALSE(feed(_CommMsg(_COMM_MSGTYPE_CONNECT_SERVER_USERMSG, 6)));
    EXPECT_TRUE(inter.posted.empty());
}

TEST_F(CommClientSubscriberPoolTest, CallbackExceptionsAreLoggedAndAThrowingClosedStaysClosed)
{
    RecordingSubscriber s;
    synchronizeWithTable(s);
    s.throwIn = "closed";
    s.throwPError = false;
    EXPECT_TRUE(feed(fatalError(s, 8, "Unknown publisher channel")));
    EXPECT_TRUE(log.has("CommClientSubscriber: unknown exception in closed() caught"));
    EXPECT_EQ(inter.timerCount(_COMM_MSGTYPE_CLISUBSCRPOOL_TIMER), 0);
    pool.unsubscribe(s);

    RecordingSubscriber t;
    t.throwIn = "beginTrans";
    synchronizeWithTable(t);
    EXPECT_TRUE(log.has("CommClientSubscriber: exception in beginTrans() caught: callback failed"));
    t.throwIn = "desynchronized";
    feed(tableMsg(_COMM_MSGTYPE_SUBSCRIPTION_TRANSITDISCONNECT, t));
    EXPECT_TRUE(log.has("CommClientSubscriber: exception in desynchronized() caught: callback failed"));
    EXPECT_EQ(t.getState(), Subscr::_StateSubscrDesync);
    t.throwIn = "synchronized";
    feed(response(t, 6, _COMM_MSGTYPE_SUBSCRIPTION_RESYNC));
    EXPECT_TRUE(log.has("CommClientSubscriber: exception in synchronized() caught: callback failed"));
    EXPECT_EQ(t.getState(), Subscr::_StateSubscrSync);
    t.throwIn = "commitTrans";
    CommMsgBody update;
    update.composeUINT32(t.getRootRevision()).composeBYTE('0').composeUINT32(t.getRootRevision());
    feed(tableMsg(_COMM_MSGTYPE_SUBSCRIPTION_ONLINE_UPDATE, t, std::move(update)));
    EXPECT_TRUE(log.has("CommClientSubscriber: exception in commitTrans() caught: callback failed"));
}

TEST_F(CommClientSubscriberPoolTest, AnUpdateThatDoesNotFitStartsTheSubscriptionOverFromAnEmptyCopy)
{
    fillPublisher();
    RecordingSubscriber s;
    synchronizeWithTable(s);
    const uint32_t oldId = s.getThisId();
    const uint32_t revision = s.getRootRevision();
    // An update from another revision: the copy can't take it.
    CommMsgBody update;
    update.composeUINT32(revision + 5).composeBYTE('a').composeUINT16(0).composeMsgBody(subscrTextBody("z"));
    update.composeBYTE('0').composeUINT32(revision + 6);
    EXPECT_TRUE(feed(tableMsg(_COMM_MSGTYPE_SUBSCRIPTION_ONLINE_UPDATE, s, std::move(update))));
    EXPECT_EQ(s.take(), (Events{"beginTrans", "desynchronized"}));
    EXPECT_TRUE(log.contains("does not fit the copy: CommSubscription::processOnlineUpdate: Unexpected root revision"));
    _CommMsg unsubscribe = takeClient(_COMM_MSGTYPE_SUBSCRIPTION_UNSUBSCRIBE);
    EXPECT_EQ(leadingIds(unsubscribe, 2), (std::vector<uint32_t>{tablePeer, oldId}));
    EXPECT_NE(s.getThisId(), oldId);
    takeRequest(s, 0);
    EXPECT_EQ(s.getState(), Subscr::_StateSubscrRequestSent);
    const uint8_t zero[16] = {};
    EXPECT_EQ(memcmp(s.getInstanceId(), zero, 16), 0);
    EXPECT_EQ(s.getNodeSize(nullptr, 0), 0);

    // The new request brings the whole tree back.
    EXPECT_TRUE(feed(response(s)));
    EXPECT_EQ(s.take(), (Events{"beginTrans", "nodeChanged /", "commitTrans", "synchronized"}));
    expectCopyEqual(s);
}

TEST_F(CommClientSubscriberPoolTest, AResponseThatDoesNotFitStartsOverToo)
{
    RecordingSubscriber s;
    EXPECT_FALSE(feed(_CommMsg(_COMM_MSGTYPE_PHYSICAL_CONNECT, 0)));
    pool.subscribe(s, "srv", "obj", channel);
    takeRequest(s);
    const uint32_t oldId = s.getThisId();
    // A truncated whole-tree response.
    CommMsgBody more;
    more.composeBYTE(6).composeUINT32(0).composeUINT32(4).composeBYTE('0');
    EXPECT_TRUE(feed(tableMsg(_COMM_MSGTYPE_SUBSCRIPTION_RESPONSE, s, std::move(more))));
    EXPECT_EQ(s.take(), (Events{"beginTrans", "desynchronized"}));
    takeClient(_COMM_MSGTYPE_SUBSCRIPTION_UNSUBSCRIBE);
    EXPECT_NE(s.getThisId(), oldId);
    takeRequest(s, 0);
    EXPECT_EQ(s.getRootRevision(), 0u);
}

TEST_F(CommClientSubscriberPoolTest, PhysicalDisconnectParksFrozenOnesAndDesynchronizesTheRest)
{
    RecordingSubscriber synced;
    RecordingSubscriber frozen;
    RecordingSubscriber requested;
    synchronizeWithTable(synced);
    synchronizeWithTable(frozen);
    pool.freeze(frozen);
    pool.subscribe(requested, "srv", "obj", channel);
    inter.posted.clear();
    EXPECT_FALSE(feed(_CommMsg(_COMM_MSGTYPE_PHYSICAL_DISCONNECT, 0)));
    EXPECT_EQ(synced.getState(), Subscr::_StateSubscrIdle);
    EXPECT_EQ(requested.getState(), Subscr::_StateSubscrIdle);
    EXPECT_EQ(frozen.getState(), Subscr::_StateSubscrFrozenDropped);
    EXPECT_EQ(synced.take(), (Events{"desynchronized"}));
    EXPECT_EQ(requested.take(), (Events{"desynchronized"}));
    EXPECT_TRUE(frozen.take().empty());
    EXPECT_FALSE(pool.isConnected());

    EXPECT_FALSE(feed(_CommMsg(_COMM_MSGTYPE_PHYSICAL_CONNECT, 0)));
    EXPECT_EQ(inter.posted.size(), 2u);
    EXPECT_EQ(frozen.getState(), Subscr::_StateSubscrFrozenDropped);
}

TEST_F(CommClientSubscriberPoolTest, ADestroyedSubscriberLeavesItsPool)
{
    uint32_t id;
    {
        RecordingSubscriber s;
        synchronizeWithTable(s);
        id = s.getThisId();
    }
    EXPECT_TRUE(log.has("CommClientSubscriber::~CommClientSubscriber(): destroying non-unsubscribed subscription"));
    _CommMsg msg = takeClient(_COMM_MSGTYPE_SUBSCRIPTION_UNSUBSCRIBE);
    EXPECT_EQ(leadingIds(msg, 2), (std::vector<uint32_t>{tablePeer, id}));
    CommMsgBody update;
    update.composeUINT32(0).composeBYTE('0').composeUINT32(0);
    EXPECT_TRUE(feed(routedMsg(_COMM_MSGTYPE_SUBSCRIPTION_ONLINE_UPDATE, {id, tablePeer}, update, 0, 6)));
    EXPECT_TRUE(log.has(formatLine("CommClientSubscriberPool: msg type=33 for unknown subscrId=%08X - ignored", id)));
}

TEST_F(CommClientSubscriberPoolTest, SubscribingTwiceIsMisuse)
{
    RecordingSubscriber s;
    pool.subscribe(s, "srv", "obj", channel);
    EXPECT_THROW(pool.subscribe(s, "srv", "obj", channel), PAssert);
    CommClientSubscriberPool other(inter);
    EXPECT_THROW(other.unsubscribe(s), PAssert);
    EXPECT_THROW(other.freeze(s), PAssert);
    pool.unsubscribe(s);
}

class AttachmentRecorder : public CommSubscription::OnTheFlyCallback
{
public:
    void onlineUpdateAttachment(uint32_t value, const CommMsgBody& body) override
    {
        seen.push_back(std::to_string(value) + " " + CommSubscrRecorder::leafText(body));
    }
    std::vector<std::string> seen;
};

TEST_F(CommClientSubscriberPoolTest, OnTheFlyReadingSeesTheAttachmentsOfItsSubscriptionOnly)
{
    CommMsgBody update;
    update.composeUINT32(4).composeBYTE('!').composeUINT32(7).composeMsgBody(subscrTextBody("seven"));
    update.composeBYTE('a').composeUINT16(0).composeMsgBody(subscrTextBody("leaf"));
    update.composeBYTE('!').composeUINT32(8).composeMsgBody(subscrTextBody("eight"));
    update.composeBYTE('0').composeUINT32(5);
    _CommMsg msg = routedMsg(_COMM_MSGTYPE_SUBSCRIPTION_ONLINE_UPDATE, {0x55, 0x66}, update, 0, 6);
    const struct
    {
        uint8_t type;
        uint32_t subscrId;
        size_t seen;
    } rows[] = {{_COMM_MSGTYPE_SUBSCRIPTION_ONLINE_UPDATE, 0, 2},
                {_COMM_MSGTYPE_SUBSCRIPTION_ONLINE_UPDATE, 0x55, 2},
                {_COMM_MSGTYPE_SUBSCRIPTION_ONLINE_UPDATE, 0x56, 0},
                {_COMM_MSGTYPE_SUBSCRIPTION_RESYNC, 0, 0}};
    for (const auto& row : rows) {
        AttachmentRecorder recorder;
        msg.type = row.type;
        CommClientSubscriberPool::parseMessageOnTheFly(recorder, msg, row.subscrId);
        EXPECT_EQ(recorder.seen.size(), row.seen);
        if (row.seen) {
            EXPECT_EQ(recorder.seen, (std::vector<std::string>{"7 seven", "8 eight"}));
        }
    }
}
} // namespace
