#include "gui/wyxpoker.h"

#include <algorithm>

#include "gui/dialog.h"
#include "gui/table.h"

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

void AppModule::destroyChildDialogs(const DialogParentReference& parent, const int32_t* keep)
{
    bool destroyed = true;
    while (destroyed) {
        destroyed = false;
        for (const auto& [dialog, reference] : liveDialogs) {
            if (reference == parent && !(keep && kept(keep, dialog->getDialogId()))) {
                Dialog* gone = dialog;
                destroyDialog(gone);
                delete gone;
                destroyed = true;
                break;
            }
        }
    }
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
