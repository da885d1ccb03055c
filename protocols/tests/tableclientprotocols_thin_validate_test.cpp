#include "protocols/viruv/tableclientprotocols_thin.h"

#include <gtest/gtest.h>

#include <string>

#include "protocols/tests/tablewire.h"

// Limits, the validator's answers, the paths of the reports, optional tails, unread bytes and the
// vectors' ends in the player messages.
namespace
{
using namespace TableClientProtocols;

const std::string insufficientSpace = "CommMsgBody::parse(): Insufficient space";

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The line that an error's " {source line N}" ending names; 0 when it names another source.
int lineOfPlace(const std::string& error)
{
    const std::string lead = " {protocols/viruv/TableClientProtocols_thin line ";
    const size_t at = error.find(lead);
    if (at == std::string::npos || error.back() != '}')
        return 0;
    return atoi(error.c_str() + at + lead.size());
}

struct LimitRow
{
    std::string text; // the error text before the declaration's place
    std::function<Bytes(int64_t)> bytesWith;
    std::string (*validate)(const Bytes&, AtfValidator*);
    int64_t within;
    int64_t beyond;
};

template <class T, class Set>
LimitRow limit(std::string text, Set set, int64_t within, int64_t beyond)
{
    return {std::move(text),
            [set](int64_t v) {
                T m;
                set(m, v);
                return composed(m);
            },
            &validationError<T>, within, beyond};
}

template <class T>
std::string validatedBy(const Bytes& bytes, RecordingValidator& validator, size_t& shiftAfter, PString& report)
{
    const CommMsgBody body = bodyOf(bytes);
    CommMsgParser parser(body);
    const std::string error = errorText([&] { validateTableValue<T>(parser, &validator, report); });
    shiftAfter = parser._shift();
    return error;
}

std::string text(int64_t n)
{
    return std::string(static_cast<size_t>(n), 'a');
}

const std::vector<LimitRow> limitRows = {
    limit<Protocol_MSG_TABLE_LOGIN>("MSG_TABLE_LOGIN.user 21 is greater than max value 20",
                                    [](auto& m, int64_t v) { m.user = text(v).c_str(); }, 20, 21),
    limit<Protocol_MSG_TABLE_LOGIN>("MSG_TABLE_LOGIN.clientSiteId 16777217 is greater than max value 16777216",
                                    [](auto& m, int64_t v) { m.clientSiteId = static_cast<uint32_t>(v); }, 16777216,
                                    16777217),
    limit<Protocol_MSG_TABLE_SIT2>("MSG_TABLE_SIT2.chips -1 is less than min value 0",
                                   [](auto& m, int64_t v) { m.chips = static_cast<int32_t>(v); }, 0, -1),
    limit<Protocol_MSG_TABLE_SIT2>("MSG_TABLE_SIT2.pwd 101 is greater than max value 100",
                                   [](auto& m, int64_t v) { m.pwd = text(v).c_str(); }, 100, 101),
    limit<Protocol_MSG_TABLE_SIT2>("MSG_TABLE_SIT2.autoRebuyOpt 101 is not in range [0,100]",
                                   [](auto& m, int64_t v) { m.autoRebuyOpt = static_cast<int8_t>(v); }, 100, 101),
    limit<Protocol_MSG_TABLE_SIT2>("MSG_TABLE_SIT2.autoRebuyOpt -1 is not in range [0,100]",
                                   [](auto& m, int64_t v) { m.autoRebuyOpt = static_cast<int8_t>(v); }, 0, -1),
    limit<Protocol_MSG_TABLE_SIT2>("MSG_TABLE_SIT2.autoRebuyBigBets 1001 is greater than max value 1000",
                                   [](auto& m, int64_t v) { m.autoRebuyBigBets = static_cast<uint16_t>(v); }, 1000, 1001),
    limit<Protocol_MSG_TABLE_SIT2>("MSG_TABLE_SIT2.autoRebuyFallUnderBigBets 1001 is greater than max value 1000",
                                   [](auto& m, int64_t v) { m.autoRebuyFallUnderBigBets = static_cast<uint16_t>(v); },
                                   1000, 1001),
    limit<Protocol_MSG_TABLE_SIT2>("MSG_TABLE_SIT2.autoRebuyFallUnderPercents 101 is greater than max value 100",
                                   [](auto& m, int64_t v) { m.autoRebuyFallUnderPercents = static_cast<uint16_t>(v); },
                                   100, 101),
    limit<Protocol_MSG_TABLE_SIT2>("MSG_TABLE_SIT2.realMoneyChips 2000000001 is greater than max value 2000000000",
                                   [](auto& m, int64_t v) { m.realMoneyChips = static_cast<uint32_t>(v); }, 2000000000,
                                   2000000001),
    limit<Protocol_MSG_TABLE_TIMEBANK>("MSG_TABLE_TIMEBANK.timeBank 1801 is greater than max value 1800",
                                       [](auto& m, int64_t v) { m.timeBank = static_cast<uint32_t>(v); }, 1800, 1801),
    limit<Protocol_MSG_TABLE_ADDCHIPS>("MSG_TABLE_ADDCHIPS.chips -1 is not in range [0,2000000000]",
                                       [](auto& m, int64_t v) { m.chips = static_cast<int32_t>(v); }, 0, -1),
    limit<Protocol_MSG_TABLE_ADDCHIPS>("MSG_TABLE_ADDCHIPS.chips 2000000001 is not in range [0,2000000000]",
                                       [](auto& m, int64_t v) { m.chips = static_cast<int32_t>(v); }, 2000000000,
                                       2000000001),
    limit<Protocol_MSG_TABLE_ADDCHIPS>("MSG_TABLE_ADDCHIPS.realMoneyChips -1 is not in range [0,2000000000]",
                                       [](auto& m, int64_t v) { m.realMoneyChips = static_cast<int32_t>(v); }, 0, -1),
    limit<Protocol_MSG_TABLE_ADDCHIPS>("MSG_TABLE_ADDCHIPS.realMoneyChips 2000000001 is not in range [0,2000000000]",
                                       [](auto& m, int64_t v) { m.realMoneyChips = static_cast<int32_t>(v); },
                                       2000000000, 2000000001),
    limit<Protocol_MSG_TABLE_REBUYCHIPS>("MSG_TABLE_REBUYCHIPS.numRebuys 11 is not in range [0,10]",
                                         [](auto& m, int64_t v) { m.numRebuys = static_cast<int16_t>(v); }, 10, 11),
    limit<Protocol_MSG_TABLE_REBUYCHIPS>("MSG_TABLE_REBUYCHIPS.numRebuys -1 is not in range [0,10]",
                                         [](auto& m, int64_t v) { m.numRebuys = static_cast<int16_t>(v); }, 0, -1),
    limit<Protocol_MSG_TABLE_CHAT2>("MSG_TABLE_CHAT2.chat 1001 is greater than max value 1000",
                                    [](auto& m, int64_t v) { m.chat = text(v).c_str(); }, 1000, 1001),
    limit<Protocol_MSG_TABLE_SET_AUTO_REBUY>("MSG_TABLE_SET_AUTO_REBUY.autoRebuyOpt -1 is not in range [0,100]",
                                             [](auto& m, int64_t v) { m.autoRebuyOpt = static_cast<int8_t>(v); }, 0, -1),
    limit<Protocol_MSG_TABLE_SET_AUTO_REBUY>("MSG_TABLE_SET_AUTO_REBUY.autoRebuyOpt 101 is not in range [0,100]",
                                             [](auto& m, int64_t v) { m.autoRebuyOpt = static_cast<int8_t>(v); }, 100, 101),
    limit<Protocol_MSG_TABLE_SET_AUTO_REBUY>("MSG_TABLE_SET_AUTO_REBUY.bigBets 1001 is greater than max value 1000",
                                             [](auto& m, int64_t v) { m.bigBets = static_cast<uint16_t>(v); }, 1000, 1001),
    limit<Protocol_MSG_TABLE_SET_AUTO_REBUY>("MSG_TABLE_SET_AUTO_REBUY.underBigBets 1001 is greater than max value 1000",
                                             [](auto& m, int64_t v) { m.underBigBets = static_cast<uint16_t>(v); }, 1000,
                                             1001),
    limit<Protocol_MSG_TABLE_SET_AUTO_REBUY>("MSG_TABLE_SET_AUTO_REBUY.underPercents 101 is greater than max value 100",
                                             [](auto& m, int64_t v) { m.underPercents = static_cast<uint16_t>(v); }, 100,
                                             101),
    limit<Protocol_MSG_TABLE_NSTACK_RELOAD>("MSG_TABLE_NSTACK_RELOAD.reqStacks 17 is greater than max value 16",
                                            [](auto& m, int64_t v) { m.reqStacks = static_cast<uint32_t>(v); }, 16, 17),
    limit<Protocol_MSG_TABLE_ACTION>("MSG_TABLE_ACTION.action 31 is not in range [32,122]",
                                     [](auto& m, int64_t v) { m.action = static_cast<char>(v); }, 32, 31),
    limit<Protocol_MSG_TABLE_ACTION>("MSG_TABLE_ACTION.action 123 is not in range [32,122]",
                                     [](auto& m, int64_t v) { m.action = static_cast<char>(v); }, 122, 123),
    limit<Protocol_MSG_TABLE_ACTION>("MSG_TABLE_ACTION.amount 2000000001 is greater than max value 2000000000",
                                     [](auto& m, int64_t v) { m.amount = static_cast<uint32_t>(v); }, 2000000000,
                                     2000000001),
    limit<Protocol_MSG_TABLE_ENTROPY>("MSG_TABLE_ENTROPY.enthropy 8193 is greater than max value 8192",
                                      [](auto& m, int64_t v) { memset(m.enthropy._realloc(static_cast<size_t>(v)), 1, static_cast<size_t>(v)); },
                                      8192, 8193),
};

TEST(TableClientProtocolsValidateTest, EveryLimitAtItsBoundAndOnePast)
{
    for (const LimitRow& row : limitRows)
    {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(row.validate(row.bytesWith(row.within), nullptr), "");
        const Bytes beyond = row.bytesWith(row.beyond);
        const std::string error = row.validate(beyond, nullptr);
        EXPECT_EQ(beforePlace(error), row.text);
        EXPECT_GT(lineOfPlace(error), 0) << error;

        RecordingValidator accepting;
        accepting.acceptValues = true;
        EXPECT_EQ(row.validate(beyond, &accepting), "");

        RecordingValidator withoutFields;
        withoutFields.acceptFields = false;
        EXPECT_EQ(row.validate(beyond, &withoutFields), error);
        EXPECT_TRUE(withoutFields.reports.empty());
    }
}

TEST(TableClientProtocolsValidateTest, DeclinedMessageIsLeftUnread)
{
    Protocol_MSG_TABLE_TIMEBANK m;
    m.timeBank = 1801;
    RecordingValidator declining;
    declining.acceptMessage = false;
    PString report("kept");
    size_t shift = 99;
    EXPECT_EQ(validatedBy<Protocol_MSG_TABLE_TIMEBANK>(composed(m), declining, shift, report), "");
    EXPECT_EQ(shift, 0u);
    EXPECT_STREQ(report.c_str(), "kept");
    EXPECT_EQ(declining.asked, (std::vector<std::string>{"message:MSG_TABLE_TIMEBANK"}));
    EXPECT_TRUE(declining.reports.empty());
}

template <class T>
std::vector<std::string> reportsOf(const T& value, RecordingValidator& validator)
{
    size_t shift = 0;
    PString report;
    EXPECT_EQ(validatedBy<T>(composed(value), validator, shift, report), "");
    EXPECT_TRUE(report.isEmpty()) << report.c_str();
    return validator.reports;
}

TEST(TableClientProtocolsValidateTest, ReportsFollowTheFieldsPathsAndOrder)
{
    Protocol_MSG_TABLE_REQUESTACTION request;
    request.actionOpts = {option('c', 20, 20), option('r', 40, 400, 20)};
    request.actionReqSeq = 77;
    request.timeoutSec = -1;
    request.isNewGame = true;
    request.gameRound = 2;
    RecordingValidator v1;
    EXPECT_EQ(reportsOf(request, v1),
              (std::vector<std::string>{
                  "MSG_TABLE_REQUESTACTION.actionOpts.action=99", "MSG_TABLE_REQUESTACTION.actionOpts.amountMin=20",
                  "MSG_TABLE_REQUESTACTION.actionOpts.action=114", "MSG_TABLE_REQUESTACTION.actionOpts.amountMin=40",
                  "MSG_TABLE_REQUESTACTION.actionOpts.amountMax=400", "MSG_TABLE_REQUESTACTION.actionOpts.amountStep=20",
                  "MSG_TABLE_REQUESTACTION.actionOpts.chipQuantum=1", "MSG_TABLE_REQUESTACTION.actionOpts=2",
                  "MSG_TABLE_REQUESTACTION.actionReqSeq=77", "MSG_TABLE_REQUESTACTION.timeoutSec=-1",
                  "MSG_TABLE_REQUESTACTION.isNewGame=1", "MSG_TABLE_REQUESTACTION.gameRound=2"}));
    EXPECT_EQ(v1.asked, (std::vector<std::string>{"message:MSG_TABLE_REQUESTACTION", "fields:MSG_TABLE_REQUESTACTION"}));
    EXPECT_EQ(v1.lastFile, "protocols/viruv/TableClientProtocols_thin");

    Protocol_MSG_TABLE_LOGOUT_REPLY logout;
    logout.errstr = "ok";
    logout.totalBetInfo.sumOfBets = 100;
    logout.totalBetInfo.netWon = -5;
    RecordingValidator v2;
    EXPECT_EQ(reportsOf(logout, v2),
              (std::vector<std::string>{"MSG_TABLE_LOGOUT_REPLY.errcode=0", "MSG_TABLE_LOGOUT_REPLY.errstr=2",
                                        "MSG_TABLE_LOGOUT_REPLY.totalBetInfo.sumOfBets=100",
                                        "MSG_TABLE_LOGOUT_REPLY.totalBetInfo.netWon=-5"}));
    RecordingValidator v3;
    EXPECT_EQ(reportsOf(Protocol_MSG_TABLE_LOGOUT_REPLY(), v3),
              (std::vector<std::string>{"MSG_TABLE_LOGOUT_REPLY.errcode=0", "MSG_TABLE_LOGOUT_REPLY.errstr=0"}));

    Protocol_MSG_TABLE_PLAYERCARDS cards;
    cards.playerCards.resize(2);
    cards.playerCards[0].suit = 'h';
    cards.playerCards[0].rank = 14;
    cards.playerCards[1].suit = 's';
    cards.playerCards[1].rank = 13;
    cards.playerCards[1].shown = 1;
    cards.specialServClient = 2;
    cards.handId = 18446744073709551615u;
    RecordingValidator v4;
    EXPECT_EQ(reportsOf(cards, v4),
              (std::vector<std::string>{
                  "MSG_TABLE_PLAYERCARDS.playerCards.suit=104", "MSG_TABLE_PLAYERCARDS.playerCards.rank=14",
                  "MSG_TABLE_PLAYERCARDS.playerCards.shown=0", "MSG_TABLE_PLAYERCARDS.playerCards.suit=115",
                  "MSG_TABLE_PLAYERCARDS.playerCards.rank=13", "MSG_TABLE_PLAYERCARDS.playerCards.shown=1",
                  "MSG_TABLE_PLAYERCARDS.playerCards=2", "MSG_TABLE_PLAYERCARDS.specialServClient=2",
                  "MSG_TABLE_PLAYERCARDS.handId=u:18446744073709551615"}));
}

TEST(TableClientProtocolsValidateTest, BytesAfterTheLastFieldOnlyGoToTheReport)
{
    const Bytes sit1 = Wire().u8(3).u32(17).raw({1, 2, 3});
    EXPECT_EQ(validationReport<Protocol_MSG_TABLE_SIT1>(sit1), "MSG_TABLE_SIT1 (3 bytes) ");
    EXPECT_TRUE(parsed<Protocol_MSG_TABLE_SIT1>(sit1).equals(parsed<Protocol_MSG_TABLE_SIT1>(Wire().u8(3).u32(17))));
    EXPECT_EQ(validationReport<Protocol_MSG_TABLE_LOGOUT>(Bytes{9}), "MSG_TABLE_LOGOUT (1 bytes) ");
    EXPECT_EQ(validationReport<Protocol_MSG_TABLE_PLAYNOW>(Bytes{9, 9}), "MSG_TABLE_PLAYNOW (2 bytes) ");

    PString full;
    full.assign(std::string(2000000, 'x').c_str());
    for (int i = 0; i < 2; ++i)
    {
        const CommMsgBody body = bodyOf(sit1);
        CommMsgParser parser(body);
        Protocol_MSG_TABLE_SIT1::validateBody(parser, nullptr, full);
    }
    EXPECT_EQ(full.length(), 2000003u);
    EXPECT_STREQ(full.c_str() + 1999998, "xx...");
}

TEST(TableClientProtocolsValidateTest, OptionalTailsKeepTheFieldsTheBodyLacks)
{
    Protocol_MSG_TABLE_TIMEBANK timeBank;
    timeBank.hasChipsPosted = true;
    const CommMsgBody clientForm = bodyOf(Wire().u32(30));
    CommMsgParser parser(clientForm);
    timeBank.parseMsg(parser);
    EXPECT_EQ(timeBank.timeBank, 30u);
    EXPECT_TRUE(timeBank.hasChipsPosted);
    EXPECT_EQ(validationReport<Protocol_MSG_TABLE_TIMEBANK>(Wire().u32(30)), "");

    Protocol_MSG_TABLE_LOGIN login;
    login.sitOutNextHand = true;
    login.useAllInitStacks = true;
    const CommMsgBody shortLogin = bodyOf(Wire().str("abc").u32(1).u8(1));
    CommMsgParser loginParser(shortLogin);
    login.parseMsg(loginParser);
    EXPECT_TRUE(login.notShowWhenAllIn);
    EXPECT_TRUE(login.sitOutNextHand && login.useAllInitStacks);
    EXPECT_EQ(validationReport<Protocol_MSG_TABLE_LOGIN>(Wire().str("abc").u32(1).u8(1)), "");
    EXPECT_EQ(validationReport<Protocol_MSG_TABLE_LOGIN>(Wire().str("abc").u32(1).u8(1).u8(0)), "");

    EXPECT_EQ(parsed<Protocol_MSG_TABLE_REBUYCHIPS>(Bytes{}).numRebuys, 1);
    EXPECT_EQ(validationError<Protocol_MSG_TABLE_REBUYCHIPS>(Bytes{}), "");

    Protocol_MSG_TABLE_ADDCHIPS addChips;
    addChips.realMoneyChips = 77;
    const CommMsgBody chipsOnly = bodyOf(Wire().u32(500));
    CommMsgParser chipsParser(chipsOnly);
    addChips.parseMsg(chipsParser);
    EXPECT_EQ(addChips.chips, 500);
    EXPECT_EQ(addChips.realMoneyChips, 77);
    EXPECT_EQ(validationError<Protocol_MSG_TABLE_ADDCHIPS>(Wire().u32(500)), "");

    for (const Bytes& empty : {Bytes{}})
    {
        EXPECT_TRUE(parsed<Protocol_MSG_TABLE_SITIN>(empty).equals(Protocol_MSG_TABLE_SITIN()));
        EXPECT_TRUE(parsed<Protocol_MSG_TABLE_SITOUT>(empty).equals(Protocol_MSG_TABLE_SITOUT()));
        EXPECT_EQ(validationReport<Protocol_MSG_TABLE_SITIN>(empty), "");
        EXPECT_EQ(validationReport<Protocol_MSG_TABLE_SITOUT>(empty), "");
    }
    EXPECT_TRUE(startsWith(parseError<Protocol_MSG_TABLE_SITIN>(Wire().u32(1)), insufficientSpace));
    EXPECT_TRUE(startsWith(validationError<Protocol_MSG_TABLE_SITOUT>(Wire().u32(1)), insufficientSpace));

    EXPECT_FALSE(parsed<Protocol_MSG_TABLE_CANCELACTION>(Wire().u8(1).str("x").u8(0)).isActionTimedOut);
    EXPECT_TRUE(parsed<Protocol_MSG_TABLE_CANCELACTION>(Wire().u8(1).str("x")).isActionTimedOut);
    EXPECT_EQ(parsed<Protocol_MSG_TABLE_SITOUT_REPLY>(Wire().u8(0).str("").u8(2)).campingCountingDownSec, 0);
    EXPECT_EQ(parsed<Protocol_MSG_TABLE_FAST_FOLD>(Wire().u64(5)).flags, 0);
}

TEST(TableClientProtocolsValidateTest, ActionWritesItsTailOnlyWithAnActionId)
{
    Protocol_MSG_TABLE_ACTION action;
    action.action = 'c';
    action.amount = 20;
    action.flags = 5;
    EXPECT_EQ(composed(action), Bytes(Wire().u8('c').u32(20)));
    action.actionId = 7;
    EXPECT_EQ(composed(action), Bytes(Wire().u8('c').u32(20).u32(7).u8(5)));

    const Protocol_MSG_TABLE_ACTION nineBytes = parsed<Protocol_MSG_TABLE_ACTION>(Wire().u8('c').u32(20).u32(7));
    EXPECT_EQ(nineBytes.actionId, 7u);
    EXPECT_EQ(nineBytes.flags, 0);
    EXPECT_EQ(validationReport<Protocol_MSG_TABLE_ACTION>(Wire().u8('c').u32(20).u32(7)), "");
}

TEST(TableClientProtocolsValidateTest, ConditionalLayoutsFollowTheErrorCode)
{
    Protocol_MSG_TABLE_REBUYCHIPS_REPLY failed;
    failed.errcode = 3;
    failed.chips = 500;
    EXPECT_EQ(composed(failed), Bytes(Wire().u8(3).str("").body({})));
    EXPECT_EQ(traced(failed).find("chips="), std::string::npos);
    EXPECT_FALSE(failed.equals(Protocol_MSG_TABLE_REBUYCHIPS_REPLY()));

    Protocol_MSG_TABLE_NSTACK_RELOAD_REPLY reload;
    const CommMsgBody failedReload = bodyOf(Wire().u8(3).str("e").body({}));
    CommMsgParser parser(failedReload);
    reload.parseMsg(parser);
    EXPECT_EQ(reload.unusedStacks, 0);
    EXPECT_STREQ(reload.errDesc.c_str(), "e");
    EXPECT_EQ(composed(Protocol_MSG_TABLE_NSTACK_RELOAD_REPLY()), Bytes(Wire().u8(0).u32(0)));
    EXPECT_EQ(composed(Protocol_MSG_TABLE_LOGOUT_REPLY()), Bytes(Wire().u8(0).str("").raw({0xFF, 0, 0, 0, 0})));

    RecordingValidator validator;
    Protocol_MSG_TABLE_ADDONCHIPS_REPLY addon;
    addon.errcode = 1;
    addon.errstr = "no";
    EXPECT_EQ(reportsOf(addon, validator),
              (std::vector<std::string>{"MSG_TABLE_ADDONCHIPS_REPLY.errcode=1", "MSG_TABLE_ADDONCHIPS_REPLY.errstr=2",
                                        "MSG_TABLE_ADDONCHIPS_REPLY.clientMsg_txtEx=0"}));
}

TEST(TableClientProtocolsValidateTest, ZeroTerminatedListsEndWithTheirZeroRun)
{
    Protocol_MSG_TABLE_REQUESTACTION noOptions;
    noOptions.actionReqSeq = 1;
    EXPECT_EQ(composed(noOptions), Bytes(Wire().u8(0).u32(1).u32(0).u8(0).u32(0)));
    EXPECT_EQ(composed(Protocol_MSG_TABLE_FOLDCARDS()), Bytes{0});

    const Bytes cardThenEnd = Wire().u8('h').u8(2).u8(0);
    EXPECT_EQ(parseError<Protocol_MSG_TABLE_PLAYERCARDS>(cardThenEnd), "vector0ParseMessage: invalid message format!");
    EXPECT_EQ(validationError<Protocol_MSG_TABLE_PLAYERCARDS>(cardThenEnd),
              "vector0ValidateMessage: invalid message format!");

    Protocol_MSG_TABLE_BOUNTY_GREETINGS bounty;
    EXPECT_EQ(composed(bounty), Bytes(8, 0));
    bounty.verrinSngBounty = 7;
    EXPECT_EQ(composed(bounty), Bytes(Wire().u32(0).u32(7)));
    const Bytes greetingThenThreeZeros = Wire().u32(5).str("a").raw({0, 0, 0});
    EXPECT_TRUE(startsWith(parseError<Protocol_MSG_TABLE_BOUNTY_GREETINGS>(greetingThenThreeZeros), insufficientSpace));
    EXPECT_TRUE(startsWith(validationError<Protocol_MSG_TABLE_BOUNTY_GREETINGS>(greetingThenThreeZeros), insufficientSpace));
    const Bytes greetingThenEnd = Wire().u32(5).str("a");
    EXPECT_EQ(parseError<Protocol_MSG_TABLE_BOUNTY_GREETINGS>(greetingThenEnd), "vector0ParseMessage: invalid message format!");
    EXPECT_EQ(validationError<Protocol_MSG_TABLE_BOUNTY_GREETINGS>(greetingThenEnd),
              "vector0ValidateMessage: invalid message format!");
    EXPECT_EQ(parsed<Protocol_MSG_TABLE_BOUNTY_GREETINGS>(Wire().u32(0x100).str("b").u32(0).u32(1)).vec.size(), 1u);
}

TEST(TableClientProtocolsValidateTest, CountedListsReadTheirCount)
{
    EXPECT_EQ(composed(Protocol_MSG_TABLE_USER_SPECIFIC_BROADCAST()), Bytes(4, 0));
    const Bytes oneOfTwo = Wire().u32(2).u32(1).u32(0).str("a").u32(5);
    EXPECT_TRUE(startsWith(parseError<Protocol_MSG_TABLE_USER_SPECIFIC_BROADCAST>(oneOfTwo), insufficientSpace));
    EXPECT_TRUE(startsWith(validationError<Protocol_MSG_TABLE_USER_SPECIFIC_BROADCAST>(oneOfTwo), insufficientSpace));

    // A forged count reserves no more than 8192 elements before the body runs out.
    Protocol_MSG_TABLE_USER_SPECIFIC_BROADCAST forged;
    const CommMsgBody body = bodyOf(oneOfTwo.size() ? Bytes(Wire().u32(4294967295u).u32(0)) : Bytes{});
    CommMsgParser parser(body);
    EXPECT_TRUE(startsWith(errorText([&] { forged.parseMsg(parser); }), insufficientSpace));
    EXPECT_LE(forged.notifs.capacity(), Atf::maxVectorReserve);

    Protocol_MSG_TABLE_PLAYER_CARD_DICTIONARY_UPDATE dictionary;
    dictionary.handId = 1;
    EXPECT_EQ(composed(dictionary), Bytes(Wire().u64(1).u8(0).u8(0)));
}

TEST(TableClientProtocolsValidateTest, DictionaryEntriesAreCheckedInsideTheirNestedBodies)
{
    // The first entry's nested body holds three bytes; its fourth read lands on the next count.
    const Bytes shortEntry = Wire().u64(1).u8(1).body({'h', 2, 's'}).u8(0);
    EXPECT_EQ(beforePlace(validationError<Protocol_MSG_TABLE_PLAYER_CARD_DICTIONARY_UPDATE>(shortEntry)),
              "MSG_TABLE_PLAYER_CARD_DICTIONARY_UPDATE.myHoleCards  parse error: insufficient space: msgbody size=3, "
              "absolute shift=18, expected max shift=17");
    EXPECT_TRUE(startsWith(parseError<Protocol_MSG_TABLE_PLAYER_CARD_DICTIONARY_UPDATE>(shortEntry), insufficientSpace));

    const Bytes longEntry = Wire().u64(1).u8(0).u8(1).body({'h', 2, 's', 3, 9});
    EXPECT_EQ(validationReport<Protocol_MSG_TABLE_PLAYER_CARD_DICTIONARY_UPDATE>(longEntry),
              "MSG_TABLE_PLAYER_CARD_DICTIONARY_UPDATE.sensedCards (1 bytes) ");
    EXPECT_TRUE(parsed<Protocol_MSG_TABLE_PLAYER_CARD_DICTIONARY_UPDATE>(longEntry).sensedCards[0].equals(
        dictionaryEntry(card('h', 2), card('s', 3))));
}

TEST(TableClientProtocolsValidateTest, SitKickNoticeTravelsEmptyWhileCleared)
{
    const Protocol_MSG_TABLE_SIT_KICK cleared;
    const Bytes bytes = composed(cleared);
    EXPECT_EQ(bytes, Bytes(Wire().str("").body({}).body({}).u8(0)));
    EXPECT_EQ(traced(cleared),
              "msgid=MSG_TABLE_SIT_KICK(11),kickstr=,clientMsgTxtEx={},totalBetInfo={CommMsgBody:0},forceCloseTable=0");
    const Protocol_MSG_TABLE_SIT_KICK back = parsed<Protocol_MSG_TABLE_SIT_KICK>(bytes);
    EXPECT_TRUE(back.equals(cleared));
    EXPECT_TRUE(back.clientMsgTxtEx.atfIsDefault);
    RecordingValidator validator;
    EXPECT_EQ(reportsOf(cleared, validator),
              (std::vector<std::string>{"MSG_TABLE_SIT_KICK.kickstr=0", "MSG_TABLE_SIT_KICK.totalBetInfo=0",
                                        "MSG_TABLE_SIT_KICK.forceCloseTable=0"}));

    // Two different pop-up texts: the second one stays.
    const Bytes twoPopups = Wire().str("").body(Wire().u16(',').u32(1).str("a").str("").u32(0).u32(0).str("b").u32(0).u32(0))
                                .body({}).u8(0);
    EXPECT_STREQ(parsed<Protocol_MSG_TABLE_SIT_KICK>(twoPopups).clientMsgTxtEx.str_popup.c_str(), "b");

    // An ended notice body fails inside it; bytes left in it are only noted.
    const Bytes cut = Wire().str("").body(Wire().u16(1).str("p").u32(0)).u32(0).u8(0);
    EXPECT_EQ(beforePlace(validationError<Protocol_MSG_TABLE_SIT_KICK>(cut)),
              "MSG_TABLE_SIT_KICK.clientMsgTxtEx  parse error: insufficient space: msgbody size=8, absolute shift=18, "
              "expected max shift=14");
    const Bytes longer = Wire().str("").body(Wire().u16(1).str("p").u32(0).u32(0).u8(7)).body({}).u8(0);
    EXPECT_EQ(validationReport<Protocol_MSG_TABLE_SIT_KICK>(longer), "MSG_TABLE_SIT_KICK.clientMsgTxtEx (1 bytes) ");
}

TEST(TableClientProtocolsValidateTest, ComposeRefusesWhatItsReaderWouldReadOtherwise)
{
    Protocol_MSG_TABLE_PLAYER_CARD_DICTIONARY_UPDATE dictionary;
    dictionary.myHoleCards.resize(255);
    EXPECT_NO_THROW(composed(dictionary));
    dictionary.myHoleCards.resize(256);
    EXPECT_THROW(composed(dictionary), PAssert);

    Protocol_MSG_TABLE_BOUNTY_GREETINGS bounty;
    bounty.vec.resize(1);
    EXPECT_THROW(composed(bounty), PAssert);

    Protocol_MSG_TABLE_PLAYERCARDS cards;
    cards.playerCards.resize(1);
    cards.playerCards[0].suit = 0;
    EXPECT_THROW(composed(cards), PAssert);

    Protocol_MSG_TABLE_FOLDCARDS fold;
    fold.msgCards = {card(0, 5)};
    EXPECT_THROW(composed(fold), PAssert);

    Protocol_MSG_TABLE_REQUESTACTION request;
    request.actionOpts = {option(0, 5, 5)};
    EXPECT_THROW(composed(request), PAssert);
    request.actionOpts = {option('*', 5, 5)};
    EXPECT_THROW(composed(request), PAssert);
    request.actionOpts = {option('*', 5, 6), option(0, 5, 6)};
    EXPECT_EQ(parsed<Protocol_MSG_TABLE_REQUESTACTION>(composed(request)).actionOpts.size(), 2u);
}
}
