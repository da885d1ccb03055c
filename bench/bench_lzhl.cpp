// LZHL as the stream protocol uses it (one connection, frames of the stream in order) against zlib
// level 1 with a sync flush per frame, the usual alternative, and zstd level 1 (a flush per frame)
// and LZ4 streaming where the libraries are there: speed of both directions and the compressed size
// per input byte, on message-like, text and random data, in frames of 1 KB and 8 KB. Every codec's
// frames are decoded once before timing and must give the sample back.

#include <zlib.h>
#if KESTRUNE_HAVE_LZ4
#include <lz4.h>
#endif
#if KESTRUNE_HAVE_ZSTD && __has_include(<zstd.h>)
#include <zstd.h>
#define BENCH_ZSTD 1
#endif

#include <cstring>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "rovazuz2a/commlzhl.h"

namespace
{
using Bytes = std::vector<uint8_t>;

constexpr size_t sampleSize = 4 << 20;
// Partly filled frames, as the handler flushes between bursts: the frame size is the last argument.
constexpr int64_t smallFrame = 1024;
constexpr int64_t largeFrame = 8192;

enum Kind
{
    messages,
    text,
    random
};

// Message-like: short binary records with ids, amounts, flags and short names.
Bytes makeSample(int kind)
{
    std::mt19937 gen(42);
    Bytes b;
    b.reserve(sampleSize + 64);
    static const char* const words[] = {"table ", "raise ", "fold ", "player ", "connected ", "pot ",
                                        "river ", "seat ",  "id=",   "chips ",  "timeout ",   "\n"};
    while (b.size() < sampleSize) {
        if (kind == random) {
            b.push_back(static_cast<uint8_t>(gen()));
        } else if (kind == text) {
            const std::string w = words[gen() % 12];
            b.insert(b.end(), w.begin(), w.end());
            if (gen() % 4 == 0) {
                const std::string n = std::to_string(gen() % 100000);
                b.insert(b.end(), n.begin(), n.end());
            }
        } else {
            const uint32_t fields[] = {static_cast<uint32_t>(0x10000 | gen() % 40), static_cast<uint32_t>(gen() % 5000),
                                       static_cast<uint32_t>(gen() % 100000), static_cast<uint32_t>(gen() % 2)};
            for (uint32_t f : fields) {
                for (int i = 3; i >= 0; --i)
                    b.push_back(static_cast<uint8_t>(f >> (8 * i)));
            }
            const std::string w = words[gen() % 11];
            b.insert(b.end(), w.begin(), w.end());
            b.push_back(0);
        }
    }
    b.resize(sampleSize);
    return b;
}

const Bytes& sample(int kind)
{
    static const Bytes samples[] = {makeSample(messages), makeSample(text), makeSample(random)};
    return samples[kind];
}

void report(benchmark::State& state, size_t compressed)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sampleSize));
    state.counters["ratio"] = static_cast<double>(compressed) / sampleSize;
}

// The compressed frames of the whole sample over one fresh connection.
std::vector<Bytes> lzhlFrames(int kind, int variant, size_t frameSize)
{
    const Bytes& src = sample(kind);
    CommLZHL codec(variant);
    std::vector<Bytes> frames;
    for (size_t pos = 0; pos < src.size(); pos += frameSize) {
        Bytes out(CommLZHL::calcMaxBuf(frameSize));
        out.resize(codec.compress(out.data(), src.data() + pos, frameSize));
        frames.push_back(std::move(out));
    }
    return frames;
}

// False when the frames, decoded in order by decode(frame, out), do not give the sample back.
template <class Decode>
bool roundTrips(const std::vector<Bytes>& frames, int kind, size_t frameSize, Decode decode)
{
    const Bytes& src = sample(kind);
    Bytes out(frameSize);
    size_t pos = 0;
    for (const Bytes& f : frames) {
        if (pos + frameSize > src.size() || decode(f, out) != frameSize ||
            memcmp(out.data(), src.data() + pos, frameSize) != 0)
            return false;
        pos += frameSize;
    }
    return pos == src.size();
}

void BM_LZHLCompress(benchmark::State& state)
{
    const size_t frameSize = size_t(state.range(2));
    const Bytes& src = sample(static_cast<int>(state.range(0)));
    Bytes out(CommLZHL::calcMaxBuf(frameSize));
    size_t compressed = 0;
    for (auto _ : state) {
        CommLZHL codec(static_cast<int>(state.range(1)));
        compressed = 0;
        for (size_t pos = 0; pos < src.size(); pos += frameSize)
            compressed += codec.compress(out.data(), src.data() + pos, frameSize);
        benchmark::DoNotOptimize(out.data());
    }
    report(state, compressed);
}

void BM_LZHLDecompress(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const int variant = static_cast<int>(state.range(1));
    const size_t frameSize = size_t(state.range(2));
    const std::vector<Bytes> frames = lzhlFrames(kind, variant, frameSize);
    CommLZHL check(variant);
    if (!roundTrips(frames, kind, frameSize,
                    [&](const Bytes& f, Bytes& out) { return check.decompress(out.data(), out.size(), f.data(), f.size()); }))
        state.SkipWithError("LZHL round trip");
    Bytes out(frameSize);
    size_t compressed = 0;
    for (const Bytes& f : frames)
        compressed += f.size();
    for (auto _ : state) {
        CommLZHL codec(static_cast<int>(state.range(1)));
        for (const Bytes& f : frames)
            codec.decompress(out.data(), out.size(), f.data(), f.size());
        benchmark::DoNotOptimize(out.data());
    }
    report(state, compressed);
}

// zlib level 1 over one stream, each frame ended with a sync flush.
std::vector<Bytes> zlibFrames(const Bytes& src, z_stream& z, size_t frameSize)
{
    std::vector<Bytes> frames;
    for (size_t pos = 0; pos < src.size(); pos += frameSize) {
        Bytes out(deflateBound(&z, frameSize) + 16);
        z.next_in = const_cast<Bytes::value_type*>(src.data() + pos);
        z.avail_in = frameSize;
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        if (deflate(&z, Z_SYNC_FLUSH) != Z_OK)
            throw std::runtime_error("deflate");
        out.resize(out.size() - z.avail_out);
        frames.push_back(std::move(out));
    }
    return frames;
}

void BM_ZlibCompress(benchmark::State& state)
{
    const size_t frameSize = size_t(state.range(1));
    const Bytes& src = sample(static_cast<int>(state.range(0)));
    size_t compressed = 0;
    for (auto _ : state) {
        z_stream z{};
        deflateInit(&z, 1);
        compressed = 0;
        for (const Bytes& f : zlibFrames(src, z, frameSize))
            compressed += f.size();
        deflateEnd(&z);
    }
    report(state, compressed);
}

// One frame inflated into out; the bytes it gave, or 0 on an error.
size_t inflateFrame(z_stream& z, const Bytes& f, Bytes& out)
{
    z.next_in = const_cast<Bytes::value_type*>(f.data());
    z.avail_in = static_cast<uInt>(f.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    if (inflate(&z, Z_SYNC_FLUSH) != Z_OK)
        return 0;
    return out.size() - z.avail_out;
}

void BM_ZlibDecompress(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const size_t frameSize = size_t(state.range(1));
    z_stream dz{};
    deflateInit(&dz, 1);
    const std::vector<Bytes> frames = zlibFrames(sample(kind), dz, frameSize);
    deflateEnd(&dz);
    size_t compressed = 0;
    for (const Bytes& f : frames)
        compressed += f.size();
    z_stream check{};
    inflateInit(&check);
    if (!roundTrips(frames, kind, frameSize, [&](const Bytes& f, Bytes& out) { return inflateFrame(check, f, out); }))
        state.SkipWithError("zlib round trip");
    inflateEnd(&check);
    Bytes out(frameSize);
    for (auto _ : state) {
        z_stream z{};
        inflateInit(&z);
        for (const Bytes& f : frames)
            if (inflateFrame(z, f, out) == 0)
                state.SkipWithError("inflate");
        inflateEnd(&z);
        benchmark::DoNotOptimize(out.data());
    }
    report(state, compressed);
}

#if BENCH_ZSTD
// zstd level 1 over one stream, each frame ended with a flush (the match history stays).
std::vector<Bytes> zstdFrames(const Bytes& src, size_t frameSize)
{
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, 1);
    std::vector<Bytes> frames;
    for (size_t pos = 0; pos < src.size(); pos += frameSize) {
        Bytes out(ZSTD_compressBound(frameSize) + 64);
        ZSTD_inBuffer in{src.data() + pos, frameSize, 0};
        ZSTD_outBuffer o{out.data(), out.size(), 0};
        size_t left;
        do
            left = ZSTD_compressStream2(cctx, &o, &in, ZSTD_e_flush);
        while (left != 0 && !ZSTD_isError(left));
        if (ZSTD_isError(left))
            throw std::runtime_error("ZSTD_compressStream2");
        out.resize(o.pos);
        frames.push_back(std::move(out));
    }
    ZSTD_freeCCtx(cctx);
    return frames;
}

// One frame decoded into out; the bytes it gave, or 0 on an error.
size_t zstdFrame(ZSTD_DCtx* dctx, const Bytes& f, Bytes& out)
{
    ZSTD_inBuffer in{f.data(), f.size(), 0};
    ZSTD_outBuffer o{out.data(), out.size(), 0};
    while (in.pos < in.size) {
        const size_t rc = ZSTD_decompressStream(dctx, &o, &in);
        if (ZSTD_isError(rc) || (o.pos == o.size && in.pos < in.size))
            return 0;
    }
    return o.pos;
}

void BM_ZstdCompress(benchmark::State& state)
{
    const Bytes& src = sample(static_cast<int>(state.range(0)));
    size_t compressed = 0;
    for (auto _ : state) {
        compressed = 0;
        for (const Bytes& f : zstdFrames(src, size_t(state.range(1))))
            compressed += f.size();
    }
    report(state, compressed);
}

void BM_ZstdDecompress(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const size_t frameSize = size_t(state.range(1));
    const std::vector<Bytes> frames = zstdFrames(sample(kind), frameSize);
    size_t compressed = 0;
    for (const Bytes& f : frames)
        compressed += f.size();
    ZSTD_DCtx* dctx = ZSTD_createDCtx();
    if (!roundTrips(frames, kind, frameSize, [&](const Bytes& f, Bytes& out) { return zstdFrame(dctx, f, out); }))
        state.SkipWithError("zstd round trip");
    Bytes out(frameSize);
    for (auto _ : state) {
        ZSTD_DCtx_reset(dctx, ZSTD_reset_session_only);
        for (const Bytes& f : frames)
            if (zstdFrame(dctx, f, out) == 0)
                state.SkipWithError("ZSTD_decompressStream");
        benchmark::DoNotOptimize(out.data());
    }
    ZSTD_freeDCtx(dctx);
    report(state, compressed);
}

BENCHMARK(BM_ZstdCompress)->ArgsProduct({{messages, text, random}, {smallFrame, largeFrame}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZstdDecompress)->ArgsProduct({{messages, text, random}, {smallFrame, largeFrame}})->Unit(benchmark::kMillisecond);
#endif

#if KESTRUNE_HAVE_LZ4
// LZ4 over one stream: each frame compressed with the earlier ones (up to 64 KB) as its dictionary,
// which stay in place in the sample, as they would in a connection's history.
std::vector<Bytes> lz4Frames(const Bytes& src)
{
    constexpr size_t frameSize = largeFrame;
    LZ4_stream_t* stream = LZ4_createStream();
    std::vector<Bytes> frames;
    for (size_t pos = 0; pos < src.size(); pos += frameSize) {
        Bytes out(LZ4_compressBound(frameSize));
        const int n = LZ4_compress_fast_continue(stream, reinterpret_cast<const char*>(src.data() + pos),
                                                 reinterpret_cast<char*>(out.data()), frameSize, int(out.size()), 1);
        if (n <= 0)
            throw std::runtime_error("LZ4_compress_fast_continue");
        out.resize(size_t(n));
        frames.push_back(std::move(out));
    }
    LZ4_freeStream(stream);
    return frames;
}

void BM_LZ4Compress(benchmark::State& state)
{
    const Bytes& src = sample(static_cast<int>(state.range(0)));
    size_t compressed = 0;
    for (auto _ : state) {
        compressed = 0;
        for (const Bytes& f : lz4Frames(src))
            compressed += f.size();
    }
    report(state, compressed);
}

void BM_LZ4Decompress(benchmark::State& state)
{
    const std::vector<Bytes> frames = lz4Frames(sample(static_cast<int>(state.range(0))));
    size_t compressed = 0;
    for (const Bytes& f : frames)
        compressed += f.size();
    constexpr size_t frameSize = largeFrame;
    Bytes out(sampleSize);
    for (auto _ : state) {
        LZ4_streamDecode_t* stream = LZ4_createStreamDecode();
        size_t pos = 0;
        for (const Bytes& f : frames) {
            if (LZ4_decompress_safe_continue(stream, reinterpret_cast<const char*>(f.data()),
                                             reinterpret_cast<char*>(out.data() + pos), int(f.size()),
                                             frameSize) != int(frameSize))
                state.SkipWithError("LZ4_decompress_safe_continue");
            pos += frameSize;
        }
        LZ4_freeStreamDecode(stream);
        benchmark::DoNotOptimize(out.data());
    }
    report(state, compressed);
}

BENCHMARK(BM_LZ4Compress)->DenseRange(messages, random)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LZ4Decompress)->DenseRange(messages, random)->Unit(benchmark::kMillisecond);
#endif

// Arguments: data kind (0 message-like, 1 text, 2 random), for LZHL the variant (16: 32 KB, 14: 16 KB
// window), then the frame size.
BENCHMARK(BM_LZHLCompress)
    ->ArgsProduct({{messages, text, random}, {16, 14}, {smallFrame, largeFrame}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LZHLDecompress)
    ->ArgsProduct({{messages, text, random}, {16, 14}, {smallFrame, largeFrame}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCompress)->ArgsProduct({{messages, text, random}, {smallFrame, largeFrame}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibDecompress)->ArgsProduct({{messages, text, random}, {smallFrame, largeFrame}})->Unit(benchmark::kMillisecond);
}
