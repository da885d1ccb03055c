// The table protocol's player messages through the thin pattern against a hand-written big-endian
// writer and reader of the same bytes (the floor): compose and parse of MSG_TABLE_SIT1,
// MSG_TABLE_LOGIN_REPLY, MSG_TABLE_REQUESTACTION with four options and
// MSG_TABLE_USER_SPECIFIC_BROADCAST with ten notices; the trace into a reused text; the validating
// read without a validator. Time is per message; "allocs/msg" counts heap allocations per message.
// The validating read and the trace into a warmed-up text must allocate nothing: a case that does
// is reported as an error. Both sides' bytes and records are checked to agree before timing.
// Also the published leaves PublTableInfo and PublUser (three brand images), whose check is that
// what is written reads back equal, and a stream of 1,000 hands (13 events each, as the
// attachments of one update) read attachment by attachment, through the dispatcher and into the
// messages; time and allocations there are per event.
#include <cstring>
#include <stdexcept>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/benchallocations.h"
#include "plib/perror.h"
#include "protocols/tests/tablehandsamples.h"
#include "protocols/viruv/tableclientprotocols_thin.h"
#include "protocols/viruv/tableclientprotocols_thin_dispatch.h"
#include "protocols/viruv/tableclientprotocols_thin_publ.h"

namespace
{
using namespace TableClientProtocols;

Protocol_MSG_TABLE_SIT1 sit1()
{
    Protocol_MSG_TABLE_SIT1 m;
    m.seat = 3;
    m.verifyKey = 17;
    return m;
}

Protocol_MSG_TABLE_LOGIN_REPLY loginReply()
{
    Protocol_MSG_TABLE_LOGIN_REPLY m;
    m.seat = 4;
    m.sittingStatus = 2;
    m.clientIP = "192.168.100.200";
    m.waitingStatus = 7;
    const uint8_t text[] = {0, 0, 0, 1, 'W', 'e', 'l', 'c', 'o', 'm', 'e', 0};
    m.clientMsg_txtEx._composeFixedBlock(text, sizeof text);
    m.autoRebuyOptions = 50;
    m.autoRebuyBigBets = 20;
    m.autoRebuyFallUnderBigBets = 10;
    m.autoRebuyFallUnderPercents = 30;
    m.playerRITFavored = true;
    m.isTableDealingHands = true;
    m.campingCountingDownSec = 90;
    return m;
}

ActionOption option(char action, uint32_t amountMin, uint32_t amountMax)
{
    ActionOption o;
    o.action = action;
    o.amountMin = amountMin;
    o.amountMax = amountMax;
    if (amountMin != amountMax)
        o.amountStep = 10; // only the long form carries it
    return o;
}

Protocol_MSG_TABLE_REQUESTACTION requestAction()
{
    Protocol_MSG_TABLE_REQUESTACTION m;
    m.actionOpts = {option('f', 0, 0), option('c', 20, 20), option('r', 40, 4000), option('A', 1200, 1200)};
    m.actionReqSeq = 77;
    m.timeoutSec = 15;
    m.isNewGame = true;
    m.gameRound = 2;
    return m;
}

Protocol_MSG_TABLE_USER_SPECIFIC_BROADCAST notices()
{
    Protocol_MSG_TABLE_USER_SPECIFIC_BROADCAST m;
    m.notifs.resize(10);
    for (uint32_t i = 0; i < 10; ++i)
    {
        m.notifs[i].str.set("You have been awarded a bonus", 0);
        m.notifs[i].str.set("Vous avez reçu un bonus", 3);
        m.notifs[i].msgSeqId = 1000 + i;
    }
    return m;
}

// The floor: the same bytes written and read with nothing but shifts and a bounds check.
namespace byhand
{
class Writer
{
public:
    explicit Writer(std::vector<uint8_t>& out_) : out(out_) {}
    Writer& u8(uint8_t v)
    {
        out.push_back(v);
        return *this;
    }
    Writer& u16(uint16_t v) { return u8(static_cast<uint8_t>(v >> 8)).u8(static_cast<uint8_t>(v)); }
    Writer& u32(uint32_t v) { return u16(static_cast<uint16_t>(v >> 16)).u16(static_cast<uint16_t>(v)); }
    Writer& str(const PString& s)
    {
        out.insert(out.end(), s.c_str(), s.c_str() + s.length() + 1);
        return *this;
    }
    Writer& body(const CommMsgBody& b)
    {
        u8(0xFF).u32(static_cast<uint32_t>(b._size()));
        out.insert(out.end(), b._readPtr(), b._readPtr() + b._size());
        return *this;
    }

private:
    std::vector<uint8_t>& out;
};

class Reader
{
public:
    Reader(const uint8_t* p_, size_t n) : p(p_), end(p_ + n) {}
    uint8_t u8()
    {
        need(1);
        return *p++;
    }
    uint16_t u16()
    {
        const uint16_t high = u8();
        return static_cast<uint16_t>(high << 8 | u8());
    }
    uint32_t u32()
    {
        const uint32_t high = u16();
        return high << 16 | u16();
    }
    const char* str()
    {
        const void* zero = memchr(p, 0, static_cast<size_t>(end - p));
        if (!zero)
            throw std::runtime_error("no end of text");
        const char* s = reinterpret_cast<const char*>(p);
        p = static_cast<const uint8_t*>(zero) + 1;
        return s;
    }
    void body(CommMsgBody& b)
    {
        if (u8() != 0xFF)
            throw std::runtime_error("no nested body");
        const uint32_t n = u32();
        need(n);
        b.clear();
        b._composeFixedBlock(p, n);
        p += n;
    }

private:
    void need(size_t n)
    {
        if (static_cast<size_t>(end - p) < n)
            throw std::runtime_error("body too short");
    }

    const uint8_t* p;
    const uint8_t* end;
};

void compose(std::vector<uint8_t>& out, const Protocol_MSG_TABLE_SIT1& m)
{
    Writer(out).u8(m.seat).u32(m.verifyKey);
}

void parse(Reader& in, Protocol_MSG_TABLE_SIT1& m)
{
    m.seat = in.u8();
    m.verifyKey = in.u32();
}

void compose(std::vector<uint8_t>& out, const Protocol_MSG_TABLE_LOGIN_REPLY& m)
{
    Writer(out)
        .u8(m.errcode)
        .str(m.errstr)
        .u8(static_cast<uint8_t>(m.seat))
        .u8(m.sittingStatus)
        .str(m.clientIP)
        .u32(m.waitingStatus)
        .body(m.clientMsg_txtEx)
        .u8(static_cast<uint8_t>(m.autoRebuyOptions))
        .u16(m.autoRebuyBigBets)
        .u16(m.autoRebuyFallUnderBigBets)
        .u16(m.autoRebuyFallUnderPercents)
        .u8(m.playerRITFavored)
        .u8(m.campingPreventionEnabled)
        .u8(m.isTableDealingHands)
        .u16(m.campingCountingDownSec);
}

bool boolOf(Reader& in)
{
    const uint8_t b = in.u8();
    if (b > 1)
        throw std::runtime_error("not a boolean");
    return b;
}

void parse(Reader& in, Protocol_MSG_TABLE_LOGIN_REPLY& m)
{
    m.errcode = in.u8();
    m.errstr = in.str();
    m.seat = static_cast<int8_t>(in.u8());
    m.sittingStatus = in.u8();
    m.clientIP = in.str();
    m.waitingStatus = in.u32();
    in.body(m.clientMsg_txtEx);
    m.autoRebuyOptions = static_cast<int8_t>(in.u8());
    m.autoRebuyBigBets = in.u16();
    m.autoRebuyFallUnderBigBets = in.u16();
    m.autoRebuyFallUnderPercents = in.u16();
    m.playerRITFavored = boolOf(in);
    m.campingPreventionEnabled = boolOf(in);
    m.isTableDealingHands = boolOf(in);
    m.campingCountingDownSec = in.u16();
}

void compose(std::vector<uint8_t>& out, const Protocol_MSG_TABLE_REQUESTACTION& m)
{
    Writer w(out);
    for (const ActionOption& o : m.actionOpts)
    {
        if (o.amountMin == o.amountMax)
            w.u8(static_cast<uint8_t>(o.action)).u32(o.amountMin);
        else
            w.u8('*').u8(static_cast<uint8_t>(o.action)).u32(o.amountMin).u32(o.amountMax).u32(o.amountStep).u32(o.chipQuantum);
    }
    w.u8(0).u32(m.actionReqSeq).u32(static_cast<uint32_t>(m.timeoutSec)).u8(m.isNewGame).u32(static_cast<uint32_t>(m.gameRound));
}

void parse(Reader& in, Protocol_MSG_TABLE_REQUESTACTION& m)
{
    m.actionOpts.clear();
    for (uint8_t first = in.u8(); first != 0; first = in.u8())
    {
        ActionOption o;
        if (first == '*')
        {
            o.action = static_cast<char>(in.u8());
            o.amountMin = in.u32();
            o.amountMax = in.u32();
            o.amountStep = in.u32();
            o.chipQuantum = in.u32();
        }
        else
        {
            o.action = static_cast<char>(first);
            o.amountMin = o.amountMax = in.u32();
        }
        m.actionOpts.push_back(o);
    }
    m.actionReqSeq = in.u32();
    m.timeoutSec = static_cast<int32_t>(in.u32());
    m.isNewGame = boolOf(in);
    m.gameRound = static_cast<int32_t>(in.u32());
}

void compose(std::vector<uint8_t>& out, const Protocol_MSG_TABLE_USER_SPECIFIC_BROADCAST& m)
{
    Writer w(out);
    w.u32(static_cast<uint32_t>(m.notifs.size()));
    for (const UserSpecificNotif& n : m.notifs)
    {
        w.u32(static_cast<uint32_t>(n.str.pairs().size()));
        for (const I18nPString::Entry& pair : n.str.pairs())
            w.u32(pair.locale).str(pair.text);
        w.u32(n.msgSeqId);
    }
}

void parse(Reader& in, Protocol_MSG_TABLE_USER_SPECIFIC_BROADCAST& m)
{
    m.notifs.clear();
    const uint32_t count = in.u32();
    m.notifs.reserve(std::min<uint32_t>(count, 8192));
    for (uint32_t i = 0; i < count; ++i)
    {
        UserSpecificNotif n;
        n.str.clear();
        for (uint32_t pairs = in.u32(); pairs > 0; --pairs)
        {
            const uint32_t locale = in.u32();
            n.str.set(in.str(), locale);
        }
        n.msgSeqId = in.u32();
        m.notifs.push_back(std::move(n));
    }
}
}

template <class T>
std::vector<uint8_t> handBytes(const T& m)
{
    std::vector<uint8_t> out;
    byhand::compose(out, m);
    return out;
}

PublTableInfo tableInfo()
{
    PublTableInfo t;
    t.serverVersion = "2.41.7";
    t.tableId32Obsolete = 77001;
    t.handType = 1;
    t.numOfSeats = 6;
    t.tableName = "Vessin";
    t.nameSuffix = "II";
    t.stakeSmall = 50;
    t.stakeBig = 100;
    t.minChipsLimit = 4000;
    t.maxBuyIn = 10000;
    t.currency = "EUR";
    t.createdBy = "lobby";
    t.voiceObjectAddress = "voice.example:4000";
    t.voiceObjectName = "voice";
    t.scalePM = 100;
    FppFactor factor;
    factor.fppFactor = 2;
    factor.sites = 512;
    t.happyHourInfoPublMsg.fppFactors = {factor};
    t.tableId = 0x100000000001u;
    return t;
}

PublUser user()
{
    PublUser u;
    u.user = "rivergazer";
    u.city = "Tallinn";
    u.imageId = 1200;
    u.site = 512;
    u.vipStatus = 3;
    u.country = "EE";
    u.showCountry = 1;
    u.headBounty = 500;
    for (uint32_t brand = 1; brand <= 3; ++brand)
    {
        BrandImgsThin::BrandImage image;
        image.brand = brand;
        image.imageId = 40 + brand;
        BrandImgsThin::AvatarImage avatar;
        avatar.avatarGameType = 1;
        avatar.imageId = 90 + brand;
        image.avatars = {avatar};
        u.brandImages.images.push_back(std::move(image));
    }
    u.altBounty_admission = "TicketA";
    return u;
}

template <class T>
bool readsBack(const T& m)
{
    CommMsgBody body;
    m.composeMsg(body);
    CommMsgParser parser(body);
    T back;
    back.parseMsg(parser);
    return back.equals(m) && parser.parseEnded();
}

template <class T>
bool sidesAgree(const T& m)
{
    if constexpr (!requires(std::vector<uint8_t>& out) { byhand::compose(out, m); })
        return readsBack(m);
    else
    {
    CommMsgBody described;
    m.composeMsg(described);
    const std::vector<uint8_t> written = handBytes(m);
    if (written.size() != described._size() || memcmp(written.data(), described._readPtr(), written.size()) != 0)
        return false;
    T viaHand;
    byhand::Reader in(described._readPtr(), described._size());
    byhand::parse(in, viaHand);
    CommMsgParser parser(described);
    T viaDescriptor;
    viaDescriptor.parseMsg(parser);
    return viaHand.equals(m) && viaDescriptor.equals(m);
    }
}

// Runs body once to warm up, then times it; allocsMustBeZero turns an allocation into an error.
template <class T, class Body>
void measure(benchmark::State& state, const T& sample, Body body, bool allocsMustBeZero = false)
{
    if (!sidesAgree(sample))
    {
        state.SkipWithError("the descriptor and the hand-written code disagree");
        return;
    }
    body();
    const uint64_t before = benchAllocations.load(std::memory_order_relaxed);
    for (auto _ : state)
        body();
    const double made = static_cast<double>(benchAllocations.load(std::memory_order_relaxed) - before);
    state.counters["allocs/msg"] = benchmark::Counter(made / static_cast<double>(state.iterations()));
    if (allocsMustBeZero && made != 0)
        state.SkipWithError("allocated where nothing may be allocated");
}

template <class T>
CommMsgBody bodyOf(const T& m)
{
    CommMsgBody body;
    m.composeMsg(body);
    return body;
}

template <class T>
void DescriptorCompose(benchmark::State& state, T (*make)())
{
    const T m = make();
    CommMsgBody body;
    measure(state, m, [&] {
        body.clear();
        m.composeMsg(body);
        benchmark::DoNotOptimize(body._readPtr());
    });
}

template <class T>
void HandCompose(benchmark::State& state, T (*make)())
{
    const T m = make();
    std::vector<uint8_t> out;
    measure(state, m, [&] {
        out.clear();
        byhand::compose(out, m);
        benchmark::DoNotOptimize(out.data());
    });
}

template <class T>
void DescriptorParse(benchmark::State& state, T (*make)())
{
    const T m = make();
    const CommMsgBody body = bodyOf(m);
    measure(state, m, [&] {
        T back;
        CommMsgParser parser(body);
        back.parseMsg(parser);
        benchmark::DoNotOptimize(&back);
    });
}

template <class T>
void HandParse(benchmark::State& state, T (*make)())
{
    const T m = make();
    const CommMsgBody body = bodyOf(m);
    measure(state, m, [&] {
        T back;
        byhand::Reader in(body._readPtr(), body._size());
        byhand::parse(in, back);
        benchmark::DoNotOptimize(&back);
    });
}

template <class T>
void TraceReused(benchmark::State& state, T (*make)())
{
    const T m = make();
    PString out;
    measure(
        state, m,
        [&] {
            if constexpr (Atf::ThinStructType<T>)
                Atf::emptyText(out); // a structure's trace appends
            benchmark::DoNotOptimize(m.toTraceString(out));
        },
        true);
}

template <class T>
void ValidateWithoutValidator(benchmark::State& state, T (*make)())
{
    const T m = make();
    const CommMsgBody body = bodyOf(m);
    PString report;
    measure(
        state, m,
        [&] {
            CommMsgParser parser(body);
            if constexpr (Atf::ThinStructType<T>)
                T::validateBody(parser, nullptr, "leaf", report);
            else
                T::validateBody(parser, nullptr, report);
            benchmark::DoNotOptimize(parser._shift());
        },
        true);
    if (!report.isEmpty())
        state.SkipWithError("the validating read reported unread bytes");
}
}

#define TABLE_BENCH(kind)                                                                                            \
    BENCHMARK_CAPTURE(kind, MSG_TABLE_SIT1, &sit1);                                                                    \
    BENCHMARK_CAPTURE(kind, MSG_TABLE_LOGIN_REPLY, &loginReply);                                                       \
    BENCHMARK_CAPTURE(kind, MSG_TABLE_REQUESTACTION_4_options, &requestAction);                                        \
    BENCHMARK_CAPTURE(kind, MSG_TABLE_USER_SPECIFIC_BROADCAST_10_notices, &notices)

TABLE_BENCH(DescriptorCompose);
TABLE_BENCH(HandCompose);
TABLE_BENCH(DescriptorParse);
TABLE_BENCH(HandParse);
TABLE_BENCH(TraceReused);
TABLE_BENCH(ValidateWithoutValidator);

#define LEAF_BENCH(kind)                                                                                             \
    BENCHMARK_CAPTURE(kind, PublTableInfo, &tableInfo);                                                                \
    BENCHMARK_CAPTURE(kind, PublUser_3_brand_images, &user)

LEAF_BENCH(DescriptorCompose);
LEAF_BENCH(DescriptorParse);
LEAF_BENCH(TraceReused);
LEAF_BENCH(ValidateWithoutValidator);

namespace
{
const tablehandsamples::SyntheticHands& handStream()
{
    static const tablehandsamples::SyntheticHands hands = [] {
        tablehandsamples::SyntheticHands h;
        for (uint32_t hand = 0; hand < 1000; ++hand)
            h.addHand(hand);
        return h;
    }();
    return hands;
}

// Calls event(id, attachment) for each attachment of the stream, the attachment read into a body
// that is reused; false when an event fails.
template <class Event>
bool forEachEvent(CommMsgBody& attachment, Event event)
{
    const CommMsgBody& updates = handStream().updates;
    CommMsgParser parser(updates);
    for (size_t i = 0; !parser.parseEnded(); ++i)
    {
        uint32_t msgId;
        size_t length;
        parser.parseUINT32(msgId).skipMsgBodySize(length);
        attachment.clear();
        attachment._composeFixedBlock(updates._readPtr() + parser._shift() - length, length);
        if (!event(i, msgId, attachment))
            return false;
    }
    return true;
}

void HandEventStream(benchmark::State& state, bool dispatch)
{
    const size_t events = handStream().checks.size();
    CommMsgBody attachment;
    PString report;
    const auto read = [&](size_t i, uint32_t msgId, const CommMsgBody& body) {
        CommMsgParser parser(body);
        if (dispatch)
            return TableClientProtocols::validateTableMessage("publication", msgId, parser, nullptr, report) &&
                   parser.parseEnded();
        return handStream().checks[i](parser);
    };
    if (!forEachEvent(attachment, read) || !report.isEmpty())
    {
        state.SkipWithError("an event did not read back");
        return;
    }
    const uint64_t before = benchAllocations.load(std::memory_order_relaxed);
    for (auto _ : state)
        benchmark::DoNotOptimize(forEachEvent(attachment, read));
    const double made = static_cast<double>(benchAllocations.load(std::memory_order_relaxed) - before);
    const double perRun = static_cast<double>(state.iterations()) * static_cast<double>(events);
    state.counters["allocs/msg"] = benchmark::Counter(made / perRun);
    state.counters["msgs"] = benchmark::Counter(perRun, benchmark::Counter::kIsRate);
}
}

BENCHMARK_CAPTURE(HandEventStream, dispatched_1000_hands, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HandEventStream, parsed_1000_hands, false)->Unit(benchmark::kMillisecond);
