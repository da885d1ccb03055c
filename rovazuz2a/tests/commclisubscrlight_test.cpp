#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/pclock.h"
#include "rovazuz2a/commclisubscrlight.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commqueue.h"
#include "rovazuz2a/commsrvsubscrlight.h"
#include "rovazuz2a/tests/commcliconntest.h"
#include "rovazuz2a/tests/commconntest.h"
#include "rovazuz2a/tests/commrtabletestlog.h"

namespace
{
using Light = CommClientSubscriberLight;

// Records "update <text>" and "closed <code> <text>".
class RecordingLight : public CommClientSubscriberLight
{
public:
    void processUpdate(const CommMsgBody& body) override
    {
        const char* text;
        CommMsgParser(body).parseString(text);
        events.push_back(std::string("update ") + text);
        if (throwUpdate)
            throw PInternalError("update failed");
    }
    bool closed(uint16_t errCode, const char* errMsg) override
    {
        events.push_back("closed " + std::to_string(errCode) + " " + errMsg);
        return CommClientSubscriberLight::closed(errCode, errMsg);
    }
    std::vector<std::string> take() { return std::exchange(events, {}); }
    std::vector<std::string> events;
    bool throwUpdate = false;
};

// Both light pools on recording interfaces; the test carries the messages between them.
class CommLightSubscriptions : public ::testing::Test
{
protected:
    CommLightSubscriptions()
    {
        publishers.publish("news", publisher);
        EXPECT_FALSE(feedServer(_CommMsg(_COMM_MSGTYPE_PHYSICAL_CONNECT, 0)));
        EXPECT_FALSE(feed(_CommMsg(_COMM_MSGTYPE_PHYSICAL_CONNECT, 0)));
    }

    bool feed(_CommMsg msg) { return pool._processMessage(msg); }
    bool feedServer(_CommMsg msg) { return publishers._processMessage(msg); }
    void exchange()
    {
        while (!inter.posted.empty() || !serverInter.posted.empty()) {
            while (!inter.posted.empty())
                feedServer(inter.take());
            while (!serverInter.posted.empty())
                feed(serverInter.take());
        }
    }
    void subscribe(RecordingLight& s, const char* channel = "news")
    {
        pool.subscribe(s, "srv", "obj", channel);
        exchange();
    }
    void post(const char* text)
    {
        CommMsgBody body;
        body.composeString(text);
        publishers.postUpdate(publisher, body);
    }
    _CommMsg serverMsg(uint8_t type, const Light& s, CommMsgBody more = CommMsgBody(), uint32_t peer = 0)
    {
        return routedMsg(type, {s.getThisId(), peer ? peer : s.getPeerId()}, more, 0, 6);
    }

    CommLogCapture log;
    PFakeClock clock;
    CliConnTestInterface inter;
    CliConnTestInterface serverInter;
    CommClientSubscriberLightPool pool{inter};
    CommServerPublisherLightPool publishers{serverInter};
    CommServerPublisherLight publisher;
};

TEST_F(CommLightSubscriptions, UpdatesReachEverySubscriberWithoutTheIds)
{
    RecordingLight a, b, c;
    for (RecordingLight* s : {&a, &b, &c})
        subscribe(*s);
    EXPECT_EQ(a.getState(), Light::_StateLightSubscribed);
    EXPECT_EQ(publisher.subscriptionCount(), 3u);
    EXPECT_TRUE(log.contains("CommServerPublisherLightPool: Subscription ('srv'/'obj'/'news') accepted (thisId="));
    post("hello");
    std::vector<std::vector<uint32_t>> ids;
    for (const _CommMsg& msg : serverInter.posted) {
        EXPECT_EQ(msg.type, _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_ONLINE_UPDATE);
        ids.push_back(leadingIds(msg, 2));
    }
    EXPECT_EQ(ids.size(), 3u);
    exchange();
    for (RecordingLight* s : {&a, &b, &c}) {
        EXPECT_EQ(s->take(), (std::vector<std::string>{"update hello"}));
        EXPECT_NE(std::find(ids.begin(), ids.end(), std::vector<uint32_t>{s->getThisId(), s->getPeerId()}),
                  ids.end());
    }
    // One subscription: the body itself goes.
    pool.unsubscribe(b);
    pool.unsubscribe(c);
    exchange();
    CommMsgBody body;
    body.composeString("solo");
    publishers.postUpdate(publisher, body);
    EXPECT_EQ(body._size(), 0u);
    exchange();
    EXPECT_EQ(a.take(), (std::vector<std::string>{"update solo"}));
}

TEST_F(CommLightSubscriptions, AnUnknownChannelIsRefusedWithCode8AndRetriedEverySecond)
{
    RecordingLight s;
    subscribe(s, "nothing");
    EXPECT_EQ(s.take(), (std::vector<std::string>{"closed 8 Unknown publisher channel"}));
    EXPECT_TRUE(log.has("CommServerPublisherLightPool: Subscription ('srv'/'obj'/'nothing') denied (unknown channel)"));
    EXPECT_EQ(s.getState(), Light::_StateLightClosed);
    const uint32_t oldId = s.getThisId();
    _CommMsg timer = inter.takeTimer(_COMM_MSGTYPE_CLISUBSCRLIGHTPOOL_TIMER, 1000);
    EXPECT_EQ(timer.priority, 0);
    EXPECT_TRUE(feed(std::move(timer)));
    EXPECT_NE(s.getThisId(), oldId);
    EXPECT_EQ(s.getState(), Light::_StateLightRequestSent);
    _CommMsg request = inter.take();
    EXPECT_EQ(request.type, _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_REQUEST);
    EXPECT_EQ(leadingIds(request, 1)[0], s.getThisId());
}

TEST_F(CommLightSubscriptions, UnpublishingSendsCode11AndTheDefaultRetriesAfterASecond)
{
    RecordingLight a, b;
    subscribe(a);
    subscribe(b);
    publishers.unpublish("news");
    EXPECT_EQ(serverInter.posted.size(), 2u);
    exchange();
    EXPECT_EQ(a.take(), (std::vector<std::string>{"closed 11 Subscription no longer exists"}));
    EXPECT_EQ(b.take(), (std::vector<std::string>{"closed 11 Subscription no longer exists"}));
    EXPECT_EQ(inter.timerCount(_COMM_MSGTYPE_CLISUBSCRLIGHTPOOL_TIMER), 2);
    publishers.unpublish("news");
    EXPECT_TRUE(log.has("CommServerPublisherPool::unpublish: subscription 'news' not found"));
}

TEST_F(CommLightSubscriptions, AResponseInState4BringsUpdatesBack)
{
    RecordingLight s;
    subscribe(s);
    EXPECT_TRUE(feed(serverMsg(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_TRANSITDISCONNECT, s)));
    EXPECT_EQ(s.getState(), Light::_StateLightDesync);
    post("lost");
    exchange();
    EXPECT_TRUE(s.take().empty());
    EXPECT_TRUE(log.has(formatLine("CommClientSubscriberLightPool: unexpected "
                                   "_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_ONLINE_UPDATE msg for subscrId=%08X in state=4 - "
                                   "ignored",
                                   s.getThisId())));
    CommMsgBody priority;
    priority.composeBYTE(3);
    EXPECT_TRUE(feed(serverMsg(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_RESPONSE, s, std::move(priority))));
    EXPECT_EQ(s.getState(), Light::_StateLightSubscribed);
    EXPECT_EQ(s.getPriority(), 3);
    CommMsgBody tooHigh;
    tooHigh.composeBYTE(16);
    EXPECT_TRUE(feed(serverMsg(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_RESPONSE, s, std::move(tooHigh))));
    EXPECT_TRUE(log.has(formatLine("CommClientSubscriberPool: unexpected _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_RESPONSE "
                                   "msg for subscrId=%08X in state=3 - ignored",
                                   s.getThisId())));
    post("back");
    exchange();
    EXPECT_EQ(s.take(), (std::vector<std::string>{"update back"}));
}

TEST_F(CommLightSubscriptions, ServerEndUnsubscribeAndCountsFollowTheIds)
{
    RecordingLight s;
    subscribe(s);
    publishers.requestSubscriberCounts(publisher);
    _CommMsg count = serverInter.take();
    EXPECT_EQ(count.type, _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_COUNT_REQUEST);
    EXPECT_EQ(leadingIds(count, 2), (std::vector<uint32_t>{s.getThisId(), s.getPeerId()}));
    EXPECT_TRUE(feedServer(routedMsg(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_COUNT_UPDATE, {s.getPeerId(), s.getThisId(), 12},
                                     CommMsgBody(), 0, 6)));
    EXPECT_EQ(publisher.getSubscriberCount(), 12);
    EXPECT_TRUE(feedServer(
        routedMsg(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_COUNT_UPDATE, {0, s.getThisId(), 12}, CommMsgBody(), 0, 6)));
    EXPECT_TRUE(log.has(formatLine("CommServerPublisherLightPool: Unable to find subscr for "
                                   "_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_COUNT_UPDATE with cliId=%08X",
                                   s.getThisId())));
    // Unsubscribe with server id 0 finds the record by the client id.
    EXPECT_TRUE(feedServer(
        routedMsg(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_UNSUBSCRIBE, {0, s.getThisId()}, CommMsgBody(), 0, 6)));
    EXPECT_EQ(publisher.subscriptionCount(), 0u);
    EXPECT_EQ(publisher.getSubscriberCount(), 0);
    EXPECT_TRUE(feedServer(
        routedMsg(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_UNSUBSCRIBE, {0, s.getThisId()}, CommMsgBody(), 0, 6)));
    EXPECT_TRUE(log.has(formatLine("CommServerPublisherLightPool: Unable to find subscr for "
                                   "_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_UNSUBSCRIBE with cliId=%08X",
                                   s.getThisId())));
}

TEST_F(CommLightSubscriptions, APhysicalDisconnectAtTheServerDropsEveryRecordSilently)
{
    RecordingLight a, b;
    subscribe(a);
    subscribe(b);
    EXPECT_FALSE(feedServer(_CommMsg(_COMM_MSGTYPE_PHYSICAL_DISCONNECT, 0)));
    EXPECT_EQ(publisher.subscriptionCount(), 0u);
    EXPECT_TRUE(serverInter.posted.empty());
    EXPECT_FALSE(feedServer(_CommMsg(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_REQUEST, 6)));
    EXPECT_TRUE(log.has("CommServerPublisherLightPool: msgType = 53 when !connected - ignored"));
}

TEST_F(CommLightSubscriptions, TheClientEndParksOnDisconnectAndStartsOverOnConnect)
{
    RecordingLight s;
    subscribe(s);
    EXPECT_FALSE(feed(_CommMsg(_COMM_MSGTYPE_PHYSICAL_DISCONNECT, 0)));
    EXPECT_EQ(s.getState(), Light::_StateLightIdle);
    EXPECT_FALSE(feed(serverMsg(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_ONLINE_UPDATE, s)));
    EXPECT_TRUE(log.has("CommClientSubscriberLightPool: msgType = 56 when !connected - ignored"));
    const uint32_t oldId = s.getThisId();
    EXPECT_FALSE(feed(_CommMsg(_COMM_MSGTYPE_PHYSICAL_CONNECT, 0)));
    EXPECT_NE(s.getThisId(), oldId);
    EXPECT_EQ(s.getState(), Light::_StateLightRequestSent);
    EXPECT_EQ(inter.take().type, _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_REQUEST);
    EXPECT_FALSE(feed(_CommMsg(_COMM_MSGTYPE_PHYSICAL_CONNECT, 0)));
    EXPECT_TRUE(log.has("CommClientSubscriberLightPool: _COMM_MSGTYPE_PHYSICAL_CONNECT in connected state - ignored"));

    CommMsgBody error;
    error.composeUINT16(8).composeString("x");
    EXPECT_TRUE(feed(serverMsg(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_FATALERROR, s, std::move(error), 0x777)));
    EXPECT_TRUE(log.contains("with msg.peerId=00000777 != subscr.peerId=00000000 - ignored"));
    EXPECT_TRUE(feed(routedMsg(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_REQUEST_ACCEPTED, {0x31337, 1}, CommMsgBody(), 0, 6)));
    EXPECT_TRUE(log.has("CommClientSubscriberLightPool: msg type=54 for unknown subscrId=00031337 - ignored"));
    EXPECT_TRUE(feed(routedMsg(_COMM_MSGTYPE_CLISUBSCRLIGHTPOOL_TIMER, {0x31337}, CommMsgBody(), 0, 0)));
    EXPECT_TRUE(log.has("CommClientSubscriberLightPool: timer msg for unknown subscrId=00031337 - ignored"));
    pool.unsubscribe(s);
    _CommMsg unsubscribe = inter.take();
    EXPECT_EQ(unsubscribe.type, _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_UNSUBSCRIBE);
}

TEST_F(CommLightSubscriptions, ADestroyedSubscriberLeavesItsPoolAndThrowingCallbacksAreLogged)
{
    uint32_t id;
    {
        RecordingLight s;
        subscribe(s);
        s.throwUpdate = true;
        post("boom");
        exchange();
        id = s.getThisId();
    }
    EXPECT_TRUE(log.has("CommClientSubscriberLight: exception in processUpdate() caught: update failed"));
    EXPECT_TRUE(log.has("CommClientSubscriberLight::~CommClientSubscriberLight(): destroying non-unsubscribed "
                        "subscription"));
    exchange();
    EXPECT_EQ(publisher.subscriptionCount(), 0u);
    EXPECT_TRUE(feed(routedMsg(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_ONLINE_UPDATE, {id, 1}, CommMsgBody(), 0, 6)));
    EXPECT_TRUE(
        log.has(formatLine("CommClientSubscriberLightPool: msg type=56 for unknown subscrId=%08X - ignored", id)));
}
} // namespace
