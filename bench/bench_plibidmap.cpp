// Id lookups of the routing table's id maps against std::unordered_map, and the hand-out and
// freeing churn of short-lived connections.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#include "rovazuz2a/plibidmap.h"

namespace
{
int items[4096];

void BM_PlibIdMapFind(benchmark::State& state)
{
    PlibIdMap<int*> map(1700000000u << 10);
    std::vector<uint32_t> ids;
    for (int i = 0; i < state.range(0); ++i)
        ids.push_back(map.add(&items[i]));
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(ids[next]));
        next = next + 1 == ids.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_PlibIdMapFind)->Arg(100)->Arg(4000);

void BM_UnorderedMapFind(benchmark::State& state)
{
    std::unordered_map<uint32_t, int*> map;
    std::vector<uint32_t> ids;
    for (int i = 0; i < state.range(0); ++i) {
        uint32_t id = (1700000000u << 10) + 1 + static_cast<uint32_t>(i);
        map.emplace(id, &items[i]);
        ids.push_back(id);
    }
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(ids[next]));
        next = next + 1 == ids.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_UnorderedMapFind)->Arg(100)->Arg(4000);

// A steady population with one connection replaced per iteration.
void BM_PlibIdMapChurn(benchmark::State& state)
{
    PlibIdMap<int*> map(0);
    std::vector<uint32_t> ids;
    for (int i = 0; i < state.range(0); ++i)
        ids.push_back(map.add(&items[i]));
    size_t oldest = 0;
    for (auto _ : state) {
        map.remove(ids[oldest]);
        ids[oldest] = map.add(&items[oldest]);
        oldest = oldest + 1 == ids.size() ? 0 : oldest + 1;
    }
}
BENCHMARK(BM_PlibIdMapChurn)->Arg(100)->Arg(4000);
} // namespace
