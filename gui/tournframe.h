#ifndef gui_tournframe_h_included
#define gui_tournframe_h_included

#include <cstdint>

#include "gui/dialog.h"
#include "gui/tableinfo.h"

// Where a tournament's publications and server object live.
struct TournServerAddress
{
    PString server;
    PString serverObject;
    PString third;
    uint64_t value64 = 0;
    uint32_t chainValue = 0; // the chain of tournaments the window follows
};

// The tournament data the window's subscription keeps: the fields the table windows are built from.
struct TournLobbyData
{
    static constexpr uint32_t flagLottery = 0x80;
    static constexpr uint32_t flagPowerUp = 0x2000;
    static constexpr uint32_t flagZuv = 0x100000;
    static constexpr uint32_t flagLotteryMax = 0x4000000;
    static constexpr uint8_t formatSitAndGo = 0x10;

    uint32_t tournId = 0;
    uint32_t extFlags = 0;
    uint8_t formatFlags = 0;
    uint64_t bounty = 0;
    bool playMoney = false;
    uint8_t gameBytes[2] = {0, 0};
    uint32_t clubId = 0;

    bool isLottery() const { return (extFlags & flagLottery) != 0; }
    // The table kind of the tournament's tables: the first rule that matches.
    uint8_t tableKind() const;
};

// A signal to a tournament window: its code with a number, a player name or a table address.
class TournSignalMessage : public HtmlSignalMessage
{
public:
    explicit TournSignalMessage(int32_t code, int32_t value_ = 0) : HtmlSignalMessage(code), value(value_) {}
    int32_t value;
    bool hasName = false;
    PString name;
    TableAddress address;
};

// The lobby window of one tournament: its identity, the tournament it follows, where its server
// lives, its tournament data, and the requests it serves through its signals. The application
// module creates it, owns it through the dialog registry and deletes it later on the main loop.
class TournFrame : public SimpleDialog
{
public:
    static constexpr int32_t dialogIdValue = 4099;
    // The window's signals.
    enum : int32_t
    {
        signalRestore = 2,
        signalOpenTable = 3,
        signalOpenTableAt = 4,
        signalFindPlayer = 5,
        signalRegister = 8,
        signalFlights = 18,
    };
    // The open-table request for the user's own table.
    static constexpr int32_t openOwnTable = 5;

    TournFrame(HtmlSignalInterface* parent, const char* templateName, const ObjectCreateReason& reason,
               const TournServerAddress& serverAddress, uint32_t tournId, int32_t relatedTournId,
               int32_t creationValue, int32_t dialogId);

    int32_t getWindowKind() const override { return 2; }
    bool ProcessMessage(HtmlSignalMessage* msg) override;
    bool ProcessDialogEvent(int32_t event, const char* element) override;

    uint32_t getTournId() const { return tournId; }
    int32_t getRelatedTournId() const { return relatedTournId; }
    const TournServerAddress& getServerAddress() const { return serverAddress; }
    const ObjectCreateReason& getReason() const { return reason; }
    int32_t getCreationValue() const { return creationValue; }

    // The tournament data once its subscription has synchronised; PAssert before.
    const TournLobbyData& tournData() const;
    bool isSynchronized() const { return synchronized; }
    // The subscription's copy arrived: what waited for it is done now.
    void tournInfoSynchronized(const TournLobbyData& data);

    // Points the window at another tournament; false when it shows that one already.
    bool switchTournament(uint32_t id, const TournServerAddress& address);
    // Out of the dialog registry, then deleted later on the main loop.
    void closeWindow();
    // The window's clean-up before it goes: its subscriptions end.
    void closing();

    // Posts a signal to the window (dropped while it has no window).
    void postTournSignal(int32_t code, int32_t value);
    void postFindPlayer(const char* name);
    void postOpenTableAt(const TableAddress& address);

    // 0 hidden, 1 visible, 3 minimised, 6 active (hidden without a window).
    int32_t showState() const;
    // 2 show, 6 show and bring to the front.
    void show(int32_t kind);

    // The requests the window's tournament connections carry to the server.
    void requestPlayerInfo(const char* name, const DialogParentReference& parent);
    const PString& getPlayerInfoRequest() const { return playerInfoName; }
    int32_t getOpenTableMode() const { return openTableMode; }
    const PString& getFindPlayerRequest() const { return findPlayerName; }
    bool isRegistrationStarted() const { return registrationStarted; }
    bool isFlightsRequested() const { return flightsRequested; }

    // The waiting state.
    bool isMinimised() const { return minimised; }
    bool getTableOpenFlag() const { return tableOpenFlag; }
    bool isOpenTablePending() const { return openTablePending; }
    bool isCreateTablePending() const { return createTablePending; }
    bool isRestrictionCheckPending() const { return pendingRestrictionCheck; }
    const TableAddress& getPendingTableAddress() const { return pendingTableAddress; }

    // A text the creator gave the window.
    void setText(const char* value) { text.assign(value); }
    const PString& getText() const { return text; }

private:
    void restore();
    void openTableRequest(int32_t mode);
    void openTableAt(const TableAddress& address);
    void findPlayer(const TournSignalMessage& msg);
    void startRegistration();

    ObjectCreateReason reason;
    TournServerAddress serverAddress;
    uint32_t tournId;
    int32_t relatedTournId;
    int32_t creationValue;
    TournLobbyData data;
    bool synchronized = false;
    bool tableOpenFlag = true;
    bool minimised = true;
    bool openTablePending = false;
    bool openOnlyWhenLottery = false;
    int32_t pendingOpenMode = 0;
    bool pendingOpenFlag = false;
    bool createTablePending = false;
    bool pendingRestrictionCheck = false;
    TableAddress pendingTableAddress;
    int32_t openTableMode = -1;
    PString findPlayerName;
    PString playerInfoName;
    bool registrationStarted = false;
    bool flightsRequested = false;
    PString text;
    PString pendingPlacement;
};

#endif
