#include "protocols/viruv/tableclientprotocols_thin_dispatch.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "protocols/tests/tablehandsamples.h"
#include "protocols/tests/tablewire.h"

// The dispatcher by protocol name and id, and a hand's events travelling as attachments.
namespace
{
using namespace TableClientProtocols;

struct Expected
{
    const char* protocol;
    uint32_t msgId;
    const char* msgName;
};

// The messages of both protocols as the catalogues give them.
const Expected expectedMessages[] = {
    {"player", 1, "MSG_TABLE_LOGIN"},
    {"player", 2, "MSG_TABLE_LOGIN_REPLY"},
    {"player", 3, "MSG_TABLE_LOGOUT"},
    {"player", 5, "MSG_TABLE_SIT2"},
    {"player", 6, "MSG_TABLE_SIT2_REPLY"},
    {"player", 7, "MSG_TABLE_REQUESTACTION"},
    {"player", 8, "MSG_TABLE_ACTION"},
    {"player", 9, "MSG_TABLE_PLAYERCARDS"},
    {"player", 10, "MSG_TABLE_CANCELACTION"},
    {"player", 11, "MSG_TABLE_SIT_KICK"},
    {"player", 12, "MSG_TABLE_LOGOUT_REPLY"},
    {"player", 13, "MSG_TABLE_SITIN"},
    {"player", 14, "MSG_TABLE_SITIN_REPLY"},
    {"player", 15, "MSG_TABLE_SITOUT"},
    {"player", 16, "MSG_TABLE_SITOUT_REPLY"},
    {"player", 19, "MSG_TABLE_FORCE_SITOUT"},
    {"player", 20, "MSG_TABLE_ADVANCED_BET"},
    {"player", 21, "MSG_TABLE_HAND_RANK"},
    {"player", 22, "MSG_TABLE_SIT1"},
    {"player", 23, "MSG_TABLE_SIT1_REPLY"},
    {"player", 24, "MSG_TABLE_MTT_CHANGETABLE"},
    {"player", 25, "MSG_TABLE_ADDCHIPS"},
    {"player", 26, "MSG_TABLE_ADDCHIPS_REPLY"},
    {"player", 27, "MSG_TABLE_STATISTIC"},
    {"player", 28, "MSG_TABLE_ENTROPY"},
    {"player", 29, "MSG_TABLE_CHIPSAVAIL"},
    {"player", 30, "MSG_TABLE_CHIPSAVAIL_REPLY"},
    {"player", 31, "MSG_TABLE_SIT2_KICK"},
    {"player", 32, "MSG_TABLE_ADMIN_INFO"},
    {"player", 33, "MSG_TABLE_TIMEBANK"},
    {"player", 34, "MSG_TABLE_SITTING_STATUS"},
    {"player", 35, "MSG_TABLE_WARNING_BELL"},
    {"player", 36, "MSG_TABLE_REQUESTACTION_REPLY"},
    {"player", 37, "MSG_TABLE_REBUYCHIPS"},
    {"player", 38, "MSG_TABLE_REBUYCHIPS_REPLY"},
    {"player", 39, "MSG_TABLE_ADDONCHIPS"},
    {"player", 40, "MSG_TABLE_ADDONCHIPS_REPLY"},
    {"player", 50, "MSG_TABLE_ADDCHIPS_AUTO_REPLY"},
    {"player", 51, "MSG_TABLE_PLAYERCARDS_DRAWSETS"},
    {"player", 52, "MSG_TABLE_CHAT2"},
    {"player", 53, "MSG_TABLE_CHAT2_REPLY"},
    {"player", 54, "MSG_TABLE_FOLDCARDS"},
    {"player", 55, "MSG_TABLE_SET_AUTO_REBUY"},
    {"player", 56, "MSG_TABLE_SET_AUTO_REBUY_REPLY"},
    {"player", 57, "MSG_TABLE_SET_SHOW_WHEN_ALLIN"},
    {"player", 64, "MSG_TABLE_BOUNTY_GREETINGS"},
    {"player", 65, "MSG_TABLE_SET_DEAL"},
    {"player", 66, "MSG_TABLE_VEZOV_KICK"},
    {"player", 67, "MSG_TABLE_FAST_FOLD"},
    {"player", 68, "MSG_TABLE_SITOUT_NEXTHAND"},
    {"player", 69, "MSG_TABLE_GOTO_NEXTHAND"},
    {"player", 70, "MSG_TABLE_PLAYNOW"},
    {"player", 71, "MSG_TABLE_REFRESH"},
    {"player", 73, "MSG_TABLE_SET_RUN_IT_TWICE"},
    {"player", 74, "MSG_TABLE_VEZOV_MTT_KICK"},
    {"player", 75, "MSG_TABLE_START_CAMPING_PREVENTION"},
    {"player", 76, "MSG_TABLE_USER_CHAT_WARN"},
    {"player", 77, "MSG_TABLE_USER_CHAT_BAN"},
    {"player", 78, "MSG_TABLE_GET_DEAL"},
    {"player", 79, "MSG_TABLE_GET_DEAL_REPLY"},
    {"player", 80, "MSG_TABLE_PLAYER_CARD_DICTIONARY_UPDATE"},
    {"player", 4119, "MSG_TABLE_NSTACK_RELOAD"},
    {"player", 4120, "MSG_TABLE_NSTACK_RELOAD_REPLY"},
    {"player", 4121, "MSG_TABLE_INVITE_CHOOSE_STARTING_STACKS"},
    {"player", 4122, "MSG_TABLE_AUTO_RELOAD_STACKS_NOTIFY"},
    {"player", 4123, "MSG_TABLE_USER_SPECIFIC_BROADCAST"},
    {"player", 4124, "MSG_TABLE_USER_MINI_CHAT_REQUEST"},
    {"player", 4130, "MSG_TABLE_RLOMAX_USER_DRAW"},
    {"player", 20481, "MSG_TABLE_POWER_CHOOSE_POWER_SLOTS"},
    {"player", 20482, "MSG_TABLE_POWER_CHOOSE_POWER_SLOTS_ACK"},
    {"player", 20483, "MSG_TABLE_POWER_CHOOSE_POWER_SLOTS_REPLY"},
    {"player", 20484, "MSG_TABLE_POWER_CHOOSE_POWER_SLOTS_CANCEL"},
    {"player", 20485, "MSG_TABLE_POWER_CHOOSE_HOLECARDS_DISCARD"},
    {"player", 20486, "MSG_TABLE_POWER_CHOOSE_HOLECARDS_DISCARD_ACK"},
    {"player", 20487, "MSG_TABLE_POWER_CHOOSE_HOLECARDS_DISCARD_REPLY"},
    {"player", 20488, "MSG_TABLE_POWER_CHOOSE_HOLECARDS_DISCARD_CANCEL"},
    {"player", 20489, "MSG_TABLE_POWER_CARD_PLAY"},
    {"player", 20490, "MSG_TABLE_POWER_CARD_PRESELECT"},
    {"player", 20495, "MSG_TABLE_POWER_DETECT_HOLECARDS"},
    {"player", 20497, "MSG_TABLE_POWER_POSSESSION"},
    {"player", 20498, "MSG_TABLE_POWER_STATUS_UPDATE"},
    {"player", 20499, "MSG_TABLE_POWER_REDRAW"},
    {"player", 20500, "MSG_TABLE_POWER_REDRAW_ACK"},
    {"player", 20501, "MSG_TABLE_POWER_REDRAW_REPLY"},
    {"player", 20502, "MSG_TABLE_POWER_REDRAW_CANCEL"},
    {"player", 20503, "MSG_TABLE_POWER_CHANGE_FUTURE"},
    {"player", 20504, "MSG_TABLE_POWER_CHANGE_FUTURE_ACK"},
    {"player", 20505, "MSG_TABLE_POWER_CHANGE_FUTURE_REPLY"},
    {"player", 20506, "MSG_TABLE_POWER_CHANGE_FUTURE_CANCEL"},
    {"player", 20507, "MSG_TABLE_POWER_PLAYERS_CHOICE"},
    {"player", 20508, "MSG_TABLE_POWER_PLAYERS_CHOICE_ACK"},
    {"player", 20509, "MSG_TABLE_POWER_PLAYERS_CHOICE_REPLY"},
    {"player", 20510, "MSG_TABLE_POWER_PLAYERS_CHOICE_CANCEL"},
    {"player", 20511, "MSG_TABLE_POWER_PRIVATE_EFFECT"},
    {"player", 20513, "MSG_TABLE_POWER_SABOTAGE_TRAPPED_CARDS"},
    {"player", 20514, "MSG_TABLE_POWER_CARD_PLAY_REPLY"},
    {"player", 20515, "MSG_TABLE_POWER_DARK_BET"},
    {"player", 20516, "MSG_TABLE_POWER_DARK_BET_ACK"},
    {"player", 20517, "MSG_TABLE_POWER_DARK_BET_REPLY"},
    {"player", 20518, "MSG_TABLE_POWER_DARK_BET_CANCEL"},
    {"player", 20519, "MSG_TABLE_POWER_MOUSE_OVER"},
    {"player", 20520, "MSG_TABLE_POWER_PRIVATE_ANIMATION"},
    {"publication", 4097, "MSG_TABLE_SUBSCR_MOVETOPOT"},
    {"publication", 4098, "MSG_TABLE_SUBSCR_MOVEFROMPOT"},
    {"publication", 4099, "MSG_TABLE_SUBSCR_ACTION"},
    {"publication", 4100, "MSG_TABLE_SUBSCR_DEALPLAYERCARDS"},
    {"publication", 4101, "MSG_TABLE_SUBSCR_DEALBOARD"},
    {"publication", 4102, "MSG_TABLE_SUBSCR_BEGINHAND"},
    {"publication", 4103, "MSG_TABLE_SUBSCR_ENDHAND"},
    {"publication", 4104, "MSG_TABLE_SUBSCR_MESSAGE"},
    {"publication", 4105, "MSG_TABLE_SUBSCR_NEWGAME"},
    {"publication", 4112, "MSG_TABLE_SUBSCR_MESSAGE2"},
    {"publication", 4113, "MSG_TABLE_SUBSCR_I18N_MESSAGE"},
    {"publication", 4114, "MSG_TABLE_SUBSCR_CHAT_BUBBLE"},
    {"publication", 4115, "MSG_TABLE_SUBSCR_SET_RECORDING_PAUSE"},
    {"publication", 4116, "MSG_TABLE_SUBSCR_ACTIVESEAT"},
    {"publication", 4117, "MSG_TABLE_SUBSCR_DEALBOARD_RIT"},
    {"publication", 4118, "MSG_TABLE_SUBSCR_DELAYED_TABLECLOSE"},
    {"publication", 4125, "MSG_TABLE_USER_MINI_CHAT_BROADCAST"},
    {"publication", 4127, "MSG_TABLE_SUBSCR_ANIMATION"},
    {"publication", 4129, "MSG_TABLE_SUBSCR_POT_DISTRIBUTION"},
    {"publication", 21761, "MSG_TABLE_SUBSCR_POWER_PLAY"},
};

TEST(TableMessageDispatchTest, RowsAreTheMessagesOfBothProtocols)
{
    const auto rows = tableMessageRows();
    ASSERT_EQ(rows.size(), std::size(expectedMessages));
    for (size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE(expectedMessages[i].msgName);
        EXPECT_STREQ(rows[i].protocol, expectedMessages[i].protocol);
        EXPECT_EQ(rows[i].msgId, expectedMessages[i].msgId);
        EXPECT_STREQ(rows[i].msgName, expectedMessages[i].msgName);
    }
}

// Declines every message: the dispatcher must have read nothing.
TEST(TableMessageDispatchTest, EveryIdUnderEveryProtocolNameSelectsExactlyItsMessage)
{
    std::set<std::pair<std::string, uint32_t>> known;
    for (const Expected& e : expectedMessages)
        known.insert({e.protocol, e.msgId});
    const CommMsgBody body = bodyOf({1, 2, 3, 4, 5, 6, 7, 8});
    for (const char* protocol : {"player", "publication", "Player", ""})
        for (uint32_t id = 0; id <= 0x5600; ++id)
        {
            RecordingValidator validator;
            validator.acceptMessage = false;
            CommMsgParser parser(body);
            PString report;
            const bool found = validateTableMessage(protocol, id, parser, &validator, report);
            const bool expected = known.count({protocol, id}) != 0;
            ASSERT_EQ(found, expected) << protocol << " " << id;
            ASSERT_EQ(parser._shift(), 0u) << protocol << " " << id;
            ASSERT_TRUE(report.isEmpty());
            if (!expected)
            {
                ASSERT_TRUE(validator.asked.empty());
                continue;
            }
            const auto row = std::find_if(std::begin(expectedMessages), std::end(expectedMessages),
                                          [&](const Expected& e) { return e.msgId == id && e.protocol == std::string(protocol); });
            ASSERT_EQ(validator.asked, std::vector<std::string>{std::string("message:") + row->msgName});
        }
}

TEST(TableMessageDispatchTest, NoProtocolNameSelectsNothing)
{
    const CommMsgBody body = bodyOf({0});
    CommMsgParser parser(body);
    PString report;
    EXPECT_FALSE(validateTableMessage(nullptr, 1, parser, nullptr, report));
    EXPECT_FALSE(validateTableMessage("player", 4, parser, nullptr, report));
    EXPECT_FALSE(validateTableMessage("player", 0x1001, parser, nullptr, report)) << "a publication id";
    EXPECT_FALSE(validateTableMessage("publication", 0x101C, parser, nullptr, report)) << "a player id";
}

TEST(TableMessageDispatchTest, ParserErrorsOfTheSelectedMessageReachTheCaller)
{
    const CommMsgBody pots = bodyOf(Wire().u8(0).u8(1).u32(50));
    CommMsgParser potsParser(pots);
    PString report;
    EXPECT_EQ(errorText([&] { validateTableMessage("publication", 0x1001, potsParser, nullptr, report); }),
              "vectorWithSpecialTerminatorValidateMessage: invalid message format!");

    const CommMsgBody timeBank = bodyOf(Wire().u32(1801));
    CommMsgParser timeBankParser(timeBank);
    try
    {
        validateTableMessage("player", 33, timeBankParser, nullptr, report);
        ADD_FAILURE() << "no error";
    }
    catch (const PParserError& e)
    {
        EXPECT_EQ(beforePlace(e.message()), "MSG_TABLE_TIMEBANK.timeBank 1801 is greater than max value 1800");
    }

    const CommMsgBody shortBody = bodyOf({1});
    CommMsgParser shortParser(shortBody);
    EXPECT_THROW(validateTableMessage("publication", 0x1003, shortParser, nullptr, report), PParserError);
}

TEST(TableMessageDispatchTest, ValidatorAnswersPassThroughTheDispatcher)
{
    const CommMsgBody body = bodyOf(Wire().u8(3).u8(1));
    RecordingValidator validator;
    CommMsgParser parser(body);
    PString report;
    EXPECT_TRUE(validateTableMessage("publication", 0x1014, parser, &validator, report));
    EXPECT_TRUE(parser.parseEnded());
    EXPECT_EQ(validator.reports, (std::vector<std::string>{"MSG_TABLE_SUBSCR_ACTIVESEAT.seat=3",
                                                           "MSG_TABLE_SUBSCR_ACTIVESEAT.isBlindOrAnte=1"}));
}

TEST(TableMessageDispatchTest, SyntheticHandReadsBackAttachmentByAttachment)
{
    tablehandsamples::SyntheticHands hand;
    hand.addHand(0);
    CommMsgParser updates(hand.updates);
    RecordingValidator validator;
    PString report;
    for (size_t i = 0; i < hand.checks.size(); ++i)
    {
        SCOPED_TRACE(hand.names[i]);
        uint32_t msgId;
        CommMsgBody attachment;
        updates.parseUINT32(msgId).parseMsgBody(attachment);
        CommMsgParser validating(attachment);
        const size_t asked = validator.asked.size();
        EXPECT_TRUE(validateTableMessage("publication", msgId, validating, &validator, report));
        EXPECT_TRUE(validating.parseEnded());
        EXPECT_EQ(validator.asked[asked], "message:" + hand.names[i]);
        CommMsgParser parsing(attachment);
        EXPECT_TRUE(hand.checks[i](parsing));
        EXPECT_TRUE(parsing.parseEnded());
    }
    EXPECT_TRUE(updates.parseEnded());
    EXPECT_TRUE(report.isEmpty()) << report.c_str();
    EXPECT_EQ(hand.names.size(), tablehandsamples::SyntheticHands::eventsPerHand);
}
}
