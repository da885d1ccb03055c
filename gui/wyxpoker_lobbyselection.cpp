// The questions the application asks about what the lobby window shows.
#include "gui/wyxpoker.h"

#include "gui/lobbyselection.h"
#include "rovazuz2a/commurl.h"

namespace
{
// The lobby window's selection, or one that matches nothing while the window cannot tell.
LobbySelection currentSelection(AppModule& module)
{
    AppModule::getLobbyModule();
    LobbySelection selection;
    if (!module.getLobbySelection(selection))
        selection = LobbySelection();
    return selection;
}
}

bool AppModule::getLobbySelection(LobbySelection&)
{
    getLobbyModule();
    logNotAvailableOnce("the lobby window's selection");
    return false;
}

bool AppModule::lobbyStatusQuery()
{
    return currentSelection(*this).isAllGamesTab(1);
}

bool AppModule::isAllGamesTab2()
{
    return currentSelection(*this).isAllGamesTab(2);
}

bool AppModule::isAllGamesSitGo()
{
    return currentSelection(*this).isAllGamesTab(3);
}

bool AppModule::isAllGamesTourney()
{
    return currentSelection(*this).isAllGamesTab(4);
}

bool AppModule::isAllGamesEvents()
{
    const LobbySelection selection = currentSelection(*this);
    return selection.isAllGamesTab(6) || selection.isAllGamesTab(9);
}

bool AppModule::isFavourites()
{
    return currentSelection(*this).section == LobbySelection::sectionFavourites;
}

void AppModule::trackLobbyView(bool playMoney, bool sitGo, bool knockOut, bool fromTournLobby)
{
    PString name;
    if (fromTournLobby) {
        composeLobbyViewName(name, playMoney, sitGo, knockOut, nullptr);
    } else {
        // A selection the lobby window cannot tell would report a place the user was not in.
        LobbySelection selection;
        if (!getLobbySelection(selection))
            return;
        composeLobbyViewName(name, playMoney, sitGo, knockOut, &selection);
    }
    PString page;
    CommCgi::urlEncode(page, name.c_str());
    trackView(page.c_str(), nullptr, false);
}
