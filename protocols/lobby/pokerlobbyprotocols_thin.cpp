#include "protocols/lobby/pokerlobbyprotocols_thin.h"

#include "protocols/thinatfwalkers.h"

template struct Atf::ThinStruct<LobbyTableCapacity>;
template struct Atf::ThinStruct<LobbyCounts>;

bool validatePokerLobbyThinMessage(const char*, uint32_t msgId, CommMsgParser& parser, AtfValidator* validator,
                                   PString& report)
{
    return Atf::validateThinMessage<>(msgId, parser, validator, report);
}
