#include "gui/wyxpoker.h"

#include <algorithm>
#include <cstring>

#include "engine/fileutils.h"
#include "gui/hotkeycontainer.h"
#include "gui/lobbymodule.h"
#include "gui/tableframe.h"
#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/ptime.h"

namespace
{
const char* const sourceName = "gui/WyxPoker.cpp";
// The lobby's signal for a change of the home games.
constexpr int32_t lobbyHomeGamesSignal = 19;
constexpr uint8_t kindOrdinary = 3;
constexpr uint8_t kindPool = 6;
constexpr int32_t reportKindError = 3;

bool isEmpty(const PString& text)
{
    return !*text.c_str();
}

bool sameServerObject(const Table& table, const TableAddress& address)
{
    return strcmp(table.serverObjectName(), address.serverObject.c_str()) == 0;
}

// Shows a window found again and hands it a new seat reservation.
Table* reuse(Table* table, uint32_t seatReservationKey)
{
    table->show(true);
    if (seatReservationKey != 0)
        table->setSeatReservationKey(seatReservationKey);
    return table;
}
}

void AppModule::closeTableWindowsNow()
{
    std::vector<Table*> tables;
    tables.swap(ownTables);
    collectTournTables(tables);
    tournGroups.clear();
    for (Table* table : tables)
        delete table->getFrame();
}

void AppModule::readTableOpenLimits()
{
    controlTables = static_cast<uint32_t>(getAppIniInt("open", "controlTables", 30));
    controlTime = static_cast<uint32_t>(getAppIniInt("open", "controlTime", 2));
}

void AppModule::setTableLimits(uint32_t first, uint32_t second)
{
    tableLimits[0] = first;
    tableLimits[1] = second;
}

bool AppModule::runGuarded(const char* operation, const char* captionKey, const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (const PError& err) {
        PLog("catch '%s' in AppModule::%s()", err.message(), operation);
    } catch (...) {
        PLog("catch ... in AppModule::%s()", operation);
    }
    report("TXTCLI_Low_System_Resources", captionKey, DialogParentReference(), reportKindError, 0);
    return false;
}

Table* AppModule::createGuarded(const char* operation, const std::function<Table*()>& create)
{
    Table* table = nullptr;
    runGuarded(operation, "TXTCLI_Table_Initialization_Failed", [&] { table = create(); });
    return table;
}

// The game engine's application comes with the engine table view; without it no engine table opens.
Table* AppModule::createEngineTable(const TableInfo&, bool)
{
    PLog("Cocos application instance is null FileContext=%s", currentFileUtilsContext().c_str());
    reportToTopMost(CliMsgIdOrString::literal("Please restart your client."),
                    CliMsgIdOrString::literal("An error has occurred."), reportKindError, 0, 0);
    return nullptr;
}

Table* AppModule::createTableWindow(const TableInfo& info, bool show)
{
    if (!lobbyModule)
        throw PAssert("", sourceName, 2148);
    const bool lobbyActive = lobbyModule->isLobbyWindowActive();
    Table* table = nullptr;
    if (info.kind() == TableInfo::kindEngine) {
        table = createEngineTable(info, show);
    } else {
        auto frame = std::make_unique<TableFrame>(info);
        if (!frame->createWindow(info.neighbourViewHandle, show))
            return nullptr;
        table = &frame.release()->getTable();
    }
    if (table && isTournKindSet(info.reasonCode))
        minimizeLobbyLater(lobbyActive);
    return table;
}

void AppModule::tellHotKeysOpened(Table* table)
{
    if (HotKeyContainer* hotKeys = HotKeyContainer::instance())
        hotKeys->windowEvent(table->getViewHandle(), HotKeyContainer::eventTableOpened);
}

void AppModule::registerOwnTable(Table* table)
{
    ownTables.push_back(table);
    tellHotKeysOpened(table);
}

void AppModule::recordTableOpening()
{
    tableOpenTimes.push_back(getSystemTicksMs());
    while (tableOpenTimes.size() > controlTables)
        tableOpenTimes.pop_front();
}

Table* AppModule::createTable(const TableAddress& address, uint32_t seatReservationKey,
                              const ObjectCreateReason& reason, uint64_t tableId, uint8_t gameType, uint8_t seatClass,
                              uint32_t tableType, bool show)
{
    return createGuarded("createTable", [&]() -> Table* {
        for (Table* table : ownTables)
            if (sameServerObject(*table, address))
                return reuse(table, seatReservationKey);
        TableInfo info;
        info.kindWord = kindOrdinary | uint64_t(seatClass) << 8 | uint64_t(gameType) << 16 |
                        uint64_t(static_cast<uint32_t>(tableId)) << 32;
        info.soundOn = getUserOption("Sound") != 0;
        info.seatReservationKey = seatReservationKey;
        info.reasonCode = reason.code;
        info.reasonFlag = static_cast<uint8_t>(reason.second);
        info.address = address;
        info.tableType = tableType;
        Table* table = createTableWindow(info, show);
        if (!table)
            return nullptr;
        registerOwnTable(table);
        recordTableOpening();
        return table;
    });
}

Table* AppModule::findOrCreateTable(const TableAddress& address, uint32_t seatReservationKey,
                                    const ObjectCreateReason& reason, uint64_t tableId, uint8_t gameType,
                                    uint8_t seatClass, uint32_t tableType, bool show)
{
    Table* found = tableId != 0 ? findTable(tableId, tableType) : findTableByName(address, tableType);
    if (found)
        return reuse(found, seatReservationKey);
    if (getTableOpenDelay() != 0 || ownTables.size() >= maxOwnTables)
        return nullptr;
    return createTable(address, seatReservationKey, reason, tableId, gameType, seatClass, tableType, show);
}

uint32_t AppModule::getTableOpenDelay() const
{
    if (tableOpenTimes.empty() || tableOpenTimes.size() < controlTables)
        return 0;
    // Unsigned 32-bit tick arithmetic: the difference stays right across the wrap.
    const uint32_t elapsed = getSystemTicksMs() - tableOpenTimes.front();
    const uint32_t window = controlTime * 60000u;
    return elapsed < window ? window - elapsed : 0;
}

Table* AppModule::createReplayTable(const TableAddress& address, uint32_t fallbackId, const uint32_t values[4],
                                    bool show)
{
    return createGuarded("createReplayTable", [&]() -> Table* {
        for (Table* table : ownTables)
            if (sameServerObject(*table, address)) {
                table->show(true);
                return table;
            }
        TableInfo info;
        info.kindWord = values[1] != 0 ? kindOrdinary | (uint64_t(values[1]) << 32 | uint64_t(values[2] & 0xff) << 24)
                                       : kindOrdinary | uint64_t(fallbackId) << 32;
        info.soundOn = getUserOption("Sound") != 0;
        info.address = address;
        std::copy(values, values + 4, info.values);
        info.tableType = tableTypeReplay;
        Table* table = createTableWindow(info, show);
        if (table)
            registerOwnTable(table);
        return table;
    });
}

void AppModule::removeTable(Table* table)
{
    // A closed window waits for nothing any more.
    attentionList.erase(std::remove_if(attentionList.begin(), attentionList.end(),
                                       [table](const auto& entry) { return entry.first == table; }),
                        attentionList.end());
    auto own = std::find(ownTables.begin(), ownTables.end(), table);
    if (own == ownTables.end()) {
        // A table of a group already gone (its window closed) still counts for the lobby's return.
        if (!removeTournTable(table) && tournGroups.empty())
            bringUpLobbyIfNoWindow(0);
        return;
    }
    ownTables.erase(own);
    bringUpLobbyIfNoWindow(table->isClubTable() ? table->getPublishedData().clubId : 0);
}

void AppModule::bringUpLobbyIfNoWindow(uint32_t clubId)
{
    if (LayoutManager::windowCount() != 0)
        return;
    if (clubId != 0)
        logNotAvailableOnce("the club windows");
    lobbyVirtualAction();
}

bool AppModule::isWithinTableLimits(const Table& table) const
{
    if (table.isPlayMoney() || table.getTableType() != tableTypeOrdinary)
        return true;
    const bool byFirstLimit = authLevel < 1 || (userFlags & userFlagNameNotRemembered) != 0;
    if (!byFirstLimit && ((accountFlags & 0x80) != 0 || table.isUserSeated()))
        return true;
    // Real-money windows: own windows of type 0 and every tournament window.
    size_t count = 0;
    for (const Table* own : ownTables)
        if (own->getTableType() == tableTypeOrdinary && (byFirstLimit || !own->isUserSeated()))
            ++count;
    for (const TournGroup& group : tournGroups)
        for (const Table* tourn : group.tables)
            if (byFirstLimit || !tourn->isUserSeated())
                ++count;
    return count <= tableLimits[byFirstLimit ? 0 : 1];
}

Table* AppModule::findAnyTable(const std::function<bool(const Table&)>& match) const
{
    for (Table* table : ownTables)
        if (match(*table))
            return table;
    for (const TournGroup& group : tournGroups)
        for (Table* table : group.tables)
            if (match(*table))
                return table;
    return nullptr;
}

void AppModule::forEachTable(const std::function<void(Table*)>& call) const
{
    for (Table* table : std::vector<Table*>(ownTables))
        call(table);
    std::vector<Table*> tourn;
    collectTournTables(tourn);
    for (Table* table : tourn)
        call(table);
}

Table* AppModule::findTable(uint64_t tableId, uint32_t tableType) const
{
    return findAnyTable(
        [=](const Table& table) { return table.getTableId() == tableId && table.getTableType() == tableType; });
}

Table* AppModule::findTableByName(const TableAddress& address, uint32_t tableType) const
{
    return findAnyTable(
        [&](const Table& table) { return sameServerObject(table, address) && table.getTableType() == tableType; });
}

size_t AppModule::countReplayTables() const
{
    return std::count_if(ownTables.begin(), ownTables.end(),
                         [](const Table* table) { return table->getTableType() == tableTypeReplay; });
}

void AppModule::activateTable(Table* table)
{
    activateTableWindow(table);
}

bool AppModule::activateTableById(uint64_t tableId)
{
    Table* table = findTable(tableId, tableTypeOrdinary);
    if (table)
        activateTable(table);
    return table != nullptr;
}

void AppModule::postTableSignal(Table* table, int32_t code, const PString& argument)
{
    if (!table->isAttached())
        return;
    HtmlSignalMessage* msg = new TableSignalMessage(code, argument);
    table->postMessage(&msg);
}

void AppModule::notifyAllTables(int32_t code, const PString& argument)
{
    forEachTable([&](Table* table) { postTableSignal(table, code, argument); });
}

void AppModule::notifyReplayTables(int32_t code, const PString& argument)
{
    for (Table* table : ownTables)
        if (table->getTableType() == tableTypeReplay)
            postTableSignal(table, code, argument);
}

std::pair<Table*, uint8_t> AppModule::createVezovTable(const TableGameDescr& descr, uint32_t poolEntry,
                                                       const TableAddress& address, const ObjectCreateReason& reason,
                                                       uint32_t tableType, bool show)
{
    uint8_t clubTableFlag = 0;
    Table* made = createGuarded("createVezovTable", [&]() -> Table* {
        const bool addressGiven = !isEmpty(address.server) && !isEmpty(address.serverObject);
        Table* poolWindow = nullptr;
        for (Table* table : std::vector<Table*>(ownTables)) {
            if (!poolWindow && table->getPoolId() != 0 && table->getPoolId() == descr.id &&
                table->getPoolEntry() == poolEntry) {
                poolWindow = table;
                if (!sameServerObject(*table, address)) {
                    clubTableFlag = table->isClubTable() ? 1 : 0;
                    if (addressGiven)
                        table->resit(address);
                }
                if (show)
                    table->show(true);
                continue;
            }
            // Another window of the table the pool now seats the user at closes.
            if (addressGiven && table != poolWindow && sameServerObject(*table, address))
                postTableSignal(table, tableSignalClose, "");
        }
        if (poolWindow)
            return poolWindow;
        TableInfo info;
        info.kindWord = kindPool | uint64_t(descr.seatClass) << 8 | uint64_t(descr.gameType) << 16 |
                        uint64_t(poolEntry & 0xff) << 24 | uint64_t(descr.id) << 32;
        info.soundOn = getUserOption("Sound") != 0;
        info.reasonCode = reason.code;
        info.reasonFlag = static_cast<uint8_t>(reason.second);
        info.address = address;
        info.values[1] = descr.id;
        info.values[2] = poolEntry;
        info.flagByte1 = 1;
        info.tableType = tableType;
        Table* table = createTableWindow(info, show);
        if (!table)
            return nullptr;
        registerOwnTable(table);
        recordTableOpening();
        return table;
    });
    return {made, made ? clubTableFlag : uint8_t(0)};
}

Table* AppModule::findPoolTable(uint32_t poolId, uint32_t poolEntry) const
{
    for (Table* table : ownTables)
        if ((poolId != 0 && table->getPoolId() == poolId && table->getPoolEntry() == poolEntry) ||
            (table->getPoolId() == poolId && table->getTableType() == tableTypePoolFromLobby))
            return table;
    return nullptr;
}

DialogParentReference AppModule::getPoolTableParent(uint32_t poolId, uint32_t poolEntry)
{
    Table* table = findPoolTable(poolId, poolEntry);
    return table ? table->getParentReference() : getActiveWindowParent();
}

DialogParentReference AppModule::getPoolParent(uint32_t poolId)
{
    for (Table* table : ownTables)
        if (table->getPoolId() == poolId)
            return table->getParentReference();
    return getActiveWindowParent();
}

void AppModule::sendPoolTableNotice(uint32_t poolId, uint32_t poolEntry, const PString& text)
{
    if (text.isEmpty())
        throw PAssert("", sourceName, 2512);
    if (Table* table = findPoolTable(poolId, poolEntry))
        postTableSignal(table, tableSignalNotice, text);
}

bool AppModule::reportPoolTableError(uint32_t poolId, uint32_t poolEntry, const CommMsgBody& errorBody,
                                     const char* text)
{
    Table* table = findPoolTable(poolId, poolEntry);
    if (table)
        table->reportPoolError(errorBody, text);
    return table != nullptr;
}

void AppModule::setClubTableValue(uint32_t clubId, uint32_t value)
{
    for (Table* table : ownTables)
        if (table->isClubTable())
            table->setAddressValue(clubId, value);
}

void AppModule::postHomeGamesChange()
{
    getLobbyModule().getSignal().postSignal(lobbyHomeGamesSignal, nullptr);
    notifyAllTables(tableSignalHomeGamesChange, "");
}

uint64_t AppModule::findTableView(uint64_t tableId) const
{
    Table* table = findAnyTable(
        [=](const Table& found) { return found.getTableId() == tableId && found.getTableType() != tableTypeReplay; });
    return table ? table->getViewHandle() : 0;
}

Table* AppModule::openTableAndSit(const TableAddress& address, const ObjectCreateReason& reason, uint64_t tableId,
                                  uint8_t gameType, uint8_t seatClass, int32_t seat, bool flag)
{
    Table* table = tableId != 0 ? findTable(tableId, tableTypeOrdinary) : nullptr;
    if (!table)
        table = findAnyTable([&](const Table& found) { return sameServerObject(found, address); });
    if (table) {
        table->requestSeat(seat, false, 0);
        return table;
    }
    table = findOrCreateTable(address, 0, reason, tableId, gameType, seatClass, tableTypeOrdinary, true);
    if (table)
        table->requestSeat(seat, flag, 0);
    return table;
}

Table* AppModule::openTableAndSitEx(const TableAddress& address, const ObjectCreateReason& reason, uint64_t tableId,
                                    int32_t seat, uint64_t opaque, bool show)
{
    Table* table = tableId != 0 ? findTable(tableId, tableTypeOrdinary) : nullptr;
    if (!table)
        table = findOrCreateTable(address, 0, reason, tableId, 0, 0, tableTypeOrdinary, show);
    if (table)
        table->requestSeat(seat, false, opaque);
    return table;
}

void AppModule::notifyTableByData(const TablePublishedData* data, int32_t code, const PString& argument)
{
    if (Table* table = findAnyTable([data](const Table& found) { return &found.getPublishedData() == data; }))
        postTableSignal(table, code, argument);
}

void AppModule::onTableSitReply(uint64_t)
{
    getLobbyModule();
    logNotAvailableOnce("the lobby's table preview");
}
