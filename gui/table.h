#ifndef gui_table_h_included
#define gui_table_h_included

#include <cstdint>

#include "gui/dialogparent.h"
#include "gui/simplesignal.h"
#include "gui/tableinfo.h"

class TableFrame;

// The table signals the application module posts.
enum : int32_t
{
    tableSignalClose = 2,
    tableSignalAttention = 15,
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
class Table : public SimpleSignal, public DialogParent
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

    // Brings the window to the front and focuses it.
    void activate();
    bool isActive() const { return active; }
    DialogParentReference getParentReference() { return DialogParentReference(this); }
    // Whether the native window exists.
    bool hasWindow() const;
    // The action timer's time left: false when none runs.
    bool getActionTimeLeft(int32_t& seconds, int32_t& milliseconds) const;
    // The action timer started (seconds, milliseconds left) or stopped (seconds < 0).
    void setActionTimeLeft(int32_t seconds, int32_t milliseconds);
    // Attention signals received (signal 15).
    uint32_t attentionCount() const { return attentionSignals; }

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
    bool active = false;
    int32_t actionSeconds = -1;
    int32_t actionMilliseconds = 0;
    uint32_t attentionSignals = 0;
};

#endif
