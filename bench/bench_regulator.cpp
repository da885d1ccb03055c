// The regulator's account update 389 and the cashier's deposit limit, against what one would write
// without the message body:
// - 389 for a full real-money update (every real-money item changed, the snapshot and the
//   real-money mark) and for one item (the leaderboard switch), composed as the sessions do, against
//   the same bytes appended by hand into a reused std::string;
// - the newer-form deposit limit with 100 items (the limit item last), parsed by the container,
//   against the same fields read by hand from the raw bytes with bounds-checked big-endian loads.
// Every result is checked equal to its peer's before timing; ns and allocations per operation.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench/benchallocations.h"
#include "bench/benchuserinfo.h"
#include "gui/depositlimitcontainer.h"
#include "gui/userinfoupdate.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
using benchuserinfo::Appender;
using benchuserinfo::Records;

constexpr uint32_t realMoneyItems = 0x17C1;
constexpr const char* userId = "Farm User";
constexpr uint32_t w1 = 0x80000102;
constexpr uint64_t w2 = 0x0A0B0C0D0E0F1011;

bool sameBytes(const CommMsgBody& body, const std::string& bytes)
{
    return body._size() == bytes.size() && memcmp(body._readPtr(), bytes.data(), bytes.size()) == 0;
}

double perOp(uint64_t before, const benchmark::State& state)
{
    return static_cast<double>(benchAllocations.load() - before) / static_cast<double>(state.iterations());
}

// The real-money update's record: the snapshot carries the current e-mail.
Records realMoneyRecords()
{
    Records records;
    records.edited.email = records.current.email;
    return records;
}

// As the real-money session composes it.
void composeRealMoney(CommMsgBody& out, CommMsgBody& items, const Records& records)
{
    items.clear();
    int32_t count = composeUserInfo(items, records.edited, records.current, realMoneyItems);
    CommMsgBody mark;
    mark.composeINT32(1);
    appendUserInfoItem(items, userInfoRealMoneyFlag, mark, count);
    composeUserInfoUpdate(out, userId, count, items, w1, w2);
}

// The update's envelope by hand: user id, item count, the items' bytes, W1 and W2.
void envelopeByHand(std::string& out, const std::string& items, int32_t count)
{
    out.clear();
    Appender a(out);
    a.str(userId).i32(static_cast<uint32_t>(count));
    out += items;
    a.i32(w1).i32(static_cast<uint32_t>(w2 >> 32)).i32(static_cast<uint32_t>(w2));
}

void realMoneyByHand(std::string& out, std::string& items, const Records& records)
{
    benchuserinfo::appendByHand(items, records.edited, realMoneyItems);
    Appender a(items);
    a.i32(userInfoRealMoneyFlag).byte(0xFF).i32(4).i32(1);
    envelopeByHand(out, items, 9); // seven real-money items, the snapshot and the mark
}

void BM_Compose389RealMoney(benchmark::State& state)
{
    const Records records = realMoneyRecords();
    CommMsgBody out;
    CommMsgBody items;
    std::string peer;
    std::string peerItems;
    composeRealMoney(out, items, records);
    realMoneyByHand(peer, peerItems, records);
    if (!sameBytes(out, peer))
        state.SkipWithError("the composer does not give the real-money update's bytes");
    const uint64_t before = benchAllocations.load();
    for (auto _ : state) {
        out.clear();
        composeRealMoney(out, items, records);
        benchmark::DoNotOptimize(out._readPtr());
    }
    state.counters["allocations_per_op"] = perOp(before, state);
    state.counters["bytes"] = static_cast<double>(out._size());
}

void BM_ByHand389RealMoney(benchmark::State& state)
{
    const Records records = realMoneyRecords();
    std::string out;
    std::string items;
    const uint64_t before = benchAllocations.load();
    for (auto _ : state) {
        realMoneyByHand(out, items, records);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["allocations_per_op"] = perOp(before, state);
    state.counters["bytes"] = static_cast<double>(out.size());
}

// As the leaderboard switch composes it: one BOOL item.
void composeOneItem(CommMsgBody& out, CommMsgBody& items)
{
    items.clear();
    int32_t count = 0;
    CommMsgBody item;
    item.composeBOOL(true);
    appendUserInfoItem(items, userInfoNoLeaderBoard, item, count);
    composeUserInfoUpdate(out, userId, count, items, w1, w2);
}

void oneItemByHand(std::string& out, std::string& items)
{
    items.clear();
    Appender(items).i32(userInfoNoLeaderBoard).byte(0xFF).i32(1).byte(1);
    envelopeByHand(out, items, 1);
}

void BM_Compose389OneItem(benchmark::State& state)
{
    CommMsgBody out;
    CommMsgBody items;
    std::string peer;
    std::string peerItems;
    composeOneItem(out, items);
    oneItemByHand(peer, peerItems);
    if (!sameBytes(out, peer))
        state.SkipWithError("the composer does not give the one-item update's bytes");
    const uint64_t before = benchAllocations.load();
    for (auto _ : state) {
        out.clear();
        composeOneItem(out, items);
        benchmark::DoNotOptimize(out._readPtr());
    }
    state.counters["allocations_per_op"] = perOp(before, state);
    state.counters["bytes"] = static_cast<double>(out._size());
}

void BM_ByHand389OneItem(benchmark::State& state)
{
    std::string out;
    std::string items;
    const uint64_t before = benchAllocations.load();
    for (auto _ : state) {
        oneItemByHand(out, items);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["allocations_per_op"] = perOp(before, state);
    state.counters["bytes"] = static_cast<double>(out.size());
}

// The newer-form deposit limit: header, then 99 items of the skipped types and the limit item.
constexpr uint32_t limitItems = 100;

std::string depositLimitBytes()
{
    std::string out;
    Appender a(out);
    const CommSrvDate day{2026, 12, 17};
    size_t at = 0;
    a.byte(0xFF).i32(0);
    at = out.size();
    a.i32(9).date(day).byte(10).byte(30).byte(5).byte(4);
    a.close(at);
    a.i32(limitItems);
    for (uint32_t i = 0; i + 1 < limitItems; ++i) {
        a.byte(0xFF).i32(0);
        at = out.size();
        a.i32(i % 2 ? 30 : 1).str("an item the container skips");
        a.close(at);
    }
    a.byte(0xFF).i32(0);
    at = out.size();
    a.i32(DepositLimitContainer::depositLimitItem).i32(500000).date(day).byte(10).byte(30).byte(5).byte(4);
    a.i32(300).i32(200).i32(0xFFFFFFFF);
    a.close(at);
    return out;
}

// The hand-written reader: bounds-checked big-endian loads over the raw bytes.
class Reader
{
public:
    explicit Reader(const std::string& bytes_) : bytes(bytes_) {}
    bool take(size_t n) { return (at += n) <= bytes.size(); }
    bool u32(uint32_t& v)
    {
        if (!take(4))
            return false;
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + at - 4);
        v = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        return true;
    }
    bool amount(int64_t& v)
    {
        uint32_t raw = 0;
        if (!u32(raw))
            return false;
        v = static_cast<int32_t>(raw);
        return true;
    }
    bool time(CommSrvTime& t)
    {
        if (!take(8))
            return false;
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + at - 8);
        t._year = static_cast<uint16_t>(p[0] << 8 | p[1]);
        t._month = p[2], t._day = p[3], t._hour = p[4], t._minute = p[5], t._second = p[6], t._wday = p[7];
        return true;
    }
    // A nested body: its marker and length; the end of its bytes.
    bool nested(size_t& end)
    {
        uint32_t length = 0;
        if (!take(1) || static_cast<uint8_t>(bytes[at - 1]) != 0xFF || !u32(length) || length > bytes.size() - at)
            return false;
        end = at + length;
        return true;
    }
    void skipTo(size_t end) { at = end; }

private:
    const std::string& bytes;
    size_t at = 0;
};

bool readByHand(const std::string& bytes, DepositLimitContainer& c)
{
    c.reset();
    Reader r(bytes);
    size_t end = 0;
    uint32_t count = 0;
    if (!r.nested(end) || !r.u32(c.headerA) || !r.time(c.headerTime))
        return false;
    r.skipTo(end);
    if (!r.u32(count))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t type = 0;
        if (!r.nested(end) || !r.u32(type))
            return false;
        if (type == DepositLimitContainer::depositLimitItem &&
            !(r.amount(c.limit) && r.time(c.itemTime) && r.amount(c.amount3) && r.amount(c.amount2) &&
              r.amount(c.threshold)))
            return false;
        r.skipTo(end);
    }
    return true;
}

bool sameLimit(const DepositLimitContainer& a, const DepositLimitContainer& b)
{
    return a.headerA == b.headerA && a.headerTime == b.headerTime && a.limit == b.limit && a.amount2 == b.amount2 &&
           a.amount3 == b.amount3 && a.threshold == b.threshold && a.itemTime == b.itemTime && a.limit == 500000;
}

void BM_ParseDepositLimit(benchmark::State& state)
{
    const std::string bytes = depositLimitBytes();
    CommMsgBody body;
    body._composeFixedBlock(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    DepositLimitContainer parsed;
    DepositLimitContainer peer;
    {
        CommMsgParser parser(body);
        parsed.parse(parser, true);
    }
    if (!readByHand(bytes, peer) || !sameLimit(parsed, peer))
        state.SkipWithError("the container does not read the deposit limit");
    const uint64_t before = benchAllocations.load();
    for (auto _ : state) {
        CommMsgParser parser(body);
        parsed.parse(parser, true);
        benchmark::DoNotOptimize(parsed.limit);
    }
    state.counters["allocations_per_op"] = perOp(before, state);
}

void BM_ReadDepositLimitByHand(benchmark::State& state)
{
    const std::string bytes = depositLimitBytes();
    DepositLimitContainer peer;
    const uint64_t before = benchAllocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(readByHand(bytes, peer));
        benchmark::DoNotOptimize(peer.limit);
    }
    state.counters["allocations_per_op"] = perOp(before, state);
}

BENCHMARK(BM_Compose389RealMoney);
BENCHMARK(BM_ByHand389RealMoney);
BENCHMARK(BM_Compose389OneItem);
BENCHMARK(BM_ByHand389OneItem);
BENCHMARK(BM_ParseDepositLimit);
BENCHMARK(BM_ReadDepositLimitByHand);
} // namespace
