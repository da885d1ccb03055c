#include "gui/i18n/i18n_settings.h"

#include <cstdlib>
#include <cstring>


namespace
{
enum
{
    scrambleIndex,
    maxSizeIndex,
    indexCount
};

bool isHexByte(const char* value)
{
    return strlen(value) == 2 && strspn(value, "0123456789abcdefABCDEF") == 2;
}

}

const I18nSettings::Setting I18nSettings::settings[] = {
    {"msgfilexor", "5A", isHexByte},
    {"msgfilemaxsize", "67108864", PSettingRow::isPositiveNumber},
};
const size_t I18nSettings::settingCount = sizeof(I18nSettings::settings) / sizeof(I18nSettings::settings[0]);
static_assert(sizeof(I18nSettings::settings) / sizeof(I18nSettings::settings[0]) == indexCount);

namespace
{
constinit PSettingsTable table(I18nSettings::settings);
}

bool I18nSettings::set(const char* name, const char* value)
{
    return table.set(name, value);
}

const char* I18nSettings::get(const char* name)
{
    return table.get(name);
}

void I18nSettings::reset()
{
    table.reset();
}

uint8_t I18nSettings::scrambleByte()
{
    return static_cast<uint8_t>(strtoul(table.value(scrambleIndex), nullptr, 16));
}

uint64_t I18nSettings::maxFileSize()
{
    return strtoull(table.value(maxSizeIndex), nullptr, 10);
}
