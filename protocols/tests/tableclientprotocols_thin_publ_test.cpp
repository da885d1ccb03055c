#include "protocols/viruv/tableclientprotocols_thin_publ.h"

#include <gtest/gtest.h>

#include "protocols/tests/tablewire.h"

// The published state of a table and its power-card part.
namespace
{
using namespace TableClientProtocols;

FppFactor fppFactor()
{
    FppFactor f;
    f.fppFactor = 2;
    f.sites = 512;
    f.happyHourEndTime._year = 2026;
    f.happyHourEndTime._month = 12;
    f.happyHourEndTime._day = 17;
    f.happyHourEndTime._hour = 13;
    return f;
}

const Bytes fppFactorBytes = Wire().u16(2).u32(512).u16(2026).u8(12).u8(17).u8(13).u8(0).u8(0).u8(0);

PublTableInfo tableInfo()
{
    PublTableInfo t;
    t.serverVersion = "s1";
    t.tableId32Obsolete = 7;
    t.handType = 1;
    t.potStruct = 2;
    t.tournamentType = 3;
    t.isHiLo = 1;
    t.isPlayMoney = 1;
    t.isOneToOne = 0;
    t.numOfSeats = 6;
    t.tableName = "Alpha";
    t.nameSuffix = "II";
    t.multiGameType = 0;
    t.multiGameTypeDesc = "";
    t.stakeSmall = 1;
    t.stakeBig = 2;
    t.chatLang = 4;
    t.minChipsLimit = 40;
    t.maxBuyIn = 200;
    t.currency = "USD";
    t.cap = -1;
    t.itSessionId = "it";
    t.clubId = 9;
    t.dealOptions = 1;
    t.isShowCity = true;
    t.createdBy = "cb";
    t.cancelledBy = "";
    t.voiceObjectAddress = "va";
    t.voiceObjectUdpAddress = "vu";
    t.voiceObjectName = "vn";
    t.accessMask = 3;
    t.scalePM = 100;
    t.happyHourInfoPublMsg.fppFactors = {fppFactor()};
    t.showObservFlags = 5;
    t.tableId = 0x100000001u;
    t.noVppGainSites = 6;
    return t;
}

PublUser user()
{
    PublUser u;
    u.user = "ann";
    u.city = "Oslo";
    u.imageId = 12;
    u.site = 512;
    u.vipStatus = 2;
    u.publProp = 1;
    u.bounty = 5;
    u.promoImageCode = "p";
    u.country = "NO";
    u.showCountry = 1;
    u.headBounty = 6;
    u.hallOfFame = 7;
    u.mileStoneAward = 8;
    u.clientDevice = 9;
    u.userPropertyMsg = bodyOf({1});
    u.brandImages.images.resize(1);
    u.brandImages.images[0].brand = 1;
    u.brandImages.images[0].imageId = 44;
    u.altBounty_tournId = 10;
    u.altBounty_admission = "adm";
    u.altBounty_tChips = -11;
    return u;
}

const Bytes userHead = Wire().str("ann").str("Oslo").u32(12).u32(512).u32(2).u8(1).u32(5).str("p").str("NO").u8(1);

PublPlayerCard playerCard(uint8_t showFlag, Card c = Card())
{
    PublPlayerCard p;
    p.showFlag = showFlag;
    p.card = c;
    return p;
}

PowerRef powerRef(int32_t powerId, uint8_t player)
{
    PowerRef r;
    r.powerId = powerId;
    r.powerPlayer = player;
    return r;
}

TEST(TableClientProtocolsPublTest, PublishedTableState)
{
    runRows({
        {"PublTableInfo", [] {
             expectSample<PublTableInfo>(
                 tableInfo,
                 Wire().str("s1").str("v0.1.32").u32(7).u8(1).u8(2).u8(3).u8(1).u8(1).u8(0).u8(6).str("Alpha").str("II")
                     .u8(0).str("").u32(1).u32(2).u16(4).u32(40).u32(200).str("USD").u32(0xFFFFFFFF).str("it").u32(9)
                     .u8(1).u8(1).str("cb").str("").str("va").str("vu").str("vn").u32(3).u32(100)
                     .body(Wire().u16(1).raw(fppFactorBytes)).u32(5).u64(0x100000001u).u32(6),
                 "{serverVersion=s1,protocolVersion=v0.1.32,tableId32Obsolete=7,handType=1,potStruct=2,tournamentType=3,"
                 "isHiLo=1,isPlayMoney=1,isOneToOne=0,numOfSeats=6,tableName=Alpha,nameSuffix=II,multiGameType=0,"
                 "multiGameTypeDesc=,stakeSmall=1,stakeBig=2,chatLang=4,minChipsLimit=40,maxBuyIn=200,currency=USD,"
                 "cap=-1,itSessionId=it,clubId=9,dealOptions=1,isShowCity=1,createdBy=cb,cancelledBy=,voiceObjectAddress=va,"
                 "voiceObjectUdpAddress=vu,voiceObjectName=vn,accessMask=3,scalePM=100,happyHourInfoPublMsg={fppFactors=["
                 "{fppFactor=2,sites=512,happyHourEndTime={2026-12-17 13:0:0}}]},showObservFlags=5,tableId=4294967297,"
                 "noVppGainSites=6}");
         }},
        {"PublHand", [] {
             expectSample<PublHand>(
                 [] {
                     PublHand h;
                     h.handId = 100;
                     h.stakeSmall = 1;
                     h.stakeBig = 2;
                     h.dealer = 3;
                     h.lastHandId = 99;
                     h.adminMsg = "a";
                     h.round = 1;
                     h.ante = 0;
                     h.tableFlags = 4;
                     h.multiGameHands = -2;
                     h.clientMsgStrId = 5;
                     h.advertiseI18n.set("ad", 0);
                     h.milestoneHandId = 6;
                     h.galdorResults = "g";
                     h.banner = 7;
                     h.tournMileStoneWinMsg = bodyOf({8});
                     return h;
                 },
                 Wire().u64(100).u32(1).u32(2).u8(3).u64(99).str("a").u8(1).u32(0).u32(4).u32(0xFFFFFFFE).u16(5).u32(1)
                     .u32(0).str("ad").u64(6).str("g").u32(7).body({8}),
                 "{handId=100,stakeSmall=1,stakeBig=2,dealer=3,lastHandId=99,adminMsg=a,round=1,ante=0,tableFlags=4,"
                 "multiGameHands=-2,clientMsgStrId=5,advertiseI18n={i18n=[{locale=0,msg=ad}]},milestoneHandId=6,"
                 "galdorResults=g,banner=7,tournMileStoneWinMsg={CommMsgBody:1}}");
         }},
        {"PublPots", [] {
             expectSample<PublPots>(
                 [] {
                     PublPots p;
                     p.activePlayer = 2;
                     p.pots = {150, 40};
                     p.totalPot = 190;
                     p.activeTBstate = 1;
                     p.activeTimeBank = 30;
                     p.capX = 1;
                     p.capY = 2;
                     p.actionTimeType = 1;
                     p.totalActionTime = 15;
                     p.remainingActionTime = 9;
                     p.isActionTimerPaused = true;
                     return p;
                 },
                 Wire().u8(2).u32(0).u8(2).u32(150).u32(40).u8(0).u32(190).u8(1).u32(30).u32(1).u32(2).u8(1).u32(15)
                     .u32(9).u8(1),
                 "{activePlayer=2,rake=0,pots=[150,40],columns=[],totalPot=190,activeTBstate=1,activeTimeBank=30,capX=1,"
                 "capY=2,actionTimeType=1,totalActionTime=15,remainingActionTime=9,isActionTimerPaused=1}");
         }},
        {"PublSeat", [] {
             expectSample<PublSeat>(
                 [] {
                     PublSeat s;
                     s.chips = 1000;
                     s.chipsBet = 20;
                     s.isSittingIn = 1;
                     s.isSeatedAndConnected = 1;
                     s.allInFlag = 4;
                     s.inHand = 1;
                     s.seatIndicator = 2;
                     s.connectQuality = 3;
                     s.timeBank = 60;
                     s.numOfAllInsLeft = 2;
                     s.capN = 5;
                     s.totalBet = 40;
                     s.playerState = 6;
                     s.remainingStacks = 1;
                     s.hasCard = true;
                     s.hasFolded = false;
                     return s;
                 },
                 Wire().u32(1000).u32(20).u8(1).u8(1).u8(4).u8(1).u8(2).u8(3).u32(60).u16(2).u32(5).u32(40).u8(6).u32(1)
                     .u8(1).u8(0),
                 "{chips=1000,chipsBet=20,isSittingIn=1,isSeatedAndConnected=1,allInFlag=4,inHand=1,seatIndicator=2,"
                 "connectQuality=3,timeBank=60,numOfAllInsLeft=2,capN=5,totalBet=40,playerState=6,remainingStacks=1,"
                 "hasCard=1,hasFolded=0}");
         }},
        {"PublUser", [] {
             expectSample<PublUser>(
                 user,
                 Wire().raw(userHead).u32(6).u32(7).u32(8).u32(9).body({1})
                     .body(Wire().u32(1).body(Wire().u32(1).u32(44).u32(0))).u64(10).str("adm").u32(0xFFFFFFF5),
                 "{user=ann,city=Oslo,imageId=12,site=512,vipStatus=2,publProp=1,bounty=5,promoImageCode=p,country=NO,"
                 "showCountry=1,headBounty=6,hallOfFame=7,mileStoneAward=8,clientDevice=9,userPropertyMsg={CommMsgBody:1},"
                 "brandImages={images=[{brand=1,imageId=44,avatars=[]}]},altBounty_tournId=10,altBounty_admission=adm,"
                 "altBounty_tChips=-11}");
         }},
        {"PublPlayerCards", [] {
             expectSample<PublPlayerCards>(
                 [] {
                     PublPlayerCards c;
                     c.playerCards = {playerCard(0), playerCard(1, card('h', 12)), playerCard(4)};
                     return c;
                 },
                 Wire().u8(3).u8(0).u8(1).u8('h').u8(12).u8(4),
                 "{playerCards=[{showFlag=0},{showFlag=1,card=12h},{showFlag=4}]}");
         }},
        {"PublAllBoards", [] {
             expectSample<PublAllBoards>(
                 [] {
                     PublAllBoards b;
                     b.allBoards.resize(2);
                     b.allBoards[0].activeBoardCards = {card('s', 2), card('s', 3), card('s', 4)};
                     b.allBoards[1].activeBoardCards = {card('d', 9)};
                     return b;
                 },
                 Wire().u8(2).u8(3).u8('s').u8(2).u8('s').u8(3).u8('s').u8(4).u8(1).u8('d').u8(9),
                 "{allBoards=[{activeBoardCards=[2s,3s,4s]},{activeBoardCards=[9d]}]}");
         }},
        {"PublSubscribers", [] {
             expectSample<PublSubscribers>(
                 [] {
                     PublSubscribers s;
                     s.numPublSubscribers = 12;
                     return s;
                 },
                 Wire().u32(12), "{numPublSubscribers=12}");
         }},
        {"PublAutoDeal", [] {
             expectSample<PublAutoDeal>(
                 [] {
                     PublAutoDeal a;
                     a.autoDealState = 1;
                     a.numInterested = 3;
                     a.numRemaining = -1;
                     return a;
                 },
                 Wire().u8(1).u8(3).u8(0xFF), "{autoDealState=1,numInterested=3,numRemaining=-1}");
         }},
    });
}

TEST(TableClientProtocolsPublTest, ClearedLeavesAndTheirNonZeroValues)
{
    const Bytes info = composed(PublTableInfo());
    EXPECT_EQ(Bytes(info.begin(), info.begin() + 9), (Bytes{0, 'v', '0', '.', '1', '.', '3', '2', 0}));
    EXPECT_NE(traced(PublTableInfo()).find(",happyHourInfoPublMsg={},"), std::string::npos);
    const Bytes elided{0xFF, 0, 0, 0, 0};
    EXPECT_NE(std::search(info.begin(), info.end(), elided.begin(), elided.end()), info.end());
    EXPECT_EQ(info.size(), 9u + 4 + 7 + 2 + 1 + 1 + 4 + 4 + 2 + 4 + 4 + 1 + 4 + 1 + 4 + 1 + 1 + 5 + 4 + 4 + 5 + 4 + 8 + 4);

    PublTableInfo changed = tableInfo();
    changed.protocolVersion = "v9";
    changed.clear();
    EXPECT_STREQ(changed.protocolVersion.c_str(), "v0.1.32");
    EXPECT_STREQ(changed.protocolVersion.c_str(), tableDataProtocolVersion);
    EXPECT_TRUE(changed.serverVersion.isEmpty());

    const Bytes hand = composed(PublHand());
    EXPECT_EQ(hand[16], 0xFF) << "dealer";
    EXPECT_EQ(hand[26], 0x80) << "round";
    const Bytes handTail(hand.end() - 9, hand.end() - 5);
    EXPECT_EQ(handTail, (Bytes{0xFF, 0xFF, 0xFF, 0xFF})) << "banner";

    EXPECT_EQ(composed(PublPots())[0], 0xFF);
    const Bytes seat = composed(PublSeat());
    EXPECT_EQ(seat[13], 0xFF) << "connectQuality";
    EXPECT_EQ(Bytes(seat.begin() + 18, seat.begin() + 20), (Bytes{0xFF, 0xFF})) << "numOfAllInsLeft";
    const Bytes userBytes = composed(PublUser());
    EXPECT_EQ(Bytes(userBytes.begin() + 10, userBytes.begin() + 14), (Bytes{0xFF, 0xFF, 0xFF, 0xFF})) << "vipStatus";
    EXPECT_EQ(composed(PublSubscribers()), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));

    EXPECT_EQ(traced(PublAutoDeal()), "{autoDealState=0,numInterested=0,numRemaining=0}");
    EXPECT_EQ(traced(PublSubscribers()), "{numPublSubscribers=-1}");
}

TEST(TableClientProtocolsPublTest, HappyHourNoticeIsElidedWhileEmpty)
{
    HappyHourInfoPublMsg h;
    EXPECT_EQ(composed(h), (Bytes{0xFF, 0, 0, 0, 0}));
    EXPECT_EQ(traced(h), "{}");
    h.fppFactors = {fppFactor()};
    EXPECT_EQ(composed(h), (Bytes)Wire().body(Wire().u16(1).raw(fppFactorBytes)));

    const CommMsgBody empty = bodyOf({0xFF, 0, 0, 0, 0});
    CommMsgParser parser(empty);
    h.parseMsg(parser);
    ASSERT_EQ(h.fppFactors.size(), 1u) << "an empty body leaves the list as it was";
    EXPECT_TRUE(h.atfIsDefault);

    RecordingValidator validator;
    const CommMsgBody full = bodyOf(composed(tableInfo()));
    CommMsgParser check(full);
    PString report;
    PublTableInfo::validateBody(check, &validator, "t", report);
    const std::vector<std::string> expected{"t.happyHourInfoPublMsg.fppFactors.fppFactor=2",
                                            "t.happyHourInfoPublMsg.fppFactors.sites=512",
                                            "t.happyHourInfoPublMsg.fppFactors=1", "t.showObservFlags=5"};
    auto at = std::find(validator.reports.begin(), validator.reports.end(), expected[0]);
    ASSERT_NE(at, validator.reports.end());
    EXPECT_EQ(std::vector<std::string>(at, at + 4), expected);

    // A nested body that ends inside an element.
    const Bytes cut = Wire().body(Wire().u16(1).u16(2).u32(512));
    EXPECT_NE(parseError<HappyHourInfoPublMsg>(cut), "");
    EXPECT_NE(validationError<HappyHourInfoPublMsg>(cut), "");
}

TEST(TableClientProtocolsPublTest, OptionalTailsOfPotsAndUser)
{
    PublPots full;
    full.activePlayer = 1;
    full.capY = 4;
    Bytes pots = composed(full);
    pots.erase(pots.end() - 10, pots.end());
    PublPots read;
    read.actionTimeType = 9;
    const CommMsgBody body = bodyOf(pots);
    CommMsgParser parser(body);
    read.parseMsg(parser);
    EXPECT_EQ(read.actionTimeType, 9) << "the tail keeps what it held";
    const auto fresh = parsed<PublPots>(pots);
    EXPECT_EQ(fresh.actionTimeType, 0);
    EXPECT_EQ(fresh.totalActionTime, 0u);
    EXPECT_EQ(fresh.remainingActionTime, 0u);
    EXPECT_FALSE(fresh.isActionTimerPaused);
    EXPECT_EQ(fresh.capY, 4);
    EXPECT_EQ(validationReport<PublPots>(pots), "");

    pots.push_back(1);
    EXPECT_NE(parseError<PublPots>(pots), "") << "a body that ends inside the tail";
    EXPECT_NE(validationError<PublPots>(pots), "");

    const auto u = parsed<PublUser>(userHead);
    EXPECT_EQ(u.showCountry, 1);
    EXPECT_EQ(u.headBounty, 0u);
    EXPECT_EQ(u.userPropertyMsg._size(), 0u);
    EXPECT_TRUE(u.brandImages.images.empty());
    EXPECT_EQ(u.altBounty_tournId, 0u);
    EXPECT_EQ(validationError<PublUser>(userHead), "");
}

TEST(TableClientProtocolsPublTest, PlayerCardCarriesItsCardUnlessTheFlagHidesIt)
{
    for (uint8_t flag : {0, 4})
    {
        EXPECT_EQ(composed(playerCard(flag, card('h', 2))), Bytes{flag});
        EXPECT_TRUE(parsed<PublPlayerCard>(Bytes{flag}).card.equals(Card())) << "the card keeps its cleared value";
    }
    for (uint8_t flag : {1, 2, 3, 5, 255})
    {
        SCOPED_TRACE(int(flag));
        const Bytes bytes = composed(playerCard(flag, card('h', 2)));
        EXPECT_EQ(bytes, (Bytes{flag, 'h', 2}));
        EXPECT_TRUE(parsed<PublPlayerCard>(bytes).card.equals(card('h', 2)));
        RecordingValidator validator;
        const CommMsgBody body = bodyOf(bytes);
        CommMsgParser parser(body);
        PString report;
        PublPlayerCard::validateBody(parser, &validator, "c", report);
        EXPECT_EQ(validator.reports, (std::vector<std::string>{"c.showFlag=" + std::to_string(flag), "c.card.suit=104",
                                                               "c.card.rank=2"}));
    }
    PublPlayerCards hidden;
    hidden.playerCards = {playerCard(0), playerCard(4)};
    EXPECT_EQ(traced(hidden), "{playerCards=[{showFlag=0},{showFlag=4}]}");
}

TEST(TableClientProtocolsPublTest, PlainValueVectorsReportOnlyTheirCounts)
{
    PublPots p;
    p.pots = {150, 40};
    const CommMsgBody body = bodyOf(composed(p));
    CommMsgParser parser(body);
    RecordingValidator validator;
    PString report;
    PublPots::validateBody(parser, &validator, "p", report);
    EXPECT_EQ(validator.reports[2], "p.pots=2");
    EXPECT_EQ(validator.reports[3], "p.columns=0");
    EXPECT_EQ(validator.reports[4], "p.totalPot=0");
}

TEST(TableClientProtocolsPublTest, PublishedPowerCardState)
{
    runRows({
        {"PublPowerPlayerCards", [] {
             expectSample<PublPowerPlayerCards>(
                 [] {
                     PublPowerPlayerCard c;
                     c.showFlag = 255;
                     c.cardOrIndex = card('c', 5);
                     c.visibilityMask = 5;
                     c.powers = {powerRef(4, 2)};
                     PublPowerPlayerCards l;
                     l.playerCards = {c};
                     return l;
                 },
                 Wire().u8(1).body(Wire().u8(255).u8('c').u8(5).u16(5).u8(1).body(Wire().u32(4).u8(2))),
                 "{playerCards=[{showFlag=255,cardOrIndex=5c,visibilityMask=5,powers=[{powerId=4,powerPlayer=2}]}]}");
         }},
        {"PublPowerSettings", [] {
             expectSample<PublPowerSettings>(
                 [] {
                     PublPowerSettings s;
                     s.oldPowers.resize(1);
                     s.oldPowers[0].powerId = 4;
                     s.oldPowers[0].cost = 2;
                     s.oldPowers[0].powerName = "X-Ray";
                     s.oldPowers[0].desc = "see";
                     s.maxPowersPerPlayer = 3;
                     s.numDiscardedPowers = 1;
                     s.powersLimitPerStreet = 2;
                     s.powersLimitPerHand = 4;
                     s.isManaEnabled = true;
                     return s;
                 },
                 Wire().u32(1).body(Wire().u32(4).u32(2).str("X-Ray").str("see")).u32(3).u32(1).u32(2).u32(4).u8(1),
                 "{oldPowers=[{powerId=4,cost=2,powerName=X-Ray,desc=see}],maxPowersPerPlayer=3,numDiscardedPowers=1,"
                 "powersLimitPerStreet=2,powersLimitPerHand=4,isManaEnabled=1}");
         }},
        {"PublCarryOver", [] {
             expectSample<PublCarryOver>(
                 [] {
                     PublCarryOver c;
                     c.carryOverAmount = 50;
                     return c;
                 },
                 Wire().u32(50), "{carryOverAmount=50}");
         }},
        {"PublBoardCardChanges", [] {
             expectSample<PublBoardCardChanges>(
                 [] {
                     PublBoardCardChanges c;
                     c.boardCardChangesOld.resize(1);
                     c.boardCardChangesOld[0].newCard = card('h', 3);
                     c.boardCardChangesOld[0].oldCard = card('s', 4);
                     c.board1CardsFlagsOld = {1, 0};
                     c.boardCardsStreet = {2};
                     c.board1.resize(1);
                     c.board1[0].powers = {powerRef(9, 1)};
                     c.board1[0].flag = -1;
                     c.maxBoardWidth = 5;
                     return c;
                 },
                 Wire().u8(1).body(Wire().u8('h').u8(3).u8('s').u8(4)).u8(2).u8(1).u8(0).u8(0).u8(1).u8(2).u8(1)
                     .body(Wire().u8(1).body(Wire().u32(9).u8(1)).u8(0xFF)).u8(0).u8(5),
                 "{boardCardChangesOld=[{newCard=3h,oldCard=4s}],board1CardsFlagsOld=[1,0],board2CardsFlagsOld=[],"
                 "boardCardsStreet=[2],board1=[{powers=[{powerId=9,powerPlayer=1}],flag=-1}],board2=[],maxBoardWidth=5}");
         }},
        {"PublMana", [] {
             expectSample<PublMana>(
                 [] {
                     PublMana m;
                     m.numPowers = 2;
                     m.currentMana = 30;
                     m.numOfPendingSecrets = 1;
                     m.manaRewards = 4;
                     return m;
                 },
                 Wire().u8(2).u32(30).u8(1).u32(4), "{numPowers=2,currentMana=30,numOfPendingSecrets=1,manaRewards=4}");
         }},
        {"PublSilence", [] {
             expectSample<PublSilence>(
                 [] {
                     PublSilence s;
                     s.silenceIsOn = true;
                     s.nonSilencedSeatsMask = 6;
                     return s;
                 },
                 Wire().u8(1).u16(6), "{silenceIsOn=1,nonSilencedSeatsMask=6}");
         }},
        {"PublTokens", [] {
             expectSample<PublTokens>(
                 [] {
                     PublTokens t;
                     t.tokensNum = {1, -2};
                     return t;
                 },
                 Wire().u8(2).u16(1).u16(0xFFFE), "{tokensNum=[1,-2]}");
         }},
        {"PublCloakedSeats", [] {
             expectSample<PublCloakedSeats>(
                 [] {
                     PublCloakedSeats c;
                     c.cloakedSeatsNow = {3};
                     c.cloakedSeatsPerHand = {3, 5};
                     return c;
                 },
                 Wire().u8(1).u8(3).u8(2).u8(3).u8(5), "{cloakedSeatsNow=[3],cloakedSeatsPerHand=[3,5]}");
         }},
        {"PublVisibility", [] {
             expectSample<PublVisibility>(
                 [] {
                     PublVisibility v;
                     v.visInfo.resize(1);
                     v.visInfo[0].seat = 1;
                     v.visInfo[0].position = 2;
                     v.visInfo[0].visibilityMask = -1;
                     v.sensedCards.resize(1);
                     v.sensedCards[0].cardOrIndex = card('d', 7);
                     v.sensedCards[0].visibilityMask = 4;
                     return v;
                 },
                 Wire().u8(1).u8(1).u8(2).u16(0xFFFF).u8(1).body(Wire().u8('d').u8(7).u16(4).u8(0)),
                 "{visInfo=[{seat=1,position=2,visibilityMask=-1}],sensedCards=[{cardOrIndex=7d,visibilityMask=4,"
                 "powers=[]}]}");
         }},
        {"PublPowerStatus", [] {
             expectSample<PublPowerStatus>(
                 [] {
                     PublPowerStatus s;
                     s.powerId = 35;
                     s.isActive = true;
                     s.playerSeat = 2;
                     s.extInfo = bodyOf({1, 2});
                     return s;
                 },
                 Wire().u32(35).u8(1).u8(2).body({1, 2}),
                 "{powerId=35,isActive=1,playerSeat=2,extInfo={CommMsgBody:2}}");
         }},
        {"PublPowerCards", [] {
             expectSample<PublPowerCards>(
                 [] {
                     PublPowerCards c;
                     c.powers.resize(1);
                     c.powers[0].powerId = 16;
                     c.powers[0].powerCardUniqueId = 300;
                     c.powers[0].powerPlayer = 4;
                     return c;
                 },
                 Wire().u8(1).body(Wire().u32(16).u32(300).u8(4)),
                 "{powers=[{powerId=16,powerCardUniqueId=300,powerPlayer=4}]}");
         }},
        {"PublPowerParam", [] {
             expectSample<PublPowerParam>(
                 [] {
                     PublPowerParam p;
                     p.powerId = 10;
                     p.cost = 3;
                     p.paramBody = bodyOf({4});
                     return p;
                 },
                 Wire().u32(10).u32(3).body({4}), "{powerId=10,cost=3,paramBody={CommMsgBody:1}}");
         }},
        {"PublPosition", [] {
             expectSample<PublPosition>(
                 [] {
                     PublPosition p;
                     p.position = 7;
                     return p;
                 },
                 Wire().u8(7), "{position=7}");
         }},
    });
}

TEST(TableClientProtocolsPublTest, PowerCardStateSizesAndClearedTraces)
{
    EXPECT_EQ(composed(PublPowerPlayerCard()), (Bytes)Wire().body(Wire().u8(0).u8('0').u8(0).u16(0).u8(0)));
    PublPowerPlayerCard withPower;
    withPower.powers = {powerRef(1, 1)};
    EXPECT_EQ(composed(withPower).size(), 11u + 10);
    EXPECT_EQ(composed(powerRef(1, 1)).size(), 10u);
    EXPECT_EQ(composed(BoardCardChange()).size(), 9u);
    const Bytes settings = composed(PublPowerSettings());
    EXPECT_EQ(Bytes(settings.begin(), settings.begin() + 4), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(traced(PublMana()), "{numPowers=0,currentMana=0,numOfPendingSecrets=0,manaRewards=0}");
    EXPECT_EQ(traced(PublSilence()), "{silenceIsOn=0,nonSilencedSeatsMask=0}");
    EXPECT_EQ(traced(PublPowerParam()), "{powerId=0,cost=0,paramBody={CommMsgBody:0}}");
    EXPECT_EQ(traced(PublPowerCards()), "{powers=[]}");
}

TEST(TableClientProtocolsPublTest, NestedPowerStructuresNoteTheirLeftovers)
{
    const Bytes bytes = Wire().u8(1).body(Wire().u8(0).u8('0').u8(0).u16(0).u8(1).body(Wire().u32(4).u8(2).u8(9)).u8(7));
    const auto read = parsed<PublPowerPlayerCards>(bytes);
    ASSERT_EQ(read.playerCards.size(), 1u);
    ASSERT_EQ(read.playerCards[0].powers.size(), 1u);
    EXPECT_EQ(read.playerCards[0].powers[0].powerPlayer, 2);
    EXPECT_EQ(validationReport<PublPowerPlayerCards>(bytes),
              "path.playerCards.powers (1 bytes) path.playerCards (1 bytes) ");

    RecordingValidator validator;
    const CommMsgBody body = bodyOf(bytes);
    CommMsgParser parser(body);
    PString report;
    PublPowerPlayerCards::validateBody(parser, &validator, "l", report);
    EXPECT_EQ(validator.reports,
              (std::vector<std::string>{"l.playerCards.showFlag=0", "l.playerCards.cardOrIndex.suit=48",
                                        "l.playerCards.cardOrIndex.rank=0", "l.playerCards.visibilityMask=0",
                                        "l.playerCards.powers.powerId=4", "l.playerCards.powers.powerPlayer=2",
                                        "l.playerCards.powers=1", "l.playerCards=1"}));
}

TEST(TableClientProtocolsPublTest, HugeOldPowerCountFailsWithoutAHugeReservation)
{
    const Bytes bytes = Wire().u32(0xFFFFFFFF).body(Wire().u32(4).u32(2).str("a").str("b"));
    const CommMsgBody body = bodyOf(bytes);
    CommMsgParser parser(body);
    PublPowerSettings s;
    EXPECT_THROW(s.parseMsg(parser), PParserError);
    EXPECT_LE(s.oldPowers.capacity(), Atf::maxVectorReserve);
    EXPECT_NE(validationError<PublPowerSettings>(bytes), "");
}
}
