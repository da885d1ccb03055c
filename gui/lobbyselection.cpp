#include "gui/lobbyselection.h"

namespace
{
using S = LobbySelection;

// A place in the lobby and its page names: the all-games form when the all-games section is
// shown, else the quick-seat form (null: as the all-games form); the sit-and-go forms replace them
// for a sit-and-go when given. A lottery name is followed by the game word and has no suffix.
struct ViewRow
{
    bool (*shown)(const LobbySelection&);
    const char* allGames;
    const char* quickSeat;
    const char* allGamesSitGo;
    const char* quickSeatSitGo;
    bool lottery;
};

// The first row shown decides.
const ViewRow viewRows[] = {
    {[](const S& s) { return s.isAllGamesTab(6) || s.isAllGamesTab(9); }, "all_games/events", nullptr, nullptr,
     nullptr, false},
    {[](const S& s) { return s.knockOutSitGoLobby; }, "all_games/ko/sit&ko", "quick_seat/tourney/sit&ko", nullptr,
     nullptr, false},
    {[](const S& s) { return s.isAllGamesTab(12) || s.isQuickSeatTab(6); }, "all_games/voltaro",
     "quick_seat/voltaro", nullptr, nullptr, false},
    {[](const S& s) { return s.knockOutTournLobby; }, "all_games/ko/ko_tournaments",
     "quick_seat/tourney/ko_tournaments", "all_games/ko/sit&ko", "quick_seat/tourney/sit&ko", false},
    {[](const S& s) { return s.vantryLobby; }, "all_games/zuda_dod_idozi", "quick_seat/zuda_dod_idozi", nullptr,
     nullptr, false},
    {[](const S& s) { return s.vantryTournList; }, "all_games/zuda_dod_idozi/tournament",
     "quick_seat/zuda_dod_idozi/tournament", "all_games/zuda_dod_idozi", "quick_seat/zuda_dod_idozi", false},
    {[](const S& s) { return s.isAllGamesTab(3); }, "all_games/sit&go", nullptr, nullptr, nullptr, false},
    {[](const S& s) { return s.isAllGamesTab(7) && s.lotteryGame >= 0; }, "all_games/rallo/", nullptr, nullptr,
     nullptr, true},
    {[](const S& s) { return s.isAllGamesTab(4); }, "all_games/tourney", nullptr, nullptr, nullptr, false},
    {[](const S& s) { return s.isQuickSeatTab(2) && s.tourneyList == S::tourneySitGo; }, "quick_seat/tourney/sit&go",
     nullptr, nullptr, nullptr, false},
    {[](const S& s) { return s.isQuickSeatTab(4) && s.lotteryGame >= 0; }, "quick_seat/rallo/", nullptr, nullptr,
     nullptr, true},
    {[](const S& s) { return s.isQuickSeatTab(2) && s.tourneyList == S::tourneyScheduled; },
     "quick_seat/tourney/scheduled_tournaments", nullptr, nullptr, nullptr, false},
    {[](const S& s) { return s.section == S::sectionFavourites; }, "favorities/tournaments", nullptr,
     "favorities/sit&go", nullptr, false},
};

// The lottery games by index; indices above 7 name hold'em.
const char* const lotteryGameWords[] = {"hold'em", "omaha", "max", "observe"};

const char* const registrationSuffix = "?action=registration-success";

const char* rowName(const ViewRow& row, bool allGames, bool sitGo)
{
    const char* quickSeat = row.quickSeat ? row.quickSeat : row.allGames;
    const char* name = allGames ? row.allGames : quickSeat;
    if (sitGo && row.allGamesSitGo) {
        const char* quickSeatSitGo = row.quickSeatSitGo ? row.quickSeatSitGo : row.allGamesSitGo;
        name = allGames ? row.allGamesSitGo : quickSeatSitGo;
    }
    return name;
}
}

void composeLobbyViewName(PString& out, bool playMoney, bool sitGo, bool knockOut, const LobbySelection* selection)
{
    out.append(playMoney ? "PM/" : "RM/");
    if (!selection) {
        out.append("tournament_lobby");
        if (sitGo)
            out.append(knockOut ? "/sit&ko" : "/sit&go");
        else
            out.append(knockOut ? "/ko_tournament" : "/tournament");
        out.append(registrationSuffix);
        return;
    }
    for (const ViewRow& row : viewRows) {
        if (!row.shown(*selection))
            continue;
        out.append(rowName(row, selection->section == S::sectionAllGames, sitGo));
        if (row.lottery) {
            const int32_t game = selection->lotteryGame;
            out.append(game > 7 ? lotteryGameWords[0] : lotteryGameWords[game % 4]);
            return;
        }
        break;
    }
    out.append(registrationSuffix);
}
