// The account update of a full record with every item bit set: composeUserInfo against the same
// bytes appended by hand into a reused std::string (big-endian fields, nested bodies with their
// length patched in), what one would write without the message body. Both outputs are reused, and
// the bytes are checked equal before timing.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench/benchallocations.h"
#include "bench/benchuserinfo.h"
#include "gui/useraccount.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
using benchuserinfo::appendByHand;
using benchuserinfo::Records;

bool sameBytes(const CommMsgBody& body, const std::string& bytes)
{
    return body._size() == bytes.size() && memcmp(body._readPtr(), bytes.data(), bytes.size()) == 0;
}

void BM_ComposeUserInfo(benchmark::State& state)
{
    const Records records;
    CommMsgBody out;
    std::string peer;
    appendByHand(peer, records.edited);
    if (composeUserInfo(out, records.edited, records.current, 0xFFFFFFFF) != 16 || !sameBytes(out, peer))
        state.SkipWithError("composeUserInfo does not give the update's bytes");
    const uint64_t before = benchAllocations.load();
    for (auto _ : state) {
        out.clear();
        benchmark::DoNotOptimize(composeUserInfo(out, records.edited, records.current, 0xFFFFFFFF));
    }
    state.counters["allocations_per_op"] =
        static_cast<double>(benchAllocations.load() - before) / static_cast<double>(state.iterations());
    state.counters["bytes"] = static_cast<double>(out._size());
}

void BM_AppendByHand(benchmark::State& state)
{
    const Records records;
    std::string out;
    const uint64_t before = benchAllocations.load();
    for (auto _ : state) {
        appendByHand(out, records.edited);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["allocations_per_op"] =
        static_cast<double>(benchAllocations.load() - before) / static_cast<double>(state.iterations());
    state.counters["bytes"] = static_cast<double>(out.size());
}

BENCHMARK(BM_ComposeUserInfo);
BENCHMARK(BM_AppendByHand);
}
