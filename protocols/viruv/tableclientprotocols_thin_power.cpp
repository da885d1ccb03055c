#include "protocols/viruv/tableclientprotocols_thin_power.h"

#include <algorithm>

#include "plib/perror.h"
#include "protocols/thinatfwalkers.h"

template struct Atf::ThinStruct<TableClientProtocols::PowerState, Atf::NestedBody>;
template struct Atf::ThinStruct<TableClientProtocols::PowerStateUpdate, Atf::NestedBody>;
template struct Atf::ThinStruct<TableClientProtocols::TrappedCard>;
template struct Atf::ThinStruct<TableClientProtocols::CardList>;
template struct Atf::ThinStruct<TableClientProtocols::PowerCardCost>;
template struct Atf::ThinStruct<TableClientProtocols::PowerCardsInfo>;
template struct Atf::ThinStruct<TableClientProtocols::PotWinnersInfo>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_CHOOSE_POWER_SLOTS>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_CHOOSE_POWER_SLOTS_ACK>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_CHOOSE_POWER_SLOTS_REPLY>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_CHOOSE_POWER_SLOTS_CANCEL>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_POSSESSION>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_STATUS_UPDATE>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_CHOOSE_HOLECARDS_DISCARD>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_CHOOSE_HOLECARDS_DISCARD_ACK>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_CHOOSE_HOLECARDS_DISCARD_REPLY>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_CHOOSE_HOLECARDS_DISCARD_CANCEL>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_CARD_PLAY>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_CARD_PLAY_REPLY>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_CARD_PRESELECT>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_DETECT_HOLECARDS>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_REDRAW>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_REDRAW_ACK>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_REDRAW_REPLY>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_REDRAW_CANCEL>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_CHANGE_FUTURE>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_CHANGE_FUTURE_ACK>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_CHANGE_FUTURE_REPLY>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_CHANGE_FUTURE_CANCEL>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_PLAYERS_CHOICE>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_PLAYERS_CHOICE_ACK>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_PLAYERS_CHOICE_REPLY>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_PLAYERS_CHOICE_CANCEL>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_PRIVATE_EFFECT>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_SABOTAGE_TRAPPED_CARDS>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_USER_MINI_CHAT_REQUEST>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_DARK_BET>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_DARK_BET_ACK>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_DARK_BET_REPLY>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_DARK_BET_CANCEL>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_MOUSE_OVER>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_PRIVATE_ANIMATION>;

namespace TableClientProtocols
{
void CappedKickerRanksForms::compose(CommMsgBody& body, const std::vector<int8_t>& v)
{
    const size_t sent = std::min(v.size(), cap);
    for (size_t i = 0; i < sent; ++i)
    {
        PASSERT(v[i] != 0);
        body.composeINT8(v[i]);
    }
    if (sent < cap)
        body.composeBYTE(0);
}

void CappedKickerRanksForms::parse(CommMsgParser& parser, std::vector<int8_t>& v, const char*)
{
    v.clear();
    while (v.size() < cap)
    {
        int8_t rank;
        parser.parseINT8(rank);
        if (rank == 0)
            break;
        v.push_back(rank);
    }
}
}
