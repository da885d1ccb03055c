#include "gui/tournframe.h"

#include <algorithm>
#include <iterator>

#include "gui/simplesignal.h"
#include "gui/wyxpoker.h"
#include "plib/perror.h"
#include "plib/plog.h"

namespace
{
// The tournament table kinds, the first matching rule wins; 4 when none matches.
struct KindRule
{
    bool (*matches)(const TournLobbyData& data);
    uint8_t kind;
};
constexpr KindRule kindRules[] = {
    {[](const TournLobbyData& d) { return (d.extFlags & TournLobbyData::flagPowerUp) != 0; }, 16},
    {[](const TournLobbyData& d) { return d.bounty != 0; }, 8},
    {[](const TournLobbyData& d) { return (d.extFlags & TournLobbyData::flagZuv) != 0; }, 9},
    {[](const TournLobbyData& d) { return (d.extFlags & TournLobbyData::flagLotteryMax) != 0; }, 10},
    {[](const TournLobbyData& d) { return (d.formatFlags & TournLobbyData::formatSitAndGo) != 0; }, 5},
    {[](const TournLobbyData& d) { return d.isLottery(); }, 7},
};
constexpr uint8_t kindOtherTourn = 4;

// Reasons for which a new tournament window minimises the lobby (when the user wants that).
constexpr uint32_t minimizingReasons[] = {2, 3, 4, 7, 8, 15, 16, 17, 19, 20, 23, 37, 38, 45, 48, 49, 50, 54, 57, 59};
// A window opened for this reason does not open the lottery table on a player search without name.
constexpr uint32_t reasonNoLotteryOpen = 40;
// The reason of a table the window opens at an address.
constexpr uint32_t reasonTableAt = 55;
constexpr int32_t openModeLottery = 3;
constexpr int32_t eventMinimise = 2;
constexpr int32_t eventRestore = 3;
}

uint8_t TournLobbyData::tableKind() const
{
    for (const KindRule& rule : kindRules)
        if (rule.matches(*this))
            return rule.kind;
    return kindOtherTourn;
}

TournFrame::TournFrame(HtmlSignalInterface* parent, const char* templateName, const ObjectCreateReason& reason_,
                       const TournServerAddress& serverAddress_, uint32_t tournId_, int32_t relatedTournId_,
                       int32_t creationValue_, int32_t dialogId)
    : SimpleDialog(parent, templateName, dialogId),
      reason(reason_),
      serverAddress(serverAddress_),
      tournId(tournId_),
      relatedTournId(relatedTournId_),
      creationValue(creationValue_)
{
    PLog("TournFrame '%u' %08X", tournId, static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)));
    AppModule& module = AppModule::instance();
    if (std::find(std::begin(minimizingReasons), std::end(minimizingReasons), reason.code) !=
        std::end(minimizingReasons))
        module.minimizeLobbyLater(true);
    if (relatedTournId != 0)
        if (TournFrame* related = module.findTournFrame(static_cast<uint32_t>(relatedTournId)))
            related->getWindowState(pendingPlacement);
}

const TournLobbyData& TournFrame::tournData() const
{
    if (!synchronized)
        throw PAssert("", "gui/MtCliLobbySubscr", 0);
    return data;
}

bool TournFrame::ProcessMessage(HtmlSignalMessage* msg)
{
    auto* signal = dynamic_cast<TournSignalMessage*>(msg);
    if (!signal)
        return SimpleDialog::ProcessMessage(msg);
    switch (signal->id) {
    case signalRestore:
        restore();
        return true;
    case signalOpenTable:
        openTableRequest(signal->value);
        return true;
    case signalOpenTableAt:
        openTableAt(signal->address);
        return true;
    case signalFindPlayer:
        findPlayer(*signal);
        return true;
    case signalRegister:
        startRegistration();
        return true;
    case signalFlights:
        flightsRequested = true;
        return true;
    default:
        return SimpleDialog::ProcessMessage(msg);
    }
}

bool TournFrame::ProcessDialogEvent(int32_t event, const char* element)
{
    if (event == eventMinimise) {
        minimised = true;
        return true;
    }
    if (event == eventRestore) {
        restore();
        return true;
    }
    return SimpleDialog::ProcessDialogEvent(event, element);
}

void TournFrame::restore()
{
    minimised = false;
    if (pendingPlacement.length() >= 2) {
        setWindowState(pendingPlacement.c_str());
        std::fill(pendingPlacement.p, pendingPlacement.p + pendingPlacement.length(), '\0');
        pendingPlacement.clear();
    }
}

void TournFrame::openTableRequest(int32_t mode)
{
    if (mode != openOwnTable) {
        openTableMode = mode;
        return;
    }
    tableOpenFlag = false;
    if (!synchronized) {
        createTablePending = true;
        return;
    }
    createTablePending = false;
    AppModule::instance().createTournTable(this, tableOpenFlag, false);
}

void TournFrame::openTableAt(const TableAddress& address)
{
    if (synchronized) {
        AppModule::instance().createTournTable(this, address, ObjectCreateReason{reasonTableAt, 0}, 0, 0, true);
        return;
    }
    pendingTableAddress = TableAddress();
    pendingTableAddress.server = address.server;
    pendingTableAddress.serverObject = address.serverObject;
    pendingTableAddress.value1 = address.value1;
    openTablePending = true;
    pendingOpenMode = 0;
    pendingOpenFlag = false;
    openOnlyWhenLottery = false;
}

void TournFrame::findPlayer(const TournSignalMessage& msg)
{
    if (msg.hasName) {
        findPlayerName = msg.name;
        return;
    }
    if (reason.code == reasonNoLotteryOpen)
        return;
    if (synchronized) {
        if (data.isLottery())
            openTableMode = openModeLottery;
        return;
    }
    openTablePending = true;
    pendingOpenMode = openModeLottery;
    pendingOpenFlag = true;
    openOnlyWhenLottery = true;
}

void TournFrame::startRegistration()
{
    if (synchronized)
        registrationStarted = true;
    else
        pendingRestrictionCheck = true;
}

void TournFrame::tournInfoSynchronized(const TournLobbyData& newData)
{
    data = newData;
    synchronized = true;
    if (openTablePending) {
        openTablePending = false;
        if (pendingOpenMode == 0)
            openTableAt(pendingTableAddress);
        else if (!openOnlyWhenLottery || data.isLottery())
            openTableMode = pendingOpenMode;
    }
    if (createTablePending)
        openTableRequest(openOwnTable);
    if (pendingRestrictionCheck) {
        pendingRestrictionCheck = false;
        startRegistration();
    }
}

bool TournFrame::switchTournament(uint32_t id, const TournServerAddress& address)
{
    if (id == tournId)
        return false;
    tournId = id;
    closing();
    serverAddress = address;
    postTournSignal(signalRestore, 0);
    return true;
}

void TournFrame::closing()
{
    synchronized = false;
}

void TournFrame::closeWindow()
{
    AppModule& module = AppModule::instance();
    if (module.isDialogAlive(this)) {
        minimised = true;
        module.destroyDialog(this);
    }
    module.postToModuleSignal(new AsyncDeleteSignalMessage(this));
}

void TournFrame::postTournSignal(int32_t code, int32_t value)
{
    HtmlSignalMessage* msg = new TournSignalMessage(code, value);
    postMessage(&msg);
}

void TournFrame::postFindPlayer(const char* name)
{
    auto* msg = new TournSignalMessage(signalFindPlayer);
    msg->hasName = name != nullptr;
    if (name)
        msg->name.assign(name);
    HtmlSignalMessage* posted = msg;
    postMessage(&posted);
}

void TournFrame::postOpenTableAt(const TableAddress& address)
{
    auto* msg = new TournSignalMessage(signalOpenTableAt);
    msg->address = address;
    HtmlSignalMessage* posted = msg;
    postMessage(&posted);
}

int32_t TournFrame::showState() const
{
    return getImpl() ? getImpl()->visibleState() : 0;
}

void TournFrame::show(int32_t kind)
{
    if (getImpl())
        getImpl()->show(kind);
}

void TournFrame::requestPlayerInfo(const char* name, const DialogParentReference&)
{
    playerInfoName.assign(name ? name : "");
}
