#ifndef gui_tableinfo_h_included
#define gui_tableinfo_h_included

#include <cstdint>

#include "plib/pstring.h"

// Where a table lives: the table server and the server object of the table, with two further
// values (the second holds a club table's value).
struct TableAddress
{
    PString server;
    PString serverObject;
    uint32_t value1 = 0;
    uint32_t value2 = 0;
};

// Why a window is being opened: a reason code and a second member whose low byte is a flag.
struct ObjectCreateReason
{
    uint32_t code = 0;
    uint32_t second = 0;
};

// The game description of a fast-fold pool as the lobby publishes it.
struct TableGameDescr
{
    uint32_t id = 0; // the pool id
    uint8_t gameType = 0;
    uint8_t seatClass = 0;
};

// The table types of the window registry.
enum : uint32_t
{
    tableTypeOrdinary = 0,
    tableTypeReplay = 100,
    tableTypeLobbyMarked = 101,
    tableTypePoolFromLobby = 102,
    tableTypePreview = 200,
};

// The creation parameters every table window starts from: the kind word and the sound settings.
class TableLogicCreateParam
{
public:
    virtual ~TableLogicCreateParam() = default;

    // Bits 0-7 the table kind, 8-23 two game bytes, 24-31 a further byte, 32-63 the id.
    uint64_t kindWord = 0;
    bool soundOn = false;
    float volume = 0;

    // The game-engine table kind; every other kind is a native window.
    static constexpr uint8_t kindEngine = 16;

    uint8_t kind() const { return static_cast<uint8_t>(kindWord); }
    uint32_t id() const { return static_cast<uint32_t>(kindWord >> 32); }
};

// The rest of a table window's creation parameters.
class TableInfo : public TableLogicCreateParam
{
public:
    uint32_t seatReservationKey = 0;
    uint32_t reasonCode = 0;
    uint8_t reasonFlag = 0;
    TableAddress address;
    uint32_t values[4] = {0, 0, 0, 0}; // tournament id, pool id, pool entry; or the four replay values
    uint8_t flagByte1 = 0;
    uint8_t flagByte2 = 0;
    uint32_t tableType = tableTypeOrdinary;
    uint64_t neighbourViewHandle = 0;
};

#endif
