// The object cache with 100,000 items: each iteration adds a new item and finds a recent one. A
// type with a maximum evicts the oldest item on every add (the recency order's price); a type
// without maximum has the oldest item removed by key instead. The comparison is what a user would
// write by hand: an LRU over std::unordered_map and std::list under one std::mutex.

#include <cstdint>
#include <list>
#include <mutex>
#include <unordered_map>

#include <benchmark/benchmark.h>

#include "commextlib/commextcache.h"

namespace
{
constexpr uint32_t population = 100000;
constexpr uint32_t recentDistance = 16; // how far back the found item was added

class BenchCache : public CommExtCache
{
public:
    void onRemoveObject(const char*, uint32_t, CommExtObject*) override { ++removed; }
    void onRemoveObject(const char*, const char*, CommExtObject*) override { ++removed; }

    uint64_t removed = 0; // counted under the cache's mutex
};

// Each thread adds keys of its own range: thread t uses t * 2^28 + 1 onwards.
uint32_t firstKey(const benchmark::State& state)
{
    return static_cast<uint32_t>(state.thread_index()) * (1u << 28) + 1;
}

BenchCache* cache = nullptr;

void BM_CacheWithMaximum(benchmark::State& state)
{
    const uint32_t perThread = population / static_cast<uint32_t>(state.threads());
    if (state.thread_index() == 0) {
        cache = new BenchCache;
        cache->addIntObjectType("t", population);
        for (int t = 0; t < state.threads(); ++t)
            for (uint32_t i = 0; i < perThread; ++i)
                cache->_addItem("t", static_cast<uint32_t>(t) * (1u << 28) + 1 + i);
    }
    uint32_t next = firstKey(state) + perThread;
    for (auto _ : state) {
        cache->_addItem("t", next);
        benchmark::DoNotOptimize(cache->_findItem("t", next - recentDistance));
        ++next;
    }
    if (state.thread_index() == 0) {
        // Steady state: the type holds its maximum and one more after each add.
        if (cache->getTypeSize("t") > population + 1)
            state.SkipWithError("the type grew past its maximum");
        delete cache;
        cache = nullptr;
    }
}
BENCHMARK(BM_CacheWithMaximum)->Threads(1)->Threads(4)->UseRealTime();

void BM_CacheWithoutMaximum(benchmark::State& state)
{
    const uint32_t perThread = population / static_cast<uint32_t>(state.threads());
    if (state.thread_index() == 0) {
        cache = new BenchCache;
        cache->addIntObjectType("t", 0);
        for (int t = 0; t < state.threads(); ++t)
            for (uint32_t i = 0; i < perThread; ++i)
                cache->_addItem("t", static_cast<uint32_t>(t) * (1u << 28) + 1 + i);
    }
    uint32_t oldest = firstKey(state);
    uint32_t next = oldest + perThread;
    for (auto _ : state) {
        cache->_addItem("t", next);
        benchmark::DoNotOptimize(cache->_findItem("t", next - recentDistance));
        cache->_removeItem("t", oldest);
        ++oldest;
        ++next;
    }
    if (state.thread_index() == 0) {
        if (cache->getTypeSize("t") != perThread * static_cast<uint32_t>(state.threads()))
            state.SkipWithError("items were lost or kept");
        delete cache;
        cache = nullptr;
    }
}
BENCHMARK(BM_CacheWithoutMaximum)->Threads(1)->Threads(4)->UseRealTime();

// The hand-written alternative: key to (object, recency position), evicting the oldest.
class MutexLru
{
public:
    explicit MutexLru(size_t maxItems_) : maxItems(maxItems_) { entries.reserve(maxItems_ + 1); }

    void add(uint32_t key)
    {
        std::lock_guard<std::mutex> lock(mutex);
        order.push_back(key);
        entries.emplace(key, Entry{nullptr, std::prev(order.end())});
        if (entries.size() > maxItems) {
            entries.erase(order.front());
            order.pop_front();
        }
    }
    void* find(uint32_t key)
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = entries.find(key);
        if (it == entries.end())
            return nullptr;
        order.splice(order.end(), order, it->second.pos);
        return it->second.obj;
    }
    size_t size()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return entries.size();
    }

private:
    struct Entry
    {
        void* obj;
        std::list<uint32_t>::iterator pos;
    };
    size_t maxItems;
    std::mutex mutex;
    std::list<uint32_t> order;
    std::unordered_map<uint32_t, Entry> entries;
};

MutexLru* lru = nullptr;

void BM_MutexLruMap(benchmark::State& state)
{
    const uint32_t perThread = population / static_cast<uint32_t>(state.threads());
    if (state.thread_index() == 0) {
        lru = new MutexLru(population);
        for (int t = 0; t < state.threads(); ++t)
            for (uint32_t i = 0; i < perThread; ++i)
                lru->add(static_cast<uint32_t>(t) * (1u << 28) + 1 + i);
    }
    uint32_t next = firstKey(state) + perThread;
    for (auto _ : state) {
        lru->add(next);
        benchmark::DoNotOptimize(lru->find(next - recentDistance));
        ++next;
    }
    if (state.thread_index() == 0) {
        if (lru->size() > population)
            state.SkipWithError("the map grew past its maximum");
        delete lru;
        lru = nullptr;
    }
}
BENCHMARK(BM_MutexLruMap)->Threads(1)->Threads(4)->UseRealTime();
} // namespace
