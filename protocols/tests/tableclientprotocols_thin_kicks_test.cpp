#include "protocols/viruv/tableclientprotocols_thin.h"

#include <gtest/gtest.h>

#include "protocols/tests/tablewire.h"

// The catalogue of kicks, table notices and chat moderation: one row per message.
namespace
{
using namespace TableClientProtocols;

BountyGreeting greeting(uint32_t amount, const char* loser)
{
    BountyGreeting g;
    g.amount = amount;
    g.bountyLoser = loser;
    return g;
}

TEST(TableClientProtocolsTest, KickNoticeAndModerationMessages)
{
    runRows({
        {"MSG_TABLE_SIT_KICK", [] {
             expectSample<Protocol_MSG_TABLE_SIT_KICK>(
                 [] {
                     Protocol_MSG_TABLE_SIT_KICK m;
                     m.kickstr = "bye";
                     m.clientMsgTxtEx.msgId = KickClientMsg::placePopupAndExtras;
                     m.clientMsgTxtEx.placeI = 3;
                     m.clientMsgTxtEx.str_popup = "x";
                     m.clientMsgTxtEx.tpkes.socialToken = "t";
                     m.clientMsgTxtEx.tpkes.headBounty = 5;
                     m.clientMsgTxtEx.msgServiceBitMask = 1;
                     m.clientMsgTxtEx.award = 100;
                     m.totalBetInfo = bodyOf({1});
                     m.forceCloseTable = true;
                     return m;
                 },
                 Wire().str("bye")
                     .body(Wire().u16(44).u32(3).str("x").str("t").u32(0).u32(5).str("x").u32(1).u32(100))
                     .body({1}).u8(1),
                 "msgid=MSG_TABLE_SIT_KICK(11),kickstr=bye,clientMsgTxtEx={msgId=44,placeI=3,str_popup=x,"
                 "tpkes={socialToken=t,nextRecurringTournId=0,headBounty=5},str_popup=x,msgServiceBitMask=1,award=100},"
                 "totalBetInfo={CommMsgBody:1},forceCloseTable=1");
         }},
        {"MSG_TABLE_SIT2_KICK", [] {
             expectSample<Protocol_MSG_TABLE_SIT2_KICK>(
                 [] {
                     Protocol_MSG_TABLE_SIT2_KICK m;
                     m.kickstr = "k";
                     return m;
                 },
                 Wire().str("k").body({}), "msgid=MSG_TABLE_SIT2_KICK(31),kickstr=k,clientMsg_txtEx={CommMsgBody:0}");
         }},
        {"MSG_TABLE_MTT_CHANGETABLE", [] {
             expectSample<Protocol_MSG_TABLE_MTT_CHANGETABLE>(
                 [] {
                     Protocol_MSG_TABLE_MTT_CHANGETABLE m;
                     m.errcode = 1;
                     m.msg = "moved";
                     return m;
                 },
                 Wire().u8(1).str("moved"), "msgid=MSG_TABLE_MTT_CHANGETABLE(24),errcode=1,msg=moved");
         }},
        {"MSG_TABLE_ADMIN_INFO", [] {
             expectSample<Protocol_MSG_TABLE_ADMIN_INFO>(
                 [] {
                     Protocol_MSG_TABLE_ADMIN_INFO m;
                     m.errstr = "note";
                     m.clientMsg_txtEx = bodyOf({3});
                     return m;
                 },
                 Wire().str("note").body({3}), "msgid=MSG_TABLE_ADMIN_INFO(32),errstr=note,clientMsg_txtEx={CommMsgBody:1}");
         }},
        {"MSG_TABLE_VEZOV_MTT_KICK", [] {
             expectSample<Protocol_MSG_TABLE_VEZOV_MTT_KICK>(
                 [] {
                     Protocol_MSG_TABLE_VEZOV_MTT_KICK m;
                     m.sittingIn = true;
                     m.rebuyLeft = 2;
                     m.rebuyTimeout = 30;
                     m.limboAction = 1;
                     m.actionAmount = 100;
                     m.actionTimeout = 20;
                     return m;
                 },
                 Wire().u8(1).u16(2).u32(30).u8(1).u16(100).u32(20),
                 "msgid=MSG_TABLE_VEZOV_MTT_KICK(74),sittingIn=1,rebuyLeft=2,rebuyTimeout=30,limboAction=1,actionAmount=100,"
                 "actionTimeout=20");
         }},
        {"MSG_TABLE_VEZOV_KICK", [] {
             expectSample<Protocol_MSG_TABLE_VEZOV_KICK>(
                 [] {
                     Protocol_MSG_TABLE_VEZOV_KICK m;
                     m.handId = 99;
                     m.statistcs = 1;
                     m.chips = 500;
                     m.kickUserFlags = 4;
                     return m;
                 },
                 Wire().u64(99).u32(1).u32(500).u32(4),
                 "msgid=MSG_TABLE_VEZOV_KICK(66),handId=99,statistcs=1,chips=500,kickUserFlags=4");
         }},
        {"MSG_TABLE_BOUNTY_GREETINGS", [] {
             expectSample<Protocol_MSG_TABLE_BOUNTY_GREETINGS>(
                 [] {
                     Protocol_MSG_TABLE_BOUNTY_GREETINGS m;
                     m.vec = {greeting(10, "bob"), greeting(20, "ann")};
                     m.verrinSngBounty = 7;
                     return m;
                 },
                 Wire().u32(10).str("bob").u32(20).str("ann").u32(0).u32(7),
                 "msgid=MSG_TABLE_BOUNTY_GREETINGS(64),vec=[{amount=10,bountyLoser=bob},{amount=20,bountyLoser=ann}],"
                 "verrinSngBounty=7");
         }},
        {"MSG_TABLE_USER_SPECIFIC_BROADCAST", [] {
             expectSample<Protocol_MSG_TABLE_USER_SPECIFIC_BROADCAST>(
                 [] {
                     Protocol_MSG_TABLE_USER_SPECIFIC_BROADCAST m;
                     m.notifs.resize(2);
                     m.notifs[0].str.set("hi", 0);
                     m.notifs[0].str.set("salut", 3);
                     m.notifs[0].msgSeqId = 5;
                     m.notifs[1].msgSeqId = 6;
                     return m;
                 },
                 Wire().u32(2).u32(2).u32(0).str("hi").u32(3).str("salut").u32(5).u32(1).u32(0).str("").u32(6),
                 "msgid=MSG_TABLE_USER_SPECIFIC_BROADCAST(4123),notifs=[{str={i18n=[{locale=0,msg=hi},{locale=3,msg=salut}]},"
                 "msgSeqId=5},{str={i18n=[{locale=0,msg=}]},msgSeqId=6}]");
         }},
        {"MSG_TABLE_USER_CHAT_WARN", [] {
             expectSample<Protocol_MSG_TABLE_USER_CHAT_WARN>(
                 [] {
                     Protocol_MSG_TABLE_USER_CHAT_WARN m;
                     m.warnMsgId = 3;
                     m.chat = "no";
                     return m;
                 },
                 Wire().u16(3).str("no"), "msgid=MSG_TABLE_USER_CHAT_WARN(76),warnMsgId=3,chat=no");
         }},
        {"MSG_TABLE_USER_CHAT_BAN", [] {
             expectSample<Protocol_MSG_TABLE_USER_CHAT_BAN>(
                 [] {
                     Protocol_MSG_TABLE_USER_CHAT_BAN m;
                     m.banMsgId = 4;
                     m.banTimeMins = -1;
                     return m;
                 },
                 Wire().u16(4).u32(u64Of(-1)), "msgid=MSG_TABLE_USER_CHAT_BAN(77),banMsgId=4,banTimeMins=-1");
         }},
    });
}

// Each msgId's form of the kick notice, and the empty nested body of a cleared one.
TEST(TableClientProtocolsTest, KickNoticeFormsByMsgId)
{
    runRows({
        {"cleared", [] { expectSample<KickClientMsg>([] { return KickClientMsg(); }, Wire().body({}), "{}"); }},
        {"'+' with a next recurring tournament", [] {
             expectSample<KickClientMsg>(
                 [] {
                     KickClientMsg k;
                     k.msgId = KickClientMsg::placeAndExtras;
                     k.placeI = 2;
                     k.tpkes.nextRecurringTournId = 9;
                     k.tpkes.nextSchedTourn = clubTourn();
                     k.tpkes.headBounty = 1;
                     return k;
                 },
                 Wire().body(Wire().u16('+').u32(2).str("").u32(9).raw(clubTournBytes).u32(1).str("").u32(0).u32(0)),
                 std::string("{msgId=43,placeI=2,tpkes={socialToken=,nextRecurringTournId=9,nextSchedTourn=") +
                     clubTournTrace + ",headBounty=1},str_popup=,msgServiceBitMask=0,award=0}");
         }},
        {"'+' without one", [] {
             expectSample<KickClientMsg>(
                 [] {
                     KickClientMsg k;
                     k.msgId = KickClientMsg::placeAndExtras;
                     k.placeI = 2;
                     return k;
                 },
                 Wire().body(Wire().u16('+').u32(2).str("").u32(0).u32(0).str("").u32(0).u32(0)),
                 "{msgId=43,placeI=2,tpkes={socialToken=,nextRecurringTournId=0,headBounty=0},str_popup=,"
                 "msgServiceBitMask=0,award=0}");
         }},
        {"'-'", [] {
             expectSample<KickClientMsg>(
                 [] {
                     KickClientMsg k;
                     k.msgId = KickClientMsg::extrasOnly;
                     k.tpkes.headBounty = 4;
                     k.award = -3;
                     return k;
                 },
                 Wire().body(Wire().u16('-').str("").u32(0).u32(4).str("").u32(0).u32(u64Of(-3))),
                 "{msgId=45,tpkes={socialToken=,nextRecurringTournId=0,headBounty=4},str_popup=,msgServiceBitMask=0,"
                 "award=-3}");
         }},
        {"'k'", [] {
             expectSample<KickClientMsg>(
                 [] {
                     KickClientMsg k;
                     k.msgId = KickClientMsg::placePopupAndToken;
                     k.placeI = 1;
                     k.str_popup = "won";
                     k.socialToken = "tok";
                     return k;
                 },
                 Wire().body(Wire().u16('k').u32(1).str("won").str("tok").str("won").u32(0).u32(0)),
                 "{msgId=107,placeI=1,str_popup=won,socialToken=tok,str_popup=won,msgServiceBitMask=0,award=0}");
         }},
        {"'Q'", [] {
             expectSample<KickClientMsg>(
                 [] {
                     KickClientMsg k;
                     k.msgId = KickClientMsg::nextFlight;
                     k.tournId = 12;
                     k.nextFlightTargetServer = "srv";
                     k.nextFlightTournName.set("Day 2", 0);
                     return k;
                 },
                 Wire().body(Wire().u16('Q').u32(12).str("srv").u32(1).u32(0).str("Day 2").str("").u32(0).u32(0)),
                 "{msgId=81,tournId=12,nextFlightTargetServer=srv,nextFlightTournName={i18n=[{locale=0,msg=Day 2}]},"
                 "str_popup=,msgServiceBitMask=0,award=0}");
         }},
        {"any other msgId", [] {
             expectSample<KickClientMsg>(
                 [] {
                     KickClientMsg k;
                     k.msgId = 1;
                     k.str_popup = "p";
                     k.msgServiceBitMask = 2;
                     return k;
                 },
                 Wire().body(Wire().u16(1).str("p").u32(2).u32(0)), "{msgId=1,str_popup=p,msgServiceBitMask=2,award=0}");
         }},
    });
}
}
