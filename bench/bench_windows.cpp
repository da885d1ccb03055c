// The window registry's lookups over 50 own table windows and 20 tournament groups of 10 tables, as
// the lobby rows, links, pool connection and tournament windows make them: by table id, by server
// object name, by pool, by tournament, and a signal to every window. Compared with what one would keep
// instead: a hash map from the key to the window.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>

#include "bench/benchappmodule.h"
#include "gui/lobbymodule.h"
#include "gui/table.h"
#include "gui/tournframe.h"
#include "gui/wyxpoker.h"
#include "platform/core/mainrunloop.h"

namespace
{
constexpr int windowCount = 50;
constexpr int groupCount = 20;
constexpr int groupTables = 10;
constexpr uint32_t firstTournId = 1000;
// Tournament table ids follow the own ones.
constexpr uint64_t firstTournTableId = 100;

TableAddress addressOf(int n)
{
    TableAddress address;
    address.server = "table.server";
    address.serverObject = ("table." + std::to_string(n)).c_str();
    return address;
}

// A started module with 50 own table windows.
class Setup : public BenchAppModule
{
public:
    Setup()
    {
        startLobby();
        for (int n = 1; n <= windowCount; ++n) {
            Table* table = module.createTable(addressOf(n), 0, ObjectCreateReason{}, n, 1, 2, tableTypeOrdinary, false);
            if (!table)
                abort();
            byId[n] = table;
            byName[table->serverObjectName()] = table;
        }
        TournServerAddress tourn;
        tourn.server = "tourn.server";
        uint64_t tableId = firstTournTableId;
        for (uint32_t g = 0; g < groupCount; ++g) {
            const uint32_t tournId = firstTournId + g;
            TournFrame* frame = module.createTourn(ObjectCreateReason{}, tourn, tournId, nullptr, 1, -1, 0,
                                                   TableAddress(), 0, 0, false, nullptr, 0, 0);
            if (!frame)
                abort();
            TournLobbyData data;
            data.tournId = tournId;
            frame->tournInfoSynchronized(data);
            frames[tournId] = frame;
            for (int t = 0; t < groupTables; ++t, ++tableId) {
                Table* table = module.createTournTable(frame, addressOf(int(tableId)), ObjectCreateReason{}, 0, 0, false);
                if (!table)
                    abort();
                table->setTableId(tableId);
                byId[tableId] = table;
            }
        }
    }

    std::unordered_map<uint64_t, Table*> byId;
    std::unordered_map<std::string, Table*> byName;
    std::unordered_map<uint32_t, TournFrame*> frames;
};

// A started module with 50 own fast-fold pool windows, one entry each.
class PoolSetup : public BenchAppModule
{
public:
    PoolSetup()
    {
        startLobby();
        for (uint32_t n = 1; n <= windowCount; ++n) {
            TableGameDescr descr;
            descr.id = n;
            Table* table = module.createVezovTable(descr, n * 7, addressOf(int(n)), ObjectCreateReason{},
                                                   tableTypeOrdinary, false).first;
            if (!table)
                abort();
            byPool[uint64_t(n) << 32 | n * 7] = table;
        }
    }

    std::unordered_map<uint64_t, Table*> byPool;
};

void BM_FindTable(benchmark::State& state)
{
    Setup setup;
    uint64_t id = 0;
    for (auto _ : state) {
        id = id % windowCount + 1;
        Table* table = setup.module.findTable(id, tableTypeOrdinary);
        if (!table || table->getTableId() != id)
            state.SkipWithError("wrong window");
        benchmark::DoNotOptimize(table);
    }
}

void BM_FindTableInHashMap(benchmark::State& state)
{
    Setup setup;
    uint64_t id = 0;
    for (auto _ : state) {
        id = id % windowCount + 1;
        Table* table = setup.byId.find(id)->second;
        if (table->getTableId() != id)
            state.SkipWithError("wrong window");
        benchmark::DoNotOptimize(table);
    }
}

void BM_FindTableByName(benchmark::State& state)
{
    Setup setup;
    std::vector<TableAddress> addresses;
    for (int n = 1; n <= windowCount; ++n)
        addresses.push_back(addressOf(n));
    size_t i = 0;
    for (auto _ : state) {
        i = (i + 1) % addresses.size();
        Table* table = setup.module.findTableByName(addresses[i], tableTypeOrdinary);
        if (!table)
            state.SkipWithError("no window");
        benchmark::DoNotOptimize(table);
    }
}

void BM_FindTableByNameInHashMap(benchmark::State& state)
{
    Setup setup;
    std::vector<std::string> names;
    for (int n = 1; n <= windowCount; ++n)
        names.emplace_back(addressOf(n).serverObject.c_str());
    size_t i = 0;
    for (auto _ : state) {
        i = (i + 1) % names.size();
        auto found = setup.byName.find(names[i]);
        if (found == setup.byName.end())
            state.SkipWithError("no window");
        benchmark::DoNotOptimize(found->second);
    }
}

void BM_FindTournTable(benchmark::State& state)
{
    Setup setup;
    uint64_t i = 0;
    for (auto _ : state) {
        const uint64_t id = firstTournTableId + i++ % (groupCount * groupTables);
        Table* table = setup.module.findTable(id, tableTypeOrdinary);
        if (!table || table->getTableId() != id)
            state.SkipWithError("wrong window");
        benchmark::DoNotOptimize(table);
    }
}

void BM_FindTournTableInHashMap(benchmark::State& state)
{
    Setup setup;
    uint64_t i = 0;
    for (auto _ : state) {
        const uint64_t id = firstTournTableId + i++ % (groupCount * groupTables);
        Table* table = setup.byId.find(id)->second;
        if (table->getTableId() != id)
            state.SkipWithError("wrong window");
        benchmark::DoNotOptimize(table);
    }
}

void BM_FindTournFrame(benchmark::State& state)
{
    Setup setup;
    uint32_t i = 0;
    for (auto _ : state) {
        const uint32_t id = firstTournId + i++ % groupCount;
        TournFrame* frame = setup.module.findTournFrame(id);
        if (!frame || frame->getTournId() != id)
            state.SkipWithError("wrong window");
        benchmark::DoNotOptimize(frame);
    }
}

void BM_FindTournFrameInHashMap(benchmark::State& state)
{
    Setup setup;
    uint32_t i = 0;
    for (auto _ : state) {
        const uint32_t id = firstTournId + i++ % groupCount;
        TournFrame* frame = setup.frames.find(id)->second;
        if (frame->getTournId() != id)
            state.SkipWithError("wrong window");
        benchmark::DoNotOptimize(frame);
    }
}

void BM_FindPoolTable(benchmark::State& state)
{
    PoolSetup setup;
    uint32_t n = 0;
    for (auto _ : state) {
        n = n % windowCount + 1;
        Table* table = setup.module.findPoolTable(n, n * 7);
        if (!table || table->getPoolId() != n)
            state.SkipWithError("wrong window");
        benchmark::DoNotOptimize(table);
    }
}

void BM_FindPoolTableInHashMap(benchmark::State& state)
{
    PoolSetup setup;
    uint32_t n = 0;
    for (auto _ : state) {
        n = n % windowCount + 1;
        auto found = setup.byPool.find(uint64_t(n) << 32 | n * 7);
        if (found == setup.byPool.end() || found->second->getPoolId() != n)
            state.SkipWithError("wrong window");
        benchmark::DoNotOptimize(found->second);
    }
}

// One signal to each of the 250 windows; the queued signals are delivered outside the timing.
void BM_NotifyAllTables(benchmark::State& state)
{
    Setup setup;
    for (auto _ : state) {
        setup.module.notifyAllTables(tableSignalAttention, "");
        state.PauseTiming();
        platform::mainRunLoop().runInMode(platform::defaultRunLoopMode, 0, false);
        state.ResumeTiming();
    }
    if (setup.byId[1]->attentionCount() == 0 || setup.byId[firstTournTableId]->attentionCount() == 0)
        state.SkipWithError("no signal arrived");
    state.SetItemsProcessed(state.iterations() * (windowCount + groupCount * groupTables));
}
}

BENCHMARK(BM_FindTable);
BENCHMARK(BM_FindTableInHashMap);
BENCHMARK(BM_FindTableByName);
BENCHMARK(BM_FindTableByNameInHashMap);
BENCHMARK(BM_FindTournTable);
BENCHMARK(BM_FindTournTableInHashMap);
BENCHMARK(BM_FindTournFrame);
BENCHMARK(BM_FindTournFrameInHashMap);
BENCHMARK(BM_FindPoolTable);
BENCHMARK(BM_FindPoolTableInHashMap);
BENCHMARK(BM_NotifyAllTables);
