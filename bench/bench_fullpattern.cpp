// The full generated pattern against what a user would pick instead: the CVL state notification
// with 1000 states composed and parsed through its field list against the same bytes written and
// read by hand (the goal: as fast within 5%); its JSON forms (1, 1000 and 10,000 states) against
// nlohmann-json with the same fields (to_json/from_json); the XML forms of conversion data with 100
// elements against pugixml (the same elements written and read back); twenty named composes into a
// body with JSON against twenty plain composes; the JSON extension search on 1 KB and 1 MB contents.
// Every case checks its result before timing. A comparison library that is not installed leaves its
// cases out.

#include <cstdint>
#include <cstring>
#include <string>

#include <benchmark/benchmark.h>

#if __has_include(<nlohmann/json.hpp>)
#include <nlohmann/json.hpp>
#define KESTRUNE_HAVE_NLOHMANN 1
#endif
#if defined(KESTRUNE_HAVE_PUGIXML)
#include <pugixml.hpp>
#endif

#include "casino/atf/msgbodywithjson.h"
#include "plib/perror.h"
#include "protocols/atfgenerated/common_atf.h"
#include "protocols/cvl/cvlclientprotocol.h"

namespace
{
CvlState stateOf(uint32_t i)
{
    CvlState s;
    s.tierId = i % 7;
    s.flags = i & 0xF;
    s.currentBoostRemaining = static_cast<int32_t>(i) - 500;
    s.nextBoostTime = 1700000000u + i;
    s.barProgress = static_cast<int32_t>(i * 3);
    s.barTarget = 10000;
    s.doneBarCount = static_cast<int32_t>(i % 5);
    s.tierUpEnd = 1800000000u - i;
    s.orvelCoinBalance = static_cast<int32_t>(i * 11);
    return s;
}

Protocol_MSG_LOBBYETC_CLI_NOTIFY_CVL_STATE notifyOf(uint32_t n)
{
    Protocol_MSG_LOBBYETC_CLI_NOTIFY_CVL_STATE m;
    m.clientReqId = 42;
    for (uint32_t i = 0; i < n; ++i)
        m.notify.properties.push_back(stateOf(i));
    return m;
}

void check(bool ok, const char* what)
{
    if (!ok)
        throw PError(what);
}

// The same bytes written and read field by field, as a hand-written protocol would.
void composeByHand(const Protocol_MSG_LOBBYETC_CLI_NOTIFY_CVL_STATE& m, CommMsgBody& body)
{
    body.composeUINT32(m.clientReqId);
    size_t outer, inner;
    body.composeBYTE(0xFF).composeUINT32Placeholder(0, outer);
    const size_t outerStart = body._size();
    body.composeUINT32(static_cast<uint32_t>(m.notify.properties.size()));
    for (const CvlState& s : m.notify.properties)
    {
        body.composeBYTE(0xFF).composeUINT32Placeholder(0, inner);
        const size_t innerStart = body._size();
        body.composeUINT32(s.tierId).composeUINT32(s.flags).composeINT32(s.currentBoostRemaining);
        body.composeUINT32(s.nextBoostTime).composeINT32(s.barProgress).composeINT32(s.barTarget);
        body.composeINT32(s.doneBarCount).composeUINT32(s.tierUpEnd).composeINT32(s.orvelCoinBalance);
        body.patchUINT32(inner, static_cast<uint32_t>(body._size() - innerStart));
    }
    body.patchUINT32(outer, static_cast<uint32_t>(body._size() - outerStart));
}

void parseByHand(const CommMsgBody& body, Protocol_MSG_LOBBYETC_CLI_NOTIFY_CVL_STATE& m)
{
    CommMsgParser parser(body);
    parser.parseUINT32(m.clientReqId);
    CommMsgBody notify;
    parser.parseMsgBody(notify);
    CommMsgParser list(notify);
    uint32_t count;
    list.parseUINT32(count);
    m.notify.properties.clear();
    m.notify.properties.reserve(std::min<uint32_t>(count, 8192));
    for (uint32_t i = 0; i < count; ++i)
    {
        CommMsgBody nested;
        list.parseMsgBody(nested);
        CommMsgParser p(nested);
        CvlState s;
        p.parseUINT32(s.tierId).parseUINT32(s.flags).parseINT32(s.currentBoostRemaining);
        p.parseUINT32(s.nextBoostTime).parseINT32(s.barProgress).parseINT32(s.barTarget);
        p.parseINT32(s.doneBarCount).parseUINT32(s.tierUpEnd).parseINT32(s.orvelCoinBalance);
        m.notify.properties.push_back(s);
    }
}

void contentCheck(const CommMsgBody& a, const CommMsgBody& b)
{
    check(a._size() == b._size() && memcmp(a._readPtr(), b._readPtr(), a._size()) == 0, "bodies differ");
}

void BM_CvlNotifyComposeParse_Descriptor(benchmark::State& state)
{
    const auto m = notifyOf(1000);
    CommMsgBody byHand;
    composeByHand(m, byHand);
    CommMsgBody checked;
    m.composeMsg(checked);
    contentCheck(checked, byHand);
    for (auto _ : state)
    {
        CommMsgBody body;
        m.composeMsg(body);
        Protocol_MSG_LOBBYETC_CLI_NOTIFY_CVL_STATE back;
        back.parseMsgFromBody(body);
        benchmark::DoNotOptimize(back.notify.properties.size());
    }
}
BENCHMARK(BM_CvlNotifyComposeParse_Descriptor);

void BM_CvlNotifyComposeParse_ByHand(benchmark::State& state)
{
    const auto m = notifyOf(1000);
    CommMsgBody body;
    composeByHand(m, body);
    Protocol_MSG_LOBBYETC_CLI_NOTIFY_CVL_STATE back;
    parseByHand(body, back);
    check(back.equals(m), "hand-read message differs");
    for (auto _ : state)
    {
        CommMsgBody b;
        composeByHand(m, b);
        Protocol_MSG_LOBBYETC_CLI_NOTIFY_CVL_STATE r;
        parseByHand(b, r);
        benchmark::DoNotOptimize(r.notify.properties.size());
    }
}
BENCHMARK(BM_CvlNotifyComposeParse_ByHand);

void BM_CvlNotifyJson_Framework(benchmark::State& state)
{
    const auto m = notifyOf(static_cast<uint32_t>(state.range(0)));
    PString text;
    m.toJSONString(text);
    Protocol_MSG_LOBBYETC_CLI_NOTIFY_CVL_STATE back;
    back.parseFromJSONString(text);
    check(back.equals(m), "JSON read differs");
    for (auto _ : state)
    {
        PString out;
        m.toJSONString(out);
        Protocol_MSG_LOBBYETC_CLI_NOTIFY_CVL_STATE r;
        r.parseFromJSONString(out);
        benchmark::DoNotOptimize(r.notify.properties.size());
    }
}
BENCHMARK(BM_CvlNotifyJson_Framework)->Arg(1)->Arg(1000)->Arg(10000);

#if defined(KESTRUNE_HAVE_NLOHMANN)
struct PlainState
{
    uint32_t tierId, flags;
    int32_t currentBoostRemaining;
    uint32_t nextBoostTime;
    int32_t barProgress, barTarget, doneBarCount;
    uint32_t tierUpEnd;
    int32_t orvelCoinBalance;
};
struct PlainNotify
{
    uint32_t clientReqId = 0;
    std::vector<PlainState> properties;
};

void to_json(nlohmann::json& j, const PlainState& s)
{
    j = nlohmann::json{{"tierId", s.tierId},
                       {"flags", s.flags},
                       {"currentBoostRemaining", s.currentBoostRemaining},
                       {"nextBoostTime", s.nextBoostTime},
                       {"barProgress", s.barProgress},
                       {"barTarget", s.barTarget},
                       {"doneBarCount", s.doneBarCount},
                       {"tierUpEnd", s.tierUpEnd},
                       {"orvelCoinBalance", s.orvelCoinBalance}};
}
void from_json(const nlohmann::json& j, PlainState& s)
{
    j.at("tierId").get_to(s.tierId);
    j.at("flags").get_to(s.flags);
    j.at("currentBoostRemaining").get_to(s.currentBoostRemaining);
    j.at("nextBoostTime").get_to(s.nextBoostTime);
    j.at("barProgress").get_to(s.barProgress);
    j.at("barTarget").get_to(s.barTarget);
    j.at("doneBarCount").get_to(s.doneBarCount);
    j.at("tierUpEnd").get_to(s.tierUpEnd);
    j.at("orvelCoinBalance").get_to(s.orvelCoinBalance);
}
void to_json(nlohmann::json& j, const PlainNotify& n)
{
    j = nlohmann::json{{"clientReqId", n.clientReqId}, {"notify", {{"properties", n.properties}}}};
}
void from_json(const nlohmann::json& j, PlainNotify& n)
{
    j.at("clientReqId").get_to(n.clientReqId);
    j.at("notify").at("properties").get_to(n.properties);
}

void BM_CvlNotifyJson_Nlohmann(benchmark::State& state)
{
    const auto m = notifyOf(static_cast<uint32_t>(state.range(0)));
    PlainNotify plain;
    plain.clientReqId = m.clientReqId;
    for (const CvlState& s : m.notify.properties)
        plain.properties.push_back({s.tierId, s.flags, s.currentBoostRemaining, s.nextBoostTime, s.barProgress,
                                    s.barTarget, s.doneBarCount, s.tierUpEnd, s.orvelCoinBalance});
    const PlainNotify back = nlohmann::json::parse(nlohmann::json(plain).dump()).get<PlainNotify>();
    check(back.properties.size() == plain.properties.size() &&
              back.properties.back().orvelCoinBalance == plain.properties.back().orvelCoinBalance,
          "nlohmann read differs");
    for (auto _ : state)
    {
        const std::string text = nlohmann::json(plain).dump();
        PlainNotify r = nlohmann::json::parse(text).get<PlainNotify>();
        benchmark::DoNotOptimize(r.properties.size());
    }
}
BENCHMARK(BM_CvlNotifyJson_Nlohmann)->Arg(1)->Arg(1000)->Arg(10000);
#endif

ConvRatesAndMarginsData conversionsOf(int n)
{
    ConvRatesAndMarginsData d;
    d.srvTime._year = 2026;
    d.srvTime._month = 12;
    d.srvTime._day = 17;
    for (int i = 0; i < n; ++i)
    {
        ConvRateAndMargin c;
        c.rateSrc = 1000000u + static_cast<uint64_t>(i);
        c.rateDst = 2000000u + static_cast<uint64_t>(i);
        c.rateMid = 3000000u;
        c.rateFin = 4000000u;
        c.mgnVal = i;
        c.curSrc = "USD";
        c.curDst = "EUR";
        c.amtSrc = i * 100;
        c.amtDst = -static_cast<int64_t>(i);
        c.intActionType = 3;
        d.convRatesAndMargins.push_back(c);
    }
    return d;
}

void BM_ConvRatesXml_Framework(benchmark::State& state)
{
    const ConvRatesAndMarginsData d = conversionsOf(100);
    PString xml;
    d.toXmlString("d", xml);
    const PString inner(xml.c_str() + 3, xml.c_str() + xml.length() - 4);
    ConvRatesAndMarginsData back;
    check(back.fromXmlString(inner) && back.equals(d), "XML read differs");
    for (auto _ : state)
    {
        PString out;
        d.toXmlString("d", out);
        const PString text(out.c_str() + 3, out.c_str() + out.length() - 4);
        ConvRatesAndMarginsData r;
        benchmark::DoNotOptimize(r.fromXmlString(text));
    }
}
BENCHMARK(BM_ConvRatesXml_Framework);

#if defined(KESTRUNE_HAVE_PUGIXML)
// The same elements through a pugixml document: built and printed unindented, parsed and read back.
struct StringWriter : pugi::xml_writer
{
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

void BM_ConvRatesXml_Pugixml(benchmark::State& state)
{
    const ConvRatesAndMarginsData d = conversionsOf(100);
    auto write = [&d] {
        pugi::xml_document doc;
        pugi::xml_node root = doc.append_child("d");
        pugi::xml_node time = root.append_child("srvTime");
        time.append_child("year").text().set(d.srvTime._year);
        time.append_child("month").text().set(d.srvTime._month);
        time.append_child("day").text().set(d.srvTime._day);
        pugi::xml_node list = root.append_child("convRatesAndMargins");
        for (const ConvRateAndMargin& c : d.convRatesAndMargins)
        {
            pugi::xml_node vi = list.append_child("vi");
            vi.append_child("rateSrc").text().set(static_cast<unsigned long long>(c.rateSrc));
            vi.append_child("rateDst").text().set(static_cast<unsigned long long>(c.rateDst));
            vi.append_child("rateMid").text().set(static_cast<unsigned long long>(c.rateMid));
            vi.append_child("rateFin").text().set(static_cast<unsigned long long>(c.rateFin));
            vi.append_child("mgnVal").text().set(c.mgnVal);
            vi.append_child("amtMgnSrc").text().set(c.amtMgnSrc);
            vi.append_child("amtMgnDst").text().set(c.amtMgnDst);
            vi.append_child("amtMgnUS").text().set(c.amtMgnUS);
            vi.append_child("curSrc").text().set(c.curSrc.c_str());
            vi.append_child("amtSrc").text().set(c.amtSrc);
            vi.append_child("amtSrcUS").text().set(c.amtSrcUS);
            vi.append_child("curDst").text().set(c.curDst.c_str());
            vi.append_child("amtDst").text().set(static_cast<long long>(c.amtDst));
            vi.append_child("amtDstNoMgn").text().set(static_cast<long long>(c.amtDstNoMgn));
            vi.append_child("amtDstUS").text().set(c.amtDstUS);
            vi.append_child("intActionType").text().set(c.intActionType);
        }
        StringWriter out;
        doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
        return out.text;
    };
    auto read = [](const std::string& text) {
        pugi::xml_document doc;
        doc.load_buffer(text.data(), text.size());
        int64_t sum = 0;
        for (pugi::xml_node vi : doc.child("d").child("convRatesAndMargins").children("vi"))
            for (pugi::xml_node field : vi.children())
                sum += field.text().as_llong();
        return sum;
    };
    int64_t expected = 0;
    for (const ConvRateAndMargin& c : d.convRatesAndMargins)
        expected += static_cast<int64_t>(c.rateSrc + c.rateDst + c.rateMid + c.rateFin) + c.mgnVal + c.amtSrc + c.amtDst +
                    c.intActionType;
    check(read(write()) == expected, "pugixml read differs");
    for (auto _ : state)
        benchmark::DoNotOptimize(read(write()));
}
BENCHMARK(BM_ConvRatesXml_Pugixml);
#endif

void BM_TwentyComposes_WithName(benchmark::State& state)
{
    for (auto _ : state)
    {
        MsgBodyWithJSON v;
        for (int i = 0; i < 20; ++i)
            v.composeWithName("member", int32_t{i});
        check(v.hasValidJSON(), "JSON text out of step");
        benchmark::DoNotOptimize(v.json.length());
    }
}
BENCHMARK(BM_TwentyComposes_WithName);

void BM_TwentyComposes_Plain(benchmark::State& state)
{
    for (auto _ : state)
    {
        CommMsgBody b;
        for (int i = 0; i < 20; ++i)
            b.composeINT32(i);
        benchmark::DoNotOptimize(b._size());
    }
}
BENCHMARK(BM_TwentyComposes_Plain);

void BM_FindJSONExtension(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    PBlock bytes;
    memset(bytes.alloc(size), 'x', size);
    CommMsgBody binary;
    binary.composePBlock(bytes);
    MsgBodyWithJSON v;
    v.set(binary, PString("{\"a\":1}"));
    CommMsgBody out;
    v.composeMsg(out, false);
    CommMsgParser parser(out);
    CommMsgBody content;
    parser.parseMsgBody(content);
    uint32_t b, sz;
    const char* text;
    check(MsgBodyWithJSON::findJSONExtension(content, b, sz, text) && b == v._size(), "extension not found");
    for (auto _ : state)
        benchmark::DoNotOptimize(MsgBodyWithJSON::findJSONExtension(content, b, sz, text));
}
BENCHMARK(BM_FindJSONExtension)->Arg(1024)->Arg(1024 * 1024);
}
