// The parse of a player-status reply (7101) with a full status block and 8 actions, as the
// session reads it (head, block from its nested body, count, pre-scan, actions), against the same
// fields read by hand from the raw bytes with big-endian loads into the same records: what one
// would write without the message body's parser. The results are checked equal before timing.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "bench/benchallocations.h"
#include "gui/errorreply.h"
#include "gui/playerstatusreply.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
constexpr uint32_t actionCount = 8;

// The reply's bytes, written field by field.
class Bytes
{
public:
    Bytes& u8(uint8_t v)
    {
        out.push_back(static_cast<char>(v));
        return *this;
    }
    Bytes& u16(uint16_t v) { return u8(v >> 8).u8(v & 0xFF); }
    Bytes& u32(uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
    Bytes& u64(uint64_t v) { return u32(static_cast<uint32_t>(v >> 32)).u32(static_cast<uint32_t>(v)); }
    Bytes& str(const char* s)
    {
        out.append(s, strlen(s) + 1);
        return *this;
    }
    Bytes& nested(const Bytes& inner) { return u8(0xFF).u32(static_cast<uint32_t>(inner.out.size())).raw(inner.out); }
    Bytes& raw(const std::string& data)
    {
        out += data;
        return *this;
    }
    std::string out;
};

std::string replyBytes()
{
    Bytes entry;
    entry.str("bonus").u64(1).u64(2);
    Bytes block;
    block.u32(0x3C).u32(0x100).u64(0x1000000000).u32(0x8000000).u64(uint64_t{1} << 55);
    block.u16(2026).u8(12).u8(17).u8(10).u8(30).u8(0).u8(4).u64(0).u64(5).str("ABCDE").u32(0).str("DE").u32(0);
    block.u32(2).nested(entry).nested(entry).str("Farm User").u64(0).u64(99).u32(7).str("farm.user@kestrune.test");
    block.str("").str("").str("F").u32(0).str("12 Main Street").str("Back House").str("Townsville").str("BY");
    block.str("12345").u32(0).str("Anna").str("Leeward").str("account text").u64(0);
    Bytes reply;
    reply.u16(0).nested(block).u32(actionCount);
    const uint32_t types[actionCount] = {1, 6, 8, 4, 5, 7, 8, 2};
    for (uint32_t type : types) {
        Bytes body;
        if (type == 1)
            body.u32(0x4000).u32(1).u32(120).str("Please move your account");
        else if (type == 6)
            body.u32(0x4000).u32(9);
        else if (type == 8)
            body.str("A message from the regulator");
        reply.u32(type).nested(body);
    }
    return reply.out;
}

struct Parsed
{
    PlayerStatusBlock block;
    PlayerStatusAction actions[actionCount];
    bool confirms = false;
};

void parseWithParser(const CommMsgBody& body, Parsed& out)
{
    CommMsgParser parser(body);
    if (ErrorReply::parse(parser).failed())
        return;
    CommMsgBody blockBody;
    parser.parseMsgBody(blockBody);
    CommMsgParser blockParser(blockBody);
    out.block.parse(blockParser);
    uint32_t count = 0;
    parser.parseUINT32(count);
    out.confirms = playerStatusConfirmsAtOnce(parser, count);
    for (uint32_t i = 0; i < count && i < actionCount; ++i) {
        out.actions[i] = PlayerStatusAction();
        out.actions[i].parse(parser);
    }
}

// The hand-written reader: bounds checked, big-endian loads, texts up to their zero.
class Raw
{
public:
    Raw(const char* p_, size_t n) : p(p_), end(p_ + n) {}
    uint32_t u32()
    {
        uint32_t v;
        take(v, 4);
        return ntohl(v);
    }
    uint16_t u16()
    {
        uint16_t v;
        take(v, 2);
        return ntohs(v);
    }
    uint64_t u64()
    {
        const uint64_t high = u32();
        return high << 32 | u32();
    }
    uint8_t u8()
    {
        uint8_t v;
        take(v, 1);
        return v;
    }
    void str(PString& s)
    {
        const char* zero = static_cast<const char*>(memchr(p, 0, static_cast<size_t>(end - p)));
        if (!zero)
            throw std::runtime_error("short");
        s.assignN(p, zero - p);
        p = zero + 1;
    }
    Raw nested()
    {
        if (u8() != 0xFF)
            throw std::runtime_error("not nested");
        const uint32_t n = u32();
        if (static_cast<size_t>(end - p) < n)
            throw std::runtime_error("short");
        Raw inner(p, n);
        p += n;
        return inner;
    }
    bool ended() const { return p == end; }
    void skip(size_t n) { p += n; }

private:
    template<class T>
    void take(T& v, size_t n)
    {
        if (static_cast<size_t>(end - p) < n)
            throw std::runtime_error("short");
        ::memcpy(&v, p, n);
        p += n;
    }
    const char* p;
    const char* end;
};

void parseByHand(const std::string& bytes, Parsed& out)
{
    Raw r(bytes.data(), bytes.size());
    if (r.u16() != 0)
        return;
    Raw b = r.nested();
    PlayerStatusBlock& k = out.block;
    PString ignored;
    k.clientFlags = b.u32();
    k.w1 = b.u32();
    k.w2 = b.u64();
    k.w5 = b.u32();
    k.w6 = b.u64();
    k.serverTime1._year = b.u16();
    k.serverTime1._month = b.u8();
    k.serverTime1._day = b.u8();
    k.serverTime1._hour = b.u8();
    k.serverTime1._minute = b.u8();
    k.serverTime1._second = b.u8();
    k.serverTime1._wday = b.u8();
    b.skip(8);
    k.w7 = b.u64();
    b.str(k.accountCode);
    b.u32();
    b.str(k.country);
    b.u32();
    k.entryCount = b.u32();
    for (uint32_t i = 0; i < k.entryCount; ++i) {
        Raw e = b.nested();
        e.str(ignored);
        e.u64();
        e.u64();
    }
    b.str(k.userId);
    b.u64();
    k.accountValue = b.u64();
    k.pictureId = b.u32();
    b.str(k.email);
    b.str(ignored);
    b.str(ignored);
    b.str(k.gender);
    b.u32();
    b.str(k.street);
    b.str(k.street2);
    b.str(k.city);
    b.str(k.state);
    b.str(k.postalCode);
    b.u32();
    b.str(k.firstName);
    b.str(k.lastName);
    b.str(k.accountText);
    if (!b.ended())
        b.u64();
    const uint32_t count = r.u32();
    out.confirms = true;
    for (uint32_t i = 0; i < count && i < actionCount; ++i) {
        PlayerStatusAction& a = out.actions[i];
        a = PlayerStatusAction();
        a.type = r.u32();
        Raw f = r.nested();
        if (a.blocksConfirmation())
            out.confirms = false;
        if (a.type == 1) {
            a.targetSite = f.u32();
            a.migrationFlags = f.u32();
            a.minClientVersion = f.u32();
            if (!f.ended())
                f.str(a.text);
        } else if (a.type == 6) {
            a.targetSite = f.u32();
            a.hasMigrationFlags = !f.ended();
            if (a.hasMigrationFlags)
                a.migrationFlags = f.u32();
        } else if (a.type == 8) {
            f.str(a.text);
        }
    }
}

bool same(const Parsed& a, const Parsed& b)
{
    const PlayerStatusBlock& x = a.block;
    const PlayerStatusBlock& y = b.block;
    bool equal = a.confirms == b.confirms && x.clientFlags == y.clientFlags && x.w1 == y.w1 && x.w2 == y.w2 &&
                 x.w5 == y.w5 && x.w6 == y.w6 && x.w7 == y.w7 && x.serverTime1 == y.serverTime1 &&
                 x.entryCount == y.entryCount && x.accountValue == y.accountValue && x.pictureId == y.pictureId;
    for (const PString PlayerStatusBlock::*text :
         {&PlayerStatusBlock::accountCode, &PlayerStatusBlock::country, &PlayerStatusBlock::userId,
          &PlayerStatusBlock::email, &PlayerStatusBlock::gender, &PlayerStatusBlock::street,
          &PlayerStatusBlock::street2, &PlayerStatusBlock::city, &PlayerStatusBlock::state,
          &PlayerStatusBlock::postalCode, &PlayerStatusBlock::firstName, &PlayerStatusBlock::lastName,
          &PlayerStatusBlock::accountText})
        equal = equal && x.*text == y.*text;
    for (uint32_t i = 0; i < actionCount; ++i) {
        const PlayerStatusAction& p = a.actions[i];
        const PlayerStatusAction& q = b.actions[i];
        equal = equal && p.type == q.type && p.targetSite == q.targetSite && p.migrationFlags == q.migrationFlags &&
                p.hasMigrationFlags == q.hasMigrationFlags && p.minClientVersion == q.minClientVersion &&
                p.text == q.text;
    }
    return equal;
}

void BM_ParsePlayerStatusReply(benchmark::State& state)
{
    const std::string bytes = replyBytes();
    CommMsgBody body;
    body._composeFixedBlock(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    Parsed parsed;
    Parsed byHand;
    parseWithParser(body, parsed);
    parseByHand(bytes, byHand);
    if (!same(parsed, byHand) || parsed.block.fieldsRead != PlayerStatusBlock::lastField ||
        parsed.actions[7].type != 2 || parsed.confirms)
        state.SkipWithError("the parser does not read the reply's fields");
    const uint64_t before = benchAllocations.load();
    for (auto _ : state) {
        parseWithParser(body, parsed);
        benchmark::DoNotOptimize(&parsed);
    }
    state.counters["allocations_per_op"] =
        static_cast<double>(benchAllocations.load() - before) / static_cast<double>(state.iterations());
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

void BM_ParseByHand(benchmark::State& state)
{
    const std::string bytes = replyBytes();
    Parsed parsed;
    const uint64_t before = benchAllocations.load();
    for (auto _ : state) {
        parseByHand(bytes, parsed);
        benchmark::DoNotOptimize(&parsed);
    }
    state.counters["allocations_per_op"] =
        static_cast<double>(benchAllocations.load() - before) / static_cast<double>(state.iterations());
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

BENCHMARK(BM_ParsePlayerStatusReply);
BENCHMARK(BM_ParseByHand);
} // namespace
