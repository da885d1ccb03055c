#include "gui/wyxpoker.h"

#include <algorithm>

#include "gui/dialog.h"
#include "gui/table.h"
#include "plib/perror.h"
#include "plib/plog.h"

namespace
{
// Whether the keep list (ended by 0) keeps a dialog of that id.
bool kept(const int32_t* keep, int32_t dialogId)
{
    for (; *keep != 0; ++keep) {
        if (*keep == dialogId)
            return true;
        if (*keep == AppModule::keepListMarker && (dialogId == 0 || dialogId > AppModule::keepListMarker))
            return true;
    }
    return false;
}
}

void AppModule::destroyDialogsWhere(const std::function<bool(const Dialog&, const DialogParentReference&)>& picked)
{
    for (bool destroyed = true; destroyed;) {
        destroyed = false;
        for (const auto& [dialog, parent] : liveDialogs) {
            if (picked(*dialog, parent)) {
                Dialog* gone = dialog;
                destroyDialog(gone);
                delete gone;
                destroyed = true;
                break;
            }
        }
    }
}

void AppModule::destroyChildDialogs(const DialogParentReference& parent, const int32_t* keep)
{
    destroyDialogsWhere([&](const Dialog& dialog, const DialogParentReference& reference) {
        return reference == parent && !(keep && kept(keep, dialog.getDialogId()));
    });
}

Dialog* AppModule::findParentDialog(DialogParentReference& parent)
{
    if (!parent.isAlive())
        parent = getLobbyParentReference();
    for (auto it = liveDialogs.rbegin(); it != liveDialogs.rend(); ++it)
        if (it->second == parent)
            return it->first;
    return nullptr;
}

void AppModule::restoreDialogsAfterLobbyRecreation()
{
    std::vector<Dialog*> inPlace;
    std::vector<Dialog*> overTopMost;
    for (const auto& entry : liveDialogs) {
        const int32_t kind = entry.first->getRecreationKind();
        if (kind == recreateInPlace)
            inPlace.push_back(entry.first);
        else if (kind == recreateOverTopMost)
            overTopMost.push_back(entry.first);
    }
    for (Dialog* dialog : inPlace) {
        if (!isDialogAlive(dialog))
            continue; // went with a dialog rebuilt before it
        const DialogParentReference own = dialog->getParentReference();
        destroyDialogsWhere([&](const Dialog&, const DialogParentReference& parent) {
            return own.isAlive() ? parent.getTarget() == dialog : !parent.isAlive();
        });
        if (!reconstructDialog(dialog))
            throw PAssert("", "gui/WyxPoker.cpp", 13897);
    }
    for (Dialog* dialog : overTopMost) {
        if (!isDialogAlive(dialog))
            continue;
        destroyDialog(dialog);
        if (!openTopMostDialog(dialog, 1, 0, 0)) {
            PLog("%s dialog could not be opened again", dialog->getTemplateId());
            delete dialog;
        }
    }
}

void AppModule::activateTableWindow(Table* table)
{
    DialogParentReference reference = table->getParentReference();
    Dialog* dialog = findParentDialog(reference);
    if (dialog && dialog->getImpl())
        dialog->getImpl()->show(6);
    else
        table->activate();
}

void AppModule::nextAttentionWindow()
{
    if (attentionList.empty())
        return;
    auto& [first, flags] = attentionList.front();
    if (getUserOption("PopupTables") != 0)
        activateTableWindow(first);
    if (flags != 0 && first->hasWindow())
        postTableSignal(first, tableSignalAttention, "");
}

void AppModule::addWindowFlags(Table* table, uint8_t flags, bool append)
{
    for (auto& entry : attentionList)
        if (entry.first == table) {
            entry.second |= flags;
            return;
        }
    if (attentionList.empty() && (!append || getUserOption("PopupTables") != 0))
        activateTableWindow(table);
    if (table->hasWindow() && flags == 1)
        postTableSignal(table, tableSignalAttention, "");
    if (append)
        attentionList.emplace_back(table, flags);
    else
        nextAttentionWindow();
}

void AppModule::removeAttentionWindow(Table* table)
{
    auto listed = std::find_if(attentionList.begin(), attentionList.end(),
                               [table](const auto& entry) { return entry.first == table; });
    if (listed != attentionList.end())
        attentionList.erase(listed);
    nextAttentionWindow();
}

bool AppModule::isWaitingForAttention(const Table* table) const
{
    return std::any_of(attentionList.begin(), attentionList.end(),
                       [table](const auto& entry) { return entry.first == table; });
}

void AppModule::activateMostUrgentTable()
{
    Table* urgent = nullptr;
    int64_t urgentLeft = INT64_MAX;
    for (const auto& entry : attentionList) {
        int32_t seconds = 0, milliseconds = 0;
        const int64_t left =
            entry.first->getActionTimeLeft(seconds, milliseconds) ? int64_t(seconds) * 1000 + milliseconds : INT64_MAX;
        if (!urgent || left < urgentLeft) {
            urgent = entry.first;
            urgentLeft = left;
        }
    }
    if (urgent)
        urgent->activate();
}
