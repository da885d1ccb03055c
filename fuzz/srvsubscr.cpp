// The publisher pools, full and light: what subscribers send them through the routing table
// (subscription requests, plain and in two phases, unsubscribes, freezes, defrosts, subscriber
// counts) to one published channel, the pools' timers fired in between, and the publisher's own
// changes posted to the subscriptions the input made.
#include "fuzz/connfuzz.h"
#include "plib/pclock.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commsrvsubscr.h"
#include "rovazuz2a/commsrvsubscrlight.h"

namespace
{
constexpr const char* channel = "first";
constexpr int maxLeaves = 8;

// A publisher whose root holds a node with one leaf, then up to maxLeaves leaves the input adds,
// changes and removes.
class Publisher : public CommServerPublisher
{
public:
    Publisher()
    {
        CommMsgBody body = fuzzBodyOf("leaf");
        const int node = appendNode(nullptr, 0, nullptr);
        appendLeaf(&node, 1, body, nullptr);
    }

    void act(FuzzInput& in)
    {
        const uint8_t action = in.byte();
        CommMsgBody body = fuzzBodyOf(in.record());
        UpdateMsg update;
        startUpdateMsg(update);
        const int last = leaves;
        switch (action % 5) {
        case 0:
            if (leaves < maxLeaves) {
                appendLeaf(nullptr, 0, body, &update);
                ++leaves;
            }
            break;
        case 1:
            if (leaves > 0)
                updateLeaf(&last, 1, body, &update);
            break;
        case 2:
            if (leaves > 0) {
                removeLeaf(&last, 1, &update);
                --leaves;
            }
            break;
        case 3: requestSubscriberCounts(); break;
        default: stopSubscriberCounts(); break;
        }
        finishUpdateMsg(update);
        postUpdate(update);
    }

private:
    int leaves = 0; // at the root, after the node
};

// The light publisher's owner posts an update or asks for counts.
void act(CommServerPublisherLightPool& pool, CommServerPublisherLight& publisher, FuzzInput& in)
{
    const uint8_t action = in.byte();
    CommMsgBody body = fuzzBodyOf(in.record());
    switch (action % 3) {
    case 0: pool.postUpdate(publisher, body); break;
    case 1: pool.requestSubscriberCounts(publisher); break;
    default: pool.stopSubscriberCounts(publisher); break;
    }
}

void act(CommServerPublisherPool&, Publisher& publisher, FuzzInput& in)
{
    publisher.act(in);
}

template <class Pool, class Published>
void run(FuzzInput& in, FuzzPoolInterface& inter)
{
    Pool pool(inter);
    Published publisher;
    fuzzConnectedPool(
        in, inter, [&](_CommMsg& msg) { pool._processMessage(msg); }, [&] { pool.publish(channel, publisher); },
        [&](FuzzInput& input) { act(pool, publisher, input); });
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    PFakeClock clock;
    FuzzPoolInterface inter;
    // The first byte picks the pool: bit 0 set for the light one.
    if (in.byte() & 1)
        run<CommServerPublisherLightPool, CommServerPublisherLight>(in, inter);
    else
        run<CommServerPublisherPool, Publisher>(in, inter);
    return 0;
}
