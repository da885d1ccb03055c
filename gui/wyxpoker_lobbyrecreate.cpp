#include "gui/wyxpoker.h"

#include <vector>

#include "gui/appexit.h"
#include "gui/broadcaster.h"
#include "gui/dialog.h"
#include "gui/lobbymodule.h"
#include "plib/plog.h"

namespace
{
constexpr int32_t exitLobbyFrameRefused = -701;
constexpr int32_t exitLobbyModuleRefused = -709;
// The dialog kinds whose child dialogs a re-created lobby drops.
constexpr int32_t kindTournFrame = 2;
constexpr int32_t kindAdminChat = 3;
}

void AppModule::recreateLobbyWindow(const char* failureText, int32_t status)
{
    if (getLobbyModule().restart())
        return;
    PLog("%s", failureText);
    AppExit::exitApplication(status);
}

void AppModule::destroyChildDialogsOfFrames()
{
    std::vector<Dialog*> frames;
    for (const auto& entry : liveDialogs) {
        const int32_t kind = entry.first->getWindowKind();
        if (kind == kindTournFrame || kind == kindAdminChat)
            frames.push_back(entry.first);
    }
    for (Dialog* frame : frames)
        if (isDialogAlive(frame))
            destroyChildDialogs(frame->getParentReference(), nullptr);
}

void AppModule::recreateLobbyModule([[maybe_unused]] int32_t mode)
{
    closeParentlessDialogs();
    getLobbyModule();
    // The mode goes to the lobby's language switch, which comes with the lobby's own Parts.
    logNotAvailableOnce("the lobby's language switch");
    logNotAvailableOnce("the image caches");
    logNotAvailableOnce("the font caches");
    recreateLobbyWindow("failed to recreate lobby module", exitLobbyModuleRefused);
    destroyChildDialogsOfFrames();
    logNotAvailableOnce("the table windows' rebuild for new settings");
    logNotAvailableOnce("the platform's refresh steps");
    Broadcaster::instance().notifyLobbyModuleRecreated();
}

void AppModule::recreateLobbyFrame()
{
    closeParentlessDialogs();
    logNotAvailableOnce("the style-sheet templates");
    recreateLobbyWindow("failed to recreate lobby frame", exitLobbyFrameRefused);
    destroyChildDialogsOfFrames();
}

void AppModule::applyTimeZoneAndRecreateLobbyFrame([[maybe_unused]] bool flag)
{
    getLobbyModule();
    // The flag goes to the lobby's time-zone switch, which comes with the lobby's own Parts.
    logNotAvailableOnce("the lobby's time-zone switch");
    recreateLobbyFrame();
}
