#include "gui/wyxpoker.h"

#include <algorithm>
#include <cstring>

#include "gui/table.h"
#include "gui/tableframe.h"
#include "gui/vizutournframe.h"
#include "gui/wyxpoker_signal.h"
#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commurl.h"

namespace
{
const char* const sourceName = "gui/WyxPoker.cpp";

// Open requests of createTourn: 1 to 5 open-table requests, 6 registration, 7 a table at an address,
// 8 the same-level flights; 0 and above 8 look for the player.
constexpr int32_t requestRegister = 6;
constexpr int32_t requestTableAt = 7;
constexpr int32_t requestFlights = 8;

// Window show modes of openTopMostDialog.
constexpr int32_t showModeShown = 1;
constexpr int32_t showModeMinimised = 3;
constexpr int32_t showModeHidden = 5;
// TournFrame::show kinds.
constexpr int32_t showWindow = 2;
constexpr int32_t showActive = 6;

constexpr uint32_t reasonOwnTable = 18;
constexpr uint32_t reasonPowerUpTable = 60;
constexpr uint32_t reasonShowPlayer = 39;
constexpr uint32_t reasonLotteryRequest = 59;
constexpr uint32_t tournFlagHidden = 0x80;
constexpr uint32_t gameFlagWindow = 1u << 20;
constexpr uint32_t flagWordWindow = 1u << 2;

bool inRange(uint32_t value, uint32_t low, uint32_t high)
{
    return value >= low && value <= high;
}

bool isLotteryWindow(const TournFrame& frame)
{
    return frame.isSynchronized() && frame.tournData().isLottery();
}

uint32_t clubOf(const TournFrame& frame)
{
    return frame.isSynchronized() ? frame.tournData().clubId : 0;
}

// The tournament data must be the window's own tournament's.
const TournLobbyData& dataOf(const TournFrame& frame)
{
    const TournLobbyData& data = frame.tournData();
    if (data.tournId != frame.getTournId())
        throw PAssert("", sourceName, 2343);
    return data;
}
}

AppModule::TournGroup* AppModule::findTournGroup(const TournFrame* frame)
{
    auto found = std::find_if(tournGroups.begin(), tournGroups.end(),
                              [frame](const TournGroup& group) { return group.frame == frame; });
    return found == tournGroups.end() ? nullptr : &*found;
}

AppModule::TournGroup* AppModule::findTournGroupById(uint32_t tournId)
{
    auto found = std::find_if(tournGroups.begin(), tournGroups.end(),
                              [tournId](const TournGroup& group) { return group.frame->getTournId() == tournId; });
    return found == tournGroups.end() ? nullptr : &*found;
}

TournFrame* AppModule::createTourn(const ObjectCreateReason& reason, const TournServerAddress& address,
                                   uint32_t tournId, const char* playerName, int32_t openRequest,
                                   int32_t creationValue, int32_t relatedTournId, const TableAddress& tableAddress,
                                   uint32_t gameFlags, uint32_t tournFlags, bool flag, const char* text,
                                   uint32_t flagWord, uint32_t chainValue)
{
    TournFrame* result = nullptr;
    runGuarded("createTourn", "TXTCLI_Tournament_Lobby_Initializatio_ELL", [&] {
        const bool looksForPlayer = openRequest == 0 || openRequest > requestFlights;
        const int32_t tableRequest = openRequest == 0 ? 1 : openRequest;
        auto found = std::find_if(tournGroups.begin(), tournGroups.end(), [&](const TournGroup& group) {
            return group.frame->getTournId() == tournId ||
                   (chainValue != 0 && group.frame->getServerAddress().chainValue == chainValue);
        });
        if (found != tournGroups.end()) {
            TournGroup& group = *found;
            TournFrame* frame = group.frame;
            if (chainValue != 0 && *address.server.c_str() && *address.serverObject.c_str() &&
                frame->getTournId() != tournId && frame->switchTournament(tournId, address))
                for (Table* table : group.tables)
                    table->setTournId(tournId);
            if (looksForPlayer) {
                if (isLotteryWindow(*frame)) {
                    frame->postTournSignal(TournFrame::signalOpenTable, tableRequest);
                } else {
                    frame->show(showActive);
                    frame->postFindPlayer(playerName);
                }
            } else if (openRequest == requestRegister) {
                frame->show(showActive);
                frame->postTournSignal(TournFrame::signalRegister, 0);
            } else if (openRequest == requestTableAt) {
                frame->postOpenTableAt(tableAddress);
            } else if (openRequest == requestFlights) {
                frame->show(showActive);
                frame->postTournSignal(TournFrame::signalFlights, 0);
            } else {
                frame->postTournSignal(TournFrame::signalOpenTable, openRequest);
            }
            result = frame;
            return;
        }
        if (!*address.server.c_str()) {
            getLobbyModule();
            logNotAvailableOnce("the lobby's tournament address request");
            return;
        }
        if (!moduleSignal)
            throw PAssert("", sourceName, 3890);
        auto frame = std::make_unique<VizuTournFrame>(
            moduleSignal.get(), reason, address, tournId, relatedTournId, creationValue, (gameFlags & gameFlagWindow) != 0,
            flag || (tournFlags & tournFlagHidden) != 0, (flagWord & flagWordWindow) != 0, TournFrame::dialogIdValue);
        if (text)
            frame->setText(text);
        const bool hiddenByRequest = (tournFlags & tournFlagHidden) != 0;
        int32_t showMode = showModeShown;
        if (looksForPlayer)
            showMode = showModeHidden;
        else if (openRequest != requestRegister && openRequest != requestFlights)
            showMode = hiddenByRequest || getUserOption("OpenSitGoTournLobby") == 0 || inRange(reason.code, 53, 58) ||
                               inRange(reason.code, 60, 65)
                           ? showModeHidden
                           : showModeMinimised;
        TournFrame* opened = frame.get();
        if (!openTopMostDialog(opened, showMode, 0, 0)) {
            postToModuleSignal(new AsyncDeleteSignalMessage(frame.release()));
            return;
        }
        frame.release();
        if (looksForPlayer) {
            opened->postTournSignal(TournFrame::signalRestore, 0);
            if (reason.code == reasonLotteryRequest || (reason.code != reasonShowPlayer &&
                                                        (hiddenByRequest || inRange(reason.code, 53, 58)))) {
                opened->postTournSignal(TournFrame::signalOpenTable, tableRequest);
            } else {
                opened->show(showWindow);
                opened->postFindPlayer(playerName);
            }
        } else if (openRequest == requestRegister || openRequest == requestFlights) {
            opened->postTournSignal(TournFrame::signalRestore, 0);
            opened->postTournSignal(
                openRequest == requestRegister ? TournFrame::signalRegister : TournFrame::signalFlights, 0);
        } else if (openRequest == requestTableAt) {
            opened->postOpenTableAt(tableAddress);
        } else {
            opened->postTournSignal(TournFrame::signalOpenTable, openRequest);
        }
        tournGroups.push_back(TournGroup{opened, {}});
        result = opened;
    });
    return result;
}

Table* AppModule::buildTournTable(TournFrame* frame, TableInfo& info, bool show)
{
    const TournLobbyData& data = dataOf(*frame);
    info.kindWord = data.tableKind() | uint64_t(data.gameBytes[0]) << 8 | uint64_t(data.gameBytes[1]) << 16 |
                    uint64_t(frame->getTournId()) << 32;
    info.soundOn = getUserOption("Sound") != 0;
    info.values[0] = frame->getTournId();
    info.tableType = tableTypeOrdinary;
    Table* table = createTableWindow(info, show || getUserOption("NewTournsTakeFocus") != 0);
    if (!table)
        return nullptr;
    // The window may have gone meanwhile: the group is looked up again.
    if (TournGroup* group = findTournGroup(frame))
        group->tables.push_back(table);
    tellHotKeysOpened(table);
    return table;
}

Table* AppModule::createTournTable(TournFrame* frame, const TableAddress& address, const ObjectCreateReason& reason,
                                   uint8_t flagByte1, uint8_t flagByte2, bool show)
{
    return createGuarded("createTournTable", [&]() -> Table* {
        const int32_t related = frame->getRelatedTournId();
        uint64_t neighbour = 0;
        TournGroup* group = nullptr;
        for (TournGroup& each : tournGroups) {
            if (each.frame == frame) {
                group = &each;
                break;
            }
            if (neighbour == 0 && related != 0 && each.frame->getTournId() == static_cast<uint32_t>(related) &&
                !each.tables.empty())
                neighbour = each.tables.front()->getViewHandle();
        }
        if (group) {
            for (Table* table : group->tables) {
                if (table->isSingleWindowTable()) {
                    if (!*table->serverObjectName())
                        table->reseat(address, 0, flagByte1 != 0);
                    if (show)
                        table->show(true);
                    return table;
                }
                if (!strcmp(table->serverObjectName(), address.serverObject.c_str())) {
                    if (flagByte1)
                        table->joinAgain();
                    table->show(true);
                    return table;
                }
                if (related != 0 && table->getTournId() == static_cast<uint32_t>(related)) {
                    table->reseat(address, frame->getTournId(), flagByte1 != 0);
                    table->show(true);
                    return table;
                }
            }
        }
        if (!group)
            throw PAssert("", sourceName, 2339);
        const TournLobbyData& data = dataOf(*frame);
        if (reason.code == reasonPowerUpTable) {
            PString view;
            CommCgi::urlEncode(view, data.playMoney ? "PM/viruv/game_started" : "RM/viruv/game_started");
            if (!view.isEmpty())
                trackView(view.c_str(), nullptr, false);
        }
        TableInfo info;
        info.reasonCode = reason.code;
        info.reasonFlag = static_cast<uint8_t>(reason.second);
        info.address = address;
        info.flagByte1 = flagByte1;
        info.flagByte2 = flagByte2;
        info.neighbourViewHandle = neighbour;
        Table* table = buildTournTable(frame, info, show);
        if (related != 0)
            closeTournTables(static_cast<uint32_t>(related));
        return table;
    });
}

Table* AppModule::createTournTable(TournFrame* frame, uint8_t flagByte2, bool show)
{
    return createGuarded("createTournTable", [&]() -> Table* {
        TournGroup* group = findTournGroup(frame);
        if (!group)
            throw PAssert("", sourceName, 2407);
        for (Table* table : group->tables)
            if (table->isUserSeated()) {
                table->show(true);
                return table;
            }
        TableInfo info;
        info.reasonCode = reasonOwnTable;
        info.flagByte1 = 1;
        info.flagByte2 = flagByte2;
        return buildTournTable(frame, info, show);
    });
}

bool AppModule::removeTournTable(Table* table)
{
    for (auto group = tournGroups.begin(); group != tournGroups.end(); ++group) {
        auto found = std::find(group->tables.begin(), group->tables.end(), table);
        if (found == group->tables.end())
            continue;
        group->tables.erase(found);
        if (!group->tables.empty())
            return true;
        TournFrame* frame = group->frame;
        // A visible window stays for the user, unless it is a lottery sit-and-go's.
        if (frame->showState() != 0 && frame->isSynchronized() && !frame->tournData().isLottery()) {
            frame->show(showWindow);
            return true;
        }
        const uint32_t clubId = clubOf(*frame);
        tournGroups.erase(group);
        frame->closeWindow();
        bringUpLobbyIfNoWindow(clubId);
        return true;
    }
    return false;
}

void AppModule::closeTournTables(uint32_t tournId)
{
    auto found = std::find_if(tournGroups.begin(), tournGroups.end(),
                              [tournId](const TournGroup& group) { return group.frame->getTournId() == tournId; });
    if (found == tournGroups.end())
        return;
    TournGroup group = std::move(*found);
    tournGroups.erase(found);
    for (Table* table : group.tables)
        table->close();
    const uint32_t clubId = clubOf(*group.frame);
    group.frame->closing();
    group.frame->closeWindow();
    if (tournGroups.empty())
        bringUpLobbyIfNoWindow(clubId);
}

void AppModule::closeTournFrameIfIdle(uint32_t tournId)
{
    auto found = std::find_if(tournGroups.begin(), tournGroups.end(), [tournId](const TournGroup& group) {
        return group.frame->getTournId() == tournId && group.tables.empty();
    });
    if (found == tournGroups.end())
        return;
    TournFrame* frame = found->frame;
    if (frame->showState() != 0) {
        frame->show(showWindow);
        return;
    }
    const uint32_t clubId = clubOf(*frame);
    tournGroups.erase(found);
    frame->closeWindow();
    bringUpLobbyIfNoWindow(clubId);
}

void AppModule::closeOtherTournTables(Table* table)
{
    if (!table)
        throw PAssert("", sourceName, 2620);
    for (const TournGroup& group : tournGroups) {
        if (std::find(group.tables.begin(), group.tables.end(), table) == group.tables.end())
            continue;
        for (Table* other : group.tables) {
            if (other == table || strcmp(other->serverObjectName(), table->serverObjectName()) != 0)
                continue;
            PLog("Closing other tourn table %llu @ %u", static_cast<unsigned long long>(other->getTableId()),
                 other->getTournId());
            postTableSignal(other, tableSignalClose, "");
        }
        return;
    }
}

void AppModule::closeTournFrame(TournFrame* frame)
{
    if (!lobbyModule)
        throw PAssert("", sourceName, 5436);
    logNotAvailableOnce("the lobby's tournament services");
    if (TournGroup* group = findTournGroup(frame)) {
        std::vector<Table*> tables;
        tables.swap(group->tables);
        tournGroups.erase(tournGroups.begin() + (group - tournGroups.data()));
        for (Table* table : tables)
            table->close();
    }
    frame->closing();
    if (tournGroups.empty() && LayoutManager::windowCount() == 0)
        lobbyVirtualAction();
}

bool AppModule::onTournFrameAnswer(Dialog* dialog, int32_t code)
{
    auto* frame = dynamic_cast<TournFrame*>(dialog);
    if (!frame || frame->getDialogId() != TournFrame::dialogIdValue)
        return false;
    if (code != 1)
        return true;
    // The window goes with its answer: the dialog engine destroys and deletes it.
    closeTournFrame(frame);
    return false;
}

void AppModule::closeTournGroups()
{
    while (!tournGroups.empty()) {
        TournGroup group = std::move(tournGroups.front());
        tournGroups.erase(tournGroups.begin());
        for (Table* table : group.tables)
            table->close();
        group.frame->closeWindow();
    }
}

TournFrame* AppModule::findTournFrame(uint32_t tournId) const
{
    for (const TournGroup& group : tournGroups)
        if (group.frame->getTournId() == tournId)
            return group.frame;
    return nullptr;
}

Table* AppModule::findUserTournTable(uint32_t tournId) const
{
    for (const TournGroup& group : tournGroups)
        if (group.frame->getTournId() == tournId)
            for (Table* table : group.tables)
                if (table->isUserSeated())
                    return table;
    return nullptr;
}

size_t AppModule::countTournTables(const TournFrame* frame) const
{
    for (const TournGroup& group : tournGroups)
        if (group.frame == frame)
            return group.tables.size();
    return 0;
}

void AppModule::notifyTournTables(const TournFrame* frame, int32_t code, const PString& argument)
{
    for (const TournGroup& group : std::vector<TournGroup>(tournGroups))
        if (!frame || group.frame == frame)
            for (Table* table : group.tables)
                postTableSignal(table, code, argument);
}

void AppModule::notifyTournTablesById(uint32_t tournId, int32_t code, const PString& argument)
{
    if (TournFrame* frame = findTournFrame(tournId))
        notifyTournTables(frame, code, argument);
}

void AppModule::notifyTournFrame(uint32_t tournId, int32_t code, int32_t value)
{
    if (TournFrame* frame = findTournFrame(tournId))
        frame->postTournSignal(code, value);
}

void AppModule::notifyAllTournFrames(int32_t code, int32_t value)
{
    for (const TournGroup& group : tournGroups)
        group.frame->postTournSignal(code, value);
}

DialogParentReference AppModule::getTournFrameParent(uint32_t tournId, bool activate)
{
    TournGroup* group = findTournGroupById(tournId);
    if (!group)
        return DialogParentReference();
    if (group->tables.empty()) {
        if (activate)
            group->frame->show(showActive);
        return group->frame->getParentReference();
    }
    auto seated = std::find_if(group->tables.begin(), group->tables.end(),
                               [](const Table* table) { return table->isUserSeated(); });
    Table* table = seated != group->tables.end() ? *seated : group->tables.front();
    if (activate)
        table->activate();
    return table->getParentReference();
}

void AppModule::requestTournPlayerInfo(const char* name, uint32_t tournId, const DialogParentReference& parent)
{
    if (TournFrame* frame = findTournFrame(tournId))
        frame->requestPlayerInfo(name, parent);
}

void AppModule::collectTournTables(std::vector<Table*>& out) const
{
    for (const TournGroup& group : tournGroups)
        out.insert(out.end(), group.tables.begin(), group.tables.end());
}
