#include "protocols/viruv/tableclientprotocols_thin.h"

#include <gtest/gtest.h>

#include "protocols/tests/tablewire.h"

// The catalogue of sitting in and out, chips, stacks, options and actions: one row per message.
namespace
{
using namespace TableClientProtocols;

template <class T>
void expectFieldless(const char* trace)
{
    expectSample<T>([] { return T(); }, Bytes{}, trace);
}

TEST(TableClientProtocolsTest, SittingChipsStacksOptionsAndActionMessages)
{
    runRows({
        {"MSG_TABLE_SITIN", [] {
             expectSample<Protocol_MSG_TABLE_SITIN>(
                 [] {
                     Protocol_MSG_TABLE_SITIN m;
                     m.flags = 1;
                     m.flagsEx = 2;
                     m.isPlayMoney = true;
                     return m;
                 },
                 Wire().u32(1).u64(2).u8(1), "msgid=MSG_TABLE_SITIN(13),flags=1,flagsEx=2,isPlayMoney=1");
         }},
        {"MSG_TABLE_SITIN_REPLY", [] {
             expectSample<Protocol_MSG_TABLE_SITIN_REPLY>(
                 [] {
                     Protocol_MSG_TABLE_SITIN_REPLY m;
                     m.sittingStatus = 1;
                     m.waitingStatus = 6;
                     return m;
                 },
                 Wire().u8(0).str("").u8(1).u32(6).body({}),
                 "msgid=MSG_TABLE_SITIN_REPLY(14),errcode=0,errstr=,sittingStatus=1,waitingStatus=6,"
                 "clientMsg_txtEx={CommMsgBody:0}");
         }},
        {"MSG_TABLE_SITOUT", [] {
             expectSample<Protocol_MSG_TABLE_SITOUT>(
                 [] {
                     Protocol_MSG_TABLE_SITOUT m;
                     m.userFlags = 4;
                     m.userFlagsEx = 8;
                     return m;
                 },
                 Wire().u32(4).u64(8).u8(0), "msgid=MSG_TABLE_SITOUT(15),userFlags=4,userFlagsEx=8,isPlayMoney=0");
         }},
        {"MSG_TABLE_SITOUT_REPLY", [] {
             expectSample<Protocol_MSG_TABLE_SITOUT_REPLY>(
                 [] {
                     Protocol_MSG_TABLE_SITOUT_REPLY m;
                     m.sittingStatus = 2;
                     m.campingCountingDownSec = 60;
                     return m;
                 },
                 Wire().u8(0).str("").u8(2).u16(60),
                 "msgid=MSG_TABLE_SITOUT_REPLY(16),errcode=0,errstr=,sittingStatus=2,campingCountingDownSec=60");
         }},
        {"MSG_TABLE_SITOUT_NEXTHAND", [] {
             expectSample<Protocol_MSG_TABLE_SITOUT_NEXTHAND>(
                 [] {
                     Protocol_MSG_TABLE_SITOUT_NEXTHAND m;
                     m.checked = 1;
                     return m;
                 },
                 Wire().u8(1), "msgid=MSG_TABLE_SITOUT_NEXTHAND(68),checked=1");
         }},
        {"MSG_TABLE_SITTING_STATUS", [] {
             expectSample<Protocol_MSG_TABLE_SITTING_STATUS>(
                 [] {
                     Protocol_MSG_TABLE_SITTING_STATUS m;
                     m.sittingStatus = 3;
                     return m;
                 },
                 Wire().u8(3), "msgid=MSG_TABLE_SITTING_STATUS(34),sittingStatus=3");
         }},
        {"MSG_TABLE_START_CAMPING_PREVENTION", [] {
             expectSample<Protocol_MSG_TABLE_START_CAMPING_PREVENTION>(
                 [] {
                     Protocol_MSG_TABLE_START_CAMPING_PREVENTION m;
                     m.campingTimeOut = 120;
                     m.sittingStatus = 2;
                     return m;
                 },
                 Wire().u16(120).u8(2),
                 "msgid=MSG_TABLE_START_CAMPING_PREVENTION(75),campingTimeOut=120,sittingStatus=2");
         }},
        {"MSG_TABLE_PLAYNOW", [] { expectFieldless<Protocol_MSG_TABLE_PLAYNOW>("msgid=MSG_TABLE_PLAYNOW(70)"); }},
        {"MSG_TABLE_CHIPSAVAIL", [] { expectFieldless<Protocol_MSG_TABLE_CHIPSAVAIL>("msgid=MSG_TABLE_CHIPSAVAIL(29)"); }},
        {"MSG_TABLE_CHIPSAVAIL_REPLY", [] {
             expectSample<Protocol_MSG_TABLE_CHIPSAVAIL_REPLY>(
                 [] {
                     Protocol_MSG_TABLE_CHIPSAVAIL_REPLY m;
                     m.chips = 10;
                     m.minLimit = 1;
                     m.maxLimit = 100;
                     m.quantum = 1;
                     m.playAddedMask = 2;
                     m.playAddedAmount = 3;
                     m.chipsHandStart = 10;
                     m.clientMsg_txtEx = bodyOf({1});
                     m.ratHoleSeconds = 30;
                     m.maxRebuyChips_It = 5;
                     m.totalRebuys_It = 6;
                     m.pmChips = 7;
                     m.userRollId = 8;
                     return m;
                 },
                 Wire().u8(0).str("").u32(10).u32(1).u32(100).u32(1).u8(2).u32(3).u32(10).body({1}).body({}).u32(30).u32(5)
                     .u32(6).u64(7).u32(8),
                 "msgid=MSG_TABLE_CHIPSAVAIL_REPLY(30),errcode=0,errstr=,chips=10,minLimit=1,maxLimit=100,quantum=1,"
                 "playAddedMask=2,playAddedAmount=3,chipsHandStart=10,clientMsg_txtEx={CommMsgBody:1},"
                 "currencyContext={CommMsgBody:0},ratHoleSeconds=30,maxRebuyChips_It=5,totalRebuys_It=6,pmChips=7,"
                 "userRollId=8");
         }},
        {"MSG_TABLE_SET_AUTO_REBUY", [] {
             expectSample<Protocol_MSG_TABLE_SET_AUTO_REBUY>(
                 [] {
                     Protocol_MSG_TABLE_SET_AUTO_REBUY m;
                     m.autoRebuyOpt = 50;
                     m.bigBets = 20;
                     m.underBigBets = 10;
                     m.underPercents = 30;
                     return m;
                 },
                 Wire().u8(50).u16(20).u16(10).u16(30),
                 "msgid=MSG_TABLE_SET_AUTO_REBUY(55),autoRebuyOpt=50,bigBets=20,underBigBets=10,underPercents=30");
         }},
        {"MSG_TABLE_SET_AUTO_REBUY_REPLY", [] {
             expectSample<Protocol_MSG_TABLE_SET_AUTO_REBUY_REPLY>(
                 [] {
                     Protocol_MSG_TABLE_SET_AUTO_REBUY_REPLY m;
                     m.errcode = 4;
                     return m;
                 },
                 Wire().u8(4), "msgid=MSG_TABLE_SET_AUTO_REBUY_REPLY(56),errcode=4");
         }},
        {"MSG_TABLE_NSTACK_RELOAD", [] {
             expectSample<Protocol_MSG_TABLE_NSTACK_RELOAD>(
                 [] {
                     Protocol_MSG_TABLE_NSTACK_RELOAD m;
                     m.reqStacks = 4;
                     return m;
                 },
                 Wire().u32(4), "msgid=MSG_TABLE_NSTACK_RELOAD(4119),reqStacks=4");
         }},
        {"MSG_TABLE_NSTACK_RELOAD_REPLY done", [] {
             expectSample<Protocol_MSG_TABLE_NSTACK_RELOAD_REPLY>(
                 [] {
                     Protocol_MSG_TABLE_NSTACK_RELOAD_REPLY m;
                     m.unusedStacks = -3;
                     return m;
                 },
                 Wire().u8(0).u32(u64Of(-3)), "msgid=MSG_TABLE_NSTACK_RELOAD_REPLY(4120),errcode=0,unusedStacks=-3");
         }},
        {"MSG_TABLE_NSTACK_RELOAD_REPLY failed", [] {
             expectSample<Protocol_MSG_TABLE_NSTACK_RELOAD_REPLY>(
                 [] {
                     Protocol_MSG_TABLE_NSTACK_RELOAD_REPLY m;
                     m.errcode = 3;
                     m.errDesc = "e";
                     m.errMsgBody = bodyOf({2});
                     return m;
                 },
                 Wire().u8(3).str("e").body({2}),
                 "msgid=MSG_TABLE_NSTACK_RELOAD_REPLY(4120),errcode=3,errDesc=e,errMsgBody={CommMsgBody:1}");
         }},
        {"MSG_TABLE_INVITE_CHOOSE_STARTING_STACKS", [] {
             expectSample<Protocol_MSG_TABLE_INVITE_CHOOSE_STARTING_STACKS>(
                 [] {
                     Protocol_MSG_TABLE_INVITE_CHOOSE_STARTING_STACKS m;
                     m.unusedStacks = 2;
                     return m;
                 },
                 Wire().u32(2), "msgid=MSG_TABLE_INVITE_CHOOSE_STARTING_STACKS(4121),unusedStacks=2");
         }},
        {"MSG_TABLE_AUTO_RELOAD_STACKS_NOTIFY", [] {
             expectSample<Protocol_MSG_TABLE_AUTO_RELOAD_STACKS_NOTIFY>(
                 [] {
                     Protocol_MSG_TABLE_AUTO_RELOAD_STACKS_NOTIFY m;
                     m.stcksReloaded = 3;
                     return m;
                 },
                 Wire().u32(3), "msgid=MSG_TABLE_AUTO_RELOAD_STACKS_NOTIFY(4122),stcksReloaded=3");
         }},
        {"MSG_TABLE_SET_SHOW_WHEN_ALLIN", [] {
             expectSample<Protocol_MSG_TABLE_SET_SHOW_WHEN_ALLIN>(
                 [] {
                     Protocol_MSG_TABLE_SET_SHOW_WHEN_ALLIN m;
                     m.notAllInShowAllowed = true;
                     return m;
                 },
                 Wire().u8(1), "msgid=MSG_TABLE_SET_SHOW_WHEN_ALLIN(57),notAllInShowAllowed=1");
         }},
        {"MSG_TABLE_SET_DEAL", [] {
             expectSample<Protocol_MSG_TABLE_SET_DEAL>(
                 [] {
                     Protocol_MSG_TABLE_SET_DEAL m;
                     m.setOptions = true;
                     return m;
                 },
                 Wire().u8(1), "msgid=MSG_TABLE_SET_DEAL(65),setOptions=1");
         }},
        {"MSG_TABLE_GET_DEAL", [] { expectFieldless<Protocol_MSG_TABLE_GET_DEAL>("msgid=MSG_TABLE_GET_DEAL(78)"); }},
        {"MSG_TABLE_GET_DEAL_REPLY", [] {
             expectSample<Protocol_MSG_TABLE_GET_DEAL_REPLY>(
                 [] {
                     Protocol_MSG_TABLE_GET_DEAL_REPLY m;
                     m.dealOptionSet = true;
                     return m;
                 },
                 Wire().u8(1), "msgid=MSG_TABLE_GET_DEAL_REPLY(79),dealOptionSet=1");
         }},
        {"MSG_TABLE_SET_RUN_IT_TWICE", [] {
             expectSample<Protocol_MSG_TABLE_SET_RUN_IT_TWICE>(
                 [] {
                     Protocol_MSG_TABLE_SET_RUN_IT_TWICE m;
                     m.runItTwice = true;
                     return m;
                 },
                 Wire().u8(1), "msgid=MSG_TABLE_SET_RUN_IT_TWICE(73),runItTwice=1");
         }},
        {"MSG_TABLE_REQUESTACTION_REPLY",
         [] { expectFieldless<Protocol_MSG_TABLE_REQUESTACTION_REPLY>("msgid=MSG_TABLE_REQUESTACTION_REPLY(36)"); }},
        {"MSG_TABLE_ACTION", [] {
             expectSample<Protocol_MSG_TABLE_ACTION>(
                 [] {
                     Protocol_MSG_TABLE_ACTION m;
                     m.action = 'r';
                     m.amount = 400;
                     m.actionId = 7;
                     m.flags = 1;
                     return m;
                 },
                 Wire().u8('r').u32(400).u32(7).u8(1), "msgid=MSG_TABLE_ACTION(8),action=r,amount=400,actionId=7,flags=1");
         }},
        {"MSG_TABLE_CANCELACTION", [] {
             expectSample<Protocol_MSG_TABLE_CANCELACTION>(
                 [] {
                     Protocol_MSG_TABLE_CANCELACTION m;
                     m.errcode = 1;
                     m.errstr = "late";
                     m.isActionTimedOut = false;
                     return m;
                 },
                 Wire().u8(1).str("late").u8(0), "msgid=MSG_TABLE_CANCELACTION(10),errcode=1,errstr=late,isActionTimedOut=0");
         }},
        {"MSG_TABLE_FAST_FOLD", [] {
             expectSample<Protocol_MSG_TABLE_FAST_FOLD>(
                 [] {
                     Protocol_MSG_TABLE_FAST_FOLD m;
                     m.handId = 9;
                     m.flags = 1;
                     return m;
                 },
                 Wire().u64(9).u8(1), "msgid=MSG_TABLE_FAST_FOLD(67),handId=9,flags=1");
         }},
        {"MSG_TABLE_GOTO_NEXTHAND", [] {
             expectSample<Protocol_MSG_TABLE_GOTO_NEXTHAND>(
                 [] {
                     Protocol_MSG_TABLE_GOTO_NEXTHAND m;
                     m.handId = 10;
                     return m;
                 },
                 Wire().u64(10), "msgid=MSG_TABLE_GOTO_NEXTHAND(69),handId=10");
         }},
        {"MSG_TABLE_REFRESH", [] { expectFieldless<Protocol_MSG_TABLE_REFRESH>("msgid=MSG_TABLE_REFRESH(71)"); }},
        {"MSG_TABLE_ENTROPY", [] {
             expectSample<Protocol_MSG_TABLE_ENTROPY>(
                 [] {
                     Protocol_MSG_TABLE_ENTROPY m;
                     memcpy(m.enthropy._realloc(3), "\x01\x02\x03", 3);
                     return m;
                 },
                 Wire().u32(3).raw({1, 2, 3}), "msgid=MSG_TABLE_ENTROPY(28),enthropy={...}");
         }},
        {"MSG_TABLE_RLOMAX_USER_DRAW", [] {
             expectSample<Protocol_MSG_TABLE_RLOMAX_USER_DRAW>(
                 [] {
                     Protocol_MSG_TABLE_RLOMAX_USER_DRAW m;
                     m.action = -2;
                     return m;
                 },
                 Wire().u32(u64Of(-2)), "msgid=MSG_TABLE_RLOMAX_USER_DRAW(4130),action=-2");
         }},
        {"MSG_TABLE_PLAYER_CARD_DICTIONARY_UPDATE", [] {
             expectSample<Protocol_MSG_TABLE_PLAYER_CARD_DICTIONARY_UPDATE>(
                 [] {
                     Protocol_MSG_TABLE_PLAYER_CARD_DICTIONARY_UPDATE m;
                     m.handId = 11;
                     m.myHoleCards = {dictionaryEntry(card('h', 2), card('s', 3))};
                     m.sensedCards = {dictionaryEntry(card('d', 4), card('c', 5)), dictionaryEntry(Card(), card(7, 6))};
                     return m;
                 },
                 Wire().u64(11).u8(1).body(Wire().u8('h').u8(2).u8('s').u8(3)).u8(2).body(Wire().u8('d').u8(4).u8('c').u8(5))
                     .body(Wire().u8('0').u8(0).u8(7).u8(6)),
                 "msgid=MSG_TABLE_PLAYER_CARD_DICTIONARY_UPDATE(80),handId=11,myHoleCards=[{index=2h,card=3s}],"
                 "sensedCards=[{index=4d,card=5c},{index=00,card=6.7}]");
         }},
    });
}
}
