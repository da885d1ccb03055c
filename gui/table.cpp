#include "gui/table.h"

#include "gui/tableframe.h"

namespace
{
constexpr uint8_t kindOrdinary = 3;
}

Table::Table(TableFrame& frame_, const TableInfo& info)
    : frame(frame_),
      address(info.address),
      tableType(info.tableType),
      seatReservationKey(info.seatReservationKey)
{
    // An ordinary table knows its id from the start; the others learn it from their published data.
    if (info.kind() == kindOrdinary && info.tableType != tableTypeReplay)
        tableId = info.id();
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
    return SimpleSignal::ProcessMessage(msg);
}

uint64_t Table::getViewHandle() const
{
    return frame.getViewHandle();
}

void Table::show(bool on)
{
    shown = on;
}

void Table::activate()
{
    shown = true;
    active = true;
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
