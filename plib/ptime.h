#ifndef plib_ptime_h_included
#define plib_ptime_h_included

#include <cstdint>
#include <ctime>

// Clocks, read through the clock seam (plib/pclock.h).
struct PTime
{
    // Seconds since 1970; also stored through out when not null.
    static time_t now(time_t* out = nullptr);
};

// Seconds since 1970 cut to 32 bits; also stored through out when not null.
uint32_t currentTimeSec(uint32_t* out = nullptr);
// Seconds since 1970; msOut receives the milliseconds of the current second (0 to 999).
uint32_t currentTimeSecMs(uint32_t* msOut = nullptr);
uint64_t currentTimeSecMs64(uint32_t* msOut = nullptr);
// The microsecond part (0 to 999999) of the time of day.
uint32_t currentTimeUsec();
// Millisecond tick counter with a 10 ms step; wraps, compare only by unsigned differences.
uint32_t getSystemTicksMs();

// The C library's broken-down local time.
struct PLocalTime : public tm
{
    PLocalTime() : tm() {}
    // Now in local time, with the day of the year 0 and the daylight-saving flag -1 (left to a
    // later plib_mktime); PAssert when the time cannot be converted.
    static void now(PLocalTime* out);
    // False (out untouched) when the time cannot be represented.
    static bool fromTime(time_t sec, PLocalTime* out);
    // First non-zero difference a - b of year, month, day, hour, minute, second.
    static int compare(const tm& a, const tm& b);
};

time_t plib_mktime(struct tm* t);
// Local time of sec into out; returns out, or null when it cannot be represented.
struct tm* plib_localtime(time_t sec, struct tm* out);
// The same into a per-thread buffer (valid until this thread's next call).
struct tm* plib_localtime(time_t sec);
// The current local offset from UTC in seconds.
int32_t localUtcOffsetSec();

#endif
