#ifndef plib_commsrvtime_h_included
#define plib_commsrvtime_h_included

#include <cstdint>

// Server date and time as carried in bodies.
struct CommSrvTime
{
    uint16_t _year = 0;
    uint8_t _month = 0;  // 1..12
    uint8_t _day = 0;    // 1..31
    uint8_t _hour = 0;
    uint8_t _minute = 0;
    uint8_t _second = 0;
    uint8_t _wday = 0;   // 0 = Sunday

    // Year to second; the day of the week is not compared.
    bool operator==(const CommSrvTime& other) const
    {
        return _year == other._year && _month == other._month && _day == other._day && _hour == other._hour &&
               _minute == other._minute && _second == other._second;
    }
};

struct CommSrvDate
{
    uint16_t _year = 0;
    uint8_t _month = 0;
    uint8_t _day = 0;
};

#endif
