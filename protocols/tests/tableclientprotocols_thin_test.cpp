#include "protocols/viruv/tableclientprotocols_thin.h"

#include <gtest/gtest.h>

#include "protocols/tests/tablewire.h"

// One row per message of each catalogue: a sample record, its exact bytes and its trace.
namespace
{
using namespace TableClientProtocols;

Protocol_MSG_TABLE_REBUYCHIPS_REPLY rebuyDone()
{
    Protocol_MSG_TABLE_REBUYCHIPS_REPLY m;
    m.chips = 1000;
    m.money = 2;
    m.pChips = 3;
    m.fppTaken = 4;
    m.tChips = 5;
    m.wChips = 6;
    m.infoType = 7;
    m.info = "i";
    m.pChips64 = 8;
    m.rebuysDone = 1;
    m.addonsDone = 0;
    m.rebuysLeft = -1;
    m.finalFlightTournId = 11;
    m.moneyAfter = -2;
    m.realMoney = 12;
    m.realTChips = 13;
    m.tChipsAfter = 14;
    return m;
}

const Bytes rebuyDoneBytes = Wire().u8(0).u32(1000).u32(2).u32(3).u32(4).u32(5).u32(6).u32(7).str("i").u64(8).u16(1).u16(0)
                                 .u16(0xFFFF).u32(11).u32(u64Of(-2)).u32(12).u32(13).u32(14);
const char* const rebuyDoneTrace = "errcode=0,chips=1000,money=2,pChips=3,fppTaken=4,tChips=5,wChips=6,infoType=7,info=i,"
                                   "pChips64=8,rebuysDone=1,addonsDone=0,rebuysLeft=-1,finalFlightTournId=11,moneyAfter=-2,"
                                   "realMoney=12,realTChips=13,tChipsAfter=14";

TEST(TableClientProtocolsTest, LogInSeatingActionsCardsChipsAndChatMessages)
{
    runRows({
        {"MSG_TABLE_LOGIN", [] {
             expectSample<Protocol_MSG_TABLE_LOGIN>(
                 [] {
                     Protocol_MSG_TABLE_LOGIN m;
                     m.user = "abc";
                     m.clientSiteId = 512;
                     m.sitOutNextHand = true;
                     return m;
                 },
                 Bytes{0x61, 0x62, 0x63, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x01, 0x00},
                 "msgid=MSG_TABLE_LOGIN(1),user=abc,clientSiteId=512,notShowWhenAllIn=0,sitOutNextHand=1,useAllInitStacks=0");
         }},
        {"MSG_TABLE_LOGIN_REPLY", [] {
             expectSample<Protocol_MSG_TABLE_LOGIN_REPLY>(
                 [] {
                     Protocol_MSG_TABLE_LOGIN_REPLY m;
                     m.seat = 4;
                     m.sittingStatus = 2;
                     m.clientIP = "10.0.0.1";
                     m.waitingStatus = 7;
                     m.clientMsg_txtEx = bodyOf({1, 2});
                     m.autoRebuyOptions = 50;
                     m.autoRebuyBigBets = 20;
                     m.autoRebuyFallUnderBigBets = 10;
                     m.autoRebuyFallUnderPercents = 30;
                     m.playerRITFavored = true;
                     m.isTableDealingHands = true;
                     m.campingCountingDownSec = 90;
                     return m;
                 },
                 Wire().u8(0).str("").u8(4).u8(2).str("10.0.0.1").u32(7).body({1, 2}).u8(50).u16(20).u16(10).u16(30).u8(1).u8(0)
                     .u8(1).u16(90),
                 "msgid=MSG_TABLE_LOGIN_REPLY(2),errcode=0,errstr=,seat=4,sittingStatus=2,clientIP=10.0.0.1,waitingStatus=7,"
                 "clientMsg_txtEx={CommMsgBody:2},autoRebuyOptions=50,autoRebuyBigBets=20,autoRebuyFallUnderBigBets=10,"
                 "autoRebuyFallUnderPercents=30,playerRITFavored=1,campingPreventionEnabled=0,isTableDealingHands=1,"
                 "campingCountingDownSec=90");
         }},
        {"MSG_TABLE_LOGOUT", [] {
             expectSample<Protocol_MSG_TABLE_LOGOUT>([] { return Protocol_MSG_TABLE_LOGOUT(); }, Bytes{},
                                                     "msgid=MSG_TABLE_LOGOUT(3)");
         }},
        {"MSG_TABLE_LOGOUT_REPLY", [] {
             expectSample<Protocol_MSG_TABLE_LOGOUT_REPLY>(
                 [] {
                     Protocol_MSG_TABLE_LOGOUT_REPLY m;
                     m.errstr = "ok";
                     m.totalBetInfo.sumOfBets = 100;
                     m.totalBetInfo.netWon = -5;
                     return m;
                 },
                 Wire().u8(0).str("ok").body(Wire().u64(100).u64(u64Of(-5))),
                 "msgid=MSG_TABLE_LOGOUT_REPLY(12),errcode=0,errstr=ok,totalBetInfo={sumOfBets=100,netWon=-5}");
         }},
        {"MSG_TABLE_SIT1", [] {
             expectSample<Protocol_MSG_TABLE_SIT1>(
                 [] {
                     Protocol_MSG_TABLE_SIT1 m;
                     m.seat = 3;
                     m.verifyKey = 17;
                     return m;
                 },
                 Bytes{0x03, 0x00, 0x00, 0x00, 0x11}, "msgid=MSG_TABLE_SIT1(22),seat=3,verifyKey=17");
         }},
        {"MSG_TABLE_SIT1_REPLY", [] {
             expectSample<Protocol_MSG_TABLE_SIT1_REPLY>(
                 [] {
                     Protocol_MSG_TABLE_SIT1_REPLY m;
                     m.errUser = "u";
                     m.chips = 1000;
                     m.minLimit = 100;
                     m.maxLimit = 2000;
                     m.chipQuantum = 5;
                     m.playAddedMask = 1;
                     m.playAddedAmount = 50;
                     m.seat = 2;
                     m.clientServiceFlag = 3;
                     m.clientMsg_txtEx = bodyOf({1, 2});
                     m.currencyContextCli = bodyOf({3});
                     m.defaultBuyIn = 500;
                     m.ratHoleInSec = 60;
                     m.pmChips = 1099511627776;
                     m.userRollId = 9;
                     return m;
                 },
                 Wire().u8(0).str("u").u32(1000).u32(100).u32(2000).u32(5).u8(1).u32(50).u8(2).u8(3).body({1, 2}).body({3})
                     .u32(500).u32(60).u64(1099511627776).u32(9),
                 "msgid=MSG_TABLE_SIT1_REPLY(23),errcode=0,errUser=u,chips=1000,minLimit=100,maxLimit=2000,chipQuantum=5,"
                 "playAddedMask=1,playAddedAmount=50,seat=2,clientServiceFlag=3,clientMsg_txtEx={CommMsgBody:2},"
                 "currencyContextCli={CommMsgBody:1},defaultBuyIn=500,ratHoleInSec=60,pmChips=1099511627776,userRollId=9");
         }},
        {"MSG_TABLE_SIT2", [] {
             expectSample<Protocol_MSG_TABLE_SIT2>(
                 [] {
                     Protocol_MSG_TABLE_SIT2 m;
                     m.chips = 300;
                     m.pwd = "secret";
                     m.autoRebuyOpt = 1;
                     m.autoRebuyBigBets = 50;
                     m.autoRebuyFallUnderBigBets = 20;
                     m.autoRebuyFallUnderPercents = 40;
                     m.notShowWhenAllIn = true;
                     m.realMoneyChips = 300;
                     m.runItTwice = true;
                     return m;
                 },
                 Wire().u32(300).str("secret").u8(1).u16(50).u16(20).u16(40).u8(1).u32(300).u8(1),
                 "msgid=MSG_TABLE_SIT2(5),chips=300,pwd=,autoRebuyOpt=1,autoRebuyBigBets=50,autoRebuyFallUnderBigBets=20,"
                 "autoRebuyFallUnderPercents=40,notShowWhenAllIn=1,realMoneyChips=300,runItTwice=1");
         }},
        {"MSG_TABLE_SIT2_REPLY", [] {
             expectSample<Protocol_MSG_TABLE_SIT2_REPLY>(
                 [] {
                     Protocol_MSG_TABLE_SIT2_REPLY m;
                     m.errcode = 1;
                     m.errstr = "full";
                     m.sittingStatus = 3;
                     m.waitingStatus = 2;
                     m.numOfSeats = 9;
                     m.chipsAfter = -20;
                     return m;
                 },
                 Wire().u8(1).str("full").u8(3).u32(2).body({}).u32(9).u32(u64Of(-20)),
                 "msgid=MSG_TABLE_SIT2_REPLY(6),errcode=1,errstr=full,sittingStatus=3,waitingStatus=2,"
                 "clientMsg_txtEx={CommMsgBody:0},numOfSeats=9,chipsAfter=-20");
         }},
        {"MSG_TABLE_FORCE_SITOUT", [] {
             expectSample<Protocol_MSG_TABLE_FORCE_SITOUT>(
                 [] {
                     Protocol_MSG_TABLE_FORCE_SITOUT m;
                     m.errcode = 2;
                     m.errstr = "away";
                     m.sittingStatus = 4;
                     m.clientMsg_txtEx = bodyOf({5});
                     return m;
                 },
                 Wire().u8(2).str("away").u8(4).body({5}),
                 "msgid=MSG_TABLE_FORCE_SITOUT(19),errcode=2,errstr=away,sittingStatus=4,clientMsg_txtEx={CommMsgBody:1}");
         }},
        {"MSG_TABLE_TIMEBANK", [] {
             expectSample<Protocol_MSG_TABLE_TIMEBANK>(
                 [] {
                     Protocol_MSG_TABLE_TIMEBANK m;
                     m.timeBank = 30;
                     m.hasChipsPosted = true;
                     return m;
                 },
                 Wire().u32(30).u8(1), "msgid=MSG_TABLE_TIMEBANK(33),timeBank=30,hasChipsPosted=1");
         }},
        {"MSG_TABLE_WARNING_BELL", [] {
             expectSample<Protocol_MSG_TABLE_WARNING_BELL>(
                 [] {
                     Protocol_MSG_TABLE_WARNING_BELL m;
                     m.delaySec = 15;
                     return m;
                 },
                 Wire().u32(15), "msgid=MSG_TABLE_WARNING_BELL(35),delaySec=15");
         }},
        {"MSG_TABLE_REQUESTACTION", [] {
             expectSample<Protocol_MSG_TABLE_REQUESTACTION>(
                 [] {
                     Protocol_MSG_TABLE_REQUESTACTION m;
                     m.actionOpts = {option('f', 0, 0), option('c', 20, 20), option('r', 40, 400, 20)};
                     m.actionReqSeq = 77;
                     m.timeoutSec = 15;
                     m.isNewGame = true;
                     m.gameRound = 2;
                     return m;
                 },
                 Wire().u8('f').u32(0).u8('c').u32(20).u8('*').u8('r').u32(40).u32(400).u32(20).u32(1).u8(0).u32(77).u32(15)
                     .u8(1).u32(2),
                 "msgid=MSG_TABLE_REQUESTACTION(7),actionOpts=[{action=f,amountMin=0,amountMax=0,amountStep=100,chipQuantum=1},"
                 "{action=c,amountMin=20,amountMax=20,amountStep=100,chipQuantum=1},"
                 "{action=r,amountMin=40,amountMax=400,amountStep=20,chipQuantum=1}],actionReqSeq=77,timeoutSec=15,"
                 "isNewGame=1,gameRound=2");
         }},
        {"MSG_TABLE_ADVANCED_BET", [] {
             expectSample<Protocol_MSG_TABLE_ADVANCED_BET>(
                 [] {
                     Protocol_MSG_TABLE_ADVANCED_BET m;
                     m.betOptions.resize(2);
                     m.betOptions[0].act = 'c';
                     m.betOptions[0].amount = 20;
                     m.betOptions[1].act = 'B';
                     m.betOptions[1].amount = 60;
                     return m;
                 },
                 Wire().u8('c').u32(20).u8('B').u32(60).u8(0),
                 "msgid=MSG_TABLE_ADVANCED_BET(20),betOptions=[{act=c,amount=20},{act=B,amount=60}]");
         }},
        {"MSG_TABLE_PLAYERCARDS", [] {
             expectSample<Protocol_MSG_TABLE_PLAYERCARDS>(
                 [] {
                     Protocol_MSG_TABLE_PLAYERCARDS m;
                     m.playerCards.resize(2);
                     m.playerCards[0].suit = 'h';
                     m.playerCards[0].rank = 14;
                     m.playerCards[1].suit = 's';
                     m.playerCards[1].rank = 13;
                     m.playerCards[1].shown = 1;
                     m.specialServClient = 2;
                     m.handId = 123456789012;
                     return m;
                 },
                 Wire().u8('h').u8(14).u8(0).u8('s').u8(13).u8(1).u8(0).u32(2).u64(123456789012),
                 "msgid=MSG_TABLE_PLAYERCARDS(9),playerCards=[{suit=h,rank=14,shown=0},{suit=s,rank=13,shown=1}],"
                 "specialServClient=2,handId=123456789012");
         }},
        {"MSG_TABLE_PLAYERCARDS_DRAWSETS", [] {
             expectSample<Protocol_MSG_TABLE_PLAYERCARDS_DRAWSETS>(
                 [] {
                     Protocol_MSG_TABLE_PLAYERCARDS_DRAWSETS m;
                     m.handId = 5;
                     m.numSets = 2;
                     m.cardSetMsg = bodyOf({7, 8, 9});
                     return m;
                 },
                 Wire().u64(5).u8(2).body({7, 8, 9}),
                 "msgid=MSG_TABLE_PLAYERCARDS_DRAWSETS(51),handId=5,numSets=2,cardSetMsg={CommMsgBody:3}");
         }},
        {"MSG_TABLE_FOLDCARDS", [] {
             expectSample<Protocol_MSG_TABLE_FOLDCARDS>(
                 [] {
                     Protocol_MSG_TABLE_FOLDCARDS m;
                     m.msgCards = {card('d', 2), card('c', 10)};
                     return m;
                 },
                 Wire().u8('d').u8(2).u8('c').u8(10).u8(0), "msgid=MSG_TABLE_FOLDCARDS(54),msgCards=[2d,10c]");
         }},
        {"MSG_TABLE_HAND_RANK", [] {
             expectSample<Protocol_MSG_TABLE_HAND_RANK>(
                 [] {
                     Protocol_MSG_TABLE_HAND_RANK m;
                     m.strHi = "Pair";
                     m.bestHigh = 5;
                     return m;
                 },
                 Wire().str("Pair").str("").u8(5).u8(0),
                 "msgid=MSG_TABLE_HAND_RANK(21),strHi=Pair,strLo=,bestHigh=5,bestLow=0");
         }},
        {"MSG_TABLE_STATISTIC", [] {
             expectSample<Protocol_MSG_TABLE_STATISTIC>(
                 [] {
                     Protocol_MSG_TABLE_STATISTIC m;
                     m.statistic = 1;
                     m.earnedVPP = 2;
                     m.mileStoneAward = 3;
                     m.handId = 42;
                     m.vppThisHand = 4;
                     return m;
                 },
                 Wire().u32(1).u32(2).u32(3).u64(42).u32(4),
                 "msgid=MSG_TABLE_STATISTIC(27),statistic=1,earnedVPP=2,mileStoneAward=3,handId=42,vppThisHand=4");
         }},
        {"MSG_TABLE_ADDCHIPS", [] {
             expectSample<Protocol_MSG_TABLE_ADDCHIPS>(
                 [] {
                     Protocol_MSG_TABLE_ADDCHIPS m;
                     m.chips = 500;
                     m.realMoneyChips = 200;
                     return m;
                 },
                 Wire().u32(500).u32(200), "msgid=MSG_TABLE_ADDCHIPS(25),chips=500,realMoneyChips=200");
         }},
        {"MSG_TABLE_ADDCHIPS_REPLY", [] {
             expectSample<Protocol_MSG_TABLE_ADDCHIPS_REPLY>(
                 [] { return Protocol_MSG_TABLE_ADDCHIPS_REPLY(); },
                 Bytes{0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
                 "msgid=MSG_TABLE_ADDCHIPS_REPLY(26),errcode=0,errstr=,clientMsg_txtEx={CommMsgBody:0},chipsReserve_It=0");
         }},
        {"MSG_TABLE_ADDCHIPS_AUTO_REPLY", [] {
             expectSample<Protocol_MSG_TABLE_ADDCHIPS_AUTO_REPLY>(
                 [] {
                     Protocol_MSG_TABLE_ADDCHIPS_AUTO_REPLY m;
                     m.chipsAdded = 250;
                     m.clientMsg_txtEx = bodyOf({9});
                     return m;
                 },
                 Wire().u8(0).str("").u32(250).body({9}),
                 "msgid=MSG_TABLE_ADDCHIPS_AUTO_REPLY(50),errcode=0,errstr=,chipsAdded=250,clientMsg_txtEx={CommMsgBody:1}");
         }},
        {"MSG_TABLE_REBUYCHIPS", [] {
             expectSample<Protocol_MSG_TABLE_REBUYCHIPS>(
                 [] {
                     Protocol_MSG_TABLE_REBUYCHIPS m;
                     m.numRebuys = 2;
                     return m;
                 },
                 Wire().u16(2), "msgid=MSG_TABLE_REBUYCHIPS(37),numRebuys=2");
         }},
        {"MSG_TABLE_REBUYCHIPS_REPLY failed", [] {
             expectSample<Protocol_MSG_TABLE_REBUYCHIPS_REPLY>(
                 [] {
                     Protocol_MSG_TABLE_REBUYCHIPS_REPLY m;
                     m.errcode = 3;
                     m.errstr = "no";
                     m.clientMsg_txtEx = bodyOf({1});
                     return m;
                 },
                 Wire().u8(3).str("no").body({1}),
                 "msgid=MSG_TABLE_REBUYCHIPS_REPLY(38),errcode=3,errstr=no,clientMsg_txtEx={CommMsgBody:1}");
         }},
        {"MSG_TABLE_REBUYCHIPS_REPLY done", [] {
             expectSample<Protocol_MSG_TABLE_REBUYCHIPS_REPLY>(rebuyDone, rebuyDoneBytes,
                                                               std::string("msgid=MSG_TABLE_REBUYCHIPS_REPLY(38),") +
                                                                   rebuyDoneTrace);
         }},
        {"MSG_TABLE_ADDONCHIPS", [] {
             expectSample<Protocol_MSG_TABLE_ADDONCHIPS>([] { return Protocol_MSG_TABLE_ADDONCHIPS(); }, Bytes{},
                                                         "msgid=MSG_TABLE_ADDONCHIPS(39)");
         }},
        {"MSG_TABLE_ADDONCHIPS_REPLY", [] {
             expectSample<Protocol_MSG_TABLE_ADDONCHIPS_REPLY>(
                 [] {
                     Protocol_MSG_TABLE_ADDONCHIPS_REPLY m;
                     static_cast<ChipsPurchaseReply&>(m) = rebuyDone();
                     return m;
                 },
                 rebuyDoneBytes, std::string("msgid=MSG_TABLE_ADDONCHIPS_REPLY(40),") + rebuyDoneTrace);
         }},
        {"MSG_TABLE_CHAT2", [] {
             expectSample<Protocol_MSG_TABLE_CHAT2>(
                 [] {
                     Protocol_MSG_TABLE_CHAT2 m;
                     m.chat = "hi all";
                     return m;
                 },
                 Wire().str("hi all"), "msgid=MSG_TABLE_CHAT2(52),chat=hi all");
         }},
        {"MSG_TABLE_CHAT2_REPLY", [] {
             expectSample<Protocol_MSG_TABLE_CHAT2_REPLY>(
                 [] {
                     Protocol_MSG_TABLE_CHAT2_REPLY m;
                     m.errcode = 258;
                     m.errMsgBody = bodyOf({4, 4});
                     m.chatmsg = "hi";
                     return m;
                 },
                 Wire().u16(258).body({4, 4}).str("hi"),
                 "msgid=MSG_TABLE_CHAT2_REPLY(53),errcode=258,errMsgBody={CommMsgBody:2},chatmsg=hi");
         }},
    });
}
}
