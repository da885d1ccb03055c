// PString against std::string on the same input: appending characters, appending short texts,
// and repeated assignment into one string (which the buffer reuse rule keeps allocation-free).
#include <string>

#include <benchmark/benchmark.h>

#include "plib/pstring.h"

namespace
{
const char* const words[] = {"fold", "call", "raise", "check", "all-in", "pot", "river", "blind"};
const int wordCount = sizeof words / sizeof words[0];

void PStringAppendChars(benchmark::State& state)
{
    for (auto _ : state) {
        PString s;
        for (int64_t i = 0; i < state.range(0); ++i)
            s.appendChar(static_cast<char>('a' + i % 26));
        benchmark::DoNotOptimize(s.c_str());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void StdStringAppendChars(benchmark::State& state)
{
    for (auto _ : state) {
        std::string s;
        for (int64_t i = 0; i < state.range(0); ++i)
            s.push_back(static_cast<char>('a' + i % 26));
        benchmark::DoNotOptimize(s.c_str());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void PStringAppendTexts(benchmark::State& state)
{
    for (auto _ : state) {
        PString s;
        for (int64_t i = 0; i < state.range(0); ++i)
            s.append(words[i % wordCount]);
        benchmark::DoNotOptimize(s.c_str());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void StdStringAppendTexts(benchmark::State& state)
{
    for (auto _ : state) {
        std::string s;
        for (int64_t i = 0; i < state.range(0); ++i)
            s.append(words[i % wordCount]);
        benchmark::DoNotOptimize(s.c_str());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void PStringAssign(benchmark::State& state)
{
    std::string longText(static_cast<size_t>(state.range(0)), 'x');
    PString s;
    int64_t i = 0;
    for (auto _ : state) {
        s.assign(i++ % 2 ? longText.c_str() : words[i % wordCount]);
        benchmark::DoNotOptimize(s.c_str());
    }
}

void StdStringAssign(benchmark::State& state)
{
    std::string longText(static_cast<size_t>(state.range(0)), 'x');
    std::string s;
    int64_t i = 0;
    for (auto _ : state) {
        s.assign(i++ % 2 ? longText.c_str() : words[i % wordCount]);
        benchmark::DoNotOptimize(s.c_str());
    }
}
}

BENCHMARK(PStringAppendChars)->Arg(16)->Arg(1024)->Arg(65536);
BENCHMARK(StdStringAppendChars)->Arg(16)->Arg(1024)->Arg(65536);
BENCHMARK(PStringAppendTexts)->Arg(16)->Arg(1024)->Arg(65536);
BENCHMARK(StdStringAppendTexts)->Arg(16)->Arg(1024)->Arg(65536);
BENCHMARK(PStringAssign)->Arg(20)->Arg(60)->Arg(500);
BENCHMARK(StdStringAssign)->Arg(20)->Arg(60)->Arg(500);
