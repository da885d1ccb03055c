// The subscriber pools, full and light: what publishers send them through the routing table
// (requests accepted, responses, resyncs, online updates, fatal errors, transit disconnects) for
// two subscriptions, the pools' own timers fired in between, and the owner's subscribe,
// unsubscribe, freeze and defrost.
#include "fuzz/connfuzz.h"
#include "plib/pclock.h"
#include "rovazuz2a/commclisubscr.h"
#include "rovazuz2a/commclisubscrlight.h"

namespace
{
constexpr const char* channels[2] = {"first", "second"};

template <class Pool, class Subscriber>
void subscribe(Pool& pool, Subscriber (&subscribers)[2], int k)
{
    pool.subscribe(subscribers[k], "server", "object", channels[k]);
}

// An owner action from one byte: which subscription, then what to do with it.
void act(CommClientSubscriberPool& pool, CommClientSubscriber (&subscribers)[2], uint8_t action)
{
    const int k = action & 1;
    CommClientSubscriber& s = subscribers[k];
    if (!s.isSubscribed()) {
        if (action & 2)
            pool.subscribeFrozen(s, "server", "object", channels[k]);
        else
            subscribe(pool, subscribers, k);
        return;
    }
    switch ((action >> 1) % 3) {
    case 0: pool.unsubscribe(s); break;
    case 1: pool.freeze(s); break;
    default: pool.defrost(s); break;
    }
}

void act(CommClientSubscriberLightPool& pool, CommClientSubscriberLight (&subscribers)[2], uint8_t action)
{
    const int k = action & 1;
    if (subscribers[k].isSubscribed())
        pool.unsubscribe(subscribers[k]);
    else
        subscribe(pool, subscribers, k);
}

template <class Pool, class Subscriber, class Process>
void run(FuzzInput& in, FuzzPoolInterface& inter, Process process)
{
    Pool pool(inter);
    Subscriber subscribers[2];
    fuzzConnectedPool(
        in, inter, [&](_CommMsg& msg) { process(pool, msg); },
        [&] {
            for (int k = 0; k < 2; ++k)
                subscribe(pool, subscribers, k);
        },
        [&](FuzzInput& input) { act(pool, subscribers, input.byte()); });
    fuzzRun([&] {
        for (Subscriber& s : subscribers)
            if (s.isSubscribed())
                pool.unsubscribe(s);
    });
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    // Fixed clocks make the pools' subscription ids the same for every run.
    PFakeClock clock;
    FuzzPoolInterface inter;
    // The first byte picks the pool: bit 0 set for the light one.
    if (in.byte() & 1)
        run<CommClientSubscriberLightPool, CommClientSubscriberLight>(
            in, inter, [](CommClientSubscriberLightPool& pool, _CommMsg& msg) { pool._processMessage(msg); });
    else
        run<CommClientSubscriberPool, CommClientSubscriber>(
            in, inter, [](CommClientSubscriberPool& pool, _CommMsg& msg) { pool.processMessage(msg); });
    return 0;
}
