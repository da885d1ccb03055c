#include "protocols/viruv/tablecommonstructs_thin.h"

#include <gtest/gtest.h>

#include "protocols/tests/tablewire.h"

namespace
{
using namespace TableClientProtocols;

NameValue item(const char* name, const char* value)
{
    NameValue nv;
    nv.name = name;
    nv.value = value;
    return nv;
}

NameValueSection section(const char* name, std::vector<NameValue> items)
{
    NameValueSection s;
    s.name = name;
    s.items = std::move(items);
    return s;
}

TEST(TableCommonStructsTest, EveryStructureRoundTrips)
{
    runRows({
        {"Card", [] { expectSample<Card>([] { return card('h', 12); }, Bytes{'h', 12}, "12h"); }},
        {"cleared Card", [] { expectSample<Card>([] { return Card(); }, Bytes{0x30, 0x00}, "00"); }},
        {"Card with an unprintable suit", [] { expectSample<Card>([] { return card(7, 5); }, Bytes{7, 5}, "5.7"); }},
        {"Card with a suit above 127", [] { expectSample<Card>([] { return card(-1, 5); }, Bytes{0xFF, 5}, "5.255"); }},
        {"FppFactor", [] {
             expectSample<FppFactor>(
                 [] {
                     FppFactor f;
                     f.fppFactor = 2;
                     f.sites = 512;
                     f.happyHourEndTime._year = 2026;
                     f.happyHourEndTime._month = 1;
                     f.happyHourEndTime._day = 2;
                     f.happyHourEndTime._hour = 3;
                     f.happyHourEndTime._minute = 4;
                     f.happyHourEndTime._second = 5;
                     return f;
                 },
                 Wire().u16(2).u32(512).u16(2026).u8(1).u8(2).u8(3).u8(4).u8(5).u8(0),
                 "{fppFactor=2,sites=512,happyHourEndTime={2026-1-2 3:4:5}}");
         }},
        {"NameValue", [] { expectSample<NameValue>([] { return item("a", "1"); }, Wire().str("a").str("1"), "{name=a,value=1}"); }},
        {"NameValueSection", [] {
             expectSample<NameValueSection>([] { return section("s", {item("a", "1"), item("b", "")}); },
                                            Wire().str("s").u32(2).str("a").str("1").str("b").str(""),
                                            "{name=s,items=[{name=a,value=1},{name=b,value=}]}");
         }},
        {"NameValueSections", [] {
             expectSample<NameValueSections>(
                 [] {
                     NameValueSections all;
                     all.sections = {section("x", {}), section("y", {item("k", "v")})};
                     return all;
                 },
                 Wire().u32(2).str("x").u32(0).str("y").u32(1).str("k").str("v"),
                 "{sections=[{name=x,items=[]},{name=y,items=[{name=k,value=v}]}]}");
         }},
        {"HomeClubTournInfo", [] { expectSample<HomeClubTournInfo>(clubTourn, clubTournBytes, clubTournTrace); }},
    });
}

TEST(TableCommonStructsTest, TimesAreReadButNotReported)
{
    FppFactor f;
    f.fppFactor = 2;
    f.sites = 3;
    RecordingValidator validator;
    const CommMsgBody body = bodyOf(composed(f));
    CommMsgParser parser(body);
    PString report;
    FppFactor::validateBody(parser, &validator, "HappyHourInfoPublMsg.fppFactors", report);
    EXPECT_EQ(validator.reports, (std::vector<std::string>{"HappyHourInfoPublMsg.fppFactors.fppFactor=2",
                                                           "HappyHourInfoPublMsg.fppFactors.sites=3"}));
    EXPECT_TRUE(parser.parseEnded());

    RecordingValidator tournValidator;
    const CommMsgBody tournBody = bodyOf(clubTournBytes);
    CommMsgParser tournParser(tournBody);
    HomeClubTournInfo::validateBody(tournParser, &tournValidator, "t", report);
    ASSERT_EQ(tournValidator.reports.size(), 19u);
    EXPECT_EQ(tournValidator.reports.front(), "t.clubId=1");
    EXPECT_EQ(tournValidator.reports[1], "t.clubName=4");
    EXPECT_EQ(tournValidator.reports.back(), "t.flags=8");
}

TEST(TableCommonStructsTest, SectionLookupsTakeTheFirstExactMatch)
{
    const NameValueSection s = section("s", {item("port", "81x"), item("port", "82"), item("empty", ""), item("Name", "n")});
    EXPECT_STREQ(s.findValue("port"), "81x");
    EXPECT_EQ(s.findValue("missing"), nullptr);
    EXPECT_EQ(s.findValue("name"), nullptr);
    EXPECT_STREQ(s.getValue("missing", "dflt"), "dflt");
    EXPECT_STREQ(s.getValue("empty", "dflt"), "");
    EXPECT_EQ(s.getIntValue("port", 7), 81);
    EXPECT_EQ(s.getIntValue("empty", 7), 0);
    EXPECT_EQ(s.getIntValue("missing", 7), 7);
    EXPECT_EQ(s.getIntValue("Name", 7), 0);

    NameValueSections all;
    all.sections = {section("Main", {}), section("main", {item("a", "1")}), section("main", {})};
    EXPECT_EQ(all.findSection("main"), &all.sections[1]);
    EXPECT_EQ(all.findSection("MAIN"), nullptr);
    EXPECT_EQ(all.findSection("Mai"), nullptr);
}

TEST(TableCommonStructsTest, TextFieldsAreEmptiedByClearAndMove)
{
    NameValue nv = item("user", "password");
    nv.clear();
    EXPECT_TRUE(nv.name.isEmpty() && nv.value.isEmpty());

    Atf::WipedPString a("secret");
    Atf::WipedPString b(std::move(a));
    EXPECT_TRUE(a.isEmpty());
    EXPECT_STREQ(b.c_str(), "secret");
    a = "other";
    b = std::move(a);
    EXPECT_TRUE(a.isEmpty());
    EXPECT_STREQ(b.c_str(), "other");
    b = b;
    EXPECT_STREQ(b.c_str(), "other");
    b = PString("plain");
    EXPECT_STREQ(b.c_str(), "plain");
}
}
