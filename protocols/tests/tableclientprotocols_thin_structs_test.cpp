#include "protocols/viruv/tableclientprotocols_thin.h"

#include <gtest/gtest.h>

#include "protocols/tests/tablewire.h"

// The card, board and action structures and the structures of the kick and notice messages.
namespace
{
using namespace TableClientProtocols;

TEST(TableClientStructsTest, EveryStructureRoundTrips)
{
    runRows({
        {"CardPosition", [] { expectSample<CardPosition>([] { return CardPosition(1, -2); }, Bytes{1, 0xFE}, "{boardNumber=1,cardNumber=-2}"); }},
        {"PlayerCard", [] {
             expectSample<PlayerCard>(
                 [] {
                     PlayerCard c;
                     c.suit = 'h';
                     c.rank = 14;
                     c.shown = 1;
                     return c;
                 },
                 Bytes{'h', 14, 1}, "{suit=h,rank=14,shown=1}");
         }},
        {"BetOption", [] {
             expectSample<BetOption>(
                 [] {
                     BetOption b;
                     b.act = 'B';
                     b.amount = 60;
                     return b;
                 },
                 Wire().u8('B').u32(60), "{act=B,amount=60}");
         }},
        {"ActionOption short", [] {
             expectSample<ActionOption>([] { return option('c', 20, 20); }, Bytes{0x63, 0x00, 0x00, 0x00, 0x14},
                                        "{action=c,amountMin=20,amountMax=20,amountStep=100,chipQuantum=1}");
         }},
        {"ActionOption long", [] {
             expectSample<ActionOption>([] { return option('r', 20, 400, 10); },
                                        Bytes{0x2A, 0x72, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x01, 0x90, 0x00, 0x00, 0x00,
                                              0x0A, 0x00, 0x00, 0x00, 0x01},
                                        "{action=r,amountMin=20,amountMax=400,amountStep=10,chipQuantum=1}");
         }},
        {"PlayerCardInfo", [] {
             expectSample<PlayerCardInfo>(
                 [] {
                     PlayerCardInfo p;
                     p.seat = 3;
                     p.numOfCards = 2;
                     return p;
                 },
                 Bytes{3, 2}, "{seat=3,numOfCards=2}");
         }},
        {"SeatAmount", [] {
             expectSample<SeatAmount>(
                 [] {
                     SeatAmount s;
                     s.seat = 4;
                     s.amount = 70;
                     return s;
                 },
                 Wire().u8(4).u32(70), "{seat=4,amount=70}");
         }},
        {"BountyGreeting", [] {
             expectSample<BountyGreeting>(
                 [] {
                     BountyGreeting g;
                     g.amount = 9;
                     g.bountyLoser = "x";
                     return g;
                 },
                 Wire().u32(9).str("x"), "{amount=9,bountyLoser=x}");
         }},
        {"PositionedCard", [] {
             expectSample<PositionedCard>(
                 [] {
                     PositionedCard p;
                     p.pos = 2;
                     p.card = card('d', 9);
                     return p;
                 },
                 Bytes{2, 'd', 9}, "{pos=2,card=9d}");
         }},
        {"PlayerOrBoardCard", [] {
             expectSample<PlayerOrBoardCard>(
                 [] {
                     PlayerOrBoardCard p;
                     p.playerOrboard = -1;
                     p.pos = 4;
                     p.card = card('s', 1);
                     return p;
                 },
                 Bytes{0xFF, 4, 's', 1}, "{playerOrboard=-1,pos=4,card=1s}");
         }},
        {"NestedBoardCard", [] {
             expectSample<NestedBoardCard>(
                 [] {
                     NestedBoardCard n;
                     n.c.pos = 1;
                     n.c.card = card('c', 3);
                     return n;
                 },
                 Bytes{0xFF, 0, 0, 0, 4, 0, 1, 'c', 3}, "{c={playerOrboard=0,pos=1,card=3c}}");
         }},
        {"TotalBetInfo elided", [] {
             expectSample<TotalBetInfo>([] { return TotalBetInfo(); }, Bytes{0xFF, 0, 0, 0, 0}, "{}");
         }},
        {"TotalBetInfo", [] {
             expectSample<TotalBetInfo>(
                 [] {
                     TotalBetInfo t;
                     t.netWon = -5;
                     return t;
                 },
                 Wire().body(Wire().u64(0).u64(u64Of(-5))), "{sumOfBets=0,netWon=-5}");
         }},
        {"CardDictionaryEntry", [] {
             expectSample<CardDictionaryEntry>([] { return dictionaryEntry(card('h', 2), card('s', 3)); },
                                               Wire().body({'h', 2, 's', 3}), "{index=2h,card=3s}");
         }},
        {"TournKickExtras", [] {
             expectSample<TournKickExtras>(
                 [] {
                     TournKickExtras t;
                     t.socialToken = "s";
                     t.headBounty = 3;
                     return t;
                 },
                 Wire().str("s").u32(0).u32(3), "{socialToken=s,nextRecurringTournId=0,headBounty=3}");
         }},
        {"UserSpecificNotif", [] {
             expectSample<UserSpecificNotif>(
                 [] {
                     UserSpecificNotif n;
                     n.str.set("bonjour", 3);
                     n.msgSeqId = 1;
                     return n;
                 },
                 Wire().u32(2).u32(0).str("").u32(3).str("bonjour").u32(1),
                 "{str={i18n=[{locale=0,msg=},{locale=3,msg=bonjour}]},msgSeqId=1}");
         }},
    });
}

// The cleared values that are not zero or empty, as the traces of new records show them.
TEST(TableClientStructsTest, NewRecordsHoldTheirClearedValues)
{
    const std::pair<std::string, std::string> rows[] = {
        {traced(PlayerCard()), "{suit=0,rank=0,shown=0}"},
        {traced(BetOption()), "{act=0,amount=0}"},
        {traced(ActionOption()), "{action=0,amountMin=0,amountMax=0,amountStep=100,chipQuantum=1}"},
        {traced(PlayerCardInfo()), "{seat=-1,numOfCards=0}"},
        {traced(SeatAmount()), "{seat=-1,amount=0}"},
        {traced(PositionedCard()), "{pos=0,card=00}"},
        {traced(CardDictionaryEntry()), "{index=00,card=00}"},
        {traced(KickClientMsg()), "{}"},
        {traced(Protocol_MSG_TABLE_LOGIN_REPLY()),
         "msgid=MSG_TABLE_LOGIN_REPLY(2),errcode=0,errstr=,seat=-1,sittingStatus=1,clientIP=,waitingStatus=0,"
         "clientMsg_txtEx={CommMsgBody:0},autoRebuyOptions=-1,autoRebuyBigBets=0,autoRebuyFallUnderBigBets=0,"
         "autoRebuyFallUnderPercents=0,playerRITFavored=0,campingPreventionEnabled=0,isTableDealingHands=0,"
         "campingCountingDownSec=0"},
        {traced(Protocol_MSG_TABLE_SIT1()), "msgid=MSG_TABLE_SIT1(22),seat=255,verifyKey=0"},
        {traced(Protocol_MSG_TABLE_REBUYCHIPS()), "msgid=MSG_TABLE_REBUYCHIPS(37),numRebuys=1"},
        {traced(Protocol_MSG_TABLE_LOGOUT_REPLY()), "msgid=MSG_TABLE_LOGOUT_REPLY(12),errcode=0,errstr=,totalBetInfo={}"},
        {traced(Protocol_MSG_TABLE_ACTION()), "msgid=MSG_TABLE_ACTION(8),action=0,amount=0,actionId=0,flags=0"},
        {traced(Protocol_MSG_TABLE_CANCELACTION()), "msgid=MSG_TABLE_CANCELACTION(10),errcode=0,errstr=,isActionTimedOut=1"},
    };
    for (const auto& [trace, expected] : rows)
        EXPECT_EQ(trace, expected);
}

TEST(TableClientStructsTest, CharacterFieldsTraceNothingForZero)
{
    PlayerCard c;
    c.suit = 0;
    c.rank = 3;
    EXPECT_EQ(traced(c), "{suit=,rank=3,shown=0}");
    Protocol_MSG_TABLE_ACTION a;
    a.action = 0;
    EXPECT_EQ(traced(a), "msgid=MSG_TABLE_ACTION(8),action=,amount=0,actionId=0,flags=0");
}

TEST(TableClientStructsTest, ShortActionOptionKeepsItsStepAndQuantum)
{
    const ActionOption read = parsed<ActionOption>(Bytes{0x63, 0x00, 0x00, 0x00, 0x14});
    EXPECT_EQ(read.action, 'c');
    EXPECT_EQ(read.amountMin, 20u);
    EXPECT_EQ(read.amountMax, 20u);
    EXPECT_EQ(read.amountStep, 100u);
    EXPECT_EQ(read.chipQuantum, 1u);

    ActionOption kept = option('x', 0, 0, 7, 3);
    const CommMsgBody body = bodyOf(Bytes{'f', 0, 0, 0, 5});
    CommMsgParser parser(body);
    kept.parseMsg(parser);
    EXPECT_EQ(kept.amountMax, 5u);
    EXPECT_EQ(kept.amountStep, 7u);
    EXPECT_EQ(kept.chipQuantum, 3u);

    RecordingValidator validator;
    PString report;
    CommMsgParser shortParser(body);
    ActionOption::validateBody(shortParser, &validator, "o", report);
    EXPECT_EQ(validator.reports, (std::vector<std::string>{"o.action=102", "o.amountMin=5"}));
}

TEST(TableClientStructsTest, BetTotalsKeepWritingOnceTheyLeftTheDefault)
{
    TotalBetInfo t;
    EXPECT_TRUE(t.atfIsDefault);
    t.netWon = -5;
    const Bytes written = composed(t);
    ASSERT_EQ(written.size(), 21u);
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 5), (Bytes{0xFF, 0, 0, 0, 0x10}));
    t.netWon = 0;
    EXPECT_EQ(composed(t), Bytes(Wire().body(Bytes(16, 0))));
    EXPECT_EQ(traced(t), "{sumOfBets=0,netWon=0}");
    EXPECT_TRUE(t.equals(TotalBetInfo()));

    TotalBetInfo kept;
    kept.sumOfBets = 9;
    const CommMsgBody empty = bodyOf({0xFF, 0, 0, 0, 0});
    CommMsgParser parser(empty);
    kept.parseMsg(parser);
    EXPECT_EQ(kept.sumOfBets, 9);
    EXPECT_TRUE(kept.atfIsDefault);

    RecordingValidator validator;
    PString report;
    CommMsgParser check(empty);
    TotalBetInfo::validateBody(check, &validator, "m.totalBetInfo", report);
    EXPECT_TRUE(validator.reports.empty());
}

TEST(TableClientStructsTest, NestedBoardCardOverRunIsAnError)
{
    const Bytes threeBytes = Wire().body({0, 1, 'c'}).u8(3);
    EXPECT_EQ(beforePlace(validationError<NestedBoardCard>(threeBytes)),
              "path  parse error: insufficient space: msgbody size=3, absolute shift=9, expected max shift=8");
    EXPECT_EQ(parseError<NestedBoardCard>(threeBytes).rfind("CommMsgBody::parse(): Insufficient space", 0), 0u);
    EXPECT_EQ(validationError<NestedBoardCard>(Wire().body({0, 1, 'c'})).rfind("CommMsgBody::parse(): Insufficient space", 0),
              0u);
    EXPECT_EQ(validationReport<NestedBoardCard>(Wire().body({0, 1, 'c', 3, 5, 5})), "path (2 bytes) ");
}
}
