#include "gui/wyxpoker.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <iterator>

#include "gui/lobbymodule.h"
#include "gui/simplesignal.h"
#include "gui/table.h"
#include "html/htmldialog.h"
#include "plib/perror.h"
#include "plib/plog.h"

namespace
{
const char* const sourceName = "gui/WyxPoker.cpp";

// Table kinds that seat the user by themselves; kind 11 follows the AutoSeat option.
constexpr uint32_t autoSeatKinds[] = {4, 6, 9, 12, 13, 14, 49, 50};
constexpr uint32_t optionalAutoSeatKind = 11;
// Tournament kinds whose window shows them as a set.
constexpr uint32_t tournSetKinds[] = {2, 3, 4, 7, 8, 15, 16, 17, 19, 20, 23, 37, 38, 45, 48, 49, 50, 54, 55, 57, 59};

constexpr int32_t attentionSoundId = 17;
constexpr int64_t attentionSoundGapSeconds = 30;
constexpr int32_t countdownFiredKind = 2;

template <size_t n>
bool listed(const uint32_t (&kinds)[n], uint32_t kind)
{
    return std::find(std::begin(kinds), std::end(kinds), kind) != std::end(kinds);
}
}

// Minimises the lobby window when the module's signal deletes it, some time after it was posted.
class LobbyFrameMinimizer
{
public:
    LobbyFrameMinimizer() = default;
    LobbyFrameMinimizer(const LobbyFrameMinimizer&) = delete;
    LobbyFrameMinimizer& operator=(const LobbyFrameMinimizer&) = delete;
    ~LobbyFrameMinimizer()
    {
        AppModule* module = AppModule::instanceOrNull();
        LobbyFrame* frame = module && module->lobbyModule ? module->lobbyModule->getLobbyFrame() : nullptr;
        if (frame && frame->getImpl())
            frame->getImpl()->show(3);
    }
};

void AppModule::collectSeatedTables(std::vector<Table*>& out) const
{
    forEachTable([&out](Table* table) {
        if (table->isUserSeated())
            out.push_back(table);
    });
}

void AppModule::collectTables(std::vector<Table*>& out, bool ownFlag, bool tournFlag) const
{
    if (ownFlag)
        out.insert(out.end(), ownTables.begin(), ownTables.end());
    if (tournFlag)
        collectTournTables(out);
}

bool AppModule::isSeatedAtTable(uint64_t tableId) const
{
    if (tableId == 0)
        return false;
    auto found = std::find_if(ownTables.begin(), ownTables.end(),
                              [tableId](const Table* table) { return table->getTableId() == tableId; });
    return found != ownTables.end() && (*found)->isUserSeated();
}

bool AppModule::isAutoSeatKind(uint32_t kind)
{
    if (kind == optionalAutoSeatKind)
        return getUserOption("AutoSeat") != 0;
    return listed(autoSeatKinds, kind);
}

bool AppModule::isTournKindSet(uint32_t kind)
{
    return listed(tournSetKinds, kind);
}

void AppModule::notifyLobbyWaitingList(int32_t, uint64_t)
{
    if (lobbyModule)
        logNotAvailableOnce("the lobby's waiting-list notice");
}

void AppModule::addWaitingList(uint64_t tableId)
{
    waitingListSet.insert(tableId);
    notifyLobbyWaitingList(1, tableId);
}

void AppModule::removeWaitingList(uint64_t tableId)
{
    waitingListSet.erase(tableId);
    notifyLobbyWaitingList(2, tableId);
}

void AppModule::clearWaitingList()
{
    waitingListSet.clear();
    notifyLobbyWaitingList(3, 0);
}

void AppModule::syncWaitingList(const std::vector<ServerWaitingEntry>& entries)
{
    const bool inStep = entries.size() == waitingListSet.size() + poolWaitingEntries.size() &&
                        std::all_of(entries.begin(), entries.end(), [this](const ServerWaitingEntry& entry) {
                            return entry.pool ? entry.id <= UINT32_MAX && isInPoolWaiting(static_cast<uint32_t>(entry.id))
                                              : waitingListSet.count(entry.id) != 0;
                        });
    if (inStep)
        return;
    logAndReportErrorText("waiting list is out of sync");
    waitingListSet.clear();
    for (const ServerWaitingEntry& entry : entries)
        if (!entry.pool)
            waitingListSet.insert(entry.id);
    notifyLobbyWaitingList(0, 0);
}

bool AppModule::isOnWaitingList(uint64_t tableId) const
{
    return tableId != 0 && waitingListSet.count(tableId) != 0;
}

bool AppModule::isInPoolWaiting(uint32_t poolId) const
{
    return std::any_of(poolWaitingEntries.begin(), poolWaitingEntries.end(),
                       [poolId](const PoolWaitingEntry& entry) { return entry.poolId == poolId; });
}

void AppModule::copyPoolWaiting(std::vector<PoolWaitingEntry>& out) const
{
    out = poolWaitingEntries;
}

bool AppModule::hasWaitingOrCountdown() const
{
    return !waitingListSet.empty() || !countdownTable.empty();
}

void AppModule::setCountdown(uint32_t id, int32_t count, uint32_t value)
{
    countdownTable[id] = Countdown{count, value};
    if (count > 0)
        startCountdownTimer();
}

void AppModule::removeCountdown(uint32_t id)
{
    countdownTable.erase(id);
}

void AppModule::addCountdownListener(CountdownListener* listener)
{
    countdownListeners.insert(listener);
}

void AppModule::removeCountdownListener(CountdownListener* listener)
{
    countdownListeners.erase(listener);
}

bool AppModule::tickCountdowns()
{
    bool running = false;
    for (auto& [id, countdown] : countdownTable) {
        if (countdown.remaining <= 0)
            continue;
        // A countdown without a value waits at 1 until it has one.
        if (countdown.remaining == 1 && countdown.value == 0) {
            running = true;
            continue;
        }
        if (--countdown.remaining == 0) {
            const std::set<CountdownListener*> listeners = countdownListeners;
            for (CountdownListener* listener : listeners)
                if (countdownListeners.count(listener))
                    listener->onCountdown(id, countdownFiredKind, countdown.value);
        }
        running = running || countdown.remaining > 0;
    }
    return running;
}

PString AppModule::lobbyVirtualQuery()
{
    if (!lobbyModule)
        throw PAssert("", sourceName, 1396);
    return PString(lobbyModule->className());
}

void AppModule::lobbyVirtualAction()
{
    if (!lobbyModule)
        return;
    LobbyFrame* frame = lobbyModule->getLobbyFrame();
    if (frame && frame->getImpl() && frame->getImpl()->visibleState() == 3)
        frame->getImpl()->show(2);
    lobbyModule->activateLobbyWindow();
}

void AppModule::minimizeLobbyLater(bool flag)
{
    if (!lobbyModule)
        throw PAssert("", sourceName, 1429);
    if (flag && getUserOption("MinimizeLobby") != 0)
        postToModuleSignal(new AsyncDeleteSignalMessage(new LobbyFrameMinimizer));
}

void AppModule::minimizeLobbyIfActive()
{
    if (!lobbyModule)
        throw PAssert("", sourceName, 1440);
    minimizeLobbyLater(lobbyModule->isLobbyWindowActive());
}

void AppModule::executeMenuCommand(const char*)
{
    if (!lobbyModule)
        throw PAssert("", sourceName, 1503);
    logNotAvailableOnce("the lobby's menu commands");
}

bool AppModule::isLobbyCapable(uint64_t)
{
    if (!lobbyModule)
        throw PAssert("", sourceName, 1514);
    // The lobby slice keeps no restricted state and no blocked capabilities yet.
    logNotAvailableOnce("the lobby's capability mask");
    return true;
}

void AppModule::lobbyNotify(int32_t)
{
    if (!lobbyModule)
        throw PAssert("", sourceName, 3670);
    logNotAvailableOnce("the lobby's notifications");
}

PString AppModule::getAppIniTheme(bool table)
{
    return getAppIniString("Theme", table ? "Table" : "Lobby", "");
}

EncIniFile::Section* AppModule::getUserIniThemes(bool create)
{
    return getUserIniSection("Themes", create);
}

void AppModule::playAttentionSound()
{
    const int64_t now = wallClockSeconds();
    if (lastAttentionSound != INT64_MIN && now - lastAttentionSound < attentionSoundGapSeconds &&
        now >= lastAttentionSound)
        return;
    lastAttentionSound = now;
    playSound(attentionSoundId);
}

void AppModule::playSound(int32_t)
{
    logNotAvailableOnce("sound channels");
}

int64_t AppModule::wallClockSeconds() const
{
    return static_cast<int64_t>(time(nullptr));
}

PString AppModule::getInstallParam() const
{
    for (const PNameValue& entry : systemInfoList)
        if (strcmp(entry.name.c_str(), "INSTALL") == 0)
            return entry.value;
    return PString();
}

void AppModule::logAndReportErrorText(const char* text)
{
    if (lobbyModule)
        logNotAvailableOnce("the lobby's report connection");
    PLog("%s", text ? text : "");
}
