#include "gui/useraccountsettings.h"

#include <cstring>

namespace
{
// Each of A-Z once.
bool isLetterOrdering(const char* value)
{
    if (strlen(value) != 26)
        return false;
    bool seen[26] = {};
    for (const char* p = value; *p; ++p) {
        if (*p < 'A' || *p > 'Z' || seen[*p - 'A'])
            return false;
        seen[*p - 'A'] = true;
    }
    return true;
}
}

const PSettingRow UserAccountSettings::settings[] = {
    {"accountcodealphabet", "KESTRUNABCDFGHIJLMOPQVWXYZ", isLetterOrdering},
};

namespace
{
constinit PSettingsTable table(UserAccountSettings::settings);
}

bool UserAccountSettings::set(const char* name, const char* value)
{
    return table.set(name, value);
}

const char* UserAccountSettings::get(const char* name)
{
    return table.get(name);
}

void UserAccountSettings::reset()
{
    table.reset();
}
