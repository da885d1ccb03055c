#ifndef protocols_lobby_pokerlobbyprotocols_thin_h_included
#define protocols_lobby_pokerlobbyprotocols_thin_h_included

#include <cstdint>

#include "protocols/thinatfstruct.h"

// The lobby root publication's counters of the room as a whole; each is the whole content of one leaf.

// How many tables the room can open in total and how many of them for the fast-fold pool game.
struct LobbyTableCapacity : Atf::ThinStruct<LobbyTableCapacity>
{
    int32_t tableCapTotal = 0;
    int32_t tableCapQuop = 0;

    static constexpr auto atfFields()
    {
        using M = LobbyTableCapacity;
        return std::tuple{Atf::field("tableCapTotal", &M::tableCapTotal), Atf::field("tableCapQuop", &M::tableCapQuop)};
    }
};

// The room's current totals; numVezov counts the fast-fold pool game's players.
struct LobbyCounts : Atf::ThinStruct<LobbyCounts>
{
    uint32_t numTables = 0;
    uint32_t numPlayers = 0;
    uint32_t numTourn = 0;
    uint32_t numVezov = 0;

    static constexpr auto atfFields()
    {
        using M = LobbyCounts;
        return std::tuple{Atf::field("numTables", &M::numTables), Atf::field("numPlayers", &M::numPlayers),
                          Atf::field("numTourn", &M::numTourn), Atf::field("numVezov", &M::numVezov)};
    }
};

extern template struct Atf::ThinStruct<LobbyTableCapacity>;
extern template struct Atf::ThinStruct<LobbyCounts>;

// The protocol's validation entry: it declares no message, so every name and id gives false.
bool validatePokerLobbyThinMessage(const char* protocol, uint32_t msgId, CommMsgParser& parser,
                                   AtfValidator* validator, PString& report);

#endif
