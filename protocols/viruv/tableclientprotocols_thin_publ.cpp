#include "protocols/viruv/tableclientprotocols_thin_publ.h"

#include "protocols/thinatfwalkers.h"

template struct Atf::ThinStruct<TableClientProtocols::HappyHourInfoPublMsg, Atf::NestedBodyWithDefault>;
template struct Atf::ThinStruct<TableClientProtocols::PublTableInfo>;
template struct Atf::ThinStruct<TableClientProtocols::PublHand>;
template struct Atf::ThinStruct<TableClientProtocols::PublPots>;
template struct Atf::ThinStruct<TableClientProtocols::PublSeat>;
template struct Atf::ThinStruct<TableClientProtocols::PublUser>;
template struct Atf::ThinStruct<TableClientProtocols::PublPlayerCard>;
template struct Atf::ThinStruct<TableClientProtocols::PublPlayerCards>;
template struct Atf::ThinStruct<TableClientProtocols::PublBoard>;
template struct Atf::ThinStruct<TableClientProtocols::PublAllBoards>;
template struct Atf::ThinStruct<TableClientProtocols::PublSubscribers>;
template struct Atf::ThinStruct<TableClientProtocols::PublAutoDeal>;
template struct Atf::ThinStruct<TableClientProtocols::PowerRef, Atf::NestedBody>;
template struct Atf::ThinStruct<TableClientProtocols::PublPowerPlayerCard, Atf::NestedBody>;
template struct Atf::ThinStruct<TableClientProtocols::PublPowerPlayerCards>;
template struct Atf::ThinStruct<TableClientProtocols::PowerEntry, Atf::NestedBody>;
template struct Atf::ThinStruct<TableClientProtocols::PublPowerSettings>;
template struct Atf::ThinStruct<TableClientProtocols::PublCarryOver>;
template struct Atf::ThinStruct<TableClientProtocols::BoardCardChange, Atf::NestedBody>;
template struct Atf::ThinStruct<TableClientProtocols::BoardCardPowers, Atf::NestedBody>;
template struct Atf::ThinStruct<TableClientProtocols::PublBoardCardChanges>;
template struct Atf::ThinStruct<TableClientProtocols::PublMana>;
template struct Atf::ThinStruct<TableClientProtocols::PublSilence>;
template struct Atf::ThinStruct<TableClientProtocols::PublTokens>;
template struct Atf::ThinStruct<TableClientProtocols::PublCloakedSeats>;
template struct Atf::ThinStruct<TableClientProtocols::SeatVisibility>;
template struct Atf::ThinStruct<TableClientProtocols::SensedCard, Atf::NestedBody>;
template struct Atf::ThinStruct<TableClientProtocols::PublVisibility>;
template struct Atf::ThinStruct<TableClientProtocols::PublPowerStatus>;
template struct Atf::ThinStruct<TableClientProtocols::PowerCardRef, Atf::NestedBody>;
template struct Atf::ThinStruct<TableClientProtocols::PublPowerCards>;
template struct Atf::ThinStruct<TableClientProtocols::PublPowerParam>;
template struct Atf::ThinStruct<TableClientProtocols::PublPosition>;

namespace TableClientProtocols
{
void PublTableInfo::clear()
{
    Atf::ThinStruct<PublTableInfo>::clear();
    protocolVersion = tableDataProtocolVersion;
}
}
