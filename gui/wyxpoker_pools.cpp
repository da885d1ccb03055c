#include "gui/wyxpoker.h"

#include <algorithm>

#include "gui/lobbymodule.h"

namespace
{
// The lobby's waiting-list notice codes of the pool waiting entries.
constexpr int32_t poolListReplaced = 0;
constexpr int32_t poolEntryAdded = 4;
constexpr int32_t poolEntryRemoved = 5;
constexpr int32_t poolListEmptied = 6;

std::vector<AppModule::PoolWaitingEntry>::iterator findPool(std::vector<AppModule::PoolWaitingEntry>& entries,
                                                            uint32_t poolId)
{
    return std::find_if(entries.begin(), entries.end(),
                        [poolId](const AppModule::PoolWaitingEntry& known) { return known.poolId == poolId; });
}
}

void AppModule::notifyPoolWaitingChange(int32_t code, uint32_t poolId)
{
    if (lobbyModule)
        lobbyModule->onWaitingListChange(code, poolId);
}

void AppModule::setPoolWaiting(std::vector<PoolWaitingEntry>& entries)
{
    poolWaitingEntries.swap(entries);
    notifyPoolWaitingChange(poolListReplaced, 0);
}

void AppModule::updatePoolWaitingEntry(const PoolWaitingEntry& entry)
{
    auto found = findPool(poolWaitingEntries, entry.poolId);
    if (found != poolWaitingEntries.end()) {
        *found = entry;
        return;
    }
    poolWaitingEntries.push_back(entry);
    notifyPoolWaitingChange(poolEntryAdded, entry.poolId);
}

void AppModule::removePoolWaitingEntry(uint32_t poolId)
{
    auto found = findPool(poolWaitingEntries, poolId);
    if (found != poolWaitingEntries.end())
        poolWaitingEntries.erase(found);
    notifyPoolWaitingChange(poolEntryRemoved, poolId);
}

void AppModule::clearPoolWaiting()
{
    poolWaitingEntries.clear();
    notifyPoolWaitingChange(poolListEmptied, 0);
}
