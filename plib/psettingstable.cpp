#include "plib/psettingstable.h"

#include <cstdlib>
#include <cstring>

bool PSettingRow::isPositiveNumber(const char* value)
{
    if (!*value || strlen(value) > 19 || strspn(value, "0123456789") != strlen(value))
        return false;
    return strtoull(value, nullptr, 10) > 0;
}

int PSettingRow::indexOf(const PSettingRow* rows, size_t count, const char* name)
{
    for (size_t i = 0; i < count; ++i)
        if (PString::compareIgnoreCase(name, rows[i].name) == 0)
            return static_cast<int>(i);
    return -1;
}
