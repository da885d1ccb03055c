#include "gui/wyxpoker.h"

#include <errno.h>

#include "gui/dialog.h"
#include "gui/lobbymodule.h"
#include "gui/simplesignal.h"
#include "html/htmldialog.h"
#include "plib/plog.h"

namespace
{
const char* const sourceName = "gui/WyxPoker.cpp";

// Rebuilds a dialog when the main loop deletes it, if the dialog still lives.
class _RestartDialogHelper
{
public:
    explicit _RestartDialogHelper(Dialog* dialog_) : life(dialog_), dialog(dialog_) {}
    // Runs long after the caller's stack is gone: an error of the rebuild is logged and the client
    // goes on; any other exception ends the process.
    ~_RestartDialogHelper()
    {
        AppModule* module = AppModule::instanceOrNull();
        if (!module || !life.isAlive() || !module->isDialogAlive(dialog))
            return;
        try {
            module->reconstructDialog(dialog);
        } catch (PError& err) {
            PLog("catch '%s' in restartDialog", err.message());
        }
    }

private:
    const DialogParentReference life;
    Dialog* const dialog;
};

template<class Registry>
bool holds(const Registry& registry, const Dialog* dialog)
{
    return registry.count(const_cast<Dialog*>(dialog)) != 0;
}
}

DialogParentReference AppModule::getLobbyParentReference()
{
    if (!lobbyModule)
        throw PAssert("", sourceName, 13809);
    return lobbyModule->getLobbyParentReference();
}

DialogParentReference AppModule::resolveParentReference(const DialogParentReference& ref)
{
    return ref.isAlive() ? ref : getLobbyParentReference();
}

bool AppModule::openDialog(Dialog* dialog, const DialogParentReference& parent, int32_t firstOption, uint8_t flags,
                           void* opaque, int32_t showMode, int32_t placement)
{
    const DialogParentReference resolved = resolveParentReference(parent);
    DialogParent* target = resolved.getTarget();
    if (!target)
        return false;
    std::unique_ptr<HtmlDialogCreateParam> param =
        target->createChildParam(firstOption, showMode, flags != 0, opaque, placement);
    if (!param)
        return false;
    return constructDialog(dialog, std::move(param), resolved);
}

bool AppModule::constructDialog(Dialog* dialog, std::unique_ptr<HtmlDialogCreateParam> param,
                                const DialogParentReference& parent)
{
    try {
        if (!dialogEngine || !dialogEngine->createWindow(dialog, std::move(param))) {
            PString text(dialog->getTemplateId());
            text.append(" dialog construction error");
            throw PSystemError(text.c_str(), errno);
        }
    } catch (PError& err) {
        PLog("%s", err.message());
        if (dialogEngine)
            dialogEngine->destroyDialog(dialog);
        return false;
    }
    liveDialogs.emplace(dialog, parent);
    parent.notifyChildOpened(dialog);
    return true;
}

bool AppModule::reconstructDialog(Dialog* dialog)
{
    try {
        if (!dialogEngine || !dialogEngine->rebuildDialog(dialog)) {
            PString text(dialog->getTemplateId());
            text.append(" dialog re-construction error");
            throw PSystemError(text.c_str(), errno);
        }
        return true;
    } catch (PError& err) {
        PLog("%s", err.message());
        if (dialogEngine)
            dialogEngine->destroyDialog(dialog);
        return false;
    }
}

bool AppModule::openTopMostDialog(Dialog* dialog, int32_t showMode, int32_t option, uint64_t opaque)
{
    if (!dialog)
        throw PAssert("", sourceName, 13760);
    auto param = std::make_unique<HtmlDialogCreateParam>();
    param->showKind = showMode == 1 || showMode == 3 || showMode == 4 ? showMode : 0;
    param->options = static_cast<uint32_t>(option);
    param->opaque = reinterpret_cast<void*>(static_cast<uintptr_t>(opaque));
    return constructDialog(dialog, std::move(param), DialogParentReference());
}

bool AppModule::initAndOpenDialog(Dialog* dialog, const DialogParentReference& parent, int32_t firstOption,
                                  uint8_t flags, void* opaque, int32_t placement)
{
    if (dialog->shouldOpen())
        return openDialog(dialog, parent, firstOption, flags, opaque, 1, placement);
    heldBackDialogs.emplace(dialog, parent);
    return true;
}

DialogParentReference AppModule::getActiveWindowParent()
{
    LobbyModule& lobby = getLobbyModule();
    lobby.activateLobbyWindow();
    return lobby.getLobbyParentReference();
}

bool AppModule::openDialogOverActiveWindow(Dialog* dialog, int32_t firstOption, uint8_t flags, int32_t showMode,
                                           int32_t placement)
{
    return openDialog(dialog, getActiveWindowParent(), firstOption, flags, nullptr, showMode, placement);
}

bool AppModule::destroyDialog(Dialog* dialog)
{
    if (heldBackDialogs.erase(dialog))
        return true;
    if (!holds(liveDialogs, dialog))
        return false;
    // The dialogs opened under this one go first, the walk starting again after each.
    for (bool found = true; found;) {
        found = false;
        for (const auto& entry : liveDialogs) {
            if (entry.first != dialog && entry.second.getTarget() == dialog) {
                Dialog* child = entry.first;
                destroyDialog(child);
                delete child;
                found = true;
                break;
            }
        }
    }
    auto live = liveDialogs.find(dialog);
    const DialogParentReference parent = live->second;
    liveDialogs.erase(live);
    if (!dialogEngine || !dialogEngine->destroyDialog(dialog)) {
        PString text(dialog->getTemplateId());
        text.append(" dialog destruction error");
        throw PSystemError(text.c_str(), 0);
    }
    parent.notifyChildClosed(dialog, 0);
    return true;
}

bool AppModule::isDialogAlive(const Dialog* dialog) const
{
    return dialog && (holds(liveDialogs, dialog) || holds(heldBackDialogs, dialog));
}

bool AppModule::isDialogHeldBack(const Dialog* dialog) const
{
    return dialog && holds(heldBackDialogs, dialog);
}

Dialog* AppModule::findDialogById(int32_t dialogId) const
{
    for (const auto& entry : liveDialogs)
        if (entry.first->getDialogId() == dialogId)
            return entry.first;
    return nullptr;
}

Dialog* AppModule::findDialog(const DialogParentReference& parent, int32_t dialogId)
{
    const DialogParent* owner = resolveParentReference(parent).getTarget();
    for (const auto& entry : liveDialogs)
        if (entry.first->getDialogId() == dialogId && entry.second.getTarget() == owner)
            return entry.first;
    return nullptr;
}

size_t AppModule::collectDialogsById(int32_t dialogId, std::vector<Dialog*>& out) const
{
    for (const auto& entry : liveDialogs)
        if (entry.first->getDialogId() == dialogId)
            out.push_back(entry.first);
    return out.size();
}

DialogParentReference AppModule::getDialogParent(const Dialog* dialog) const
{
    Dialog* key = const_cast<Dialog*>(dialog);
    if (auto it = liveDialogs.find(key); it != liveDialogs.end())
        return it->second;
    if (auto it = heldBackDialogs.find(key); it != heldBackDialogs.end())
        return it->second;
    return DialogParentReference();
}

AppModuleFacade& AppModuleFacade::instance()
{
    static AppModuleFacade facade;
    return facade;
}

Dialog* AppModuleFacade::openDialog(std::unique_ptr<Dialog>& dialog, const DialogParentReference& parent,
                                    int32_t firstOption, bool flag, void* opaque, int32_t showMode,
                                    const int32_t& placement)
{
    AppModule& module = AppModule::instance();
    if (!dialog || !module.openDialog(dialog.get(), parent, firstOption, flag, opaque, showMode, placement))
        return nullptr;
    return dialog.release();
}

Dialog* AppModuleFacade::initAndOpenDialog(std::unique_ptr<Dialog>& dialog, const DialogParentReference& parent,
                                           int32_t firstOption, bool flag, void* opaque, const int32_t& placement)
{
    AppModule& module = AppModule::instance();
    if (!dialog || !module.initAndOpenDialog(dialog.get(), parent, firstOption, flag, opaque, placement))
        return nullptr;
    return dialog.release();
}

Dialog* AppModuleFacade::openTopMostDialog(std::unique_ptr<Dialog>& dialog, int32_t showMode, int32_t option,
                                           uint64_t opaque)
{
    AppModule& module = AppModule::instance();
    if (!dialog || !module.openTopMostDialog(dialog.get(), showMode, option, opaque))
        return nullptr;
    return dialog.release();
}

bool AppModuleFacade::destroyDialogIfAlive(Dialog*& dialog)
{
    AppModule& module = AppModule::instance();
    return module.isDialogAlive(dialog) && module.destroyDialog(dialog);
}

bool AppModuleFacade::isDialogAlive(const Dialog* dialog)
{
    return AppModule::instance().isDialogAlive(dialog);
}

Dialog* AppModuleFacade::findDialogById(int32_t dialogId)
{
    return AppModule::instance().findDialogById(dialogId);
}

bool AppModule::bringDialogForward(Dialog* dialog)
{
    if (!dialog)
        return false;
    if (!dialog->getImpl())
        throw PAssert("", "html/htmldialog", 351);
    dialog->getImpl()->show(6);
    return true;
}

bool AppModuleFacade::activateDialogById(int32_t dialogId)
{
    return AppModule::bringDialogForward(AppModule::instance().findDialogById(dialogId));
}

void AppModuleFacade::restartDialog(SimpleDialog* dialog, bool later)
{
    AppModule& module = AppModule::instance();
    if (!dialog)
        return;
    if (!later) {
        module.reconstructDialog(dialog);
        return;
    }
    module.postToModuleSignal(new AsyncDeleteSignalMessage(new _RestartDialogHelper(dialog)));
}
