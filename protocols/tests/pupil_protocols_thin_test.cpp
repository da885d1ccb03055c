#include "protocols/viruv/pupil_protocols_thin.h"

#include <gtest/gtest.h>

#include <string>

#include "protocols/tests/tablewire.h"

namespace
{
using namespace TableClientProtocols;

PupilVisibility visibility()
{
    PupilVisibility v;
    v.brand = 1;
    v.site = 0x200;
    v.excludeCountries = true;
    v.countries = {"AT", "DE", "FR"};
    v.criteria = "vip";
    return v;
}

PupilSample sample()
{
    PupilSample s;
    s.tournId = 77;
    s.serverAddr = "t1";
    s.serverObject = "obj";
    return s;
}

PupilGameInfo entry()
{
    PupilGameInfo g;
    g.visible = true;
    g.regOpen = true;
    g.gameId = 9;
    g.visibility = visibility();
    g.sample = sample();
    g.name = I18nPString("Puzzle", 0);
    g.handType = 2;
    g.structure = 3;
    g.speedDisplay = 4;
    g.isPlayMoney = true;
    g.currency = "USD";
    g.buyIn = -5;
    g.rake = 1;
    g.prizePool = 100;
    g.prizePoolUnit = 5;
    g.prizePoolMoneyValue = 1000;
    g.playerPerTable = 6;
    g.minPlayers = 2;
    g.maxUserRequests = 1;
    g.tournFlags = 8;
    g.tournFlags2 = 0x8000000000000000u;
    g.tournFlagsServInt = 3;
    return g;
}

const char* const visibilityTrace = "{brand=1,site=512,excludeCountries=1,countries=[\"AT\",\"DE\",\"FR\"],criteria=vip}";
const char* const sampleTrace = "{tournId=77,serverAddr=t1,serverObject=obj}";

// The bytes of entry() up to and including customSpeedDisplayName.
Bytes entryWithoutTail()
{
    Bytes b = composed(entry());
    b.erase(b.end() - 16, b.end());
    return b;
}

TEST(PupilProtocolsThinTest, EveryStructureRoundTrips)
{
    expectRoundTrip(visibility(), visibilityTrace);
    expectRoundTrip(sample(), sampleTrace);
    expectRoundTrip(entry(), std::string("{visible=1,regOpen=1,gameId=9,visibility=") + visibilityTrace +
                                 ",sample=" + sampleTrace +
                                 ",name={i18n=[{locale=0,msg=Puzzle}]},handType=2,structure=3,isHiLo=0,"
                                 "speedDisplay=4,isPlayMoney=1,currency=USD,buyIn=-5,rake=1,prizePool=100,"
                                 "prizePoolUnit=5,prizePoolMoneyValue=1000,playerPerTable=6,minPlayers=2,"
                                 "maxUserRequests=1,customSpeedDisplayName={i18n=[{locale=0,msg=}]},tournFlags=8,"
                                 "tournFlags2=9223372036854775808,tournFlagsServInt=3}");
    PupilCounts counts;
    counts.numUsersWaiting = 1;
    counts.numUsersPlaying = 2;
    counts.numUsersRegistered = 3;
    counts.numDistinctUsersWaiting = 4;
    counts.numActiveGames = 5;
    expectRoundTrip(counts, "{numUsersWaiting=1,numUsersPlaying=2,numUsersRegistered=3,numDistinctUsersWaiting=4,"
                            "numActiveGames=5}");
    EXPECT_EQ(composed(counts).size(), 20u);
}

// Bytes, trace, read back, clear and move of each structure.
TEST(PupilProtocolsThinTest, EveryStructureClearsAndMoves)
{
    runRows({
        {"PupilVisibility", [] {
             expectSample<PupilVisibility>(visibility, composed(visibility()), visibilityTrace);
         }},
        {"PupilSample", [] {
             expectSample<PupilSample>(sample, Wire().body(Wire().u32(77).str("t1").str("obj")), sampleTrace);
         }},
        {"PupilGameInfo", [] { expectSample<PupilGameInfo>(entry, composed(entry()), traced(entry())); }},
    });
}

TEST(PupilProtocolsThinTest, CountriesSitInAnInnerBodyBehindExcludeCountries)
{
    EXPECT_EQ(composed(visibility()), (Bytes{0xFF, 0, 0, 0, 31, 0, 0, 0, 1, 0, 0, 2, 0, 0xFF, 0, 0, 0, 14, 1, 0, 0, 0,
                                             3, 'A', 'T', 0, 'D', 'E', 0, 'F', 'R', 0, 'v', 'i', 'p', 0}));
}

TEST(PupilProtocolsThinTest, InvisibleEntryIsOneByteAndReadsNothingElse)
{
    PupilGameInfo hidden = entry();
    hidden.visible = false;
    EXPECT_EQ(composed(hidden), Bytes{0});
    EXPECT_EQ(traced(hidden), "{visible=0}");

    const CommMsgBody body = bodyOf({0});
    CommMsgParser parser(body);
    PupilGameInfo read = entry();
    read.parseMsg(parser);
    EXPECT_TRUE(parser.parseEnded());
    EXPECT_FALSE(read.visible);
    read.visible = true;
    EXPECT_TRUE(read.equals(entry())) << "every other field is untouched";

    RecordingValidator validator;
    PString report;
    CommMsgParser check(body);
    PupilGameInfo::validateBody(check, &validator, "g", report);
    EXPECT_EQ(validator.reports, std::vector<std::string>{"g.visible=0"});
}

TEST(PupilProtocolsThinTest, FlagWordsAtTheEndAreAllThereOrAllMissing)
{
    const CommMsgBody body = bodyOf(entryWithoutTail());
    CommMsgParser parser(body);
    PupilGameInfo read;
    read.parseMsg(parser);
    PupilGameInfo expected = entry();
    expected.tournFlags = 0;
    expected.tournFlags2 = 0;
    expected.tournFlagsServInt = 0;
    EXPECT_TRUE(read.equals(expected));
    PString report;
    CommMsgParser check(body);
    PupilGameInfo::validateBody(check, nullptr, "g", report);
    EXPECT_TRUE(report.isEmpty());

    Bytes inside = entryWithoutTail();
    inside.insert(inside.end(), {0, 0, 0, 8, 0, 0});
    const CommMsgBody insideBody = bodyOf(inside);
    CommMsgParser insideParser(insideBody);
    EXPECT_THROW(PupilGameInfo().parseMsg(insideParser), PParserError);
    CommMsgParser insideCheck(insideBody);
    EXPECT_THROW(PupilGameInfo::validateBody(insideCheck, nullptr, "g", report), PParserError);
}

TEST(PupilProtocolsThinTest, DefaultMarkOfVisibilityAndSample)
{
    PupilVisibility v;
    EXPECT_EQ(composed(v), (Bytes{0xFF, 0, 0, 0, 0}));
    EXPECT_EQ(traced(v), "{}");
    v.site = 1;
    EXPECT_EQ(composed(v).size(), 5u + 8 + 10 + 1);
    v.site = 0;
    EXPECT_EQ(traced(v), "{brand=0,site=0,excludeCountries=0,countries=[],criteria=}") << "the mark stays removed";

    const CommMsgBody empty = bodyOf({0xFF, 0, 0, 0, 0});
    CommMsgParser parser(empty);
    v.parseMsg(parser);
    EXPECT_TRUE(v.equals(PupilVisibility()));
    EXPECT_EQ(traced(v), "{}");

    PupilSample previous = sample();
    CommMsgParser sampleParser(empty);
    previous.parseMsg(sampleParser);
    EXPECT_TRUE(previous.equals(sample())) << "an empty body leaves the fields as they were";

    const Bytes full{0xFF, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0};
    const CommMsgBody fullBody = bodyOf(full);
    CommMsgParser fullParser(fullBody);
    PupilSample s;
    s.parseMsg(fullParser);
    EXPECT_TRUE(s.equals(PupilSample()));
    EXPECT_EQ(composed(s), full) << "a structure read from a full body is written in full";
    EXPECT_EQ(traced(s), "{tournId=0,serverAddr=,serverObject=}");
}

TEST(PupilProtocolsThinTest, ValidatingReadReportsVisibilityAndSampleUnderTheirPaths)
{
    PupilGameInfo g = entry();
    const CommMsgBody body = bodyOf(composed(g));
    RecordingValidator validator;
    PString report;
    CommMsgParser check(body);
    PupilGameInfo::validateBody(check, &validator, "e", report);
    const std::vector<std::string> expected{
        "e.visible=1", "e.regOpen=1", "e.gameId=9", "e.visibility.brand=1", "e.visibility.site=512",
        "e.visibility.excludeCountries=1", "e.visibility.countries=3", "e.visibility.criteria=3",
        "e.sample.tournId=77", "e.sample.serverAddr=2", "e.sample.serverObject=3", "e.handType=2", "e.structure=3",
        "e.isHiLo=0", "e.speedDisplay=4", "e.isPlayMoney=1", "e.currency=3", "e.buyIn=-5", "e.rake=1",
        "e.prizePool=100", "e.prizePoolUnit=5", "e.prizePoolMoneyValue=1000", "e.playerPerTable=6",
        "e.minPlayers=2", "e.maxUserRequests=1", "e.tournFlags=8", "e.tournFlags2=u:9223372036854775808",
        "e.tournFlagsServInt=3"};
    EXPECT_EQ(validator.reports, expected);
    EXPECT_TRUE(report.isEmpty());
}

TEST(PupilProtocolsThinTest, LeftoverBytesOfBothVisibilityBodiesAreNotedAndIgnored)
{
    Bytes b = composed(visibility());
    b.insert(b.begin() + 32, {7, 7}); // behind the last country, inside the inner body
    write_u32_be(b.data() + 14, 16);
    b.push_back(9); // behind criteria, inside the outer body
    write_u32_be(b.data() + 1, static_cast<uint32_t>(b.size() - 5));
    const CommMsgBody body = bodyOf(b);
    CommMsgParser parser(body);
    PupilVisibility read;
    read.parseMsg(parser);
    EXPECT_TRUE(read.equals(visibility()));
    PString report;
    CommMsgParser check(body);
    PupilVisibility::validateBody(check, nullptr, "v", report);
    EXPECT_STREQ(report.c_str(), "v (2 bytes) v (1 bytes) ");
}

TEST(PupilProtocolsThinTest, InnerBodyOverrunFailsTheValidatingRead)
{
    Bytes b = composed(visibility());
    write_u32_be(b.data() + 14, 10); // the inner body ends inside the last country
    const CommMsgBody body = bodyOf(b);
    PString report;
    CommMsgParser check(body);
    EXPECT_EQ(beforePlace(errorText([&] { PupilVisibility::validateBody(check, nullptr, "v", report); })),
              "v  parse error: insufficient space: msgbody size=10, absolute shift=32, expected max shift=28");
}

TEST(PupilProtocolsThinTest, HugeCountryCountFailsWithoutAHugeReservation)
{
    const CommMsgBody body = bodyOf({0xFF, 0, 0, 0, 21, 0, 0, 0, 1, 0, 0, 0, 1, 0xFF, 0, 0, 0, 7, 0, 0xFF, 0xFF, 0xFF,
                                     0xFF, 'D', 0, 0});
    CommMsgParser parser(body);
    PupilVisibility v;
    EXPECT_THROW(v.parseMsg(parser), PParserError);
    EXPECT_LE(v.countries.capacity(), Atf::maxVectorReserve);
    PString report;
    CommMsgParser check(body);
    EXPECT_THROW(PupilVisibility::validateBody(check, nullptr, "v", report), PParserError);
}
}
