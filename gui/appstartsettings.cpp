#include "gui/appstartsettings.h"

#include "plib/pstring.h"

namespace
{
enum
{
    siteNameIndex,
    indexCount
};

PString values[indexCount];
bool valuesSet[indexCount];

int indexOf(const char* name)
{
    for (size_t i = 0; i < AppStartSettings::settingCount; ++i)
        if (PString::compareIgnoreCase(name, AppStartSettings::settings[i].name) == 0)
            return static_cast<int>(i);
    return -1;
}
}

const AppStartSettings::Setting AppStartSettings::settings[] = {
    {"sitename", "KestruneBE"},
};
const size_t AppStartSettings::settingCount = sizeof(AppStartSettings::settings) / sizeof(AppStartSettings::settings[0]);
static_assert(sizeof(AppStartSettings::settings) / sizeof(AppStartSettings::settings[0]) == indexCount);

bool AppStartSettings::set(const char* name, const char* value)
{
    const int i = indexOf(name);
    if (i < 0)
        return false;
    values[i].assign(value);
    valuesSet[i] = true;
    return true;
}

const char* AppStartSettings::get(const char* name)
{
    const int i = indexOf(name);
    if (i < 0)
        return nullptr;
    return valuesSet[i] ? values[i].c_str() : settings[i].defaultValue;
}

void AppStartSettings::reset()
{
    for (int i = 0; i < indexCount; ++i) {
        values[i].clear();
        valuesSet[i] = false;
    }
}
