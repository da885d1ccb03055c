#include "gui/lobbymodule.h"

#include <cstdlib>
#include <string_view>

#include "gui/wyxpoker.h"
#include "plib/plog.h"

void LobbyModule::onWaitingListChange(int32_t code, uint32_t id)
{
    PLog("waiting list change %d %u", code, id);
}

void LobbyModule::closeWebForm(const char* text)
{
    static constexpr std::string_view completePrefix = "complete";
    static constexpr size_t idOffset = completePrefix.size() + 1; // the prefix and one separator
    const std::string_view view(text);
    const bool complete = view.starts_with(completePrefix);
    if (complete && view.size() <= idOffset)
        return;
    const int32_t dialogId = static_cast<int32_t>(strtol(complete ? text + idOffset : text, nullptr, 10));
    Dialog* dialog = AppModuleFacade::findDialogById(dialogId);
    if (!dialog)
        return;
    if (complete)
        dialog->notifyCompletion();
    if (AppModuleFacade::destroyDialogIfAlive(dialog))
        delete dialog;
}
