#include "gui/table.h"

#include "gui/tableframe.h"
#include "plib/plog.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
constexpr uint8_t kindOrdinary = 3;
constexpr uint16_t poolErrorTableClosed = 99;

bool isEmpty(const TableAddress& address)
{
    return !*address.server.c_str() || !*address.serverObject.c_str();
}
}

Table::Table(TableFrame& frame_, const TableInfo& info)
    : frame(frame_),
      address(info.address),
      creation(info),
      tableType(info.tableType),
      seatReservationKey(info.seatReservationKey),
      tournId(info.values[0]),
      poolId(info.values[1]),
      poolEntry(info.values[2])
{
    // An ordinary table knows its id from the start; the others learn it from their published data.
    if (info.kind() == kindOrdinary && info.tableType != tableTypeReplay)
        published.tableId = info.id();
}

bool Table::ProcessMessage(HtmlSignalMessage* msg)
{
    if (!dynamic_cast<TableSignalMessage*>(msg))
        return SimpleSignal::ProcessMessage(msg);
    if (msg->id == tableSignalClose) {
        close();
        return true;
    }
    if (msg->id == tableSignalAttention) {
        ++attentionSignals;
        return true;
    }
    if (msg->id == tableSignalHomeGamesChange) {
        ++homeGamesChanged;
        return true;
    }
    if (msg->id == tableSignalHandStored) {
        ++handsStored;
        return true;
    }
    if (msg->id == tableSignalNotice) {
        notice = static_cast<TableSignalMessage*>(msg)->argument;
        return true;
    }
    return SimpleSignal::ProcessMessage(msg);
}

uint64_t Table::getViewHandle() const
{
    return frame.getViewHandle();
}

void Table::show(bool on)
{
    frame.showWindow(on ? TableFrame::showFront : TableFrame::showHidden);
}

bool Table::isShown() const
{
    return frame.windowState() != TableFrame::showHidden;
}

void Table::activate()
{
    frame.showWindow(TableFrame::showFront);
}

bool Table::isActive() const
{
    return frame.windowState() == TableFrame::showFront;
}

bool Table::hasWindow() const
{
    return LayoutManager::manages(&frame);
}

bool Table::getActionTimeLeft(int32_t& seconds, int32_t& milliseconds) const
{
    if (actionSeconds < 0)
        return false;
    seconds = actionSeconds;
    milliseconds = actionMilliseconds;
    return true;
}

void Table::setActionTimeLeft(int32_t seconds, int32_t milliseconds)
{
    actionSeconds = seconds;
    actionMilliseconds = milliseconds;
}

void Table::setSeatReservationKey(uint32_t key)
{
    seatReservationKey = key;
}

void Table::close()
{
    if (closing)
        return;
    closing = true;
    detach();
    TableFrame::deleteLater(&frame);
}

void Table::reseat(const TableAddress& newAddress, uint32_t newTournId, bool)
{
    address = newAddress;
    if (newTournId != 0)
        tournId = newTournId;
    PLog("RESIT");
}

void Table::joinAgain()
{
    ++joinedAgain;
}

void Table::resit(const TableAddress& newAddress)
{
    if (isEmpty(address) || movable) {
        reseat(newAddress, 0, false);
        return;
    }
    PLog("Attempted moving to another table before vezov kick");
    carriedAddress = newAddress;
}

void Table::setAddressValue(uint32_t clubId, uint32_t value)
{
    if (published.clubId == clubId)
        address.value2 = value;
}

void Table::requestSeat(int32_t seat, bool flag, uint64_t opaque)
{
    requestedSeat = seat;
    seatFlag = flag;
    seatOpaque = opaque;
    seatRequestSent = published.clubTable;
}

void Table::reportPoolError(const CommMsgBody& errorBody, const char* text)
{
    CommMsgParser parser(errorBody);
    uint16_t code = 0;
    if (!parser.parseEnded())
        parser.parseUINT16(code);
    if (code == poolErrorTableClosed)
        notice.assign("TXTCLI_This_table_has_been_closed");
    else if (text && *text)
        notice.assign(text);
}
