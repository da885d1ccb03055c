#include "protocols/viruv/tableclientprotocols_thin.h"

#include "plib/perror.h"
#include "protocols/thinatfwalkers.h"

template struct Atf::ThinStruct<TableClientProtocols::CardPosition>;
template struct Atf::ThinStruct<TableClientProtocols::PlayerCard>;
template struct Atf::ThinStruct<TableClientProtocols::BetOption>;
template struct Atf::ThinStruct<TableClientProtocols::ActionOption>;
template struct Atf::ThinStruct<TableClientProtocols::PlayerCardInfo>;
template struct Atf::ThinStruct<TableClientProtocols::SeatAmount>;
template struct Atf::ThinStruct<TableClientProtocols::BountyGreeting>;
template struct Atf::ThinStruct<TableClientProtocols::PositionedCard>;
template struct Atf::ThinStruct<TableClientProtocols::PlayerOrBoardCard>;
template struct Atf::ThinStruct<TableClientProtocols::NestedBoardCard, Atf::NestedBody>;
template struct Atf::ThinStruct<TableClientProtocols::TotalBetInfo, Atf::NestedBodyWithDefault>;
template struct Atf::ThinStruct<TableClientProtocols::CardDictionaryEntry, Atf::NestedBody>;
template struct Atf::ThinStruct<TableClientProtocols::TournKickExtras>;
template struct Atf::ThinStruct<TableClientProtocols::KickClientMsg, Atf::NestedBodyWithDefault>;
template struct Atf::ThinStruct<TableClientProtocols::UserSpecificNotif>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_LOGIN>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_LOGIN_REPLY>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_LOGOUT>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_LOGOUT_REPLY>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SIT1>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SIT1_REPLY>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SIT2>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SIT2_REPLY>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_FORCE_SITOUT>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_TIMEBANK>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_WARNING_BELL>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_REQUESTACTION>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_ADVANCED_BET>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_PLAYERCARDS>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_PLAYERCARDS_DRAWSETS>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_FOLDCARDS>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_HAND_RANK>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_STATISTIC>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_ADDCHIPS>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_ADDCHIPS_REPLY>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_ADDCHIPS_AUTO_REPLY>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_REBUYCHIPS>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_REBUYCHIPS_REPLY>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_ADDONCHIPS>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_ADDONCHIPS_REPLY>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_CHAT2>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_CHAT2_REPLY>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SITIN>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SITIN_REPLY>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SITOUT>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SITOUT_REPLY>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SITOUT_NEXTHAND>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SITTING_STATUS>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_START_CAMPING_PREVENTION>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_PLAYNOW>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_CHIPSAVAIL>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_CHIPSAVAIL_REPLY>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SET_AUTO_REBUY>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SET_AUTO_REBUY_REPLY>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_NSTACK_RELOAD>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_NSTACK_RELOAD_REPLY>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_INVITE_CHOOSE_STARTING_STACKS>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_AUTO_RELOAD_STACKS_NOTIFY>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SET_SHOW_WHEN_ALLIN>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SET_DEAL>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_GET_DEAL>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_GET_DEAL_REPLY>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SET_RUN_IT_TWICE>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_REQUESTACTION_REPLY>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_ACTION>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_CANCELACTION>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_FAST_FOLD>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_GOTO_NEXTHAND>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_REFRESH>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_ENTROPY>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_RLOMAX_USER_DRAW>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_PLAYER_CARD_DICTIONARY_UPDATE>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SIT_KICK>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SIT2_KICK>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_MTT_CHANGETABLE>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_ADMIN_INFO>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_VEZOV_MTT_KICK>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_VEZOV_KICK>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_BOUNTY_GREETINGS>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_USER_SPECIFIC_BROADCAST>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_USER_CHAT_WARN>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_USER_CHAT_BAN>;

namespace TableClientProtocols
{
void ActionOption::composeMsg(CommMsgBody& body) const
{
    if (amountMin == amountMax)
    {
        PASSERT(action != longFormMark);
        body.composeINT8(action).composeUINT32(amountMin);
        return;
    }
    body.composeINT8(longFormMark);
    Atf::detail::composeFields(*this, body);
}

void ActionOption::parseMsg(CommMsgParser& parser)
{
    int8_t first;
    parser.parseINT8(first);
    if (first == longFormMark)
    {
        Atf::detail::parseFields(*this, parser);
        return;
    }
    action = static_cast<char>(first);
    parser.parseUINT32(amountMin);
    amountMax = amountMin;
}

void ActionOption::validateInline(CommMsgParser& parser, AtfValidator* validator, const char* path, PString& report)
{
    int8_t first;
    parser.parseINT8(first);
    if (first == longFormMark)
    {
        Atf::detail::validateFields<ActionOption>(parser, validator, path, report);
        return;
    }
    constexpr const auto& actionRow = std::get<0>(Atf::atfFieldsOf<ActionOption>);
    constexpr const auto& amountRow = std::get<1>(Atf::atfFieldsOf<ActionOption>);
    AtfValidator::reportInt(path, actionRow.name, first, validator, actionRow.file, actionRow.line);
    uint32_t amount;
    parser.parseUINT32(amount);
    AtfValidator::reportInt(path, amountRow.name, amount, validator, amountRow.file, amountRow.line);
}

void Protocol_MSG_TABLE_ACTION::composeMsg(CommMsgBody& body) const
{
    body.composeINT8(action).composeUINT32(amount);
    if (actionId)
        body.composeUINT32(actionId).composeBYTE(flags);
}
}
