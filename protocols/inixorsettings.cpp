#include "protocols/inixorsettings.h"

#include <cstdlib>
#include <cstring>


namespace {

enum
{
    keyFirstIndex,
    keyTextIndex,
    keyMaskIndex,
    maxSizeIndex,
    indexCount
};

constexpr size_t keyTextLength = 44;
constexpr size_t keyMaskLength = 29;

template <size_t n>
bool hasLength(const char* value)
{
    return strlen(value) == n;
}

} // namespace

const XorIniSettings::Setting XorIniSettings::settings[] = {
    {"inixorkeyfirst", "K", hasLength<1>},
    {"inixorkeytext", "5Nm;ov0FiR[ms^F/wV0n*XKgC9[B)1;cM!$AWNUtsW:8", hasLength<keyTextLength>},
    {"inixorkeymask", ",uU~Hjx*+M7L4Dt7Q/+87q7YR?G$X", hasLength<keyMaskLength>},
    {"inixormaxsize", "67108864", PSettingRow::isPositiveNumber},
};
const size_t XorIniSettings::settingCount = sizeof(XorIniSettings::settings) / sizeof(XorIniSettings::settings[0]);
static_assert(sizeof(XorIniSettings::settings) / sizeof(XorIniSettings::settings[0]) == indexCount);

namespace
{
constinit PSettingsTable table(XorIniSettings::settings);
}

bool XorIniSettings::set(const char* name, const char* value)
{
    return table.set(name, value);
}

const char* XorIniSettings::get(const char* name)
{
    return table.get(name);
}

void XorIniSettings::reset()
{
    table.reset();
}

void XorIniSettings::buildKey(uint8_t (&key)[keyLength])
{
    // Both texts are read with their terminating zero, which takes part in the key.
    const char* text = table.value(keyTextIndex);
    const char* mask = table.value(keyMaskIndex);
    key[0] = static_cast<uint8_t>(*table.value(keyFirstIndex));
    for (size_t i = 1; i < keyLength; ++i)
        key[i] = static_cast<uint8_t>(text[i] ^ mask[i % (keyMaskLength + 1)]);
}

uint64_t XorIniSettings::maxSize()
{
    return strtoull(table.value(maxSizeIndex), nullptr, 10);
}
