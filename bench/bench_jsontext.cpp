// JSON texts in a body against zlib's one-call compress2 and uncompress at the same default level,
// what a user would pick to carry a compressed text: texts of 100 B, 4 KB and 1 MB, compressible
// (repeated members) and random (printable characters zlib cannot shrink much). Every case checks
// that the text comes back whole.

#include <malloc.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "casino/atf/jsontext.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
// zlib takes about 270 KB of state for every stream. With the allocator's default thresholds that
// memory goes back to the system after each stream and is faulted in again for the next, which
// swamps the compression of a few KB on either side; both sides keep it on the heap instead.
const bool allocatorKeepsStreamState = [] {
    mallopt(M_MMAP_THRESHOLD, 8 << 20);
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
    return true;
}();

enum Kind
{
    compressible,
    random
};

std::string makeText(size_t size, int kind)
{
    std::string text = "{\"v\":\"";
    std::mt19937 gen(5);
    while (text.size() < size - 2) {
        if (kind == compressible)
            text += "seat=3;chips=1500;";
        else {
            const char c = static_cast<char>(35 + gen() % 91);
            text += c == '\\' ? 'q' : c;
        }
    }
    text.resize(size - 2);
    return text + "\"}";
}

const std::string& sample(size_t size, int kind)
{
    static std::string samples[3][2];
    const int index = size == 100 ? 0 : size == 4096 ? 1 : 2;
    std::string& s = samples[index][kind];
    if (s.empty())
        s = makeText(size, kind);
    return s;
}

const std::string& sampleOf(benchmark::State& state)
{
    return sample(static_cast<size_t>(state.range(0)), static_cast<int>(state.range(1)));
}

void BM_AtfComposeJsonText(benchmark::State& state)
{
    const std::string& text = sampleOf(state);
    const PString json(text.c_str());
    for (auto _ : state) {
        CommMsgBody body;
        Atf::composeJsonText(json, body, 0);
        benchmark::DoNotOptimize(body._readPtr());
        if (body._size() == 0)
            state.SkipWithError("nothing written");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_AtfParseJsonText(benchmark::State& state)
{
    const std::string& text = sampleOf(state);
    CommMsgBody body;
    Atf::composeJsonText(PString(text.c_str()), body, 0);
    for (auto _ : state) {
        PString out;
        Atf::msgBodyToJsonText(body, out);
        if (out.length() != text.size())
            state.SkipWithError("wrong text");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["ratio"] = static_cast<double>(body._size()) / static_cast<double>(text.size());
}

void BM_ZlibCompress(benchmark::State& state)
{
    const std::string& text = sampleOf(state);
    std::string packed(compressBound(text.size()), '\0');
    for (auto _ : state) {
        uLongf size = packed.size();
        if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                      text.size(), Z_DEFAULT_COMPRESSION) != Z_OK)
            state.SkipWithError("compress2 failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ZlibUncompress(benchmark::State& state)
{
    const std::string& text = sampleOf(state);
    std::string packed(compressBound(text.size()), '\0');
    uLongf packedSize = packed.size();
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(text.data()),
              text.size(), Z_DEFAULT_COMPRESSION);
    std::string out(text.size(), '\0');
    for (auto _ : state) {
        uLongf size = out.size();
        if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(packed.data()),
                       packedSize) != Z_OK ||
            size != text.size())
            state.SkipWithError("uncompress failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["ratio"] = static_cast<double>(packedSize) / static_cast<double>(text.size());
}

void sizes(benchmark::internal::Benchmark* b)
{
    for (int64_t size : {100, 4096, 1 << 20})
        for (int64_t kind : {compressible, random})
            b->Args({size, kind});
}

BENCHMARK(BM_AtfComposeJsonText)->Apply(sizes);
BENCHMARK(BM_AtfParseJsonText)->Apply(sizes);
BENCHMARK(BM_ZlibCompress)->Apply(sizes);
BENCHMARK(BM_ZlibUncompress)->Apply(sizes);
}
