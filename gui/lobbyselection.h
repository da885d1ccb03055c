#ifndef gui_lobbyselection_h_included
#define gui_lobbyselection_h_included

#include <cstdint>

#include "plib/pstring.h"

// What the lobby window shows: the section, its tab and the lobbies of the tournament kinds.
struct LobbySelection
{
    enum : int32_t
    {
        sectionQuickSeat = 1,
        sectionAllGames = 2,
        sectionFavourites = 3,
    };
    // The quick-seat tournaments sub-tab's two lists.
    enum : int32_t
    {
        tourneySitGo = 1,
        tourneyScheduled = 2,
    };
    int32_t section = 0;
    // All games: the tab; quick seat: the sub-tab.
    int32_t tab = 0;
    // Quick seat, sub-tab 2: which tournament list.
    int32_t tourneyList = 0;
    // The lottery sit-and-go lobby's selected game, 0..7; -1 for none.
    int32_t lotteryGame = -1;
    bool knockOutSitGoLobby = false;
    bool knockOutTournLobby = false;
    bool vantryLobby = false;
    bool vantryTournList = false;

    bool isAllGamesTab(int32_t number) const { return section == sectionAllGames && tab == number; }
    bool isQuickSeatTab(int32_t number) const { return section == sectionQuickSeat && tab == number; }
};

// Appends the analytics page name of a tournament registration: "PM/" or "RM/", then the place it
// was made from, then "?action=registration-success" (not after the lottery forms). Without a
// selection the registration came from the tournament lobby.
void composeLobbyViewName(PString& out, bool playMoney, bool sitGo, bool knockOut, const LobbySelection* selection);

#endif
