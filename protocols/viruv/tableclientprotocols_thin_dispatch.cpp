#include "protocols/viruv/tableclientprotocols_thin_dispatch.h"

#include <cstring>

#include "protocols/viruv/tableclientprotocols_thin_power.h"
#include "protocols/viruv/tableclientprotocols_thin_subscr.h"

namespace TableClientProtocols
{
namespace
{
constexpr const char* player = "player";
constexpr const char* publication = "publication";

template <class M>
constexpr TableMessageRow row(const char* protocol)
{
    return {protocol, M::msgId, M::msgName, &M::validateBody};
}

constexpr TableMessageRow rows[] = {
    row<Protocol_MSG_TABLE_LOGIN>(player),
    row<Protocol_MSG_TABLE_LOGIN_REPLY>(player),
    row<Protocol_MSG_TABLE_LOGOUT>(player),
    row<Protocol_MSG_TABLE_SIT2>(player),
    row<Protocol_MSG_TABLE_SIT2_REPLY>(player),
    row<Protocol_MSG_TABLE_REQUESTACTION>(player),
    row<Protocol_MSG_TABLE_ACTION>(player),
    row<Protocol_MSG_TABLE_PLAYERCARDS>(player),
    row<Protocol_MSG_TABLE_CANCELACTION>(player),
    row<Protocol_MSG_TABLE_SIT_KICK>(player),
    row<Protocol_MSG_TABLE_LOGOUT_REPLY>(player),
    row<Protocol_MSG_TABLE_SITIN>(player),
    row<Protocol_MSG_TABLE_SITIN_REPLY>(player),
    row<Protocol_MSG_TABLE_SITOUT>(player),
    row<Protocol_MSG_TABLE_SITOUT_REPLY>(player),
    row<Protocol_MSG_TABLE_FORCE_SITOUT>(player),
    row<Protocol_MSG_TABLE_ADVANCED_BET>(player),
    row<Protocol_MSG_TABLE_HAND_RANK>(player),
    row<Protocol_MSG_TABLE_SIT1>(player),
    row<Protocol_MSG_TABLE_SIT1_REPLY>(player),
    row<Protocol_MSG_TABLE_MTT_CHANGETABLE>(player),
    row<Protocol_MSG_TABLE_ADDCHIPS>(player),
    row<Protocol_MSG_TABLE_ADDCHIPS_REPLY>(player),
    row<Protocol_MSG_TABLE_STATISTIC>(player),
    row<Protocol_MSG_TABLE_ENTROPY>(player),
    row<Protocol_MSG_TABLE_CHIPSAVAIL>(player),
    row<Protocol_MSG_TABLE_CHIPSAVAIL_REPLY>(player),
    row<Protocol_MSG_TABLE_SIT2_KICK>(player),
    row<Protocol_MSG_TABLE_ADMIN_INFO>(player),
    row<Protocol_MSG_TABLE_TIMEBANK>(player),
    row<Protocol_MSG_TABLE_SITTING_STATUS>(player),
    row<Protocol_MSG_TABLE_WARNING_BELL>(player),
    row<Protocol_MSG_TABLE_REQUESTACTION_REPLY>(player),
    row<Protocol_MSG_TABLE_REBUYCHIPS>(player),
    row<Protocol_MSG_TABLE_REBUYCHIPS_REPLY>(player),
    row<Protocol_MSG_TABLE_ADDONCHIPS>(player),
    row<Protocol_MSG_TABLE_ADDONCHIPS_REPLY>(player),
    row<Protocol_MSG_TABLE_ADDCHIPS_AUTO_REPLY>(player),
    row<Protocol_MSG_TABLE_PLAYERCARDS_DRAWSETS>(player),
    row<Protocol_MSG_TABLE_CHAT2>(player),
    row<Protocol_MSG_TABLE_CHAT2_REPLY>(player),
    row<Protocol_MSG_TABLE_FOLDCARDS>(player),
    row<Protocol_MSG_TABLE_SET_AUTO_REBUY>(player),
    row<Protocol_MSG_TABLE_SET_AUTO_REBUY_REPLY>(player),
    row<Protocol_MSG_TABLE_SET_SHOW_WHEN_ALLIN>(player),
    row<Protocol_MSG_TABLE_BOUNTY_GREETINGS>(player),
    row<Protocol_MSG_TABLE_SET_DEAL>(player),
    row<Protocol_MSG_TABLE_VEZOV_KICK>(player),
    row<Protocol_MSG_TABLE_FAST_FOLD>(player),
    row<Protocol_MSG_TABLE_SITOUT_NEXTHAND>(player),
    row<Protocol_MSG_TABLE_GOTO_NEXTHAND>(player),
    row<Protocol_MSG_TABLE_PLAYNOW>(player),
    row<Protocol_MSG_TABLE_REFRESH>(player),
    row<Protocol_MSG_TABLE_SET_RUN_IT_TWICE>(player),
    row<Protocol_MSG_TABLE_VEZOV_MTT_KICK>(player),
    row<Protocol_MSG_TABLE_START_CAMPING_PREVENTION>(player),
    row<Protocol_MSG_TABLE_USER_CHAT_WARN>(player),
    row<Protocol_MSG_TABLE_USER_CHAT_BAN>(player),
    row<Protocol_MSG_TABLE_GET_DEAL>(player),
    row<Protocol_MSG_TABLE_GET_DEAL_REPLY>(player),
    row<Protocol_MSG_TABLE_PLAYER_CARD_DICTIONARY_UPDATE>(player),
    row<Protocol_MSG_TABLE_NSTACK_RELOAD>(player),
    row<Protocol_MSG_TABLE_NSTACK_RELOAD_REPLY>(player),
    row<Protocol_MSG_TABLE_INVITE_CHOOSE_STARTING_STACKS>(player),
    row<Protocol_MSG_TABLE_AUTO_RELOAD_STACKS_NOTIFY>(player),
    row<Protocol_MSG_TABLE_USER_SPECIFIC_BROADCAST>(player),
    row<Protocol_MSG_TABLE_USER_MINI_CHAT_REQUEST>(player),
    row<Protocol_MSG_TABLE_RLOMAX_USER_DRAW>(player),
    row<Protocol_MSG_TABLE_POWER_CHOOSE_POWER_SLOTS>(player),
    row<Protocol_MSG_TABLE_POWER_CHOOSE_POWER_SLOTS_ACK>(player),
    row<Protocol_MSG_TABLE_POWER_CHOOSE_POWER_SLOTS_REPLY>(player),
    row<Protocol_MSG_TABLE_POWER_CHOOSE_POWER_SLOTS_CANCEL>(player),
    row<Protocol_MSG_TABLE_POWER_CHOOSE_HOLECARDS_DISCARD>(player),
    row<Protocol_MSG_TABLE_POWER_CHOOSE_HOLECARDS_DISCARD_ACK>(player),
    row<Protocol_MSG_TABLE_POWER_CHOOSE_HOLECARDS_DISCARD_REPLY>(player),
    row<Protocol_MSG_TABLE_POWER_CHOOSE_HOLECARDS_DISCARD_CANCEL>(player),
    row<Protocol_MSG_TABLE_POWER_CARD_PLAY>(player),
    row<Protocol_MSG_TABLE_POWER_CARD_PRESELECT>(player),
    row<Protocol_MSG_TABLE_POWER_DETECT_HOLECARDS>(player),
    row<Protocol_MSG_TABLE_POWER_POSSESSION>(player),
    row<Protocol_MSG_TABLE_POWER_STATUS_UPDATE>(player),
    row<Protocol_MSG_TABLE_POWER_REDRAW>(player),
    row<Protocol_MSG_TABLE_POWER_REDRAW_ACK>(player),
    row<Protocol_MSG_TABLE_POWER_REDRAW_REPLY>(player),
    row<Protocol_MSG_TABLE_POWER_REDRAW_CANCEL>(player),
    row<Protocol_MSG_TABLE_POWER_CHANGE_FUTURE>(player),
    row<Protocol_MSG_TABLE_POWER_CHANGE_FUTURE_ACK>(player),
    row<Protocol_MSG_TABLE_POWER_CHANGE_FUTURE_REPLY>(player),
    row<Protocol_MSG_TABLE_POWER_CHANGE_FUTURE_CANCEL>(player),
    row<Protocol_MSG_TABLE_POWER_PLAYERS_CHOICE>(player),
    row<Protocol_MSG_TABLE_POWER_PLAYERS_CHOICE_ACK>(player),
    row<Protocol_MSG_TABLE_POWER_PLAYERS_CHOICE_REPLY>(player),
    row<Protocol_MSG_TABLE_POWER_PLAYERS_CHOICE_CANCEL>(player),
    row<Protocol_MSG_TABLE_POWER_PRIVATE_EFFECT>(player),
    row<Protocol_MSG_TABLE_POWER_SABOTAGE_TRAPPED_CARDS>(player),
    row<Protocol_MSG_TABLE_POWER_CARD_PLAY_REPLY>(player),
    row<Protocol_MSG_TABLE_POWER_DARK_BET>(player),
    row<Protocol_MSG_TABLE_POWER_DARK_BET_ACK>(player),
    row<Protocol_MSG_TABLE_POWER_DARK_BET_REPLY>(player),
    row<Protocol_MSG_TABLE_POWER_DARK_BET_CANCEL>(player),
    row<Protocol_MSG_TABLE_POWER_MOUSE_OVER>(player),
    row<Protocol_MSG_TABLE_POWER_PRIVATE_ANIMATION>(player),
    row<Protocol_MSG_TABLE_SUBSCR_MOVETOPOT>(publication),
    row<Protocol_MSG_TABLE_SUBSCR_MOVEFROMPOT>(publication),
    row<Protocol_MSG_TABLE_SUBSCR_ACTION>(publication),
    row<Protocol_MSG_TABLE_SUBSCR_DEALPLAYERCARDS>(publication),
    row<Protocol_MSG_TABLE_SUBSCR_DEALBOARD>(publication),
    row<Protocol_MSG_TABLE_SUBSCR_BEGINHAND>(publication),
    row<Protocol_MSG_TABLE_SUBSCR_ENDHAND>(publication),
    row<Protocol_MSG_TABLE_SUBSCR_MESSAGE>(publication),
    row<Protocol_MSG_TABLE_SUBSCR_NEWGAME>(publication),
    row<Protocol_MSG_TABLE_SUBSCR_MESSAGE2>(publication),
    row<Protocol_MSG_TABLE_SUBSCR_I18N_MESSAGE>(publication),
    row<Protocol_MSG_TABLE_SUBSCR_CHAT_BUBBLE>(publication),
    row<Protocol_MSG_TABLE_SUBSCR_SET_RECORDING_PAUSE>(publication),
    row<Protocol_MSG_TABLE_SUBSCR_ACTIVESEAT>(publication),
    row<Protocol_MSG_TABLE_SUBSCR_DEALBOARD_RIT>(publication),
    row<Protocol_MSG_TABLE_SUBSCR_DELAYED_TABLECLOSE>(publication),
    row<Protocol_MSG_TABLE_USER_MINI_CHAT_BROADCAST>(publication),
    row<Protocol_MSG_TABLE_SUBSCR_ANIMATION>(publication),
    row<Protocol_MSG_TABLE_SUBSCR_POT_DISTRIBUTION>(publication),
    row<Protocol_MSG_TABLE_SUBSCR_POWER_PLAY>(publication),
};
}

std::span<const TableMessageRow> tableMessageRows()
{
    return rows;
}

bool validateTableMessage(const char* protocol, uint32_t msgId, CommMsgParser& parser, AtfValidator* validator,
                          PString& report)
{
    if (!protocol)
        return false;
    for (const TableMessageRow& r : rows)
        if (r.msgId == msgId && strcmp(r.protocol, protocol) == 0)
        {
            r.validateBody(parser, validator, report);
            return true;
        }
    return false;
}
}
