// user.ini as the client keeps it: every setter rewrites the whole file (temporary file, sync,
// rename), the start reads it once, the options are looked up in the table. Compared with what one
// would write instead: the same rewrite with plain system calls, a plain read of the file, and a
// lookup in a hash map of the same keys.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>

#include "bench/benchappmodule.h"
#include "gui/wyxpoker.h"

namespace
{
constexpr int keyCount = 200;

std::string keyName(int i)
{
    return "Option" + std::to_string(i);
}

// A module in a private temporary folder with a user.ini of 200 options.
class Setup : public BenchAppModule
{
public:
    Setup()
    {
        std::ofstream out(module.getUserIniPath().c_str());
        out << "[VizuOption]\n";
        for (int i = 0; i < keyCount; ++i)
            out << keyName(i) << "=" << i << "\n";
        out.close();
        module.readUserIni();
    }
};

void BM_SetVizuOptionInt(benchmark::State& state)
{
    Setup setup;
    int value = 1000;
    for (auto _ : state)
        for (int i = 0; i < 100; ++i)
            setup.module.setVizuOptionInt(keyName(i).c_str(), ++value);
    if (setup.module.getVizuOptionInt(keyName(99).c_str(), 0) != value)
        state.SkipWithError("the last value was not stored");
    state.SetItemsProcessed(state.iterations() * 100);
    state.counters["bytes_per_set"] = static_cast<double>(std::filesystem::file_size(setup.module.getUserIniPath().c_str()));
}

// The same whole-file rewrite done by hand: write a temporary file, sync it, rename it over.
void BM_RewriteFileWithSystemCalls(benchmark::State& state)
{
    Setup setup;
    const std::string path = setup.module.getUserIniPath().c_str();
    std::string text = "[VizuOption]\n";
    for (int i = 0; i < keyCount; ++i)
        text += keyName(i) + "=" + std::to_string(i + 1000) + "\n";
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            const std::string temp = path + ".tmp";
            const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) || fsync(fd) != 0 ||
                close(fd) != 0 || rename(temp.c_str(), path.c_str()) != 0)
                state.SkipWithError("write failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * 100);
    state.counters["bytes_per_set"] = static_cast<double>(text.size());
}

void BM_ReadUserIni(benchmark::State& state)
{
    Setup setup;
    for (auto _ : state)
        benchmark::DoNotOptimize(setup.module.readUserIni());
    if (setup.module.getVizuOptionInt(keyName(150).c_str(), -1) != 150)
        state.SkipWithError("the table was not read");
}

void BM_ReadFileWhole(benchmark::State& state)
{
    Setup setup;
    const std::string path = setup.module.getUserIniPath().c_str();
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        benchmark::DoNotOptimize(text.data());
        if (text.size() < keyCount * 8)
            state.SkipWithError("short read");
    }
}

void BM_GetVizuOptionInt(benchmark::State& state)
{
    Setup setup;
    int i = 0;
    int64_t sum = 0;
    const std::string key = keyName(keyCount - 1);
    for (auto _ : state) {
        sum += setup.module.getVizuOptionInt(key.c_str(), 0);
        ++i;
    }
    if (sum != int64_t(i) * (keyCount - 1))
        state.SkipWithError("wrong value read");
}

void BM_HashMapLookup(benchmark::State& state)
{
    std::unordered_map<std::string, std::string> table;
    for (int i = 0; i < keyCount; ++i)
        table[keyName(i)] = std::to_string(i);
    const std::string key = keyName(keyCount - 1);
    int64_t sum = 0;
    int i = 0;
    for (auto _ : state) {
        sum += atoi(table.find(key)->second.c_str());
        ++i;
    }
    if (sum != int64_t(i) * (keyCount - 1))
        state.SkipWithError("wrong value read");
}
}

BENCHMARK(BM_SetVizuOptionInt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RewriteFileWithSystemCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadUserIni)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadFileWhole)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetVizuOptionInt);
BENCHMARK(BM_HashMapLookup);
