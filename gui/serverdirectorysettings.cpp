#include "gui/serverdirectorysettings.h"

const ServerDirectorySettings::Setting ServerDirectorySettings::settings[] = {
    {"regulatoraddress", ""},
    {"regulatorobject", ""},
    {"reporteraddress", ""},
    {"reporterobject", ""},
};
const size_t ServerDirectorySettings::settingCount = sizeof(ServerDirectorySettings::settings) / sizeof(ServerDirectorySettings::settings[0]);

namespace
{
constinit PSettingsTable table(ServerDirectorySettings::settings);
}

bool ServerDirectorySettings::set(const char* name, const char* value)
{
    return table.set(name, value);
}

const char* ServerDirectorySettings::get(const char* name)
{
    return table.get(name);
}

void ServerDirectorySettings::reset()
{
    table.reset();
}
