#include "protocols/viruv/tableclientprotocols_thin_subscr.h"

#include "protocols/thinatfwalkers.h"

template struct Atf::ThinStruct<TableClientProtocols::PotWinner, Atf::NestedBody>;
template struct Atf::ThinStruct<TableClientProtocols::PowerBaseAttr, Atf::NestedBodyWithDefault>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SUBSCR_MOVETOPOT>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SUBSCR_MOVEFROMPOT>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SUBSCR_ACTION>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SUBSCR_DEALPLAYERCARDS>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SUBSCR_DEALBOARD>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SUBSCR_BEGINHAND>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SUBSCR_ENDHAND>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SUBSCR_MESSAGE>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SUBSCR_NEWGAME>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SUBSCR_MESSAGE2>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SUBSCR_I18N_MESSAGE>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SUBSCR_CHAT_BUBBLE>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SUBSCR_SET_RECORDING_PAUSE>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SUBSCR_ACTIVESEAT>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SUBSCR_DEALBOARD_RIT>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SUBSCR_DELAYED_TABLECLOSE>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SUBSCR_POWER_PLAY>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SUBSCR_POT_DISTRIBUTION>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_USER_MINI_CHAT_BROADCAST>;
template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SUBSCR_ANIMATION>;
template struct Atf::ThinStruct<TableClientProtocols::IndexedPlayerCard>;
template struct Atf::ThinStruct<TableClientProtocols::IndexedPlayerCards>;
template struct Atf::ThinStruct<TableClientProtocols::BoardCardNumber>;
template struct Atf::ThinStruct<TableClientProtocols::CardDiscardStep>;
template struct Atf::ThinStruct<TableClientProtocols::CardChoiceStep>;
template struct Atf::ThinStruct<TableClientProtocols::PowerCopyResult>;
template struct Atf::ThinStruct<TableClientProtocols::EffectPhase>;
template struct Atf::ThinStruct<TableClientProtocols::CardSenseResult>;
template struct Atf::ThinStruct<TableClientProtocols::PositionedCards>;
template struct Atf::ThinStruct<TableClientProtocols::ManaDrainResult>;
template struct Atf::ThinStruct<TableClientProtocols::BoardLayoutCards>;
template struct Atf::ThinStruct<TableClientProtocols::FlatBoardCard>;
template struct Atf::ThinStruct<TableClientProtocols::ChipsReturn, Atf::NestedBody>;
template struct Atf::ThinStruct<TableClientProtocols::ChipsReturnList>;
template struct Atf::ThinStruct<TableClientProtocols::MintResult>;
template struct Atf::ThinStruct<TableClientProtocols::ChaosCard, Atf::NestedBody>;
template struct Atf::ThinStruct<TableClientProtocols::ChaosCards>;
template struct Atf::ThinStruct<TableClientProtocols::PowerCardsDealt>;
template struct Atf::ThinStruct<TableClientProtocols::TableEventRecord>;
