// The subscriber pools, full and light: what publishers send them through the routing table
// (requests accepted, responses, resyncs, online updates, fatal errors, transit disconnects) for
// two subscriptions, the pools' own timers fired in between, and the owner's subscribe,
// unsubscribe, freeze and defrost.
#include "fuzz/connfuzz.h"
#include "plib/pclock.h"
#include "rovazuz2a/commclisubscr.h"
#include "rovazuz2a/commclisubscrlight.h"
#include "rovazuz2a/commmsgtypes.h"

namespace
{
constexpr const char* channels[2] = {"first", "second"};

void subscribeFull(CommClientSubscriberPool& pool, CommClientSubscriber& s, int k)
{
    pool.subscribe(s, "server", "object", channels[k]);
}

// An owner action from one byte: which subscription, then what to do with it.
void actFull(CommClientSubscriberPool& pool, CommClientSubscriber (&subscribers)[2], uint8_t action)
{
    CommClientSubscriber& s = subscribers[action & 1];
    if (!s.isSubscribed()) {
        if (action & 2)
            pool.subscribeFrozen(s, "server", "object", channels[action & 1]);
        else
            subscribeFull(pool, s, action & 1);
        return;
    }
    switch ((action >> 1) % 3) {
    case 0: pool.unsubscribe(s); break;
    case 1: pool.freeze(s); break;
    default: pool.defrost(s); break;
    }
}

void runFull(FuzzInput& in, FuzzPoolInterface& inter)
{
    CommClientSubscriberPool pool(inter);
    CommClientSubscriber subscribers[2];
    fuzzRun([&] {
        _CommMsg up(_COMM_MSGTYPE_PHYSICAL_CONNECT, 0);
        pool.processMessage(up);
        for (int k = 0; k < 2; ++k)
            subscribeFull(pool, subscribers[k], k);
        fuzzPoolMessages(
            in, inter, [&](_CommMsg& msg) { pool.processMessage(msg); },
            [&](FuzzInput& input) { actFull(pool, subscribers, input.byte()); });
    });
    fuzzRun([&] {
        for (CommClientSubscriber& s : subscribers)
            if (s.isSubscribed())
                pool.unsubscribe(s);
    });
}

void runLight(FuzzInput& in, FuzzPoolInterface& inter)
{
    CommClientSubscriberLightPool pool(inter);
    CommClientSubscriberLight subscribers[2];
    fuzzRun([&] {
        _CommMsg up(_COMM_MSGTYPE_PHYSICAL_CONNECT, 0);
        pool._processMessage(up);
        for (int k = 0; k < 2; ++k)
            pool.subscribe(subscribers[k], "server", "object", channels[k]);
        fuzzPoolMessages(
            in, inter, [&](_CommMsg& msg) { pool._processMessage(msg); },
            [&](FuzzInput& input) {
                const uint8_t action = input.byte();
                CommClientSubscriberLight& s = subscribers[action & 1];
                if (s.isSubscribed())
                    pool.unsubscribe(s);
                else
                    pool.subscribe(s, "server", "object", channels[action & 1]);
            });
    });
    fuzzRun([&] {
        for (CommClientSubscriberLight& s : subscribers)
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
        runLight(in, inter);
    else
        runFull(in, inter);
    return 0;
}
