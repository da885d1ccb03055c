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

    // Times round trips of user bodies of state.range(0) bytes: roundTrip(body) posts the body and
    // returns where the connection received it. Counts the bytes of user body copied on the way.
    template <class RoundTrip>
    static void measure(benchmark::State& state, RoundTrip roundTrip)
    {
        const size_t size = static_cast<size_t>(state.range(0));
        uint64_t copied = 0;
        for (auto _ : state) {
            CommMsgBody body;
            uint8_t* content = body._append(size);
            content[0] = 1;
            if (roundTrip(body) != content)
                copied += size;
        }
        state.SetItemsProcessed(state.iterations());
        state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
        state.counters["bytes_copied_per_msg"] =
            benchmark::Counter(static_cast<double>(copied) / static_cast<double>(state.iterations()));
    }

    _CommMsg last;

private:
    uint8_t from;
    uint8_t to;
};

#endif
