// Composing and parsing a representative message body (two routed ids, five strings, a 256-byte
// block and one nested body) against a plain memcpy of the same wire bytes and a naive
// std::vector<uint8_t> encoder. Then a typed message (3 INT32, 2 INT64, 2 short strings, a
// 200-byte block, a nested body of 4 fields; fresh bodies, and bodies kept and cleared between
// messages) and a message of 1000 entries (INT32, INT64, string), composed and read back whole,
// against protobuf (serialize + parse into reused messages) and FlatBuffers (build with a reused
// builder + verify + read) where their libraries are there; every run checks the sum of what it
// read. Each benchmark reports the heap allocations made per message.
#if KESTRUNE_HAVE_PROTOBUF && __has_include(<google/protobuf/message.h>)
#include "benchmsg.pb.h"
#define BENCH_PROTOBUF 1
#endif
#if KESTRUNE_HAVE_FLATBUFFERS && __has_include(<flatbuffers/flatbuffers.h>)
#include "benchmsg_generated.h"
#define BENCH_FLATBUFFERS 1
#endif

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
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

// The typed message and the entries, the same values for every encoding.
struct Typed
{
    int32_t table = 42, hand = 1234567, round = 3;
    int64_t pot = 123456789012, stamp = 1700000000123;
    const char* player = "player_one";
    const char* locale = "en_US";
    int32_t chips = 1500, seat = 7;
    bool flag = true;
    const char* unit = "chips";
};
const Typed typed;
constexpr size_t typedBlock = 200;
constexpr int entryCount = 1000;

const std::vector<std::string>& entryNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (int i = 0; i < entryCount; ++i)
            v.push_back("seat-" + std::to_string(i));
        return v;
    }();
    return names;
}

// What a reader of the typed message sums up: every number, the strings' lengths, the block's
// last byte.
uint64_t typedSum(int64_t a, int64_t b, int64_t c, int64_t d, int64_t e, size_t s1, size_t s2, uint8_t last,
                  int64_t chips, int64_t seat, bool flag, size_t unit)
{
    return uint64_t(a + b + c + d + e + chips + seat + flag) + s1 + s2 + last + unit;
}

uint64_t expectedTyped()
{
    return typedSum(typed.table, typed.hand, typed.round, typed.pot, typed.stamp, strlen(typed.player),
                    strlen(typed.locale), payload.block[typedBlock - 1], typed.chips, typed.seat, typed.flag,
                    strlen(typed.unit));
}

uint64_t expectedEntries()
{
    uint64_t sum = 0;
    for (int i = 0; i < entryCount; ++i)
        sum += uint64_t(i) + uint64_t(i) * 1000003 + entryNames()[size_t(i)].size();
    return sum;
}

// Times compose + read; the result is checked first and after the loop.
template <typename Run>
void compareRun(benchmark::State& state, uint64_t expected, Run run)
{
    if (run() != expected) {
        state.SkipWithError("wrong result");
        return;
    }
    uint64_t last = 0;
    measure(state, 0, [&] {
        last = run();
        benchmark::DoNotOptimize(last);
    });
    if (last != expected)
        state.SkipWithError("wrong result");
}

// The typed message through the bodies given: the nested body, the message and the copy the reader
// takes of the nested body.
uint64_t commMsgBodyTyped(CommMsgBody& nested, CommMsgBody& body, CommMsgBody& inner)
{
    nested.composeINT32(typed.chips).composeINT32(typed.seat).composeBOOL(typed.flag).composeString(typed.unit);
    body.composeINT32(typed.table).composeINT32(typed.hand).composeINT32(typed.round);
    body.composeINT64(typed.pot).composeINT64(typed.stamp).composeString(typed.player).composeString(typed.locale);
    body.composePBlock(payload.block, typedBlock).composeMsgBody(nested);

    CommMsgParser parser(body);
    int32_t a, b, c, chips, seat;
    int64_t d, e;
    const char *player, *locale, *unit;
    const uint8_t* block;
    size_t n;
    bool flag;
    parser.parseINT32(a).parseINT32(b).parseINT32(c).parseINT64(d).parseINT64(e).parseString(player).parseString(locale);
    parser._parseVarBlock(block, n).parseMsgBody(inner);
    CommMsgParser(inner).parseINT32(chips).parseINT32(seat).parseBOOL(flag).parseString(unit);
    return typedSum(a, b, c, d, e, strlen(player), strlen(locale), block[n - 1], chips, seat, flag, strlen(unit));
}

uint64_t commMsgBodyEntries()
{
    CommMsgBody body;
    body.composeUINT32(entryCount);
    for (int i = 0; i < entryCount; ++i)
        body.composeINT32(i).composeINT64(int64_t(i) * 1000003).composeString(entryNames()[size_t(i)].c_str());
    CommMsgParser parser(body);
    uint32_t count;
    parser.parseUINT32(count);
    uint64_t sum = 0;
    for (uint32_t k = 0; k < count; ++k) {
        int32_t id;
        int64_t amount;
        const char* name;
        parser.parseINT32(id).parseINT64(amount).parseString(name);
        sum += uint64_t(id) + uint64_t(amount) + strlen(name);
    }
    return sum;
}

// Fresh bodies for every message, as message handlers compose them.
void TypedCommMsgBody(benchmark::State& state)
{
    compareRun(state, expectedTyped(), [] {
        CommMsgBody nested, body, inner;
        return commMsgBodyTyped(nested, body, inner);
    });
}

// The bodies kept and cleared between messages, as the other encoders here keep their builder or
// messages: their buffers are reused and no allocation is left.
void TypedCommMsgBodyReused(benchmark::State& state)
{
    CommMsgBody nested, body, inner;
    compareRun(state, expectedTyped(), [&] {
        nested.clear();
        body.clear();
        return commMsgBodyTyped(nested, body, inner);
    });
}

void EntriesCommMsgBody(benchmark::State& state)
{
    compareRun(state, expectedEntries(), commMsgBodyEntries);
}

#if BENCH_PROTOBUF
void TypedProtobuf(benchmark::State& state)
{
    kestrune_bench::Representative out, in;
    std::string wire;
    compareRun(state, expectedTyped(), [&] {
        out.set_table(typed.table);
        out.set_hand(typed.hand);
        out.set_round(typed.round);
        out.set_pot(typed.pot);
        out.set_stamp(typed.stamp);
        out.set_player(typed.player);
        out.set_locale(typed.locale);
        out.set_block(payload.block, typedBlock);
        kestrune_bench::Nested* nested = out.mutable_nested();
        nested->set_chips(typed.chips);
        nested->set_seat(typed.seat);
        nested->set_flag(typed.flag);
        nested->set_unit(typed.unit);
        out.SerializeToString(&wire);
        if (!in.ParseFromString(wire))
            return uint64_t(0);
        const kestrune_bench::Nested& n = in.nested();
        return typedSum(in.table(), in.hand(), in.round(), in.pot(), in.stamp(), in.player().size(),
                        in.locale().size(), uint8_t(in.block().back()), n.chips(), n.seat(), n.flag(), n.unit().size());
    });
}

void EntriesProtobuf(benchmark::State& state)
{
    kestrune_bench::Entries out, in;
    std::string wire;
    compareRun(state, expectedEntries(), [&] {
        out.Clear();
        for (int i = 0; i < entryCount; ++i) {
            kestrune_bench::Entry* entry = out.add_entries();
            entry->set_id(i);
            entry->set_amount(int64_t(i) * 1000003);
            entry->set_name(entryNames()[size_t(i)]);
        }
        out.SerializeToString(&wire);
        if (!in.ParseFromString(wire))
            return uint64_t(0);
        uint64_t sum = 0;
        for (const kestrune_bench::Entry& entry : in.entries())
            sum += uint64_t(entry.id()) + uint64_t(entry.amount()) + entry.name().size();
        return sum;
    });
}

BENCHMARK(TypedProtobuf);
BENCHMARK(EntriesProtobuf);
#endif

#if BENCH_FLATBUFFERS
namespace fb = kestrune_bench::fb;

void TypedFlatBuffers(benchmark::State& state)
{
    flatbuffers::FlatBufferBuilder builder(1024);
    compareRun(state, expectedTyped(), [&] {
        builder.Clear();
        const auto unit = builder.CreateString(typed.unit);
        const auto nested = fb::CreateNested(builder, typed.chips, typed.seat, typed.flag, unit);
        const auto player = builder.CreateString(typed.player);
        const auto locale = builder.CreateString(typed.locale);
        const auto block = builder.CreateVector(payload.block, typedBlock);
        builder.Finish(fb::CreateRepresentative(builder, typed.table, typed.hand, typed.round, typed.pot,
                                                typed.stamp, player, locale, block, nested));
        flatbuffers::Verifier verifier(builder.GetBufferPointer(), builder.GetSize());
        if (!verifier.VerifyBuffer<fb::Representative>(nullptr))
            return uint64_t(0);
        const fb::Representative* r = flatbuffers::GetRoot<fb::Representative>(builder.GetBufferPointer());
        const fb::Nested* n = r->nested();
        return typedSum(r->table_id(), r->hand(), r->round(), r->pot(), r->stamp(), r->player()->size(),
                        r->locale()->size(), r->block()->Get(typedBlock - 1), n->chips(), n->seat(), n->flag(),
                        n->unit()->size());
    });
}

void EntriesFlatBuffers(benchmark::State& state)
{
    flatbuffers::FlatBufferBuilder builder(64 * 1024);
    std::vector<flatbuffers::Offset<fb::Entry>> entries(entryCount);
    compareRun(state, expectedEntries(), [&] {
        builder.Clear();
        for (int i = 0; i < entryCount; ++i) {
            const auto name = builder.CreateString(entryNames()[size_t(i)]);
            entries[size_t(i)] = fb::CreateEntry(builder, i, int64_t(i) * 1000003, name);
        }
        builder.Finish(fb::CreateEntries(builder, builder.CreateVector(entries)));
        flatbuffers::Verifier verifier(builder.GetBufferPointer(), builder.GetSize());
        if (!verifier.VerifyBuffer<fb::Entries>(nullptr))
            return uint64_t(0);
        uint64_t sum = 0;
        for (const fb::Entry* entry : *flatbuffers::GetRoot<fb::Entries>(builder.GetBufferPointer())->entries())
            sum += uint64_t(entry->id()) + uint64_t(entry->amount()) + entry->name()->size();
        return sum;
    });
}

BENCHMARK(TypedFlatBuffers);
BENCHMARK(EntriesFlatBuffers);
#endif
} // namespace

BENCHMARK(CommMsgBodyComposeParse);
BENCHMARK(CommMsgBodyCompose);
BENCHMARK(CommMsgBodyParse);
BENCHMARK(MemcpyOfTheWireBytes);
BENCHMARK(NaiveVectorComposeParse);
BENCHMARK(TypedCommMsgBody);
BENCHMARK(TypedCommMsgBodyReused);
BENCHMARK(EntriesCommMsgBody);
