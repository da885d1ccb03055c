#include "gui/appstartsettings.h"

const AppStartSettings::Setting AppStartSettings::settings[] = {
    {"sitename", "KestruneBE"},
};
const size_t AppStartSettings::settingCount = sizeof(AppStartSettings::settings) / sizeof(AppStartSettings::settings[0]);

namespace
{
constinit PSettingsTable table(AppStartSettings::settings);
}

bool AppStartSettings::set(const char* name, const char* value)
{
    return table.set(name, value);
}

const char* AppStartSettings::get(const char* name)
{
    return table.get(name);
}

void AppStartSettings::reset()
{
    table.reset();
}
