// Text ids from keys: CliMsgId::find (binary search of the sorted key index) over a client index of
// 11,042 synthetic keys, against what one would use instead, a hash map of the same keys, and the
// lazy id at a place of use after its first call. Results are checked against the index first;
// allocations per call are counted.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench/benchallocations.h"
#include "gui/i18n/i18n_str.h"

namespace
{
constexpr uint32_t keyCount = 11042;

// Keys of the client table's form: the prefix, then words of the message.
struct SyntheticIndex
{
    SyntheticIndex()
    {
        std::mt19937 rng(42);
        static const char* const words[] = {"Table", "Tournament", "Cancel", "Please", "Your", "N0", "X040",
                                            "Account", "Buy_In", "Cashier", "Seat", "Limit", "ELL"};
        while (names.size() < keyCount)
        {
            std::string name = "TXTCLI";
            for (int w = 0; w < 3 + static_cast<int>(rng() % 4); ++w)
                name.append("_").append(words[rng() % std::size(words)]);
            name.append("_").append(std::to_string(rng() % 100000));
            names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        table.count = static_cast<uint32_t>(names.size());
        for (uint32_t i = 0; i < names.size(); ++i)
        {
            keys.push_back({CliMsgId(&table, i), names[i].c_str()});
            hashed.emplace(names[i], CliMsgId(&table, i));
        }
        for (uint32_t i = 0; i < 4096; ++i)
            probes.push_back(names[rng() % names.size()].c_str());
        i18nKeyIndexes()[0].keys = keys;
    }

    PMsgDataTable table{nullptr, 0, false};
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

void BM_CliMsgIdFind(benchmark::State& state)
{
    if (!resultsAgree())
        state.SkipWithError("the index and the hash map disagree");
    size_t i = 0;
    const uint64_t before = benchAllocations.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(CliMsgId::find(index().probes[i++ & 4095]));
    state.counters["allocs/call"] =
        benchmark::Counter(static_cast<double>(benchAllocations.load() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_CliMsgIdFind);

void BM_UnorderedMapFind(benchmark::State& state)
{
    size_t i = 0;
    const uint64_t before = benchAllocations.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(index().hashed.find(index().probes[i++ & 4095]));
    state.counters["allocs/call"] =
        benchmark::Counter(static_cast<double>(benchAllocations.load() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_UnorderedMapFind);

void BM_LazyCliMsgIdAfterFirstCall(benchmark::State& state)
{
    LazyCliMsgId lazy{index().probes[7], {}};
    if (lazy.get() != index().hashed.at(index().probes[7]))
        state.SkipWithError("the lazy id differs from the index");
    for (auto _ : state)
        benchmark::DoNotOptimize(lazy.get());
}
BENCHMARK(BM_LazyCliMsgIdAfterFirstCall);
}
