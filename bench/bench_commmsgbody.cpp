// Composing and parsing a representative message body (two routed ids, five strings, a 256-byte
// block and one nested body) against a plain memcpy of the same wire bytes and a naive
// std::vector<uint8_t> encoder. Each benchmark reports the heap allocations made per message.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/benchallocations.h"

#include "rovazuz2a/commmsgbody.h"

namespace
{
const char* const texts[] = {"player_one", "Table 42 - NL Hold'em 0.50/1", "en_US",
                             "Welcome back! Your seat is reserved for 60 seconds.", "2.19.4-linux"};
constexpr size_t blockSize = 256;
constexpr uint32_t recvId = 0x11111111;
constexpr uint32_t sendId = 0x22222222;

struct Payload
{
    uint8_t block[blockSize];
    Payload()
    {
        for (size_t i = 0; i < blockSize; ++i)
            block[i] = static_cast<uint8_t>(i * 7);
    }
};
const Payload payload;

void composeRepresentative(CommMsgBody& body)
{
    CommMsgBody nested;
    nested.composeUINT32(1500).composeBOOL(true).composeString("chips");
    body.composeUINT32(recvId).composeUINT32(sendId);
    for (const char* text : texts)
        body.composeString(text);
    body.composePBlock(payload.block, blockSize).composeMsgBody(nested);
}

// Reads everything back in place, as a message handler does; the nested body is copied out.
uint64_t parseRepresentative(const CommMsgBody& body)
{
    CommMsgParser parser(body);
    uint32_t a, b;
    parser.parseUINT32(a).parseUINT32(b);
    uint64_t sum = a + b;
    for (size_t i = 0; i < sizeof texts / sizeof texts[0]; ++i) {
        const char* s;
        parser.parseString(s);
        sum += static_cast<uint8_t>(s[0]);
    }
    const uint8_t* block;
    size_t n;
    parser._parseVarBlock(block, n);
    CommMsgBody nested;
    parser.parseMsgBody(nested);
    CommMsgParser inner(nested);
    uint32_t chips;
    const char* unit;
    bool flag;
    inner.parseUINT32(chips).parseBOOL(flag).parseString(unit);
    return sum + block[n - 1] + chips + flag + parser.parseEnded();
}

// The naive encoder: a vector grown by push_back, one byte at a time.
struct NaiveEncoder
{
    std::vector<uint8_t> bytes;

    void byte(uint8_t v) { bytes.push_back(v); }
    void u32(uint32_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            byte(static_cast<uint8_t>(v >> shift));
    }
    void string(const char* s)
    {
        bytes.insert(bytes.end(), s, s + strlen(s) + 1);
    }
    void block(const uint8_t* p, size_t n)
    {
        u32(static_cast<uint32_t>(n));
        bytes.insert(bytes.end(), p, p + n);
    }
};

struct NaiveDecoder
{
    const std::vector<uint8_t>& bytes;
    size_t pos = 0;

    const uint8_t* take(size_t n)
    {
        if (bytes.size() - pos < n)
            throw std::runtime_error("short message");
        const uint8_t* p = bytes.data() + pos;
        pos += n;
        return p;
    }
    uint32_t u32() { return read_u32_be(take(4)); }
    const char* string()
    {
        const void* nul = memchr(bytes.data() + pos, 0, bytes.size() - pos);
        if (!nul)
            throw std::runtime_error("unterminated string");
        const char* s = reinterpret_cast<const char*>(bytes.data() + pos);
        pos = static_cast<const uint8_t*>(nul) - bytes.data() + 1;
        return s;
    }
};

std::vector<uint8_t> naiveCompose()
{
    NaiveEncoder nested;
    nested.u32(1500);
    nested.byte(1);
    nested.string("chips");

    NaiveEncoder e;
    e.u32(recvId);
    e.u32(sendId);
    for (const char* text : texts)
        e.string(text);
    e.block(payload.block, blockSize);
    e.byte(0xFF);
    e.u32(static_cast<uint32_t>(nested.bytes.size()));
    e.bytes.insert(e.bytes.end(), nested.bytes.begin(), nested.bytes.end());
    return std::move(e.bytes);
}

uint64_t naiveParse(const std::vector<uint8_t>& bytes)
{
    NaiveDecoder d{bytes};
    uint64_t sum = d.u32();
    sum += d.u32();
    for (size_t i = 0; i < sizeof texts / sizeof texts[0]; ++i)
        sum += static_cast<uint8_t>(d.string()[0]);
    const uint32_t n = d.u32();
    const uint8_t* block = d.take(n);
    d.take(1);
    const uint32_t nestedSize = d.u32();
    const uint8_t* nestedBytes = d.take(nestedSize);
    std::vector<uint8_t> nested(nestedBytes, nestedBytes + nestedSize);
    NaiveDecoder inner{nested};
    sum += inner.u32();
    sum += *inner.take(1);
    sum += static_cast<uint8_t>(inner.string()[0]);
    return sum + block[n - 1];
}

// Runs the loop and reports its heap allocations per iteration.
template <typename Body>
void measure(benchmark::State& state, size_t bytesPerMessage, Body body)
{
    const uint64_t before = benchAllocations.load(std::memory_order_relaxed);
    for (auto _ : state)
        body();
    const uint64_t made = benchAllocations.load(std::memory_order_relaxed) - before;
    state.counters["allocs/msg"] = benchmark::Counter(static_cast<double>(made) / state.iterations());
    state.SetBytesProcessed(state.iterations() * bytesPerMessage);
}

size_t wireSize()
{
    CommMsgBody body;
    composeRepresentative(body);
    return body._size();
}

void CommMsgBodyComposeParse(benchmark::State& state)
{
    measure(state, wireSize(), [] {
        CommMsgBody body;
        composeRepresentative(body);
        benchmark::DoNotOptimize(parseRepresentative(body));
    });
}

void CommMsgBodyCompose(benchmark::State& state)
{
    measure(state, wireSize(), [] {
        CommMsgBody body;
        composeRepresentative(body);
        benchmark::DoNotOptimize(body._readPtr());
    });
}

void CommMsgBodyParse(benchmark::State& state)
{
    CommMsgBody body;
    composeRepresentative(body);
    measure(state, body._size(), [&body] { benchmark::DoNotOptimize(parseRepresentative(body)); });
}

// The floor: copying the finished wire bytes into a buffer that is already there.
void MemcpyOfTheWireBytes(benchmark::State& state)
{
    CommMsgBody body;
    composeRepresentative(body);
    std::vector<uint8_t> target(body._size());
    measure(state, body._size(), [&] {
        memcpy(target.data(), body._readPtr(), body._size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    });
}

void NaiveVectorComposeParse(benchmark::State& state)
{
    measure(state, wireSize(), [] {
        std::vector<uint8_t> bytes = naiveCompose();
        benchmark::DoNotOptimize(naiveParse(bytes));
    });
}
} // namespace

BENCHMARK(CommMsgBodyComposeParse);
BENCHMARK(CommMsgBodyCompose);
BENCHMARK(CommMsgBodyParse);
BENCHMARK(MemcpyOfTheWireBytes);
BENCHMARK(NaiveVectorComposeParse);
