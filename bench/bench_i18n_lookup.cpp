// Text ids from keys: CliMsgId::find (the hash index of the sorted key rows) over a client index of
// 11,042 synthetic keys, against what one would use instead, a hash map of the same keys and a gperf
// perfect hash of them, and the lazy id at a place of use after its first call. Results are checked against the index first;
// allocations per call are counted.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench/benchallocations.h"
#include "bench/benchi18nkeys.h"
#include "gui/i18n/i18n_str.h"

#ifdef KESTRUNE_HAVE_GPERF
#include <benchi18nkeys_gperf.h>
#endif

namespace
{
struct SyntheticIndex
{
    SyntheticIndex() : rng(benchI18nSeed), names(benchI18nKeys(benchI18nKeyCount, rng))
    {
        table.count = static_cast<uint32_t>(names.size());
        for (uint32_t i = 0; i < names.size(); ++i)
        {
            keys.push_back({CliMsgId(&table, i), names[i].c_str()});
            hashed.emplace(names[i], CliMsgId(&table, i));
        }
        for (uint32_t i = 0; i < 4096; ++i)
            probes.push_back(names[rng() % names.size()].c_str());
        i18nKeyIndexes()[0].setKeys(keys);
    }

    PMsgDataTable table{nullptr, 0, false};
    std::mt19937 rng;
    std::vector<std::string> names;
    std::vector<PMsgKey> keys;
    std::unordered_map<std::string_view, CliMsgId> hashed;
    std::vector<const char*> probes;
};

SyntheticIndex& index()
{
    static SyntheticIndex made;
    return made;
}

bool resultsAgree()
{
    for (const char* probe : index().probes)
        if (CliMsgId::find(probe) != index().hashed.at(probe))
            return false;
    return CliMsgId::find("TXTCLI_Not_A_Key").table == nullptr;
}

// Measures allocations per call over the loop's iterations.
void countAllocations(benchmark::State& state, uint64_t before)
{
    state.counters["allocs/call"] =
        benchmark::Counter(static_cast<double>(benchAllocations.load() - before) / static_cast<double>(state.iterations()));
}

void BM_CliMsgIdFind(benchmark::State& state)
{
    if (!resultsAgree())
        state.SkipWithError("the index and the hash map disagree");
    size_t i = 0;
    const uint64_t before = benchAllocations.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(CliMsgId::find(index().probes[i++ & 4095]));
    countAllocations(state, before);
}
BENCHMARK(BM_CliMsgIdFind);

void BM_UnorderedMapFind(benchmark::State& state)
{
    size_t i = 0;
    const uint64_t before = benchAllocations.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(index().hashed.find(index().probes[i++ & 4095]));
    countAllocations(state, before);
}
BENCHMARK(BM_UnorderedMapFind);

#ifdef KESTRUNE_HAVE_GPERF
CliMsgId gperfFind(const char* key)
{
    const BenchI18nGperfKey* hit = BenchI18nGperf::in_word_set(key, std::strlen(key));
    return hit ? CliMsgId(&index().table, hit->index) : CliMsgId();
}

void BM_GperfFind(benchmark::State& state)
{
    for (const char* probe : index().probes)
        if (gperfFind(probe) != index().hashed.at(probe) || gperfFind("TXTCLI_Not_A_Key").table)
        {
            state.SkipWithError("the gperf hash and the index disagree");
            break;
        }
    size_t i = 0;
    const uint64_t before = benchAllocations.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(gperfFind(index().probes[i++ & 4095]));
    countAllocations(state, before);
}
BENCHMARK(BM_GperfFind);
#endif

void BM_LazyCliMsgIdAfterFirstCall(benchmark::State& state)
{
    LazyCliMsgId lazy{index().probes[7], {}};
    if (lazy.get() != index().hashed.at(index().probes[7]))
        state.SkipWithError("the lazy id differs from the index");
    const uint64_t before = benchAllocations.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(lazy.get());
    countAllocations(state, before);
}
BENCHMARK(BM_LazyCliMsgIdAfterFirstCall);
}
