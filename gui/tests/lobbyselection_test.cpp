#include <string>

#include <gtest/gtest.h>

#include "gui/lobbyselection.h"

namespace
{
// A selection of the section and tab with the named lobby shown.
struct Shown
{
    int32_t section = 0;
    int32_t tab = 0;
    int32_t tourneyList = 0;
    int32_t lotteryGame = -1;
    const char* lobby = "";

    LobbySelection selection() const
    {
        LobbySelection s;
        s.section = section;
        s.tab = tab;
        s.tourneyList = tourneyList;
        s.lotteryGame = lotteryGame;
        const std::string name = lobby;
        s.knockOutSitGoLobby = name == "ko-sitgo";
        s.knockOutTournLobby = name == "ko-tourn";
        s.vantryLobby = name == "vantry";
        s.vantryTournList = name == "vantry-list";
        return s;
    }
};

std::string nameOf(bool playMoney, bool sitGo, bool knockOut, const LobbySelection* selection)
{
    PString out;
    composeLobbyViewName(out, playMoney, sitGo, knockOut, selection);
    return out.c_str();
}

const std::string suffix = "?action=registration-success";
}

TEST(LobbyViewName, FromTheTournamentLobbyTheKindOfTournamentDecides)
{
    struct Row
    {
        bool playMoney, sitGo, knockOut;
        std::string name;
    };
    const Row rows[] = {
        {true, true, true, "PM/tournament_lobby/sit&ko" + suffix},
        {false, false, true, "RM/tournament_lobby/ko_tournament" + suffix},
        {false, true, false, "RM/tournament_lobby/sit&go" + suffix},
        {true, false, false, "PM/tournament_lobby/tournament" + suffix},
    };
    for (const Row& row : rows)
        EXPECT_EQ(nameOf(row.playMoney, row.sitGo, row.knockOut, nullptr), row.name);
}

TEST(LobbyViewName, FromTheLobbyTheFirstMatchingPlaceDecides)
{
    struct Row
    {
        Shown shown;
        bool sitGo;
        std::string name; // after "RM/"
    };
    const Row rows[] = {
        {{2, 6}, false, "all_games/events" + suffix},
        {{2, 9, 0, -1, "ko-sitgo"}, true, "all_games/events" + suffix},
        {{2, 3, 0, -1, "ko-sitgo"}, false, "all_games/ko/sit&ko" + suffix},
        {{1, 2, 1, -1, "ko-sitgo"}, false, "quick_seat/tourney/sit&ko" + suffix},
        {{2, 12}, false, "all_games/voltaro" + suffix},
        {{1, 6}, true, "quick_seat/voltaro" + suffix},
        {{1, 12}, false, suffix},
        {{2, 4, 0, -1, "ko-tourn"}, true, "all_games/ko/sit&ko" + suffix},
        {{2, 4, 0, -1, "ko-tourn"}, false, "all_games/ko/ko_tournaments" + suffix},
        {{1, 2, 2, -1, "ko-tourn"}, true, "quick_seat/tourney/sit&ko" + suffix},
        {{1, 2, 2, -1, "ko-tourn"}, false, "quick_seat/tourney/ko_tournaments" + suffix},
        {{2, 3, 0, -1, "vantry"}, true, "all_games/zuda_dod_idozi" + suffix},
        {{1, 0, 0, -1, "vantry"}, false, "quick_seat/zuda_dod_idozi" + suffix},
        {{2, 4, 0, -1, "vantry-list"}, true, "all_games/zuda_dod_idozi" + suffix},
        {{2, 4, 0, -1, "vantry-list"}, false, "all_games/zuda_dod_idozi/tournament" + suffix},
        {{1, 0, 0, -1, "vantry-list"}, true, "quick_seat/zuda_dod_idozi" + suffix},
        {{1, 0, 0, -1, "vantry-list"}, false, "quick_seat/zuda_dod_idozi/tournament" + suffix},
        {{2, 3}, true, "all_games/sit&go" + suffix},
        {{2, 7, 0, 0}, true, "all_games/rallo/hold'em"},
        {{2, 7, 0, 1}, true, "all_games/rallo/omaha"},
        {{2, 7, 0, 2}, true, "all_games/rallo/max"},
        {{2, 7, 0, 3}, true, "all_games/rallo/observe"},
        {{2, 7, 0, 4}, true, "all_games/rallo/hold'em"},
        {{2, 7, 0, 5}, true, "all_games/rallo/omaha"},
        {{2, 7, 0, 6}, true, "all_games/rallo/max"},
        {{2, 7, 0, 7}, true, "all_games/rallo/observe"},
        {{2, 7, 0, 8}, true, "all_games/rallo/hold'em"},
        {{2, 7, 0, 200}, true, "all_games/rallo/hold'em"},
        {{2, 7, 0, -1}, true, suffix},
        {{2, 4}, false, "all_games/tourney" + suffix},
        {{1, 2, 1}, true, "quick_seat/tourney/sit&go" + suffix},
        {{1, 4, 0, 3}, true, "quick_seat/rallo/observe"},
        {{1, 4, 0, -1}, true, suffix},
        {{1, 2, 2}, false, "quick_seat/tourney/scheduled_tournaments" + suffix},
        {{1, 2, 0}, false, suffix},
        {{3, 0}, true, "favorities/sit&go" + suffix},
        {{3, 0}, false, "favorities/tournaments" + suffix},
        {{3, 4, 0, -1, "ko-sitgo"}, false, "quick_seat/tourney/sit&ko" + suffix},
        {{2, 1}, false, suffix},
        {{0, 0}, false, suffix},
    };
    for (const Row& row : rows) {
        const LobbySelection selection = row.shown.selection();
        SCOPED_TRACE(std::to_string(row.shown.section) + "/" + std::to_string(row.shown.tab) + " " + row.shown.lobby +
                     " game " + std::to_string(row.shown.lotteryGame) + (row.sitGo ? " sit-and-go" : ""));
        EXPECT_EQ(nameOf(false, row.sitGo, false, &selection), "RM/" + row.name);
    }
    const LobbySelection favourites = Shown{3, 0}.selection();
    EXPECT_EQ(nameOf(true, true, true, &favourites), "PM/favorities/sit&go" + suffix);
}
