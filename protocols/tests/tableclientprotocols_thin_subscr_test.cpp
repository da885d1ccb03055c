#include "protocols/viruv/tableclientprotocols_thin_subscr.h"

#include <gtest/gtest.h>

#include "protocols/tests/tablehandsamples.h"
#include "protocols/tests/tablewire.h"

// The hand events of the publication protocol and the power-card effect payloads.
namespace
{
using namespace TableClientProtocols;
using tablehandsamples::seatAmount;

PlayerCardInfo cardInfo(int8_t seat, uint8_t numOfCards)
{
    PlayerCardInfo i;
    i.seat = seat;
    i.numOfCards = numOfCards;
    return i;
}

NestedBoardCard boardCard(int8_t playerOrboard, uint8_t pos, Card c)
{
    NestedBoardCard n;
    n.c.playerOrboard = playerOrboard;
    n.c.pos = pos;
    n.c.card = c;
    return n;
}

PotWinner winner(uint8_t seat, int64_t amount)
{
    PotWinner w;
    w.seat = seat;
    w.winningAmount = amount;
    w.handRank = 3;
    w.kickerRanks = {12};
    w.winningCards = {boardCard(1, 2, card('h', 14))};
    return w;
}

Bytes winnerBytes(uint8_t seat, uint64_t amount)
{
    return Wire().body(Wire().u8(seat).u64(amount).u8(3).u8(1).u8(12).u8(1).body(Wire().u8(1).u8(2).u8('h').u8(14)));
}

std::string winnerTrace(int seat, int64_t amount)
{
    return "{seat=" + std::to_string(seat) + ",winningAmount=" + std::to_string(amount) +
           ",handRank=3,kickerRanks=[12],winningCards=[{c={playerOrboard=1,pos=2,card=14h}}]}";
}

TEST(TableClientProtocolsSubscrTest, HandEventMessages)
{
    runRows({
        {"MSG_TABLE_SUBSCR_MOVETOPOT", [] {
             expectSample<Protocol_MSG_TABLE_SUBSCR_MOVETOPOT>(
                 [] {
                     Protocol_MSG_TABLE_SUBSCR_MOVETOPOT m;
                     m.pots.assign({seatAmount(1, 50), seatAmount(4, 50)});
                     return m;
                 },
                 Wire().u8(0).u8(1).u32(50).u8(4).u32(50).u16(0xFFFF),
                 "msgid=MSG_TABLE_SUBSCR_MOVETOPOT(4097),potNum=0,pots=[{seat=1,amount=50},{seat=4,amount=50}]");
         }},
        {"MSG_TABLE_SUBSCR_MOVEFROMPOT", [] {
             expectSample<Protocol_MSG_TABLE_SUBSCR_MOVEFROMPOT>(
                 [] {
                     Protocol_MSG_TABLE_SUBSCR_MOVEFROMPOT m;
                     m.potNum = 1;
                     m.pots.assign({seatAmount(-1, 0x00FF0000)});
                     return m;
                 },
                 Wire().u8(1).u8(0xFF).u32(0x00FF0000).u16(0xFFFF),
                 "msgid=MSG_TABLE_SUBSCR_MOVEFROMPOT(4098),potNum=1,pots=[{seat=-1,amount=16711680}]");
         }},
        {"MSG_TABLE_SUBSCR_ACTION", [] {
             expectSample<Protocol_MSG_TABLE_SUBSCR_ACTION>(
                 [] {
                     Protocol_MSG_TABLE_SUBSCR_ACTION m;
                     m.seat = 2;
                     m.action = 'C';
                     m.amount = 200;
                     return m;
                 },
                 Wire().u8(2).u8('C').u32(200), "msgid=MSG_TABLE_SUBSCR_ACTION(4099),seat=2,action=C,amount=200");
         }},
        {"MSG_TABLE_SUBSCR_DEALPLAYERCARDS", [] {
             expectSample<Protocol_MSG_TABLE_SUBSCR_DEALPLAYERCARDS>(
                 [] {
                     Protocol_MSG_TABLE_SUBSCR_DEALPLAYERCARDS m;
                     m.playerCardInfos.assign({cardInfo(0, 2), cardInfo(3, 2)});
                     m.dealerPos = 5;
                     return m;
                 },
                 Bytes{0x00, 0x02, 0x03, 0x02, 0xFF, 0x05},
                 "msgid=MSG_TABLE_SUBSCR_DEALPLAYERCARDS(4100),playerCardInfos=[{seat=0,numOfCards=2},"
                 "{seat=3,numOfCards=2}],dealerPos=5");
         }},
        {"MSG_TABLE_SUBSCR_DEALBOARD", [] {
             expectSample<Protocol_MSG_TABLE_SUBSCR_DEALBOARD>(
                 [] {
                     Protocol_MSG_TABLE_SUBSCR_DEALBOARD m;
                     m.numOfBoardCards = 3;
                     m.runItTwiceMode = true;
                     return m;
                 },
                 Wire().u8(3).u8(1), "msgid=MSG_TABLE_SUBSCR_DEALBOARD(4101),numOfBoardCards=3,runItTwiceMode=1");
         }},
        {"MSG_TABLE_SUBSCR_BEGINHAND", [] {
             expectSample<Protocol_MSG_TABLE_SUBSCR_BEGINHAND>(
                 [] {
                     Protocol_MSG_TABLE_SUBSCR_BEGINHAND m;
                     m.dealer = 4;
                     return m;
                 },
                 Wire().u8(4), "msgid=MSG_TABLE_SUBSCR_BEGINHAND(4102),dealer=4");
         }},
        {"MSG_TABLE_SUBSCR_ENDHAND", [] {
             expectSample<Protocol_MSG_TABLE_SUBSCR_ENDHAND>(
                 [] {
                     Protocol_MSG_TABLE_SUBSCR_ENDHAND m;
                     m.handStatus = 1;
                     return m;
                 },
                 Wire().u8(1), "msgid=MSG_TABLE_SUBSCR_ENDHAND(4103),handStatus=1");
         }},
        {"MSG_TABLE_SUBSCR_MESSAGE", [] {
             expectSample<Protocol_MSG_TABLE_SUBSCR_MESSAGE>(
                 [] {
                     Protocol_MSG_TABLE_SUBSCR_MESSAGE m;
                     m.attach = "hi";
                     m.timerValue = 5;
                     m.options = 2;
                     m.cltMsgStrCode = 3;
                     m.clientMsg_txtEx = bodyOf({1, 2, 3});
                     m.BrandMask = 1;
                     return m;
                 },
                 Wire().str("hi").u16(5).u32(2).u16(3).body({1, 2, 3}).u32(1),
                 "msgid=MSG_TABLE_SUBSCR_MESSAGE(4104),attach=hi,timerValue=5,options=2,cltMsgStrCode=3,"
                 "clientMsg_txtEx={CommMsgBody:3},BrandMask=1");
         }},
        {"MSG_TABLE_SUBSCR_NEWGAME", [] {
             expectSample<Protocol_MSG_TABLE_SUBSCR_NEWGAME>(
                 [] {
                     Protocol_MSG_TABLE_SUBSCR_NEWGAME m;
                     m.stakeSmall = 10;
                     m.stakeBig = 20;
                     m.ante = -1;
                     m.handType = 1;
                     m.isHiLo = 1;
                     m.potStruct = 2;
                     return m;
                 },
                 Wire().u32(10).u32(20).u32(0xFFFFFFFF).u8(1).u8(1).u8(2),
                 "msgid=MSG_TABLE_SUBSCR_NEWGAME(4105),stakeSmall=10,stakeBig=20,ante=-1,handType=1,isHiLo=1,potStruct=2");
         }},
        {"MSG_TABLE_SUBSCR_MESSAGE2", [] {
             expectSample<Protocol_MSG_TABLE_SUBSCR_MESSAGE2>(
                 [] {
                     Protocol_MSG_TABLE_SUBSCR_MESSAGE2 m;
                     m.attach = "x";
                     m.timerValue = 1;
                     m.flags = 2;
                     m.site = 3;
                     return m;
                 },
                 Wire().str("x").u16(1).u32(2).u32(3).u32(0x7FFFFFFF),
                 "msgid=MSG_TABLE_SUBSCR_MESSAGE2(4112),attach=x,timerValue=1,flags=2,site=3,BrandMask=2147483647");
         }},
        {"MSG_TABLE_SUBSCR_I18N_MESSAGE", [] {
             expectSample<Protocol_MSG_TABLE_SUBSCR_I18N_MESSAGE>(
                 [] {
                     Protocol_MSG_TABLE_SUBSCR_I18N_MESSAGE m;
                     m.i18nString.set("Hello", 0);
                     m.i18nString.set("Hallo", 4);
                     m.timerValue = 7;
                     m.flags = 1;
                     m.chatItemId = 9;
                     m.brandMask = 3;
                     return m;
                 },
                 Wire().u32(2).u32(0).str("Hello").u32(4).str("Hallo").u16(7).u32(1).u32(9).u32(3),
                 "msgid=MSG_TABLE_SUBSCR_I18N_MESSAGE(4113),i18nString={i18n=[{locale=0,msg=Hello},{locale=4,msg=Hallo}]},timerValue=7,"
                 "flags=1,chatItemId=9,brandMask=3");
         }},
        {"MSG_TABLE_SUBSCR_CHAT_BUBBLE", [] {
             expectSample<Protocol_MSG_TABLE_SUBSCR_CHAT_BUBBLE>(
                 [] {
                     Protocol_MSG_TABLE_SUBSCR_CHAT_BUBBLE m;
                     m.seat = 3;
                     m.chat = "gl";
                     return m;
                 },
                 Wire().u8(3).str("gl"), "msgid=MSG_TABLE_SUBSCR_CHAT_BUBBLE(4114),seat=3,chat=gl");
         }},
        {"MSG_TABLE_SUBSCR_SET_RECORDING_PAUSE", [] {
             expectSample<Protocol_MSG_TABLE_SUBSCR_SET_RECORDING_PAUSE>(
                 [] {
                     Protocol_MSG_TABLE_SUBSCR_SET_RECORDING_PAUSE m;
                     m.pause = true;
                     return m;
                 },
                 Wire().u8(1), "msgid=MSG_TABLE_SUBSCR_SET_RECORDING_PAUSE(4115),pause=1");
         }},
        {"MSG_TABLE_SUBSCR_ACTIVESEAT", [] {
             expectSample<Protocol_MSG_TABLE_SUBSCR_ACTIVESEAT>(
                 [] {
                     Protocol_MSG_TABLE_SUBSCR_ACTIVESEAT m;
                     m.seat = 6;
                     m.isBlindOrAnte = 1;
                     return m;
                 },
                 Wire().u8(6).u8(1), "msgid=MSG_TABLE_SUBSCR_ACTIVESEAT(4116),seat=6,isBlindOrAnte=1");
         }},
        {"MSG_TABLE_SUBSCR_DEALBOARD_RIT", [] {
             expectSample<Protocol_MSG_TABLE_SUBSCR_DEALBOARD_RIT>(
                 [] {
                     Protocol_MSG_TABLE_SUBSCR_DEALBOARD_RIT m;
                     m.boardNumber = 1;
                     m.numCardsDealt = 2;
                     m.numBoardCards = 5;
                     return m;
                 },
                 Wire().u8(1).u8(2).u8(5),
                 "msgid=MSG_TABLE_SUBSCR_DEALBOARD_RIT(4117),boardNumber=1,numCardsDealt=2,numBoardCards=5");
         }},
        {"MSG_TABLE_SUBSCR_DELAYED_TABLECLOSE", [] {
             expectSample<Protocol_MSG_TABLE_SUBSCR_DELAYED_TABLECLOSE>(
                 [] {
                     Protocol_MSG_TABLE_SUBSCR_DELAYED_TABLECLOSE m;
                     m.start = 1;
                     m.delayedSec = 60;
                     m.forceClose = true;
                     return m;
                 },
                 Wire().u8(1).u32(60).u8(1),
                 "msgid=MSG_TABLE_SUBSCR_DELAYED_TABLECLOSE(4118),start=1,delayedSec=60,forceClose=1");
         }},
        {"MSG_TABLE_SUBSCR_POWER_PLAY", [] {
             expectSample<Protocol_MSG_TABLE_SUBSCR_POWER_PLAY>(
                 [] {
                     Protocol_MSG_TABLE_SUBSCR_POWER_PLAY m;
                     m.powerId = 9;
                     m.baseAttr.seat = 3;
                     m.powerAttr = bodyOf({1});
                     return m;
                 },
                 Wire().u32(9).body({3}).body({1}),
                 "msgid=MSG_TABLE_SUBSCR_POWER_PLAY(21761),powerId=9,baseAttr={seat=3},powerAttr={CommMsgBody:1}");
         }},
        {"MSG_TABLE_SUBSCR_POT_DISTRIBUTION", [] {
             expectSample<Protocol_MSG_TABLE_SUBSCR_POT_DISTRIBUTION>(
                 [] {
                     Protocol_MSG_TABLE_SUBSCR_POT_DISTRIBUTION m;
                     m.potNo = 0;
                     m.startAmount = 300;
                     m.endAmount = 0;
                     m.playersInPot = {1, 4};
                     m.winners = {winner(1, 150), winner(4, 150)};
                     m.boardNo = 0;
                     m.isLoHand = false;
                     return m;
                 },
                 Wire().u8(0).u64(300).u64(0).u8(2).u8(1).u8(4).u8(2).raw(winnerBytes(1, 150)).raw(winnerBytes(4, 150))
                     .u8(0).u8(0),
                 "msgid=MSG_TABLE_SUBSCR_POT_DISTRIBUTION(4129),potNo=0,startAmount=300,endAmount=0,playersInPot=[1,4],"
                 "winners=[" + winnerTrace(1, 150) + "," + winnerTrace(4, 150) + "],boardNo=0,isLoHand=0");
         }},
        {"MSG_TABLE_USER_MINI_CHAT_BROADCAST", [] {
             expectSample<Protocol_MSG_TABLE_USER_MINI_CHAT_BROADCAST>(
                 [] {
                     Protocol_MSG_TABLE_USER_MINI_CHAT_BROADCAST m;
                     m.seat = 2;
                     m.textId = 7;
                     return m;
                 },
                 Wire().u8(2).u16(7), "msgid=MSG_TABLE_USER_MINI_CHAT_BROADCAST(4125),seat=2,textId=7");
         }},
        {"MSG_TABLE_SUBSCR_ANIMATION", [] {
             expectSample<Protocol_MSG_TABLE_SUBSCR_ANIMATION>(
                 [] {
                     Protocol_MSG_TABLE_SUBSCR_ANIMATION m;
                     m.userId = "bob";
                     m.seat = 2;
                     m.animationTypeId = 1;
                     m.extraInfo = bodyOf({5, 5});
                     return m;
                 },
                 Wire().str("bob").u8(2).u32(1).body({5, 5}),
                 "msgid=MSG_TABLE_SUBSCR_ANIMATION(4127),userId=bob,seat=2,animationTypeId=1,extraInfo={CommMsgBody:2}");
         }},
    });
}

TEST(TableClientProtocolsSubscrTest, ClearedEventsAndTheirTraces)
{
    EXPECT_EQ(traced(Protocol_MSG_TABLE_SUBSCR_ACTION()), "msgid=MSG_TABLE_SUBSCR_ACTION(4099),seat=255,action=0,amount=0");
    EXPECT_EQ(composed(Protocol_MSG_TABLE_SUBSCR_ACTION()), (Bytes{0xFF, '0', 0, 0, 0, 0}));
    EXPECT_EQ(composed(Protocol_MSG_TABLE_SUBSCR_BEGINHAND()), Bytes{0xFF});
    EXPECT_EQ(composed(Protocol_MSG_TABLE_SUBSCR_ACTIVESEAT()), (Bytes{0xFF, 0}));
    EXPECT_EQ(composed(Protocol_MSG_TABLE_SUBSCR_CHAT_BUBBLE()), (Bytes{0xFF, 0}));
    EXPECT_EQ(composed(Protocol_MSG_TABLE_USER_MINI_CHAT_BROADCAST()), (Bytes{0, 0, 0}));
    EXPECT_EQ(composed(Protocol_MSG_TABLE_SUBSCR_DEALPLAYERCARDS()), (Bytes{0xFF, 0}));
    EXPECT_EQ(traced(Protocol_MSG_TABLE_SUBSCR_I18N_MESSAGE()),
              "msgid=MSG_TABLE_SUBSCR_I18N_MESSAGE(4113),i18nString={i18n=[{locale=0,msg=}]},timerValue=0,flags=0,"
              "chatItemId=0,brandMask=2147483647");
    EXPECT_EQ(traced(Protocol_MSG_TABLE_SUBSCR_MESSAGE()),
              "msgid=MSG_TABLE_SUBSCR_MESSAGE(4104),attach=,timerValue=0,options=0,cltMsgStrCode=0,"
              "clientMsg_txtEx={CommMsgBody:0},BrandMask=2147483647");
}

TEST(TableClientProtocolsSubscrTest, EmptyTerminatedListsAreTheirTerminatorAlone)
{
    EXPECT_EQ(composed(Protocol_MSG_TABLE_SUBSCR_MOVETOPOT()), (Bytes{0, 0xFF, 0xFF}));
    Protocol_MSG_TABLE_SUBSCR_DEALPLAYERCARDS deal;
    deal.dealerPos = 5;
    EXPECT_EQ(composed(deal), (Bytes{0xFF, 5}));
}

TEST(TableClientProtocolsSubscrTest, PotsWithoutTheirTerminatorFail)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        const char* parseText;
        const char* validateText;
    };
    const Case cases[] = {
        {"no terminator after an element", Wire().u8(0).u8(1).u32(50),
         "vectorWithSpecialTerminatorParseMessage: invalid message format!",
         "vectorWithSpecialTerminatorValidateMessage: invalid message format!"},
        {"no elements and no terminator", Wire().u8(0), nullptr, nullptr},
        {"one byte of the terminator", Wire().u8(0).u8(1).u32(50).u8(0xFF), nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string parseText = parseError<Protocol_MSG_TABLE_SUBSCR_MOVETOPOT>(c.bytes);
        const std::string validateText = validationError<Protocol_MSG_TABLE_SUBSCR_MOVETOPOT>(c.bytes);
        EXPECT_NE(parseText, "");
        EXPECT_NE(validateText, "");
        if (c.parseText)
        {
            EXPECT_EQ(parseText, c.parseText);
            EXPECT_EQ(validateText, c.validateText);
        }
    }
}

TEST(TableClientProtocolsSubscrTest, ElementsThatReadAsTheTerminatorAreRefusedAtCompose)
{
    Protocol_MSG_TABLE_SUBSCR_DEALPLAYERCARDS deal;
    deal.playerCardInfos.assign({cardInfo(-1, 2)});
    CommMsgBody body;
    EXPECT_THROW(deal.composeMsg(body), PAssert);

    Protocol_MSG_TABLE_SUBSCR_MOVETOPOT move;
    move.pots.assign({seatAmount(-1, 0xFF000001)});
    CommMsgBody other;
    EXPECT_THROW(move.composeMsg(other), PAssert);
}

TEST(TableClientProtocolsSubscrTest, PotElementsReportUnderTheListPath)
{
    Protocol_MSG_TABLE_SUBSCR_MOVETOPOT m;
    m.pots.assign({seatAmount(1, 50)});
    const CommMsgBody body = bodyOf(composed(m));
    CommMsgParser parser(body);
    RecordingValidator validator;
    PString report;
    Protocol_MSG_TABLE_SUBSCR_MOVETOPOT::validateBody(parser, &validator, report);
    EXPECT_EQ(validator.reports,
              (std::vector<std::string>{"MSG_TABLE_SUBSCR_MOVETOPOT.potNum=0", "MSG_TABLE_SUBSCR_MOVETOPOT.pots.seat=1",
                                        "MSG_TABLE_SUBSCR_MOVETOPOT.pots.amount=50", "MSG_TABLE_SUBSCR_MOVETOPOT.pots=1"}));
}

TEST(TableClientProtocolsSubscrTest, PowerPlayElidesAnUnsetSeat)
{
    EXPECT_EQ(composed(Protocol_MSG_TABLE_SUBSCR_POWER_PLAY()), (Bytes)Wire().u32(0).body({}).body({}));
    EXPECT_EQ(traced(Protocol_MSG_TABLE_SUBSCR_POWER_PLAY()),
              "msgid=MSG_TABLE_SUBSCR_POWER_PLAY(21761),powerId=0,baseAttr={},powerAttr={CommMsgBody:0}");

    Protocol_MSG_TABLE_SUBSCR_POWER_PLAY m;
    m.baseAttr.seat = 3;
    const Bytes withSeat = composed(m);
    EXPECT_EQ(withSeat, (Bytes)Wire().u32(0).body({3}).body({}));

    PowerBaseAttr attr;
    attr.seat = 5;
    attr.atfIsDefault = false;
    const CommMsgBody empty = bodyOf(Wire().body({}));
    CommMsgParser parser(empty);
    attr.parseMsg(parser);
    EXPECT_EQ(attr.seat, 5) << "an empty body leaves the seat as it was";
    EXPECT_TRUE(attr.atfIsDefault);

    RecordingValidator validator;
    const CommMsgBody cleared = bodyOf(composed(Protocol_MSG_TABLE_SUBSCR_POWER_PLAY()));
    CommMsgParser check(cleared);
    PString report;
    Protocol_MSG_TABLE_SUBSCR_POWER_PLAY::validateBody(check, &validator, report);
    EXPECT_EQ(validator.reports, (std::vector<std::string>{"MSG_TABLE_SUBSCR_POWER_PLAY.powerId=0",
                                                           "MSG_TABLE_SUBSCR_POWER_PLAY.powerAttr=0"}));
}

TEST(TableClientProtocolsSubscrTest, DealerMessageMayEndAfterItsOptionsButTheSecondFormMayNot)
{
    const Bytes three = Wire().str("hi").u16(5).u32(2);
    const auto m = parsed<Protocol_MSG_TABLE_SUBSCR_MESSAGE>(three);
    EXPECT_EQ(m.BrandMask, 2147483647u);
    EXPECT_EQ(m.cltMsgStrCode, 0);
    EXPECT_EQ(validationError<Protocol_MSG_TABLE_SUBSCR_MESSAGE>(three), "");
    EXPECT_EQ(validationReport<Protocol_MSG_TABLE_SUBSCR_MESSAGE>(three), "");
    EXPECT_NE(parseError<Protocol_MSG_TABLE_SUBSCR_MESSAGE2>(three), "");
    EXPECT_NE(validationError<Protocol_MSG_TABLE_SUBSCR_MESSAGE2>(three), "");
    EXPECT_NE(parseError<Protocol_MSG_TABLE_SUBSCR_I18N_MESSAGE>(Wire().u32(0).u16(1)), "");
}

TEST(TableClientProtocolsSubscrTest, MoveToPotEqualityFollowsTheElementsInOrder)
{
    Protocol_MSG_TABLE_SUBSCR_MOVETOPOT a;
    a.pots.assign({seatAmount(1, 50), seatAmount(4, 60)});
    Protocol_MSG_TABLE_SUBSCR_MOVETOPOT b = a;
    EXPECT_TRUE(a.equals(b));
    b.pots.assign({seatAmount(4, 60), seatAmount(1, 50)});
    EXPECT_FALSE(a.equals(b));
    b = a;
    b.potNum = 1;
    EXPECT_FALSE(a.equals(b));
}

TEST(TableClientProtocolsSubscrTest, PotWinnerRefusesMoreKickersThanItsCountHolds)
{
    PotWinner w = winner(1, 1);
    w.kickerRanks.assign(256, 1);
    CommMsgBody body;
    EXPECT_THROW(w.composeMsg(body), PAssert);
}

PositionedCard positioned(uint8_t pos, Card c)
{
    PositionedCard p;
    p.pos = pos;
    p.card = c;
    return p;
}

ChipsReturn chipsReturn()
{
    ChipsReturn r;
    r.seat = 2;
    r.chipsReturned = 10;
    r.chipsRemaining = 20;
    r.newBalance = -30;
    return r;
}

ChaosCard chaosCard()
{
    ChaosCard c;
    c.card = card('d', 9);
    c.boardNo = 1;
    c.cardPos = 3;
    c.isBlocked = true;
    return c;
}

TEST(TableClientProtocolsSubscrTest, PowerEffectPayloads)
{
    runRows({
        {"IndexedPlayerCards", [] {
             expectSample<IndexedPlayerCards>(
                 [] {
                     IndexedPlayerCards l;
                     l.cards.resize(1);
                     l.cards[0].player = 2;
                     l.cards[0].cardIndex = 1;
                     l.cards[0].suit = 's';
                     l.cards[0].rank = 13;
                     return l;
                 },
                 Wire().u32(1).u8(2).u8(1).u8('s').u8(13), "{cards=[{player=2,cardIndex=1,suit=s,rank=13}]}");
         }},
        {"BoardCardNumber", [] {
             expectSample<BoardCardNumber>(
                 [] {
                     BoardCardNumber b;
                     b.c = CardPosition(1, 4);
                     return b;
                 },
                 Wire().u8(1).u8(4), "{c={boardNumber=1,cardNumber=4}}");
         }},
        {"CardDiscardStep", [] {
             expectSample<CardDiscardStep>(
                 [] {
                     CardDiscardStep s;
                     s.startOrEnd = true;
                     s.numCards = 2;
                     s.discarded = true;
                     return s;
                 },
                 Wire().u8(1).u8(2).u8(1), "{startOrEnd=1,numCards=2,discarded=1}");
         }},
        {"CardChoiceStep", [] {
             expectSample<CardChoiceStep>(
                 [] {
                     CardChoiceStep s;
                     s.startOrEnd = true;
                     s.cards = {card('h', 2), card('h', 3)};
                     s.chosenCard = card('h', 3);
                     return s;
                 },
                 Wire().u8(1).u8(2).u8('h').u8(2).u8('h').u8(3).u8('h').u8(3),
                 "{startOrEnd=1,cards=[2h,3h],chosenCard=3h}");
         }},
        {"PowerCopyResult", [] {
             expectSample<PowerCopyResult>(
                 [] {
                     PowerCopyResult r;
                     r.toSlotIndex = 1;
                     r.powerIdCopied = 16;
                     r.newPowerState = 2;
                     r.newPowerCost = 5;
                     return r;
                 },
                 Wire().u8(1).u32(16).u32(2).u32(5), "{toSlotIndex=1,powerIdCopied=16,newPowerState=2,newPowerCost=5}");
         }},
        {"EffectPhase", [] {
             expectSample<EffectPhase>(
                 [] {
                     EffectPhase e;
                     e.startOrEnd = true;
                     return e;
                 },
                 Wire().u8(1), "{startOrEnd=1}");
         }},
        {"CardSenseResult", [] {
             expectSample<CardSenseResult>(
                 [] {
                     CardSenseResult r;
                     r.player = 3;
                     r.NumCards = 1;
                     r.isFirstEffect = true;
                     r.sensedCardIndexes = {card('c', 11)};
                     return r;
                 },
                 Wire().u8(3).u8(1).u8(1).u8(1).u8('c').u8(11),
                 "{player=3,NumCards=1,isFirstEffect=1,sensedCardIndexes=[11c]}");
         }},
        {"PositionedCards", [] {
             expectSample<PositionedCards>(
                 [] {
                     PositionedCards p;
                     p.cardIndexes = {positioned(2, card('h', 5))};
                     return p;
                 },
                 Wire().u8(1).u8(2).u8('h').u8(5), "{cardIndexes=[{pos=2,card=5h}]}");
         }},
        {"ManaDrainResult", [] {
             expectSample<ManaDrainResult>(
                 [] {
                     ManaDrainResult r;
                     r.fromPlayer = 1;
                     r.toPlayer = 2;
                     r.originManaTo = 10;
                     r.origManaFrom = 20;
                     r.amountDrained = 5;
                     r.amountReceived = -5;
                     return r;
                 },
                 Wire().u8(1).u8(2).u64(10).u64(20).u64(5).u64(u64Of(-5)),
                 "{fromPlayer=1,toPlayer=2,originManaTo=10,origManaFrom=20,amountDrained=5,amountReceived=-5}");
         }},
        {"BoardLayoutCards", [] {
             expectSample<BoardLayoutCards>(
                 [] {
                     BoardLayoutCards b;
                     b.boardWidth = 5;
                     b.cards = {boardCard(0, 1, card('s', 8))};
                     return b;
                 },
                 Wire().u8(5).u8(1).body(Wire().u8(0).u8(1).u8('s').u8(8)),
                 "{boardWidth=5,cards=[{c={playerOrboard=0,pos=1,card=8s}}]}");
         }},
        {"FlatBoardCard", [] {
             expectSample<FlatBoardCard>(
                 [] {
                     FlatBoardCard f;
                     f.c = boardCard(-1, 2, card('d', 4)).c;
                     return f;
                 },
                 Wire().u8(0xFF).u8(2).u8('d').u8(4), "{c={playerOrboard=-1,pos=2,card=4d}}");
         }},
        {"ChipsReturnList", [] {
             expectSample<ChipsReturnList>(
                 [] {
                     ChipsReturnList l;
                     l.players = {chipsReturn()};
                     return l;
                 },
                 Wire().u8(1).body(Wire().u8(2).u64(10).u64(20).u64(u64Of(-30))),
                 "{players=[{seat=2,chipsReturned=10,chipsRemaining=20,newBalance=-30}]}");
         }},
        {"MintResult", [] {
             expectSample<MintResult>(
                 [] {
                     MintResult r;
                     r.chipsMinted = 100;
                     r.betAmountAfterMint = 300;
                     return r;
                 },
                 Wire().u64(100).u64(300), "{chipsMinted=100,betAmountAfterMint=300}");
         }},
        {"ChaosCards", [] {
             expectSample<ChaosCards>(
                 [] {
                     ChaosCards c;
                     c.chaos = {chaosCard()};
                     return c;
                 },
                 Wire().u8(1).body(Wire().u8('d').u8(9).u8(1).u8(3).u8(1)),
                 "{chaos=[{card=9d,boardNo=1,cardPos=3,isBlocked=1}]}");
         }},
        {"PowerCardsDealt", [] {
             expectSample<PowerCardsDealt>(
                 [] {
                     PowerCardsDealt d;
                     d.player = 4;
                     d.numPowerCardsBeforeDealt = 1;
                     d.numPowerCardsDealt = 2;
                     return d;
                 },
                 Wire().u8(4).u32(1).u32(2), "{player=4,numPowerCardsBeforeDealt=1,numPowerCardsDealt=2}");
         }},
        {"TableEventRecord", [] {
             expectSample<TableEventRecord>(
                 [] {
                     TableEventRecord r;
                     r.clentOrdinal = 1;
                     r.handId = 2;
                     r.eventCode = 3;
                     r.seat = 4;
                     r.action = 'c';
                     r.amount = 5;
                     r.user = "u";
                     r.content = "c";
                     r.amount2 = -6;
                     r.msgClientExtra = bodyOf({7});
                     r.timestamp = 8;
                     r.eventSeqId = 9;
                     r.brandMask = 1;
                     return r;
                 },
                 Wire().u32(1).u64(2).u16(3).u8(4).u8('c').u32(5).str("u").str("c").u32(0xFFFFFFFA).body({7}).u32(8)
                     .u32(9).u32(1),
                 "{clentOrdinal=1,handId=2,eventCode=3,seat=4,action=99,amount=5,user=u,content=c,amount2=-6,"
                 "msgClientExtra={CommMsgBody:1},timestamp=8,eventSeqId=9,brandMask=1}");
         }},
    });
}

TEST(TableClientProtocolsSubscrTest, ClearedEffectPayloads)
{
    EXPECT_EQ(composed(IndexedPlayerCard()), (Bytes{0, 0, 0x30, 0}));
    EXPECT_EQ(composed(IndexedPlayerCards()), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(composed(FlatBoardCard()), (Bytes{0, 0, '0', 0}));
    EXPECT_EQ(composed(ChaosCard()), (Bytes)Wire().body({'0', 0, 0, 0, 0}));
    EXPECT_EQ(traced(TableEventRecord()),
              "{clentOrdinal=0,handId=0,eventCode=0,seat=-1,action=0,amount=0,user=,content=,amount2=0,"
              "msgClientExtra={CommMsgBody:0},timestamp=0,eventSeqId=0,brandMask=2147483647}");
    EXPECT_EQ(composed(ChipsReturnList()), Bytes{0});
    ChipsReturnList one;
    one.players = {chipsReturn()};
    const Bytes bytes = composed(one);
    EXPECT_EQ(bytes.size(), 1u + 5 + 25);
    EXPECT_EQ(bytes[5], 25);
}

TEST(TableClientProtocolsSubscrTest, ChaosCardLeftoversAreIgnoredByTheParseAndNotedByTheValidatingRead)
{
    const Bytes bytes = Wire().u8(1).body(Wire().u8('d').u8(9).u8(1).u8(3).u8(1).u8(7).u8(7));
    const auto read = parsed<ChaosCards>(bytes);
    ASSERT_EQ(read.chaos.size(), 1u);
    EXPECT_TRUE(read.chaos[0].equals(chaosCard()));
    EXPECT_EQ(validationReport<ChaosCards>(bytes), "path.chaos (2 bytes) ");
}

TEST(TableClientProtocolsSubscrTest, MillionIndexedCardsInAShortBodyFailWithoutAHugeReservation)
{
    const Bytes bytes = Wire().u32(1000000).u8(2).u8(1).u8('s').u8(13);
    const CommMsgBody body = bodyOf(bytes);
    CommMsgParser parser(body);
    IndexedPlayerCards l;
    EXPECT_THROW(l.parseMsg(parser), PParserError);
    EXPECT_LE(l.cards.capacity(), Atf::maxVectorReserve);
    EXPECT_NE(validationError<IndexedPlayerCards>(bytes), "");
}

TEST(TableClientProtocolsSubscrTest, InnerCardFieldsReportUnderTheirStructurePaths)
{
    FlatBoardCard f;
    f.c = boardCard(1, 2, card('d', 4)).c;
    const CommMsgBody body = bodyOf(composed(f));
    CommMsgParser parser(body);
    RecordingValidator validator;
    PString report;
    FlatBoardCard::validateBody(parser, &validator, "e", report);
    EXPECT_EQ(validator.reports, (std::vector<std::string>{"e.c.playerOrboard=1", "e.c.pos=2", "e.c.card.suit=100",
                                                           "e.c.card.rank=4"}));
}
}
