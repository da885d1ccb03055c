#ifndef rovazuz2a_tests_commclisubscrpooltest_h_included
#define rovazuz2a_tests_commclisubscrpooltest_h_included

#include <string>

#include <gtest/gtest.h>

#include "plib/pclock.h"
#include "rovazuz2a/commclisubscr.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commqueue.h"
#include "rovazuz2a/commsrvsubscr.h"
#include "rovazuz2a/tests/commcliconntest.h"
#include "rovazuz2a/tests/commclisubscrtest.h"
#include "rovazuz2a/tests/commrtabletestlog.h"

// A subscriber pool and a publisher pool, each on a recording interface; the test hands the
// messages of one to the other (or plays the routing table itself), and fires timers itself.
class SubscrPoolsFixture : public ::testing::Test
{
protected:
    static constexpr const char* channel = "chan";

    SubscrPoolsFixture() { publishers.publish(channel, publisher); }
    ~SubscrPoolsFixture() override
    {
        if (publisher.isPublished())
            publishers.unpublish(channel);
    }

    bool feed(_CommMsg msg) { return pool.processMessage(msg); }
    bool feedServer(_CommMsg msg) { return publishers._processMessage(msg); }
    void connectBoth()
    {
        EXPECT_FALSE(feed(_CommMsg(_COMM_MSGTYPE_PHYSICAL_CONNECT, 0)));
        EXPECT_FALSE(feedServer(_CommMsg(_COMM_MSGTYPE_PHYSICAL_CONNECT, 0)));
    }
    // Hands everything the client side posted to the publisher pool, then everything that one
    // posted back; repeats until both are quiet.
    void exchange()
    {
        while (!inter.posted.empty() || !serverInter.posted.empty()) {
            while (!inter.posted.empty())
                feedServer(inter.take());
            while (!serverInter.posted.empty())
                feed(serverInter.take());
        }
    }
    // Subscribes and runs the exchange up to state 3; the events so far are dropped.
    void synchronize(RecordingSubscriber& s, const char* chan = channel)
    {
        if (!pool.isConnected())
            connectBoth();
        pool.subscribe(s, "srv", "obj", chan);
        exchange();
        ASSERT_EQ(s.getState(), CommClientSubscriber::_StateSubscrSync);
        s.take();
    }
    // Takes the oldest client post and checks its type and priority.
    _CommMsg takeClient(uint8_t type, uint8_t priority = 6)
    {
        _CommMsg msg = inter.take();
        EXPECT_EQ(msg.type, type);
        EXPECT_EQ(msg.priority, priority);
        return msg;
    }
    // The client's copy equals the publisher's tree, bytes and root revision.
    void expectCopyEqual(const CommSubscription& copy) const
    {
        EXPECT_EQ(copy.getRootRevision(), publisher.getRootRevision());
        EXPECT_EQ(subscrComposedTree(copy), subscrComposedTree(publisher));
    }

    CommLogCapture log;
    PFakeClock clock;
    CliConnTestInterface inter;
    CliConnTestInterface serverInter;
    CommClientSubscriberPool pool{inter};
    CommServerPublisherPool publishers{serverInter};
    TestPublisher publisher;
};

#endif
