// What the facade and its utilities read of the module: lists and finds of the open dialogs by
// dialog id, the current time.
#include "gui/wyxpoker.h"

#include "gui/dialog.h"

namespace
{
template<class Registry, class Keep>
bool listDialogs(const Registry& registry, std::list<Dialog*>& out, int32_t dialogId, Keep keep)
{
    out.clear();
    for (const auto& [dialog, parent] : registry)
        if (dialog->getDialogId() == dialogId && keep(parent))
            out.push_back(dialog);
    return !out.empty();
}
}

bool AppModule::listDialogsOfType(std::list<Dialog*>& out, int32_t dialogId) const
{
    return listDialogs(liveDialogs, out, dialogId, [](const DialogParentReference&) { return true; });
}

bool AppModule::listDialogsOfType(std::list<Dialog*>& out, const DialogParentReference& parent,
                                  int32_t dialogId) const
{
    const DialogParent* owner = parent.getTarget();
    return listDialogs(liveDialogs, out, dialogId,
                       [owner](const DialogParentReference& opener) { return opener.getTarget() == owner; });
}

Dialog* AppModuleFacade::findDialog(const DialogParentReference& parent, int32_t dialogId)
{
    return AppModule::instance().findDialog(parent, dialogId);
}

size_t AppModuleFacade::findDialogsById(int32_t dialogId, std::vector<Dialog*>& out)
{
    return AppModule::instance().collectDialogsById(dialogId, out);
}

int64_t AppModule::getCurrentTime() const
{
    return wallClockSeconds();
}
