#include "protocols/viruv/tableclientprotocols_thin_power.h"

#include <gtest/gtest.h>

#include "protocols/tests/tablewire.h"

// The power-card messages and their structures: one row per class, then the departures.
namespace
{
using namespace TableClientProtocols;

PowerState powerState(int32_t powerId, uint32_t status, int32_t uniqueId)
{
    PowerState s;
    s.powerId = powerId;
    s.status = status;
    s.powerCardUniqueId = uniqueId;
    return s;
}

TrappedCard trapped(int8_t board, int8_t cardNumber, int8_t bombs)
{
    TrappedCard t;
    t.cardPosition = CardPosition(board, cardNumber);
    t.bombsCount = bombs;
    return t;
}

PotWinnersInfo winnersInfo(std::vector<int8_t> kickers)
{
    PotWinnersInfo w;
    w.numWinners = 2;
    w.isSingleWinner = false;
    w.winHighHand = true;
    w.maxPotLevel = 1;
    w.bestHigh = 9;
    w.kickerRanks = std::move(kickers);
    w.boardNum = 1;
    return w;
}

// A message of one number field: the set's _ACK and _CANCEL messages.
template <class M>
Row numberOnly(uint32_t value)
{
    return {M::msgName, [value] {
                const std::string name = M::msgName;
                const std::string field = requires { M::seqId; } ? "seqId" : "powerActionSeqId";
                expectSample<M>(
                    [value] {
                        M m;
                        if constexpr (requires { m.seqId; })
                            m.seqId = value;
                        else
                            m.powerActionSeqId = value;
                        return m;
                    },
                    Wire().u32(value),
                    "msgid=" + name + "(" + std::to_string(M::msgId) + ")," + field + "=" + std::to_string(value));
            }};
}

TEST(TableClientProtocolsPowerTest, StructuresOfThePowerCardMessages)
{
    runRows({
        {"PowerState", [] {
             expectSample<PowerState>([] { return powerState(7, 2, -1); },
                                      Wire().body(Wire().u32(7).u32(2).u32(0xFFFFFFFF)),
                                      "{powerId=7,status=2,powerCardUniqueId=-1}");
         }},
        {"PowerStateUpdate", [] {
             expectSample<PowerStateUpdate>(
                 [] {
                     PowerStateUpdate u;
                     u.powerId = 3;
                     u.newStatus = 4;
                     u.powerCardUniqueId = 12;
                     return u;
                 },
                 Wire().body(Wire().u32(3).u32(4).u32(12)), "{powerId=3,newStatus=4,powerCardUniqueId=12}");
         }},
        {"TrappedCard", [] {
             expectSample<TrappedCard>([] { return trapped(1, 4, 2); }, Wire().u8(1).u8(4).u8(2),
                                       "{cardPosition={boardNumber=1,cardNumber=4},bombsCount=2}");
         }},
        {"CardList", [] {
             expectSample<CardList>(
                 [] {
                     CardList l;
                     l.cards = {card('h', 12), card('s', 3)};
                     return l;
                 },
                 Wire().u8(2).u8('h').u8(12).u8('s').u8(3), "{cards=[12h,3s]}");
         }},
        {"PowerCardCost", [] {
             expectSample<PowerCardCost>(
                 [] {
                     PowerCardCost c;
                     c.powerId = 9;
                     c.cost = -3;
                     return c;
                 },
                 Wire().u32(9).u32(u64Of(-3) & 0xFFFFFFFF), "{powerId=9,cost=-3}");
         }},
        {"PowerCardsInfo", [] {
             expectSample<PowerCardsInfo>(
                 [] {
                     PowerCardsInfo i;
                     i.numPowerCardsBeforeDealt = 2;
                     i.powerCards.resize(1);
                     i.powerCards[0].powerId = 5;
                     i.powerCards[0].cost = 10;
                     return i;
                 },
                 Wire().u32(2).u32(1).u32(5).u32(10),
                 "{numPowerCardsBeforeDealt=2,powerCards=[{powerId=5,cost=10}]}");
         }},
        {"PotWinnersInfo", [] {
             expectSample<PotWinnersInfo>([] { return winnersInfo({12, 10}); },
                                          Wire().u8(2).u8(0).u8(1).u8(1).u8(9).u8(12).u8(10).u8(0).u8(1),
                                          "{numWinners=2,isSingleWinner=0,winHighHand=1,maxPotLevel=1,bestHigh=9,"
                                          "kickerRanks=[12,10],boardNum=1}");
         }},
    });
}

TEST(TableClientProtocolsPowerTest, PowerCardMessages)
{
    runRows({
        {"MSG_TABLE_POWER_CHOOSE_POWER_SLOTS", [] {
             expectSample<Protocol_MSG_TABLE_POWER_CHOOSE_POWER_SLOTS>(
                 [] {
                     Protocol_MSG_TABLE_POWER_CHOOSE_POWER_SLOTS m;
                     m.powerActionSeqId = 5;
                     m.powerId = 2;
                     m.timerInterval = 15;
                     m.minPowersChosen = 1;
                     m.maxPowersChosen = 2;
                     m.powers = {4, -9};
                     return m;
                 },
                 Wire().u32(5).u32(2).u32(15).u8(1).u8(2).u32(2).u32(4).u32(0xFFFFFFF7),
                 "msgid=MSG_TABLE_POWER_CHOOSE_POWER_SLOTS(20481),powerActionSeqId=5,powerId=2,timerInterval=15,"
                 "minPowersChosen=1,maxPowersChosen=2,powers=[4,-9]");
         }},
        numberOnly<Protocol_MSG_TABLE_POWER_CHOOSE_POWER_SLOTS_ACK>(5),
        {"MSG_TABLE_POWER_CHOOSE_POWER_SLOTS_REPLY", [] {
             expectSample<Protocol_MSG_TABLE_POWER_CHOOSE_POWER_SLOTS_REPLY>(
                 [] {
                     Protocol_MSG_TABLE_POWER_CHOOSE_POWER_SLOTS_REPLY m;
                     m.powerActionSeqId = 5;
                     m.powersChosen = {4};
                     return m;
                 },
                 Wire().u32(5).u32(1).u32(4),
                 "msgid=MSG_TABLE_POWER_CHOOSE_POWER_SLOTS_REPLY(20483),powerActionSeqId=5,powersChosen=[4]");
         }},
        numberOnly<Protocol_MSG_TABLE_POWER_CHOOSE_POWER_SLOTS_CANCEL>(6),
        {"MSG_TABLE_POWER_POSSESSION", [] {
             expectSample<Protocol_MSG_TABLE_POWER_POSSESSION>(
                 [] {
                     Protocol_MSG_TABLE_POWER_POSSESSION m;
                     m.powers = {powerState(1, 0, 100), powerState(2, 1, 101)};
                     return m;
                 },
                 Wire().u32(2).body(Wire().u32(1).u32(0).u32(100)).body(Wire().u32(2).u32(1).u32(101)),
                 "msgid=MSG_TABLE_POWER_POSSESSION(20497),powers=[{powerId=1,status=0,powerCardUniqueId=100},"
                 "{powerId=2,status=1,powerCardUniqueId=101}]");
         }},
        {"MSG_TABLE_POWER_STATUS_UPDATE", [] {
             expectSample<Protocol_MSG_TABLE_POWER_STATUS_UPDATE>(
                 [] {
                     Protocol_MSG_TABLE_POWER_STATUS_UPDATE m;
                     m.updates.resize(1);
                     m.updates[0].powerId = 1;
                     m.updates[0].newStatus = 3;
                     m.updates[0].powerCardUniqueId = 100;
                     return m;
                 },
                 Wire().u32(1).body(Wire().u32(1).u32(3).u32(100)),
                 "msgid=MSG_TABLE_POWER_STATUS_UPDATE(20498),updates=[{powerId=1,newStatus=3,powerCardUniqueId=100}]");
         }},
        {"MSG_TABLE_POWER_CHOOSE_HOLECARDS_DISCARD", [] {
             expectSample<Protocol_MSG_TABLE_POWER_CHOOSE_HOLECARDS_DISCARD>(
                 [] {
                     Protocol_MSG_TABLE_POWER_CHOOSE_HOLECARDS_DISCARD m;
                     m.powerActionSeqId = 8;
                     m.powerId = 24;
                     m.timerInterval = 10;
                     m.minCardsChosen = 0;
                     m.maxCardsChosen = 2;
                     m.holeCards = {card('d', 14), card('c', 2)};
                     return m;
                 },
                 Wire().u32(8).u32(24).u32(10).u8(0).u8(2).u8(2).u8('d').u8(14).u8('c').u8(2),
                 "msgid=MSG_TABLE_POWER_CHOOSE_HOLECARDS_DISCARD(20485),powerActionSeqId=8,powerId=24,timerInterval=10,"
                 "minCardsChosen=0,maxCardsChosen=2,holeCards=[14d,2c]");
         }},
        numberOnly<Protocol_MSG_TABLE_POWER_CHOOSE_HOLECARDS_DISCARD_ACK>(8),
        {"MSG_TABLE_POWER_CHOOSE_HOLECARDS_DISCARD_REPLY", [] {
             expectSample<Protocol_MSG_TABLE_POWER_CHOOSE_HOLECARDS_DISCARD_REPLY>(
                 [] {
                     Protocol_MSG_TABLE_POWER_CHOOSE_HOLECARDS_DISCARD_REPLY m;
                     m.powerActionSeqId = 8;
                     m.cards = {card('c', 2)};
                     return m;
                 },
                 Wire().u32(8).u8(1).u8('c').u8(2),
                 "msgid=MSG_TABLE_POWER_CHOOSE_HOLECARDS_DISCARD_REPLY(20487),powerActionSeqId=8,cards=[2c]");
         }},
        numberOnly<Protocol_MSG_TABLE_POWER_CHOOSE_HOLECARDS_DISCARD_CANCEL>(8),
        {"MSG_TABLE_POWER_CARD_PLAY", [] {
             expectSample<Protocol_MSG_TABLE_POWER_CARD_PLAY>(
                 [] {
                     Protocol_MSG_TABLE_POWER_CARD_PLAY m;
                     m.actionRequestId = 3;
                     m.powerId = 4;
                     m.targetPlayer = 2;
                     m.targetHoleCard = card('h', 10);
                     m.powerCardUniqueId = 77;
                     m.extInfo = bodyOf({1, 2});
                     return m;
                 },
                 Wire().u32(3).u32(4).u8(2).u8('h').u8(10).u8('0').u8(0).u32(77).body({1, 2}),
                 "msgid=MSG_TABLE_POWER_CARD_PLAY(20489),actionRequestId=3,powerId=4,targetPlayer=2,targetHoleCard=10h,"
                 "targetBoardCard=00,powerCardUniqueId=77,extInfo={CommMsgBody:2}");
         }},
        {"MSG_TABLE_POWER_CARD_PLAY_REPLY", [] {
             expectSample<Protocol_MSG_TABLE_POWER_CARD_PLAY_REPLY>(
                 [] {
                     Protocol_MSG_TABLE_POWER_CARD_PLAY_REPLY m;
                     m.errCode = 1;
                     m.errString = "no";
                     m.powerId = 4;
                     m.powerCardUniqueId = 77;
                     return m;
                 },
                 Wire().u8(1).str("no").u32(4).u32(77),
                 "msgid=MSG_TABLE_POWER_CARD_PLAY_REPLY(20514),errCode=1,errString=no,powerId=4,powerCardUniqueId=77");
         }},
        {"MSG_TABLE_POWER_CARD_PRESELECT", [] {
             expectSample<Protocol_MSG_TABLE_POWER_CARD_PRESELECT>(
                 [] {
                     Protocol_MSG_TABLE_POWER_CARD_PRESELECT m;
                     m.powerId = 4;
                     m.selectOrUnselect = true;
                     m.targetPlayer = 1;
                     m.targetBoardCard = card('s', 5);
                     m.powerCardUniqueId = 9;
                     return m;
                 },
                 Wire().u32(4).u8(1).u8(1).u8('0').u8(0).u8('s').u8(5).u32(9),
                 "msgid=MSG_TABLE_POWER_CARD_PRESELECT(20490),powerId=4,selectOrUnselect=1,targetPlayer=1,"
                 "targetHoleCard=00,targetBoardCard=5s,powerCardUniqueId=9");
         }},
        {"MSG_TABLE_POWER_DETECT_HOLECARDS", [] {
             expectSample<Protocol_MSG_TABLE_POWER_DETECT_HOLECARDS>(
                 [] {
                     Protocol_MSG_TABLE_POWER_DETECT_HOLECARDS m;
                     m.targetPlayer = 3;
                     m.cards = {card('h', 2)};
                     return m;
                 },
                 Wire().u8(3).u8(1).u8('h').u8(2),
                 "msgid=MSG_TABLE_POWER_DETECT_HOLECARDS(20495),targetPlayer=3,cards=[2h]");
         }},
        {"MSG_TABLE_POWER_REDRAW", [] {
             expectSample<Protocol_MSG_TABLE_POWER_REDRAW>(
                 [] {
                     Protocol_MSG_TABLE_POWER_REDRAW m;
                     m.seqId = 1;
                     m.costChips = 50;
                     m.maxAllowedCardsToRedraw = 2;
                     m.timeoutSec = 12;
                     return m;
                 },
                 Wire().u32(1).u32(50).u32(2).u32(12),
                 "msgid=MSG_TABLE_POWER_REDRAW(20499),seqId=1,costChips=50,maxAllowedCardsToRedraw=2,timeoutSec=12");
         }},
        numberOnly<Protocol_MSG_TABLE_POWER_REDRAW_ACK>(1),
        {"MSG_TABLE_POWER_REDRAW_REPLY", [] {
             expectSample<Protocol_MSG_TABLE_POWER_REDRAW_REPLY>(
                 [] {
                     Protocol_MSG_TABLE_POWER_REDRAW_REPLY m;
                     m.seqId = 1;
                     m.isFinal = true;
                     m.powersToRedraw = {3, -1};
                     return m;
                 },
                 Wire().u32(1).u8(1).u16(2).u32(3).u32(0xFFFFFFFF),
                 "msgid=MSG_TABLE_POWER_REDRAW_REPLY(20501),seqId=1,isFinal=1,powersToRedraw=[3,-1]");
         }},
        numberOnly<Protocol_MSG_TABLE_POWER_REDRAW_CANCEL>(1),
        {"MSG_TABLE_POWER_CHANGE_FUTURE", [] {
             expectSample<Protocol_MSG_TABLE_POWER_CHANGE_FUTURE>(
                 [] {
                     Protocol_MSG_TABLE_POWER_CHANGE_FUTURE m;
                     m.seqId = 2;
                     m.cards = {card('h', 4), card('d', 5)};
                     m.timeoutSec = 9;
                     m.cardVisibilityMasks = {1, -1};
                     return m;
                 },
                 Wire().u32(2).u8(2).u8('h').u8(4).u8('d').u8(5).u32(9).u8(2).u16(1).u16(0xFFFF),
                 "msgid=MSG_TABLE_POWER_CHANGE_FUTURE(20503),seqId=2,cards=[4h,5d],timeoutSec=9,"
                 "cardVisibilityMasks=[1,-1]");
         }},
        numberOnly<Protocol_MSG_TABLE_POWER_CHANGE_FUTURE_ACK>(2),
        {"MSG_TABLE_POWER_CHANGE_FUTURE_REPLY", [] {
             expectSample<Protocol_MSG_TABLE_POWER_CHANGE_FUTURE_REPLY>(
                 [] {
                     Protocol_MSG_TABLE_POWER_CHANGE_FUTURE_REPLY m;
                     m.seqId = 2;
                     m.discardCards = true;
                     return m;
                 },
                 Wire().u32(2).u8(1), "msgid=MSG_TABLE_POWER_CHANGE_FUTURE_REPLY(20505),seqId=2,discardCards=1");
         }},
        numberOnly<Protocol_MSG_TABLE_POWER_CHANGE_FUTURE_CANCEL>(2),
        {"MSG_TABLE_POWER_PLAYERS_CHOICE", [] {
             expectSample<Protocol_MSG_TABLE_POWER_PLAYERS_CHOICE>(
                 [] {
                     Protocol_MSG_TABLE_POWER_PLAYERS_CHOICE m;
                     m.seqId = 3;
                     m.cards = {card('c', 7)};
                     m.timeoutSec = 5;
                     m.cardVisibilityMasks = {4};
                     return m;
                 },
                 Wire().u32(3).u8(1).u8('c').u8(7).u32(5).u8(1).u16(4),
                 "msgid=MSG_TABLE_POWER_PLAYERS_CHOICE(20507),seqId=3,cards=[7c],timeoutSec=5,cardVisibilityMasks=[4]");
         }},
        numberOnly<Protocol_MSG_TABLE_POWER_PLAYERS_CHOICE_ACK>(3),
        {"MSG_TABLE_POWER_PLAYERS_CHOICE_REPLY", [] {
             expectSample<Protocol_MSG_TABLE_POWER_PLAYERS_CHOICE_REPLY>(
                 [] {
                     Protocol_MSG_TABLE_POWER_PLAYERS_CHOICE_REPLY m;
                     m.seqId = 3;
                     m.selectedIndex = -1;
                     return m;
                 },
                 Wire().u32(3).u8(0xFF), "msgid=MSG_TABLE_POWER_PLAYERS_CHOICE_REPLY(20509),seqId=3,selectedIndex=-1");
         }},
        numberOnly<Protocol_MSG_TABLE_POWER_PLAYERS_CHOICE_CANCEL>(3),
        {"MSG_TABLE_POWER_PRIVATE_EFFECT", [] {
             expectSample<Protocol_MSG_TABLE_POWER_PRIVATE_EFFECT>(
                 [] {
                     Protocol_MSG_TABLE_POWER_PRIVATE_EFFECT m;
                     m.handId = 0x8000000000000001u;
                     m.clientOrdinal = 2;
                     m.powerId = 4294967196u;
                     m.effectId = 5;
                     m.contents = "seen";
                     return m;
                 },
                 Wire().u64(0x8000000000000001u).u32(2).u32(4294967196u).u32(5).str("seen"),
                 "msgid=MSG_TABLE_POWER_PRIVATE_EFFECT(20511),handId=9223372036854775809,clientOrdinal=2,"
                 "powerId=4294967196,effectId=5,contents=seen");
         }},
        {"MSG_TABLE_POWER_SABOTAGE_TRAPPED_CARDS", [] {
             expectSample<Protocol_MSG_TABLE_POWER_SABOTAGE_TRAPPED_CARDS>(
                 [] {
                     Protocol_MSG_TABLE_POWER_SABOTAGE_TRAPPED_CARDS m;
                     m.trappedCards = {trapped(0, 2, 1), trapped(1, 0, 3)};
                     return m;
                 },
                 Wire().u8(2).u8(0).u8(2).u8(1).u8(1).u8(0).u8(3),
                 "msgid=MSG_TABLE_POWER_SABOTAGE_TRAPPED_CARDS(20513),trappedCards=[{cardPosition={boardNumber=0,"
                 "cardNumber=2},bombsCount=1},{cardPosition={boardNumber=1,cardNumber=0},bombsCount=3}]");
         }},
        {"MSG_TABLE_USER_MINI_CHAT_REQUEST", [] {
             expectSample<Protocol_MSG_TABLE_USER_MINI_CHAT_REQUEST>(
                 [] {
                     Protocol_MSG_TABLE_USER_MINI_CHAT_REQUEST m;
                     m.textId = 12;
                     return m;
                 },
                 Wire().u16(12), "msgid=MSG_TABLE_USER_MINI_CHAT_REQUEST(4124),textId=12");
         }},
        {"MSG_TABLE_POWER_DARK_BET", [] {
             expectSample<Protocol_MSG_TABLE_POWER_DARK_BET>(
                 [] {
                     Protocol_MSG_TABLE_POWER_DARK_BET m;
                     m.seqId = 4;
                     m.values = {10, 20};
                     m.timeoutSec = 8;
                     return m;
                 },
                 Wire().u32(4).u8(2).u32(10).u32(20).u32(8),
                 "msgid=MSG_TABLE_POWER_DARK_BET(20515),seqId=4,values=[10,20],timeoutSec=8");
         }},
        numberOnly<Protocol_MSG_TABLE_POWER_DARK_BET_ACK>(4),
        {"MSG_TABLE_POWER_DARK_BET_REPLY", [] {
             expectSample<Protocol_MSG_TABLE_POWER_DARK_BET_REPLY>(
                 [] {
                     Protocol_MSG_TABLE_POWER_DARK_BET_REPLY m;
                     m.seqId = 4;
                     m.value = 20;
                     return m;
                 },
                 Wire().u32(4).u32(20), "msgid=MSG_TABLE_POWER_DARK_BET_REPLY(20517),seqId=4,value=20");
         }},
        numberOnly<Protocol_MSG_TABLE_POWER_DARK_BET_CANCEL>(4),
        {"MSG_TABLE_POWER_MOUSE_OVER", [] {
             expectSample<Protocol_MSG_TABLE_POWER_MOUSE_OVER>(
                 [] {
                     Protocol_MSG_TABLE_POWER_MOUSE_OVER m;
                     m.position = -2;
                     return m;
                 },
                 Wire().u8(0xFE), "msgid=MSG_TABLE_POWER_MOUSE_OVER(20519),position=-2");
         }},
        {"MSG_TABLE_POWER_PRIVATE_ANIMATION", [] {
             expectSample<Protocol_MSG_TABLE_POWER_PRIVATE_ANIMATION>(
                 [] {
                     Protocol_MSG_TABLE_POWER_PRIVATE_ANIMATION m;
                     m.handId = 1;
                     m.powerId = 4294967196u;
                     m.effectbody = bodyOf({9, 9, 9});
                     return m;
                 },
                 Wire().u64(1).u32(4294967196u).body({9, 9, 9}),
                 "msgid=MSG_TABLE_POWER_PRIVATE_ANIMATION(20520),handId=1,powerId=4294967196,effectbody={CommMsgBody:3}");
         }},
    });
}

TEST(TableClientProtocolsPowerTest, PlayAndPreselectMayEndAfterAnyFieldFromTheTarget)
{
    const Protocol_MSG_TABLE_POWER_CARD_PLAY fresh;
    const Bytes head = Wire().u32(3).u32(4);
    const auto play = parsed<Protocol_MSG_TABLE_POWER_CARD_PLAY>(head);
    EXPECT_EQ(play.targetPlayer, -1);
    EXPECT_TRUE(play.targetHoleCard.equals(Card()));
    EXPECT_TRUE(play.targetBoardCard.equals(Card()));
    EXPECT_EQ(play.powerCardUniqueId, -1);
    EXPECT_EQ(play.extInfo._size(), 0u);
    EXPECT_EQ(play.actionRequestId, 3u);

    // Aimed at one player: no extInfo follows.
    const Bytes aimed = Wire().raw(head).u8(2).u8('h').u8(10).u8('s').u8(3).u32(77);
    const auto one = parsed<Protocol_MSG_TABLE_POWER_CARD_PLAY>(aimed);
    EXPECT_EQ(one.powerCardUniqueId, 77);
    EXPECT_EQ(one.extInfo._size(), 0u);
    EXPECT_EQ(validationReport<Protocol_MSG_TABLE_POWER_CARD_PLAY>(aimed), "");
    // Every cut between the fields parses and validates quietly.
    for (size_t cut : {8u, 9u, 11u, 13u, 17u})
    {
        const Bytes shorter(aimed.begin(), aimed.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_EQ(parseError<Protocol_MSG_TABLE_POWER_CARD_PLAY>(shorter), "") << cut;
        EXPECT_EQ(validationError<Protocol_MSG_TABLE_POWER_CARD_PLAY>(shorter), "") << cut;
        EXPECT_EQ(validationReport<Protocol_MSG_TABLE_POWER_CARD_PLAY>(shorter), "") << cut;
    }
    // A cut inside a field is the body reader's error.
    EXPECT_NE(parseError<Protocol_MSG_TABLE_POWER_CARD_PLAY>(Bytes(aimed.begin(), aimed.begin() + 10)), "");

    const auto preselect = parsed<Protocol_MSG_TABLE_POWER_CARD_PRESELECT>(Wire().u32(4).u8(1));
    EXPECT_TRUE(preselect.selectOrUnselect);
    EXPECT_EQ(preselect.targetPlayer, -1);
    EXPECT_EQ(preselect.powerCardUniqueId, -1);
    EXPECT_TRUE(preselect.targetHoleCard.equals(Card()));
}

TEST(TableClientProtocolsPowerTest, PlayAimedAtSeveralCardsCarriesACardList)
{
    Protocol_MSG_TABLE_POWER_CARD_PLAY m;
    m.actionRequestId = 1;
    m.powerId = 17;
    m.targetHoleCard = card(0, 0);
    m.targetBoardCard = card(0, 0);
    m.powerCardUniqueId = 5;
    CardList list;
    list.cards = {card('h', 2), card('d', 3)};
    list.composeMsg(m.extInfo);
    EXPECT_EQ(composed(m), (Bytes)Wire().u32(1).u32(17).u8(0xFF).u8(0).u8(0).u8(0).u8(0).u32(5).body(
                               Wire().u8(2).u8('h').u8(2).u8('d').u8(3)));
    const auto back = parsed<Protocol_MSG_TABLE_POWER_CARD_PLAY>(composed(m));
    CommMsgParser inner(back.extInfo);
    CardList read;
    read.parseMsg(inner);
    EXPECT_TRUE(read.equals(list));
}

TEST(TableClientProtocolsPowerTest, KickerRanksHoldAtMostFourEntries)
{
    struct Case
    {
        const char* name;
        std::vector<int8_t> kickers;
        Bytes wire;
        std::vector<int8_t> readBack;
    };
    const Case cases[] = {
        {"none", {}, {0}, {}},
        {"three", {13, 11, 9}, {13, 11, 9, 0}, {13, 11, 9}},
        {"four", {13, 11, 9, 7}, {13, 11, 9, 7}, {13, 11, 9, 7}},
        {"six", {13, 11, 9, 7, 5, 3}, {13, 11, 9, 7}, {13, 11, 9, 7}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Bytes bytes = composed(winnersInfo(c.kickers));
        const Bytes expected = Wire().u8(2).u8(0).u8(1).u8(1).u8(9).raw(c.wire).u8(1);
        EXPECT_EQ(bytes, expected);
        const auto back = parsed<PotWinnersInfo>(bytes);
        EXPECT_EQ(back.kickerRanks, c.readBack);
        EXPECT_EQ(back.boardNum, 1);

        RecordingValidator validator;
        const CommMsgBody body = bodyOf(bytes);
        CommMsgParser parser(body);
        PString report;
        PotWinnersInfo::validateBody(parser, &validator, "w", report);
        EXPECT_EQ(validator.reports[5], "w.kickerRanks=" + std::to_string(c.readBack.size()));
        EXPECT_EQ(validator.reports[6], "w.boardNum=1");
        EXPECT_TRUE(parser.parseEnded());
    }

    // A body that ends inside the list.
    const Bytes cut = Wire().u8(2).u8(0).u8(1).u8(1).u8(9).u8(13);
    EXPECT_EQ(validationError<PotWinnersInfo>(cut), "vector0ValidateMessage: invalid message format!");
    EXPECT_NE(parseError<PotWinnersInfo>(cut), "");

    CommMsgBody body;
    EXPECT_THROW(winnersInfo({13, 0, 9}).composeMsg(body), PAssert) << "a 0 would end the list early";
}

TEST(TableClientProtocolsPowerTest, EmptyVectorsAreTheirCountAlone)
{
    EXPECT_EQ(composed(Protocol_MSG_TABLE_POWER_POSSESSION()), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(composed(Protocol_MSG_TABLE_POWER_SABOTAGE_TRAPPED_CARDS()), Bytes{0});
    Protocol_MSG_TABLE_POWER_CHOOSE_HOLECARDS_DISCARD discard;
    const Bytes bytes = composed(discard);
    EXPECT_EQ(bytes.back(), 0);
    EXPECT_EQ(bytes.size(), 15u);
}

TEST(TableClientProtocolsPowerTest, CountsBeyondTheirWidthAreRefusedAtCompose)
{
    Protocol_MSG_TABLE_POWER_DARK_BET bet;
    bet.values.resize(256);
    CommMsgBody body;
    EXPECT_THROW(bet.composeMsg(body), PAssert);
    bet.values.resize(255);
    CommMsgBody fits;
    bet.composeMsg(fits);
    Protocol_MSG_TABLE_POWER_REDRAW_REPLY redraw;
    redraw.powersToRedraw.resize(65536);
    CommMsgBody wide;
    EXPECT_THROW(redraw.composeMsg(wide), PAssert);
}

TEST(TableClientProtocolsPowerTest, HugeCountInAShortBodyFailsWithoutAHugeReservation)
{
    const Bytes bytes = Wire().u32(0xFFFFFFFF).body(Wire().u32(1).u32(0).u32(2));
    const CommMsgBody body = bodyOf(bytes);
    CommMsgParser parser(body);
    Protocol_MSG_TABLE_POWER_POSSESSION m;
    EXPECT_THROW(m.parseMsg(parser), PParserError);
    EXPECT_LE(m.powers.capacity(), Atf::maxVectorReserve);
    EXPECT_NE(validationError<Protocol_MSG_TABLE_POWER_POSSESSION>(bytes), "");
}

TEST(TableClientProtocolsPowerTest, PlainNumberElementsAreSkippedAndOnlyTheirCountIsReported)
{
    Protocol_MSG_TABLE_POWER_CHANGE_FUTURE m;
    m.seqId = 2;
    m.cards = {card('h', 4)};
    m.timeoutSec = 9;
    m.cardVisibilityMasks = {1};
    const CommMsgBody body = bodyOf(composed(m));
    CommMsgParser parser(body);
    RecordingValidator validator;
    PString report;
    Protocol_MSG_TABLE_POWER_CHANGE_FUTURE::validateBody(parser, &validator, report);
    EXPECT_EQ(validator.reports,
              (std::vector<std::string>{"MSG_TABLE_POWER_CHANGE_FUTURE.seqId=2", "MSG_TABLE_POWER_CHANGE_FUTURE.cards.suit=104",
                                        "MSG_TABLE_POWER_CHANGE_FUTURE.cards.rank=4", "MSG_TABLE_POWER_CHANGE_FUTURE.cards=1",
                                        "MSG_TABLE_POWER_CHANGE_FUTURE.timeoutSec=9",
                                        "MSG_TABLE_POWER_CHANGE_FUTURE.cardVisibilityMasks=1"}));
}

TEST(TableClientProtocolsPowerTest, PossessedPowersAreNestedElementsWithTheirOwnLeftovers)
{
    const Bytes bytes = Wire().u32(1).body(Wire().u32(1).u32(0).u32(100).u8(5));
    const auto m = parsed<Protocol_MSG_TABLE_POWER_POSSESSION>(bytes);
    ASSERT_EQ(m.powers.size(), 1u);
    EXPECT_EQ(m.powers[0].powerCardUniqueId, 100);
    EXPECT_EQ(validationReport<Protocol_MSG_TABLE_POWER_POSSESSION>(bytes), "MSG_TABLE_POWER_POSSESSION.powers (1 bytes) ");
}
}
