// The deflate, inflate and gzip wrappers against zlib driven by hand on the same data, fed and
// drained in the same pieces: the wrappers should cost only a few percent over zlib itself.

#define ZLIB_CONST
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <type_traits>

#include <benchmark/benchmark.h>

#include "plib/pblock.h"
#include "plib/pdeflate.h"
#include "plib/pgzip.h"
#include "plib/pinflate.h"
#include "plib/pstream.h"

namespace
{
constexpr size_t piece = 64 * 1024; // what a caller writes or reads at a time

// Counts what it is given, so that only compression and its wrapper are measured.
class CountingSink : public POutputStream
{
public:
    void write(const void*, size_t n) override { total += n; }
    bool isSeekable() override { return false; }
    void seek(int, int) override {}
    long tell() override { return 0; }
    size_t total = 0;
};

// 4 MiB of log-like text: words, numbers and time stamps.
const std::string& sample()
{
    static const std::string text = [] {
        static const char* const words[] = {"table ", "raise ", "fold ", "player ", "connected ", "pot ",
                                            "river ", "seat ",  "id=",   "chips ",  "timeout ",   "\n"};
        std::mt19937 rng(11);
        std::string s;
        while (s.size() < (4u << 20)) {
            s += words[rng() % 12];
            s += std::to_string(rng() % 100000);
            s += ' ';
        }
        return s;
    }();
    return text;
}

PBlock packedWith(int windowBits)
{
    z_stream zs = {};
    deflateInit2(&zs, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    PBlock out(deflateBound(&zs, sample().size()));
    zs.next_in = reinterpret_cast<const Bytef*>(sample().data());
    zs.avail_in = static_cast<uInt>(sample().size());
    zs.next_out = out.ptr();
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.cut(zs.total_out);
    deflateEnd(&zs);
    return out;
}

void rawDeflate(benchmark::State& state, int windowBits, size_t bufferSize)
{
    const std::string& data = sample();
    std::string out(bufferSize, '\0');
    for (auto _ : state) {
        z_stream zs = {};
        deflateInit2(&zs, static_cast<int>(state.range(0)), Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
        size_t total = 0;
        for (size_t at = 0; at < data.size(); at += piece) {
            zs.next_in = reinterpret_cast<const Bytef*>(data.data() + at);
            zs.avail_in = static_cast<uInt>(std::min(piece, data.size() - at));
            bool last = at + piece >= data.size();
            int err;
            do {
                zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
                zs.avail_out = static_cast<uInt>(bufferSize);
                err = deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
                total += bufferSize - zs.avail_out;
            } while (last ? err == Z_OK : zs.avail_out == 0);
        }
        deflateEnd(&zs);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void rawInflate(benchmark::State& state, int windowBits, size_t inputBlock)
{
    const PBlock packed = packedWith(windowBits);
    std::string out(piece, '\0');
    for (auto _ : state) {
        z_stream zs = {};
        inflateInit2(&zs, windowBits);
        size_t at = 0;
        size_t total = 0;
        int err = Z_OK;
        while (err == Z_OK) {
            zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
            zs.avail_out = piece;
            while (zs.avail_out > 0 && err == Z_OK) {
                if (zs.avail_in == 0) {
                    zs.next_in = packed.ptr() + at;
                    zs.avail_in = static_cast<uInt>(std::min(inputBlock, packed.size() - at));
                    at += zs.avail_in;
                }
                err = inflate(&zs, Z_NO_FLUSH);
            }
            total += piece - zs.avail_out;
        }
        inflateEnd(&zs);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sample().size()));
}

template <class Writer>
void wrapperWrite(benchmark::State& state)
{
    const std::string& data = sample();
    for (auto _ : state) {
        CountingSink sink;
        Writer w(sink, static_cast<int>(state.range(0)));
        for (size_t at = 0; at < data.size(); at += piece)
            w.write(data.data() + at, std::min(piece, data.size() - at));
        if constexpr (std::is_same_v<Writer, PDeflate>)
            w.flush();
        else
            w.close();
        benchmark::DoNotOptimize(sink.total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

template <class Reader>
void wrapperRead(benchmark::State& state, int windowBits)
{
    const PBlock packed = packedWith(windowBits);
    std::string out(piece, '\0');
    for (auto _ : state) {
        PMemInputStream source(packed);
        Reader r(source);
        size_t total = 0;
        while (size_t n = r.read(&out[0], piece))
            total += n;
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sample().size()));
}

void BM_RawZlibDeflate(benchmark::State& state)
{
    rawDeflate(state, 15, PDeflate::bufferSize);
}
void BM_PDeflate(benchmark::State& state)
{
    wrapperWrite<PDeflate>(state);
}
void BM_RawZlibGzipWrite(benchmark::State& state)
{
    rawDeflate(state, 16 + 15, 16384);
}
void BM_PGzipWriter(benchmark::State& state)
{
    wrapperWrite<PGzipWriter>(state);
}
void BM_RawZlibInflate(benchmark::State& state)
{
    rawInflate(state, 15, PInflate::bufferSize);
}
void BM_PInflate(benchmark::State& state)
{
    wrapperRead<PInflate>(state, 15);
}
void BM_RawZlibGzipRead(benchmark::State& state)
{
    rawInflate(state, 16 + 15, 16384);
}
void BM_PGzipReader(benchmark::State& state)
{
    wrapperRead<PGzipReader>(state, 16 + 15);
}
} // namespace

BENCHMARK(BM_RawZlibDeflate)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PDeflate)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawZlibGzipWrite)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PGzipWriter)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawZlibInflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PInflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawZlibGzipRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PGzipReader)->Unit(benchmark::kMillisecond);
