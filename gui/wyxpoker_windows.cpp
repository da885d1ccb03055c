#include "gui/wyxpoker.h"

#include <algorithm>
#include <cstring>

#include "gui/lobbymodule.h"
#include "gui/tableframe.h"
#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/ptime.h"

namespace
{
const char* const sourceName = "gui/WyxPoker.cpp";
constexpr uint8_t kindOrdinary = 3;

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

Table* AppModule::createGuarded(const char* operation, const std::function<Table*()>& create)
{
    try {
        return create();
    } catch (const PError& err) {
        PLog("catch '%s' in AppModule::%s()", err.message(), operation);
    } catch (...) {
        PLog("catch ... in AppModule::%s()", operation);
    }
    report("TXTCLI_Low_System_Resources", "TXTCLI_Table_Initialization_Failed", DialogParentReference(), 3, 0);
    return nullptr;
}

Table* AppModule::createTableWindow(const TableInfo& info, bool show)
{
    if (!lobbyModule)
        throw PAssert("", sourceName, 2148);
    const bool lobbyActive = lobbyModule->isLobbyWindowActive();
    auto frame = std::make_unique<TableFrame>(info);
    if (!frame->createWindow(info.neighbourViewHandle, show))
        return nullptr;
    Table* table = &frame.release()->getTable();
    if (isTournKindSet(info.reasonCode))
        minimizeLobbyLater(lobbyActive);
    return table;
}

void AppModule::registerOwnTable(Table* table)
{
    ownTables.push_back(table);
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
        tableOpenTimes.push_back(getSystemTicksMs());
        while (tableOpenTimes.size() > controlTables)
            tableOpenTimes.pop_front();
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
    auto own = std::find(ownTables.begin(), ownTables.end(), table);
    if (own == ownTables.end())
        return;
    ownTables.erase(own);
    // A closed window waits for nothing any more.
    attentionList.erase(std::remove_if(attentionList.begin(), attentionList.end(),
                                       [table](const auto& entry) { return entry.first == table; }),
                        attentionList.end());
    if (LayoutManager::windowCount() == 0)
        lobbyVirtualAction();
}

bool AppModule::isWithinTableLimits(const Table& table) const
{
    if (table.isPlayMoney() || table.getTableType() != tableTypeOrdinary)
        return true;
    const bool byFirstLimit = authLevel < 1 || (userFlags & userFlagNameNotRemembered) != 0;
    if (!byFirstLimit && ((accountFlags & 0x80) != 0 || table.isUserSeated()))
        return true;
    size_t count = 0;
    for (const Table* own : ownTables)
        if (own->getTableType() == tableTypeOrdinary && (byFirstLimit || !own->isUserSeated()))
            ++count;
    return count <= tableLimits[byFirstLimit ? 0 : 1];
}

Table* AppModule::findTable(uint64_t tableId, uint32_t tableType) const
{
    for (Table* table : ownTables)
        if (table->getTableId() == tableId && table->getTableType() == tableType)
            return table;
    return nullptr;
}

Table* AppModule::findTableByName(const TableAddress& address, uint32_t tableType) const
{
    for (Table* table : ownTables)
        if (sameServerObject(*table, address) && table->getTableType() == tableType)
            return table;
    return nullptr;
}

size_t AppModule::countReplayTables() const
{
    return std::count_if(ownTables.begin(), ownTables.end(),
                         [](const Table* table) { return table->getTableType() == tableTypeReplay; });
}

bool AppModule::activateTableById(uint64_t tableId)
{
    Table* table = findTable(tableId, tableTypeOrdinary);
    if (table)
        table->show(true);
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
    for (Table* table : ownTables)
        postTableSignal(table, code, argument);
}

void AppModule::notifyReplayTables(int32_t code, const PString& argument)
{
    for (Table* table : ownTables)
        if (table->getTableType() == tableTypeReplay)
            postTableSignal(table, code, argument);
}
