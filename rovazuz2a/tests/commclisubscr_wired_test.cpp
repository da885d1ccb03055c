#include <map>
#include <random>

#include <gtest/gtest.h>

#include "rovazuz2a/tests/commclisubscrpooltest.h"

namespace
{
class CommSubscrPoolsWired : public SubscrPoolsFixture
{
};

// The callback each kind of change raises in a subscriber.
const std::map<std::string, std::string> callbackOf = {{"appendNode", "nodeAppended"},
                                                       {"appendLeaf", "leafAppended"},
                                                       {"updateLeaf", "leafUpdated"},
                                                       {"removeLeaf", "leafRemoved"},
                                                       {"removeNode", "nodeRemoved"}};

TEST_F(CommSubscrPoolsWired, ThousandRandomChangesKeepEveryCopyByteEqual)
{
    std::mt19937 rng(20261217);
    RecordingSubscriber first;
    RecordingSubscriber second;
    synchronize(first);
    int deepest = 0;
    for (int i = 0; i < 1000; ++i) {
        if (i == 300)
            synchronize(second); // joins a grown tree
        const std::string what = publisher.randomChange(rng, CommServerPublisher::maxElementDepth);
        exchange();
        for (RecordingSubscriber* s : {&first, &second}) {
            if (!s->isSubscribed())
                continue;
            std::vector<std::string> calls = s->take();
            if (what == "none") {
                EXPECT_TRUE(calls.empty());
                continue;
            }
            ASSERT_GE(calls.size(), 3u) << i;
            EXPECT_EQ(calls.front(), "beginTrans") << i;
            EXPECT_EQ(calls.back(), "commitTrans") << i;
            const std::string& change = calls[calls.size() - 2];
            EXPECT_EQ(change.substr(0, change.find(' ')), callbackOf.at(what)) << i;
            ASSERT_EQ(s->getState(), CommClientSubscriber::_StateSubscrSync) << i;
            EXPECT_EQ(s->getRootRevision(), publisher.getRootRevision()) << i;
            if (i % 50 == 49)
                expectCopyEqual(*s);
        }
        deepest = std::max(deepest, subscrTreeDepth(publisher._getRoot()));
        if (HasFailure())
            break;
    }
    EXPECT_EQ(deepest, CommServerPublisher::maxElementDepth);
    EXPECT_FALSE(log.contains("does not fit the copy"));
}

TEST_F(CommSubscrPoolsWired, ALostLinkIsMadeUpIncrementallyAfterTheNextConnect)
{
    std::mt19937 rng(7);
    RecordingSubscriber s;
    synchronize(s);
    for (int i = 0; i < 50; ++i)
        publisher.randomChange(rng, 6);
    exchange();
    EXPECT_FALSE(feed(_CommMsg(_COMM_MSGTYPE_PHYSICAL_DISCONNECT, 0)));
    EXPECT_FALSE(feedServer(_CommMsg(_COMM_MSGTYPE_PHYSICAL_DISCONNECT, 0)));
    for (int i = 0; i < 50; ++i)
        publisher.randomChange(rng, 6);
    s.take();
    connectBoth();
    exchange();
    EXPECT_EQ(s.getState(), CommClientSubscriber::_StateSubscrSync);
    expectCopyEqual(s);
    EXPECT_EQ(s.take().back(), "synchronized");
}
} // namespace
