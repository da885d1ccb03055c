#include "protocols/globalpublisher/globalpublisherclientprot_thin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "protocols/tests/atfbase/atftestbytes.h"
#include "protocols/tests/atfbase/recordingvalidator.h"
#include "protocols/tests/globalpublishersamples.h"

namespace
{
using namespace GlobalPublisher;

ClientDeviceFeatures device(uint32_t kind, uint64_t bits)
{
    ClientDeviceFeatures d;
    d.clientDevice = kind;
    d.featuresMask = featureMaskOf(bits, 0);
    return d;
}

ClientTypeFeatures typeWithTwoDevices()
{
    ClientTypeFeatures t;
    t.clientType = 2;
    t.featuresMask = featureMaskOf(4, 0);
    t.clientDeviceSpecificFeatures = {device(1, 8), device(3, 16)};
    return t;
}

CountryException exception(const char* countries)
{
    CountryException e;
    e.country = countries;
    e.featureMaskOn = featureMaskOf(1, 0);
    e.featureMaskOff = featureMaskOf(0, 2);
    e.brandIdMask = 1;
    e.siteVisibilityMask = 512;
    return e;
}

// One site with one platform without client types, and one country exception.
FeaturesVisibility smallTree()
{
    ClientPlatformFeatures platform;
    platform.clientPlatform = 2;
    platform.featuresMask = featureMaskOf(1, 0);
    SiteFeatures site;
    site.brandId = 1;
    site.siteId = 512;
    site.clientFeaturesMask = featureMaskOf(3, 0);
    site.clientPlatformSpecificFeatures = {platform};
    FeaturesVisibility fv;
    fv.siteFeaturesVisibilities = {site};
    fv.countryExceptions = {exception("DE")};
    return fv;
}

MinClientVersion version(uint32_t platform, uint32_t site, uint32_t number)
{
    MinClientVersion v;
    v.platformId = platform;
    v.siteId = site;
    v.minClientVersion = number;
    return v;
}

TEST(GlobalPublisherTest, EveryClassRoundTrips)
{
    const std::pair<const char*, std::function<void()>> samples[] = {
        {"Request", [] { expectRoundTrip(Protocol_MSG_GLOBALPUBLISHER_ADMIN_REREAD_INIDATA(), "msgid=MSG_GLOBALPUBLISHER_ADMIN_REREAD_INIDATA(1000)"); }},
        {"Reply", [] {
             Protocol_MSG_GLOBALPUBLISHER_ADMIN_REREAD_INIDATA_REPLY m;
             m.errCode = 5;
             m.errString = "x";
             expectRoundTrip(m, "msgid=MSG_GLOBALPUBLISHER_ADMIN_REREAD_INIDATA_REPLY(1001),errCode=5,errString=x");
         }},
        {"ServerBuildInfo", [] {
             ServerBuildInfo b;
             b.build = "b42";
             b.version = "1.76";
             expectRoundTrip(b, "{build=b42,version=1.76}");
         }},
        {"ServerTimeInfo", [] {
             ServerTimeInfo t;
             t.srvTime._year = 2026;
             t.srvTime._month = 12;
             t.srvTime._day = 17;
             t.srvTime._hour = 8;
             t.encodedTime = 1797465600;
             expectRoundTrip(t, "{srvTime={2026-12-17 8:0:0},encodedTime=1797465600}");
         }},
        {"DataMiningInfo", [] {
             DataMiningInfo d;
             d.dataMining = 0x00080004;
             expectRoundTrip(d, "{dataMining=524292}");
         }},
        {"ServerEntry", [] {
             ServerEntry e;
             e.address = "host:1";
             e.instance = "lobby";
             e.serverStatus = 3;
             expectRoundTrip(e, "{address=host:1,instance=lobby,serverStatus=3}");
         }},
        {"VessinDataList", [] {
             VessinDataList l;
             l.vVessinData.resize(2);
             l.vVessinData[0].name = "k";
             *l.vVessinData[0].value._realloc(1) = 'v';
             expectRoundTrip(l, "{vVessinData=[{name=k,value={...}},{name=,value={...}}]}");
         }},
        {"NamedBlock", [] {
             NamedBlock b;
             b.name = "n";
             memset(b.value._realloc(3), 7, 3);
             expectRoundTrip(b, "{name=n,value={...}}");
         }},
        {"NameValuePair", [] {
             NameValuePair p;
             p.name = "a";
             p.value = "b";
             expectRoundTrip(p, "{name=a,value=b}");
         }},
        {"MinClientVersion", [] { expectRoundTrip(version(2, 512, 7), "{platformId=2,siteId=512,minClientVersion=7}"); }},
        {"HelpSupportPortalList", [] {
             HelpSupportPortalList l;
             l.helpSupportPortal.resize(1);
             l.helpSupportPortal[0].name = "rule";
             l.helpSupportPortal[0].value = "text";
             expectRoundTrip(l, "{helpSupportPortal=[{name=rule,value=text}]}");
         }},
        {"MinClientVersionList", [] {
             MinClientVersionList l;
             l.versions = {version(2, 512, 7)};
             expectRoundTrip(l, "{versions=[{platformId=2,siteId=512,minClientVersion=7}]}");
         }},
        {"FeatureMask", [] { expectRoundTrip(featureMaskOf(1, 2), "{featureMask=1,featureMask2=2}"); }},
        {"ClientDeviceFeatures", [] {
             expectRoundTrip(device(1, 8), "{clientDevice=1,featuresMask={featureMask=8,featureMask2=0}}");
         }},
        {"ClientTypeFeatures", [] {
             expectRoundTrip(typeWithTwoDevices(),
                             "{clientType=2,featuresMask={featureMask=4,featureMask2=0},clientDeviceSpecificFeatures=["
                             "{clientDevice=1,featuresMask={featureMask=8,featureMask2=0}},"
                             "{clientDevice=3,featuresMask={featureMask=16,featureMask2=0}}]}");
         }},
        {"ClientPlatformFeatures", [] {
             ClientPlatformFeatures p;
             p.clientPlatform = 2;
             p.clientTypeSpecificFeatures = {ClientTypeFeatures()};
             expectRoundTrip(p, "{clientPlatform=2,featuresMask={featureMask=0,featureMask2=0},clientTypeSpecificFeatures=["
                                "{clientType=0,featuresMask={featureMask=0,featureMask2=0},clientDeviceSpecificFeatures=[]}]}");
         }},
        {"SiteFeatures", [] {
             expectRoundTrip(smallTree().siteFeaturesVisibilities[0],
                             "{brandId=1,siteId=512,clientFeaturesMask={featureMask=3,featureMask2=0},"
                             "clientPlatformSpecificFeatures=[{clientPlatform=2,featuresMask={featureMask=1,featureMask2=0},"
                             "clientTypeSpecificFeatures=[]}]}");
         }},
        {"CountryException", [] {
             expectRoundTrip(exception("AB,CD"), "{country=AB,CD,featureMaskOn={featureMask=1,featureMask2=0},"
                                                 "featureMaskOff={featureMask=0,featureMask2=2},brandIdMask=1,"
                                                 "siteVisibilityMask=512}");
         }},
        {"FeaturesVisibility", [] {
             PString trace;
             smallTree().toTraceString(trace);
             expectRoundTrip(smallTree(), trace.c_str());
         }},
    };
    for (const auto& [name, check] : samples)
    {
        SCOPED_TRACE(name);
        check();
    }
}

TEST(GlobalPublisherTest, SampleBytesAndTraces)
{
    Protocol_MSG_GLOBALPUBLISHER_ADMIN_REREAD_INIDATA_REPLY ok;
    EXPECT_EQ(composed(ok), (Bytes{0, 0}));
    EXPECT_EQ(traced(ok), "msgid=MSG_GLOBALPUBLISHER_ADMIN_REREAD_INIDATA_REPLY(1001),errCode=0");
    ok.errString = "kept";
    EXPECT_EQ(composed(ok), (Bytes{0, 0}));
    Protocol_MSG_GLOBALPUBLISHER_ADMIN_REREAD_INIDATA_REPLY failed;
    failed.errCode = 5;
    failed.errString = "x";
    EXPECT_EQ(composed(failed), (Bytes{0, 5, 'x', 0}));
    EXPECT_FALSE(failed.equals(Protocol_MSG_GLOBALPUBLISHER_ADMIN_REREAD_INIDATA_REPLY()));

    MinClientVersionList list;
    list.versions = {version(2, 512, 10), version(1, 1, 3)};
    const Bytes listBytes = composed(list);
    ASSERT_EQ(listBytes.size(), 38u);
    EXPECT_EQ(Bytes(listBytes.begin(), listBytes.begin() + 9), (Bytes{0, 0, 0, 2, 0xFF, 0, 0, 0, 0x0C}));
    EXPECT_EQ(Bytes(listBytes.begin() + 21, listBytes.begin() + 26), (Bytes{0xFF, 0, 0, 0, 0x0C}));

    EXPECT_EQ(composed(NamedBlock()), (Bytes{0, 0, 0, 0, 0}));
    EXPECT_EQ(traced(NamedBlock()), "{name=,value={...}}");

    EXPECT_EQ(composed(ServerTimeInfo()), Bytes(16, 0));
    EXPECT_EQ(traced(ServerTimeInfo()), "{srvTime={0-0-0 0:0:0},encodedTime=0}");

    const FeatureMask high = featureMaskOf(1, uint64_t{1} << 63);
    EXPECT_EQ(composed(high), (Bytes{0xFF, 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0, 1, 0x80, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(traced(high), "{featureMask=1,featureMask2=9223372036854775808}");

    EXPECT_EQ(composed(FeaturesVisibility()), Bytes(8, 0));
    EXPECT_EQ(traced(FeaturesVisibility()), "{siteFeaturesVisibilities=[],countryExceptions=[]}");

    const Bytes type = composed(typeWithTwoDevices());
    ASSERT_EQ(type.size(), 94u);
    EXPECT_EQ(Bytes(type.begin(), type.begin() + 5), (Bytes{0xFF, 0, 0, 0, 89}));

    const Bytes country = composed(exception("AB,CD"));
    ASSERT_EQ(country.size(), 61u);
    EXPECT_EQ(Bytes(country.begin(), country.begin() + 5), (Bytes{0xFF, 0, 0, 0, 56}));
}

TEST(GlobalPublisherTest, ServerStatusBehindItsEndMark)
{
    ServerEntry withStatus;
    withStatus.address = "a";
    withStatus.instance = "b";
    EXPECT_EQ(composed(withStatus), (Bytes{'a', 0, 'b', 0, 0xFF, 0xFF, 0xFF, 0xFF}));

    const CommMsgBody shortBody = bodyOf({'a', 0, 'b', 0});
    CommMsgParser parser(shortBody);
    ServerEntry e;
    e.parseMsg(parser);
    EXPECT_EQ(e.serverStatus, -1);
    RecordingValidator validator;
    PString report;
    CommMsgParser check(shortBody);
    ServerEntry::validateBody(check, &validator, "entry", report);
    EXPECT_EQ(validator.reports, (std::vector<std::string>{"entry.address=1", "entry.instance=1"}));

    const CommMsgBody full = bodyOf({'a', 0, 'b', 0, 0xFF, 0xFF, 0xFF, 0xFE});
    CommMsgParser fullParser(full);
    e.parseMsg(fullParser);
    EXPECT_EQ(e.serverStatus, -2);
    EXPECT_EQ(traced(e), "{address=a,instance=b,serverStatus=-2}");
}

TEST(GlobalPublisherTest, NestedElementsAreReadWhole)
{
    // A MinClientVersion with one more 4-byte field.
    const CommMsgBody longer = bodyOf({0xFF, 0, 0, 0, 16, 0, 0, 0, 2, 0, 0, 2, 0, 0, 0, 0, 9, 1, 2, 3, 4, 0xAA});
    CommMsgParser parser(longer);
    MinClientVersion v;
    v.parseMsg(parser);
    EXPECT_TRUE(v.equals(version(2, 512, 9)));
    EXPECT_EQ(parser._shift(), 21u);
    PString report;
    CommMsgParser check(longer);
    MinClientVersion::validateBody(check, nullptr, "v", report);
    EXPECT_STREQ(report.c_str(), "v (4 bytes) ");
    EXPECT_EQ(check._shift(), 21u);

    // A SiteFeatures element with 8 more bytes after its platform vector.
    Bytes site = composed(smallTree().siteFeaturesVisibilities[0]);
    site.insert(site.end(), 8, 0x55);
    write_u32_be(site.data() + 1, static_cast<uint32_t>(site.size() - 5));
    const CommMsgBody siteBody = bodyOf(site);
    CommMsgParser siteParser(siteBody);
    SiteFeatures parsed;
    parsed.parseMsg(siteParser);
    EXPECT_TRUE(parsed.equals(smallTree().siteFeaturesVisibilities[0]));
    PString siteReport;
    CommMsgParser siteCheck(siteBody);
    SiteFeatures::validateBody(siteCheck, nullptr, "leaf.siteFeaturesVisibilities", siteReport);
    EXPECT_STREQ(siteReport.c_str(), "leaf.siteFeaturesVisibilities (8 bytes) ");
}

TEST(GlobalPublisherTest, ElementWhoseLengthCutsItsMask)
{
    Bytes bytes = composed(device(1, 8));
    ASSERT_EQ(bytes[4], 25);
    bytes[4] = 24;
    bytes.insert(bytes.end(), {1, 2, 3, 4});
    const CommMsgBody body = bodyOf(bytes);
    PString report;
    CommMsgParser check(body);
    const std::string text = errorText([&] { ClientDeviceFeatures::validateBody(check, nullptr, "fv.d", report); });
    EXPECT_EQ(beforePlace(text), "fv.d  parse error: insufficient space: msgbody size=24, absolute shift=30, "
                                 "expected max shift=29");
    EXPECT_NE(text.find("protocols/globalpublisher/globalpublisherclientprot_thin.h line "), std::string::npos);
    CommMsgParser parser(body);
    ClientDeviceFeatures d;
    EXPECT_EQ(errorText([&] { d.parseMsg(parser); }).rfind("CommMsgBody::parse(): Insufficient space.", 0), 0u);
}

TEST(GlobalPublisherTest, PathsOfAFeatureTreeInReadOrder)
{
    const CommMsgBody body = bodyOf(composed(smallTree()));
    CommMsgParser parser(body);
    RecordingValidator validator;
    PString report;
    FeaturesVisibility::validateBody(parser, &validator, "fv", report);
    EXPECT_TRUE(parser.parseEnded());
    EXPECT_TRUE(report.isEmpty());
    const std::string s = "fv.siteFeaturesVisibilities";
    const std::string p = s + ".clientPlatformSpecificFeatures";
    const std::string c = "fv.countryExceptions";
    EXPECT_EQ(validator.reports,
              (std::vector<std::string>{s + ".brandId=1", s + ".siteId=512", s + ".clientFeaturesMask.featureMask=u:3",
                                        s + ".clientFeaturesMask.featureMask2=u:0", p + ".clientPlatform=2",
                                        p + ".featuresMask.featureMask=u:1", p + ".featuresMask.featureMask2=u:0",
                                        p + ".clientTypeSpecificFeatures=0", p + "=1", s + "=1", c + ".country=2",
                                        c + ".featureMaskOn.featureMask=u:1", c + ".featureMaskOn.featureMask2=u:0",
                                        c + ".featureMaskOff.featureMask=u:0", c + ".featureMaskOff.featureMask2=u:2",
                                        c + ".brandIdMask=1", c + ".siteVisibilityMask=512", c + "=1"}));
}

TEST(GlobalPublisherTest, MessagesThroughTheValidationEntry)
{
    const CommMsgBody request = bodyOf({1, 2});
    RecordingValidator validator;
    PString report;
    struct Refused
    {
        const char* protocol;
        uint32_t id;
    };
    for (const Refused& r : {Refused{"x", 1000}, Refused{"", 1002}})
    {
        CommMsgParser parser(request);
        EXPECT_FALSE(validateGlobalPublisherMessage(r.protocol, r.id, parser, &validator, report));
        EXPECT_EQ(parser._shift(), 0u);
    }
    EXPECT_TRUE(validator.asked.empty());
    EXPECT_TRUE(report.isEmpty());

    CommMsgParser parser(request);
    EXPECT_TRUE(validateGlobalPublisherMessage("", 1000, parser, &validator, report));
    EXPECT_STREQ(report.c_str(), "MSG_GLOBALPUBLISHER_ADMIN_REREAD_INIDATA (2 bytes) ");

    const CommMsgBody reply = bodyOf({0, 5, 'x', 'y', 0});
    CommMsgParser replyParser(reply);
    EXPECT_TRUE(validateGlobalPublisherMessage(nullptr, 1001, replyParser, &validator, report));
    EXPECT_EQ(validator.reports, (std::vector<std::string>{"MSG_GLOBALPUBLISHER_ADMIN_REREAD_INIDATA_REPLY.errCode=5",
                                                           "MSG_GLOBALPUBLISHER_ADMIN_REREAD_INIDATA_REPLY.errString=2"}));
}

TEST(GlobalPublisherTest, BadLeavesFailWithTheBodyReadersErrors)
{
    const CommMsgBody noZero = bodyOf({'a', 'b', 'c'});
    CommMsgParser parser(noZero);
    ServerBuildInfo info;
    EXPECT_EQ(errorText([&] { info.parseMsg(parser); }).rfind("build: String is too long.", 0), 0u);

    Bytes forged = {0, 1, 0x86, 0xA0};
    forged.insert(forged.end(), {'n', 0, 0, 0, 0, 0});
    const CommMsgBody forgedBody = bodyOf(forged);
    CommMsgParser forgedParser(forgedBody);
    VessinDataList list;
    EXPECT_THROW(list.parseMsg(forgedParser), PParserError);
    EXPECT_EQ(list.vVessinData.size(), 1u);
    EXPECT_EQ(list.vVessinData.capacity(), Atf::maxVectorReserve);

    const CommMsgBody noMarker = bodyOf({0, 0, 0, 1, 0xFE, 0, 0, 0, 0});
    CommMsgParser markerParser(noMarker);
    MinClientVersionList versions;
    EXPECT_THROW(versions.parseMsg(markerParser), PParserError);
}
}
