// The thin generated pattern against the same wire bytes written and read by hand with
// CommMsgBody/CommMsgParser, on a representative feature-visibility leaf (2 sites x 2 platforms x
// 2 client types x 2 devices, 3 country exceptions): compose, parse and trace. Also the validating
// read against a parse into an object, and a forged vector count against a reservation of the
// count it names. Each benchmark reports its heap allocations per iteration; the results of both
// sides are checked to be the same before timing.
#include <algorithm>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/benchallocations.h"
#include "plib/perror.h"
#include "protocols/globalpublisher/globalpublisherclientprot_thin.h"
#include "protocols/tests/globalpublishersamples.h"

namespace
{
using namespace GlobalPublisher;

FeaturesVisibility representative()
{
    FeaturesVisibility fv;
    for (uint32_t site = 0; site < 2; ++site)
    {
        SiteFeatures s;
        s.brandId = 1;
        s.siteId = 512u << site;
        s.clientFeaturesMask = featureMaskOf(0xF0F0 + site, 1);
        for (uint32_t platform = 0; platform < 2; ++platform)
        {
            ClientPlatformFeatures p;
            p.clientPlatform = platform + 1;
            p.featuresMask = featureMaskOf(0x1234 + platform, 2);
            for (uint32_t type = 0; type < 2; ++type)
            {
                ClientTypeFeatures t;
                t.clientType = type + 1;
                t.featuresMask = featureMaskOf(0x8000000000000000u >> type, 3);
                for (uint32_t device = 0; device < 2; ++device)
                {
                    ClientDeviceFeatures d;
                    d.clientDevice = device + 1;
                    d.featuresMask = featureMaskOf(device, 4);
                    t.clientDeviceSpecificFeatures.push_back(d);
                }
                p.clientTypeSpecificFeatures.push_back(std::move(t));
            }
            s.clientPlatformSpecificFeatures.push_back(std::move(p));
        }
        fv.siteFeaturesVisibilities.push_back(std::move(s));
    }
    for (const char* country : {"DE,AT", "FR", "GB,IE,MT"})
    {
        CountryException e;
        e.country = country;
        e.featureMaskOn = featureMaskOf(1, 0);
        e.featureMaskOff = featureMaskOf(0, 2);
        e.brandIdMask = 1;
        e.siteVisibilityMask = 0x200;
        fv.countryExceptions.push_back(std::move(e));
    }
    return fv;
}

// The same leaf written, read and traced field by field, as one would without the descriptor:
// nested bodies in place behind a length placeholder, read through a copy as the parser requires.
namespace byhand
{
template <class Fields>
void nested(CommMsgBody& b, Fields fields)
{
    size_t lengthPos;
    b.composeBYTE(0xFF).composeUINT32Placeholder(0, lengthPos);
    const size_t start = b._size();
    fields();
    b.patchUINT32(lengthPos, static_cast<uint32_t>(b._size() - start));
}

template <class T, class One>
void vector(CommMsgBody& b, const std::vector<T>& v, One one)
{
    b.composeUINT32(static_cast<uint32_t>(v.size()));
    for (const T& e : v)
        one(e);
}

void compose(CommMsgBody& b, const FeatureMask& m)
{
    nested(b, [&] { b.composeUINT64(m.featureMask).composeUINT64(m.featureMask2); });
}

void compose(CommMsgBody& b, const FeaturesVisibility& fv)
{
    vector(b, fv.siteFeaturesVisibilities, [&](const SiteFeatures& s) {
        nested(b, [&] {
            b.composeUINT32(s.brandId).composeUINT32(s.siteId);
            compose(b, s.clientFeaturesMask);
            vector(b, s.clientPlatformSpecificFeatures, [&](const ClientPlatformFeatures& p) {
                nested(b, [&] {
                    b.composeUINT32(p.clientPlatform);
                    compose(b, p.featuresMask);
                    vector(b, p.clientTypeSpecificFeatures, [&](const ClientTypeFeatures& t) {
                        nested(b, [&] {
                            b.composeUINT32(t.clientType);
                            compose(b, t.featuresMask);
                            vector(b, t.clientDeviceSpecificFeatures, [&](const ClientDeviceFeatures& d) {
                                nested(b, [&] {
                                    b.composeUINT32(d.clientDevice);
                                    compose(b, d.featuresMask);
                                });
                            });
                        });
                    });
                });
            });
        });
    });
    vector(b, fv.countryExceptions, [&](const CountryException& e) {
        nested(b, [&] {
            b.composeString(e.country.c_str());
            compose(b, e.featureMaskOn);
            compose(b, e.featureMaskOff);
            b.composeUINT32(e.brandIdMask).composeUINT32(e.siteVisibilityMask);
        });
    });
}

template <class Fields>
void nested(CommMsgParser& p, Fields fields)
{
    CommMsgBody body;
    p.parseMsgBody(body);
    CommMsgParser inner(body);
    fields(inner);
}

template <class T, class One>
void vector(CommMsgParser& p, std::vector<T>& v, One one)
{
    v.clear();
    uint32_t n;
    p.parseUINT32(n);
    v.reserve(std::min<uint32_t>(n, 8192));
    for (uint32_t i = 0; i < n; ++i)
    {
        T e;
        one(p, e);
        v.push_back(std::move(e));
    }
}

void parse(CommMsgParser& p, FeatureMask& m)
{
    nested(p, [&](CommMsgParser& in) { in.parseUINT64(m.featureMask).parseUINT64(m.featureMask2); });
}

void parse(CommMsgParser& p, FeaturesVisibility& fv)
{
    vector(p, fv.siteFeaturesVisibilities, [](CommMsgParser& p, SiteFeatures& s) {
        nested(p, [&](CommMsgParser& in) {
            in.parseUINT32(s.brandId).parseUINT32(s.siteId);
            parse(in, s.clientFeaturesMask);
            vector(in, s.clientPlatformSpecificFeatures, [](CommMsgParser& p, ClientPlatformFeatures& pf) {
                nested(p, [&](CommMsgParser& in) {
                    in.parseUINT32(pf.clientPlatform);
                    parse(in, pf.featuresMask);
                    vector(in, pf.clientTypeSpecificFeatures, [](CommMsgParser& p, ClientTypeFeatures& t) {
                        nested(p, [&](CommMsgParser& in) {
                            in.parseUINT32(t.clientType);
                            parse(in, t.featuresMask);
                            vector(in, t.clientDeviceSpecificFeatures, [](CommMsgParser& p, ClientDeviceFeatures& d) {
                                nested(p, [&](CommMsgParser& in) {
                                    in.parseUINT32(d.clientDevice);
                                    parse(in, d.featuresMask);
                                });
                            });
                        });
                    });
                });
            });
        });
    });
    vector(p, fv.countryExceptions, [](CommMsgParser& p, CountryException& e) {
        nested(p, [&](CommMsgParser& in) {
            in.parseStringPN(e.country, 0, "country");
            parse(in, e.featureMaskOn);
            parse(in, e.featureMaskOff);
            in.parseUINT32(e.brandIdMask).parseUINT32(e.siteVisibilityMask);
        });
    });
}

void trace(PString& out, const FeatureMask& m)
{
    out.append("{featureMask=").appendUint64(m.featureMask).append(",featureMask2=").appendUint64(m.featureMask2);
    out.appendChar('}');
}

template <class T, class One>
void trace(PString& out, const std::vector<T>& v, One one)
{
    out.appendChar('[');
    for (size_t i = 0; i < v.size(); ++i)
    {
        if (i)
            out.appendChar(',');
        one(v[i]);
    }
    out.appendChar(']');
}

void trace(PString& out, const FeaturesVisibility& fv)
{
    out.append("{siteFeaturesVisibilities=");
    trace(out, fv.siteFeaturesVisibilities, [&](const SiteFeatures& s) {
        out.append("{brandId=").appendUint(s.brandId).append(",siteId=").appendUint(s.siteId);
        out.append(",clientFeaturesMask=");
        trace(out, s.clientFeaturesMask);
        out.append(",clientPlatformSpecificFeatures=");
        trace(out, s.clientPlatformSpecificFeatures, [&](const ClientPlatformFeatures& p) {
            out.append("{clientPlatform=").appendUint(p.clientPlatform).append(",featuresMask=");
            trace(out, p.featuresMask);
            out.append(",clientTypeSpecificFeatures=");
            trace(out, p.clientTypeSpecificFeatures, [&](const ClientTypeFeatures& t) {
                out.append("{clientType=").appendUint(t.clientType).append(",featuresMask=");
                trace(out, t.featuresMask);
                out.append(",clientDeviceSpecificFeatures=");
                trace(out, t.clientDeviceSpecificFeatures, [&](const ClientDeviceFeatures& d) {
                    out.append("{clientDevice=").appendUint(d.clientDevice).append(",featuresMask=");
                    trace(out, d.featuresMask);
                    out.appendChar('}');
                });
                out.appendChar('}');
            });
            out.appendChar('}');
        });
        out.appendChar('}');
    });
    out.append(",countryExceptions=");
    trace(out, fv.countryExceptions, [&](const CountryException& e) {
        out.append("{country=").append(e.country).append(",featureMaskOn=");
        trace(out, e.featureMaskOn);
        out.append(",featureMaskOff=");
        trace(out, e.featureMaskOff);
        out.append(",brandIdMask=").appendUint(e.brandIdMask).append(",siteVisibilityMask=");
        out.appendUint(e.siteVisibilityMask).appendChar('}');
    });
    out.appendChar('}');
}
}

const FeaturesVisibility leaf = representative();

bool sameContent(const CommMsgBody& a, const CommMsgBody& b)
{
    return a._size() == b._size() && memcmp(a._readPtr(), b._readPtr(), a._size()) == 0;
}

// Both sides write the same bytes, read back the same tree and trace the same text.
bool sidesAgree()
{
    CommMsgBody described;
    leaf.composeMsg(described);
    CommMsgBody written;
    byhand::compose(written, leaf);
    FeaturesVisibility viaDescriptor;
    CommMsgParser p1(written);
    viaDescriptor.parseMsg(p1);
    FeaturesVisibility viaHand;
    CommMsgParser p2(described);
    byhand::parse(p2, viaHand);
    PString t1;
    PString t2;
    leaf.toTraceString(t1);
    byhand::trace(t2, leaf);
    return sameContent(described, written) && viaDescriptor.equals(leaf) && viaHand.equals(leaf) && t1 == t2;
}

template <class Body>
void measure(benchmark::State& state, Body body)
{
    if (!sidesAgree())
    {
        state.SkipWithError("the descriptor and the hand-written code disagree");
        return;
    }
    body(); // warm-up: buffers that are reused reach their size
    const uint64_t before = benchAllocations.load(std::memory_order_relaxed);
    for (auto _ : state)
        body();
    const uint64_t made = benchAllocations.load(std::memory_order_relaxed) - before;
    state.counters["allocs/iter"] = benchmark::Counter(static_cast<double>(made) / static_cast<double>(state.iterations()));
}

void DescriptorCompose(benchmark::State& state)
{
    CommMsgBody body;
    measure(state, [&] {
        body.clear();
        leaf.composeMsg(body);
        benchmark::DoNotOptimize(body._readPtr());
    });
}

void HandCompose(benchmark::State& state)
{
    CommMsgBody body;
    measure(state, [&] {
        body.clear();
        byhand::compose(body, leaf);
        benchmark::DoNotOptimize(body._readPtr());
    });
}

CommMsgBody leafBody()
{
    CommMsgBody body;
    leaf.composeMsg(body);
    return body;
}

void DescriptorParse(benchmark::State& state)
{
    const CommMsgBody body = leafBody();
    measure(state, [&] {
        FeaturesVisibility fv;
        CommMsgParser parser(body);
        fv.parseMsg(parser);
        benchmark::DoNotOptimize(fv.countryExceptions.data());
    });
}

void HandParse(benchmark::State& state)
{
    const CommMsgBody body = leafBody();
    measure(state, [&] {
        FeaturesVisibility fv;
        CommMsgParser parser(body);
        byhand::parse(parser, fv);
        benchmark::DoNotOptimize(fv.countryExceptions.data());
    });
}

void DescriptorTraceReused(benchmark::State& state)
{
    PString out;
    measure(state, [&] {
        Atf::emptyText(out);
        benchmark::DoNotOptimize(leaf.toTraceString(out));
    });
}

void HandTraceReused(benchmark::State& state)
{
    PString out;
    measure(state, [&] {
        Atf::emptyText(out);
        byhand::trace(out, leaf);
        benchmark::DoNotOptimize(out.c_str());
    });
}

// The validating read walks the body in place; the alternative is to build the object.
void ValidateBodyWithoutValidator(benchmark::State& state)
{
    const CommMsgBody body = leafBody();
    PString report;
    measure(state, [&] {
        CommMsgParser parser(body);
        FeaturesVisibility::validateBody(parser, nullptr, "leaf", report);
        benchmark::DoNotOptimize(parser._shift());
    });
    if (!report.isEmpty())
        state.SkipWithError("the validating read reported unread bytes");
}

// A count of 100,000 over 40 bytes: the read reserves at most 8192 elements before it fails; a
// read that trusts the count reserves all of them.
CommMsgBody forgedBody()
{
    CommMsgBody body;
    body.composeUINT32(100000);
    for (int i = 0; i < 10; ++i)
        body.composeINT32(i);
    return body;
}

void ForgedCountCapped(benchmark::State& state)
{
    const CommMsgBody body = forgedBody();
    size_t reserved = 0;
    measure(state, [&] {
        std::vector<int32_t> v;
        CommMsgParser parser(body);
        try
        {
            vectorParseMessage<uint32_t>(v, parser, 0, "");
        }
        catch (const PParserError&)
        {
        }
        reserved = v.capacity();
    });
    state.counters["reserved"] = static_cast<double>(reserved);
    if (reserved != Atf::maxVectorReserve)
        state.SkipWithError("the reservation was not capped");
}

void ForgedCountTrusted(benchmark::State& state)
{
    const CommMsgBody body = forgedBody();
    size_t reserved = 0;
    measure(state, [&] {
        std::vector<int32_t> v;
        CommMsgParser parser(body);
        uint32_t count;
        parser.parseUINT32(count);
        v.reserve(count);
        try
        {
            for (uint32_t i = 0; i < count; ++i)
            {
                int32_t e;
                parser.parseINT32(e);
                v.push_back(e);
            }
        }
        catch (const PParserError&)
        {
        }
        reserved = v.capacity();
    });
    state.counters["reserved"] = static_cast<double>(reserved);
}
}

BENCHMARK(DescriptorCompose);
BENCHMARK(HandCompose);
BENCHMARK(DescriptorParse);
BENCHMARK(HandParse);
BENCHMARK(DescriptorTraceReused);
BENCHMARK(HandTraceReused);
BENCHMARK(ValidateBodyWithoutValidator);
BENCHMARK(ForgedCountCapped);
BENCHMARK(ForgedCountTrusted);
