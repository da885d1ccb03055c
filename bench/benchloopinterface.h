#ifndef bench_benchloopinterface_h_included
#define bench_benchloopinterface_h_included

#include <cstdint>
#include <utility>

#include <benchmark/benchmark.h>

#include "rovazuz2a/comminterface.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commqueue.h"

// Plays the far end of a connection pool: a user message of type `from` comes back as type `to`,
// its two ids swapped in place. Every posted message is kept as the last one.
class BenchLoopInterface : public _CommInterface
{
public:
    BenchLoopInterface(uint8_t from_, uint8_t to_) : from(from_), to(to_) {}

    void _post(_CommMsg& msg) override
    {
        if (msg.type == from) {
            const uint32_t peer = read_u32_be(msg.body._readPtr());
            const uint32_t self = read_u32_be(msg.body._readPtr() + 4);
            msg.body._skipPrefix(8);
            uint8_t* p = msg.body._createPrefix(8);
            write_u32_be(p, self);
            write_u32_be(p + 4, peer);
            msg.type = to;
        }
        last = std::move(msg);
    }
    uint32_t _postTimer(_CommMsg&, int) override { return 0; }
    uint32_t _addServerTimer(uint32_t, CommMsgBody&, int) override { return 0; }
    bool _delServerTimer(uint32_t) override { return false; }
    const char* name() const override { return "bench"; }

    // Where a connection received a body measure() posted (its bytes, while the body is there),
    // or null when the body is not the one posted.
    static const uint8_t* receivedAt(const CommMsgBody& body)
    {
        const uint8_t* p = body._readPtr();
        const size_t n = body._size();
        return n != 0 && p[0] == 1 && p[n - 1] == 2 ? p : nullptr;
    }

    // Times round trips of user bodies of state.range(0) bytes: roundTrip(body) posts the body and
    // returns receivedAt of what the connection received. Counts the bytes of user body copied on the way;
    // the bodies' bytes are never read, so no bytes-per-second figure is given.
    template <class RoundTrip>
    static void measure(benchmark::State& state, RoundTrip roundTrip)
    {
        const size_t size = static_cast<size_t>(state.range(0));
        uint64_t copied = 0;
        for (auto _ : state) {
            CommMsgBody body;
            uint8_t* content = body._append(size);
            content[0] = 1;
            content[size - 1] = 2;
            const uint8_t* received = roundTrip(body);
            if (!received) {
                state.SkipWithError("body lost or changed");
                return;
            }
            if (received != content)
                copied += size;
        }
        state.SetItemsProcessed(state.iterations());
        state.counters["bytes_copied_per_msg"] =
            benchmark::Counter(static_cast<double>(copied) / static_cast<double>(state.iterations()));
    }

    _CommMsg last;

private:
    uint8_t from;
    uint8_t to;
};

#endif
