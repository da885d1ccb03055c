#ifndef plib_ptimezone_h_included
#define plib_ptimezone_h_included

#include <cstdint>
#include <ctime>
#include <span>

struct CommSrvTime; // plib/commsrvtime.h

// One stretch of a zone's clock, [start, end) in UTC seconds.
struct PTimeZoneSpan
{
    int64_t start;
    int64_t end;
    int32_t offset;     // seconds east of UTC
    int32_t summerTime; // 1 while summer time is in force
};

// A change of a named zone's clock, made in each year from fromYear to toYear. The switches in
// force in the last table year go on in every later year.
struct PTimeZoneSwitch
{
    uint16_t fromYear;
    uint16_t toYear;
    uint8_t month;       // 1 to 12
    int8_t sunday;       // 1 to 3: that Sunday of the month; -1: the last Sunday; 0: the fixed day
    uint8_t day;         // the fixed day of the month when sunday is 0
    uint16_t atMinute;   // minute of the day on the clock in force before the switch
    int16_t shift;       // the new offset minus the zone's standard offset, in minutes
    uint8_t summerTime;  // the new summer-time flag
};

// A named zone: its clock on 2000-01-01 and the switches that change it (its own and a shared rule).
struct PTimeZoneNamed
{
    const char* name;
    int16_t standard;      // minutes east of UTC
    int16_t startShift;    // minutes added to the standard offset on 2000-01-01
    uint8_t startSummerTime;
    std::span<const PTimeZoneSwitch> switches;
    std::span<const PTimeZoneSwitch> sharedSwitches;
};

// Zone codes: 0 to 22 the named zones, 23 to 127 fixed offsets in 15-minute steps (71 is UTC+0).
// Conversions take any code of 128 or more as 1 (ET). Dates from 2001 on use the zone's own
// clock (its tables to 2029, then the switches of the last table year); the conversions of
// earlier dates use the machine's local time. All functions are pure and thread-safe.
class PTimeZone
{
public:
    enum : uint16_t
    {
        namedCount = 23,
        zoneCount = 128,
        firstTableYear = 2001,
        lastTableYear = 2029,
    };

    static const PTimeZoneNamed namedZones[namedCount];

    // The zone's span table: named zones from 2000-01-01 18:00 to 2030-01-01 06:00 UTC, fixed
    // offsets one span to 2021-01-01 00:00 UTC. Codes of 128 or more give ET's table.
    static std::span<const PTimeZoneSpan> spans(uint16_t zone);

    // summerHint picks the clock of a wall-clock time that occurs twice: 1 the first (summer),
    // 0 the second; -1 none (the first). A time skipped when summer time begins is logged and
    // read on the summer clock. The result is cut to 32 bits.
    static uint32_t localToUtc(const CommSrvTime& local, uint16_t zone, int summerHint);
    // Writes all eight fields; repeatedHour (may be null) receives 1 when the wall-clock time
    // occurs the second time. Returns the summer-time flag (0 on the machine's clock). A time past
    // the year 9999 gives a date-time of zeros and 0.
    static int utcToLocal(time_t utc, CommSrvTime& local, uint16_t zone, int* repeatedHour);
    // The machine's own local time of utc (all eight fields); all zeros when it cannot be converted.
    static void machineLocal(time_t utc, CommSrvTime& out);
    // Years 2001 to 2029 are converted through UTC; any other year is copied unchanged and gives 0.
    // to may be the same object as from.
    static int convert(const CommSrvTime& from, uint16_t fromZone, int summerHint, CommSrvTime& to,
                       uint16_t toZone, int* repeatedHour);

    // The first zone name that begins the text, ignoring case ("cet", "CET+1" give 2). code is
    // set to 1 first and stays 1 when no name matches.
    static bool fromName(const char* text, uint16_t& code);

    // Only the low 16 bits of the argument count.
    static bool isValid(uint32_t code) { return static_cast<uint16_t>(code) < zoneCount; }
    static bool isNamed(uint32_t code) { return static_cast<uint16_t>(code) < namedCount; }
    static bool isFixedOffset(uint32_t code) { return isValid(code) && !isNamed(code); }

    // From -720 to +840 minutes in 15-minute steps.
    static bool isValidOffset(int minutes);
    // False and code 0 for an offset that is not valid.
    static bool fromOffset(int minutes, uint16_t& code);
    // False and 0 minutes for a code that is not a fixed offset.
    static bool toOffset(uint16_t code, int& minutes);

    // The user's time setting: the zone code in the low 16 bits, the 12-hour-clock flag above.
    static uint16_t fromInt(int setting) { return static_cast<uint16_t>(setting); }
    static bool is12Hour(int setting) { return setting > 0xFFFF; }
    static int pack(uint16_t code, int flag) { return static_cast<int>(code + static_cast<uint32_t>(flag) * 65536u); }
    static int pack(uint16_t code, uint8_t flag) { return code + flag * 65536; }
};

#endif
