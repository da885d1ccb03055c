#include "protocols/lobby/pokerlobbyprotocols_thin.h"

#include <gtest/gtest.h>

#include "protocols/tests/atfbase/atftestbytes.h"
#include "protocols/tests/atfbase/recordingvalidator.h"

namespace
{
LobbyCounts counts()
{
    LobbyCounts c;
    c.numTables = 1200;
    c.numPlayers = 85000;
    c.numTourn = 340;
    c.numVezov = 15000;
    return c;
}

LobbyTableCapacity capacity()
{
    LobbyTableCapacity c;
    c.tableCapTotal = -1;
    c.tableCapQuop = 5;
    return c;
}

TEST(LobbyCountsTest, SamplesRoundTripWithTheirBytesAndTraces)
{
    expectRoundTrip(counts(), "{numTables=1200,numPlayers=85000,numTourn=340,numVezov=15000}");
    EXPECT_EQ(composed(counts()), (Bytes{0, 0, 4, 0xB0, 0, 1, 0x4C, 8, 0, 0, 1, 0x54, 0, 0, 0x3A, 0x98}));
    expectRoundTrip(capacity(), "{tableCapTotal=-1,tableCapQuop=5}");
    EXPECT_EQ(composed(capacity()), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 5}));
}

TEST(LobbyCountsTest, EqualExactlyWhenEveryFieldIs)
{
    LobbyCounts other = counts();
    EXPECT_TRUE(other.equals(counts()));
    other.numVezov = 1;
    EXPECT_FALSE(other.equals(counts()));
}

TEST(LobbyCountsTest, ValidatingReadReportsFourFields)
{
    Bytes bytes = composed(counts());
    bytes.push_back(7);
    const CommMsgBody body = bodyOf(bytes);
    CommMsgParser parser(body);
    RecordingValidator validator;
    PString report;
    LobbyCounts::validateBody(parser, &validator, "counts", report);
    EXPECT_EQ(parser._shift(), 16u);
    EXPECT_EQ(validator.reports, (std::vector<std::string>{"counts.numTables=1200", "counts.numPlayers=85000",
                                                           "counts.numTourn=340", "counts.numVezov=15000"}));
    EXPECT_TRUE(report.isEmpty()) << "what is left belongs to the caller";
}

TEST(LobbyCountsTest, ShortLeafIsTheBodyReadersError)
{
    const CommMsgBody body = bodyOf({0, 0, 0, 1, 0, 0});
    CommMsgParser parser(body);
    LobbyTableCapacity c;
    EXPECT_THROW(c.parseMsg(parser), PParserError);
    EXPECT_EQ(c.tableCapTotal, 1);
}

TEST(LobbyCountsTest, ValidationEntryKnowsNoMessage)
{
    const CommMsgBody body = bodyOf(composed(counts()));
    CommMsgParser parser(body);
    RecordingValidator validator;
    PString report;
    for (const char* protocol : {"", "lobby"})
        EXPECT_FALSE(validatePokerLobbyThinMessage(protocol, 0, parser, &validator, report));
    EXPECT_EQ(parser._shift(), 0u);
    EXPECT_TRUE(validator.asked.empty());
}
}
