#include "gui/i18n/i18n_settings.h"

#include <cstdlib>
#include <cstring>

#include "plib/pstring.h"

namespace
{
enum
{
    scrambleIndex,
    maxSizeIndex,
    indexCount
};

PString values[indexCount];
bool valuesSet[indexCount];

bool isHexByte(const char* value)
{
    return strlen(value) == 2 && strspn(value, "0123456789abcdefABCDEF") == 2;
}

bool isPositiveNumber(const char* value)
{
    if (!*value || strlen(value) > 19 || strspn(value, "0123456789") != strlen(value))
        return false;
    return strtoull(value, nullptr, 10) > 0;
}

int indexOf(const char* name)
{
    for (size_t i = 0; i < I18nSettings::settingCount; ++i)
        if (PString::compareIgnoreCase(name, I18nSettings::settings[i].name) == 0)
            return static_cast<int>(i);
    return -1;
}

const char* valueAt(int i)
{
    return valuesSet[i] ? values[i].c_str() : I18nSettings::settings[i].defaultValue;
}
}

const I18nSettings::Setting I18nSettings::settings[] = {
    {"msgfilexor", "5A", isHexByte},
    {"msgfilemaxsize", "67108864", isPositiveNumber},
};
const size_t I18nSettings::settingCount = sizeof(I18nSettings::settings) / sizeof(I18nSettings::settings[0]);
static_assert(sizeof(I18nSettings::settings) / sizeof(I18nSettings::settings[0]) == indexCount);

bool I18nSettings::set(const char* name, const char* value)
{
    int i = indexOf(name);
    if (i < 0 || !value || !settings[i].accepts(value))
        return false;
    values[i].assign(value);
    valuesSet[i] = true;
    return true;
}

const char* I18nSettings::get(const char* name)
{
    int i = indexOf(name);
    return i < 0 ? nullptr : valueAt(i);
}

void I18nSettings::reset()
{
    for (int i = 0; i < indexCount; ++i)
    {
        values[i].clear();
        valuesSet[i] = false;
    }
}

uint8_t I18nSettings::scrambleByte()
{
    return static_cast<uint8_t>(strtoul(valueAt(scrambleIndex), nullptr, 16));
}

uint64_t I18nSettings::maxFileSize()
{
    return strtoull(valueAt(maxSizeIndex), nullptr, 10);
}
