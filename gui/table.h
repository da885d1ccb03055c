#ifndef gui_table_h_included
#define gui_table_h_included

#include <cstdint>

#include "gui/dialogparent.h"
#include "gui/simplesignal.h"
#include "gui/tableinfo.h"

class CommMsgBody;
class TableFrame;

// The table signals the application module posts.
enum : int32_t
{
    tableSignalClose = 2,
    tableSignalAttention = 15,
    tableSignalHandStored = 63, // a hand entered the hand-history store (to the replay windows)
    tableSignalHomeGamesChange = 74,
    tableSignalNotice = 99,
};

// What the table's published data tells the window registry: the table id and the club the table
// belongs to.
struct TablePublishedData
{
    uint64_t tableId = 0;
    bool clubTable = false;
    uint32_t clubId = 0;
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
    uint64_t getTableId() const { return published.tableId; }
    // The id of the published table data, once it is known.
    void setTableId(uint64_t id) { published.tableId = id; }
    const TablePublishedData& getPublishedData() const { return published; }
    TablePublishedData& publishedData() { return published; }
    uint32_t getTableType() const { return tableType; }
    // The creation parameters' kind word: kind, game bytes and the table, tournament or pool id.
    uint64_t getTableKey() const { return creation.kindWord; }
    // What the table was created with (reason, flag bytes, neighbour).
    const TableInfo& getCreationInfo() const { return creation; }
    uint32_t getTournId() const { return tournId; }
    // The tournament window moved on to another tournament of its chain.
    void setTournId(uint32_t id) { tournId = id; }
    uint32_t getPoolId() const { return poolId; }
    uint32_t getPoolEntry() const { return poolEntry; }
    bool isClubTable() const { return published.clubTable; }
    // Whether the table is its tournament's single window (never a club table); its tournament's
    // seating says so.
    bool isSingleWindowTable() const { return singleWindow && !published.clubTable; }
    void setSingleWindow(bool on) { singleWindow = on; }
    bool isPlayMoney() const { return playMoney; }
    void setPlayMoney(bool on) { playMoney = on; }
    bool isUserSeated() const { return userSeated; }
    void setUserSeated(bool on) { userSeated = on; }
    // The handle of the table's view, which the platform frame uses to place a neighbour.
    uint64_t getViewHandle() const;

    // The view: true brings the window to the front, false hides it.
    void show(bool on);
    bool isShown() const;

    // Brings the window to the front and focuses it.
    void activate();
    bool isActive() const;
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

    // Moves to a new address, with a new tournament id when it is not 0 ("RESIT" logged).
    void reseat(const TableAddress& newAddress, uint32_t newTournId, bool flag);
    // A tournament table in an early state joins its table again.
    void joinAgain();
    uint32_t joinAgainCount() const { return joinedAgain; }
    // The pool's next table: taken at once when the table has no address or may move, else kept
    // until the table is kicked.
    void resit(const TableAddress& newAddress);
    void setMovable(bool on) { movable = on; }
    const TableAddress& getCarriedAddress() const { return carriedAddress; }
    // The second value of the address, for a table of that club.
    void setAddressValue(uint32_t clubId, uint32_t value);

    // A seat the user asked for: a club table sits at once, any other table when it is ready.
    void requestSeat(int32_t seat, bool flag, uint64_t opaque);
    int32_t getRequestedSeat() const { return requestedSeat; }
    bool getSeatFlag() const { return seatFlag; }
    uint64_t getSeatOpaque() const { return seatOpaque; }
    bool isSeatRequestSent() const { return seatRequestSent; }

    // A pool error: code 99 of the body closes the table for the user, other codes show the text.
    void reportPoolError(const CommMsgBody& errorBody, const char* text);
    // The notice shown last (signal 99 and the pool errors).
    const PString& getNotice() const { return notice; }
    uint32_t homeGamesChanges() const { return homeGamesChanged; }
    // Stored-hand notices received (signal 63).
    uint32_t handStoredNotices() const { return handsStored; }

    // Closes the window: its frame goes later on the main loop and leaves the registry then.
    void close();
    bool isClosing() const { return closing; }
    TableFrame* getFrame() { return &frame; }

private:
    TableFrame& frame;
    TableAddress address;
    TableAddress carriedAddress;
    TablePublishedData published;
    const TableInfo creation;
    uint32_t tableType;
    uint32_t seatReservationKey;
    uint32_t tournId;
    uint32_t poolId;
    uint32_t poolEntry;
    bool singleWindow = false;
    bool movable = false;
    uint32_t joinedAgain = 0;
    int32_t requestedSeat = -1;
    bool seatFlag = false;
    uint64_t seatOpaque = 0;
    bool seatRequestSent = false;
    PString notice;
    uint32_t homeGamesChanged = 0;
    uint32_t handsStored = 0;
    bool playMoney = false;
    bool userSeated = false;
    bool closing = false;
    int32_t actionSeconds = -1;
    int32_t actionMilliseconds = 0;
    uint32_t attentionSignals = 0;
};

#endif
