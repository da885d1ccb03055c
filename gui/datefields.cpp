#include "gui/datefields.h"

#include <cstdint>

namespace
{
bool isLeapYear(uint32_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}
} // namespace

bool isValidDate(const CommSrvDate& date)
{
    static constexpr uint8_t monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (date._year == 0 || date._month < 1 || date._month > 12 || date._day < 1)
        return false;
    const uint32_t days = monthDays[date._month - 1] + (date._month == 2 && isLeapYear(date._year));
    return date._day <= days;
}
