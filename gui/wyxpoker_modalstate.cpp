#include "gui/wyxpoker.h"

void AppModule::setModalState(bool)
{
    // The lobby window's dimming comes with the lobby frame.
    if (lobbyModule)
        logNotAvailableOnce("the lobby window's modal state");
}
