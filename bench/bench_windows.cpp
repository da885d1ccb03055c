// The window registry's lookups over 50 own table windows, as the lobby rows and links make them:
// by table id, by server object name, and a signal to every window. Compared with what one would
// keep instead: a hash map from table id and one from name to the window.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>

#include "bench/benchappmodule.h"
#include "gui/lobbymodule.h"
#include "gui/table.h"
#include "gui/wyxpoker.h"
#include "platform/core/mainrunloop.h"

namespace
{
constexpr int windowCount = 50;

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
        module.createSignalEngine();
        module.createDialogEngine();
        module.readUserIni();
        if (!module.startLobbyModule())
            abort();
        for (int n = 1; n <= windowCount; ++n) {
            Table* table = module.createTable(addressOf(n), 0, ObjectCreateReason{}, n, 1, 2, tableTypeOrdinary, false);
            if (!table)
                abort();
            byId[n] = table;
            byName[table->serverObjectName()] = table;
        }
    }

    std::unordered_map<uint64_t, Table*> byId;
    std::unordered_map<std::string, Table*> byName;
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

// One signal to each of the 50 windows; the queued signals are delivered outside the timing.
void BM_NotifyAllTables(benchmark::State& state)
{
    Setup setup;
    for (auto _ : state) {
        setup.module.notifyAllTables(tableSignalAttention, "");
        state.PauseTiming();
        platform::mainRunLoop().runInMode(platform::defaultRunLoopMode, 0, false);
        state.ResumeTiming();
    }
    if (setup.byId[1]->attentionCount() == 0)
        state.SkipWithError("no signal arrived");
    state.SetItemsProcessed(state.iterations() * windowCount);
}
}

BENCHMARK(BM_FindTable);
BENCHMARK(BM_FindTableInHashMap);
BENCHMARK(BM_FindTableByName);
BENCHMARK(BM_FindTableByNameInHashMap);
BENCHMARK(BM_NotifyAllTables);
