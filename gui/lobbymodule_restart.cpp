#include "gui/lobbymodule.h"

#include "gui/wyxpoker.h"
#include "plib/perror.h"

bool LobbyModule::restart()
{
    if (!lobbyFrame)
        throw PAssert("", "gui/LobbyModule", 1551);
    return AppModule::instance().reconstructDialog(lobbyFrame);
}
