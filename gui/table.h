#ifndef gui_table_h_included
#define gui_table_h_included

#include <cstdint>

#include "gui/simplesignal.h"
#include "gui/tableinfo.h"

class TableFrame;

// The table signals the application module posts.
enum : int32_t
{
    tableSignalClose = 2,
};

// A signal to a table with its code and text argument.
class TableSignalMessage : public HtmlSignalMessage
{
public:
    TableSignalMessage(int32_t code, const PString& argument_) : HtmlSignalMessage(code), argument(argument_) {}
    PString argument;
};

// The table object of one table window: its identity in the window registry, the show state of its
// view and the requests the application module makes of it. Owned by its frame.
class Table : public SimpleSignal
{
public:
    Table(TableFrame& frame, const TableInfo& info);

    const char* className() const override { return "Table"; }
    bool ProcessMessage(HtmlSignalMessage* msg) override;

    // Identity.
    const TableAddress& getAddress() const { return address; }
    const char* serverObjectName() const { return address.serverObject.c_str(); }
    uint64_t getTableId() const { return tableId; }
    // The id of the published table data, once it is known.
    void setTableId(uint64_t id) { tableId = id; }
    uint32_t getTableType() const { return tableType; }
    bool isPlayMoney() const { return playMoney; }
    void setPlayMoney(bool on) { playMoney = on; }
    bool isUserSeated() const { return userSeated; }
    void setUserSeated(bool on) { userSeated = on; }
    // The handle of the table's view, which the platform frame uses to place a neighbour.
    uint64_t getViewHandle() const;

    // The view.
    void show(bool on);
    bool isShown() const { return shown; }

    // The seat-reservation key that the table sends when it sits the user; the prompts are
    // refreshed with it.
    uint32_t getSeatReservationKey() const { return seatReservationKey; }
    void setSeatReservationKey(uint32_t key);

    // Closes the window: its frame goes later on the main loop and leaves the registry then.
    void close();
    bool isClosing() const { return closing; }
    TableFrame* getFrame() { return &frame; }

private:
    TableFrame& frame;
    TableAddress address;
    uint64_t tableId = 0;
    uint32_t tableType;
    uint32_t seatReservationKey;
    bool playMoney = false;
    bool userSeated = false;
    bool shown = false;
    bool closing = false;
};

#endif
