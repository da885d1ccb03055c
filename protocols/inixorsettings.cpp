#include "protocols/inixorsettings.h"

#include <cstdlib>
#include <cstring>

#include "plib/pstring.h"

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

PString values[indexCount];
bool valuesSet[indexCount];

template <size_t n>
bool hasLength(const char* value)
{
    return strlen(value) == n;
}

bool isPositiveNumber(const char* value)
{
    if (!*value || strlen(value) > 19 || strspn(value, "0123456789") != strlen(value))
        return false;
    return strtoull(value, nullptr, 10) > 0;
}

int indexOf(const char* name)
{
    for (size_t i = 0; i < XorIniSettings::settingCount; ++i)
        if (PString::compareIgnoreCase(name, XorIniSettings::settings[i].name) == 0)
            return static_cast<int>(i);
    return -1;
}

const char* valueAt(int i)
{
    return valuesSet[i] ? values[i].c_str() : XorIniSettings::settings[i].defaultValue;
}

} // namespace

const XorIniSettings::Setting XorIniSettings::settings[] = {
    {"inixorkeyfirst", "K", hasLength<1>},
    {"inixorkeytext", "5Nm;ov0FiR[ms^F/wV0n*XKgC9[B)1;cM!$AWNUtsW:8", hasLength<keyTextLength>},
    {"inixorkeymask", ",uU~Hjx*+M7L4Dt7Q/+87q7YR?G$X", hasLength<keyMaskLength>},
    {"inixormaxsize", "67108864", isPositiveNumber},
};
const size_t XorIniSettings::settingCount = sizeof(XorIniSettings::settings) / sizeof(XorIniSettings::settings[0]);
static_assert(sizeof(XorIniSettings::settings) / sizeof(XorIniSettings::settings[0]) == indexCount);

bool XorIniSettings::set(const char* name, const char* value)
{
    int i = indexOf(name);
    if (i < 0 || !value || !settings[i].accepts(value))
        return false;
    values[i].assign(value);
    valuesSet[i] = true;
    return true;
}

const char* XorIniSettings::get(const char* name)
{
    int i = indexOf(name);
    return i < 0 ? nullptr : valueAt(i);
}

void XorIniSettings::reset()
{
    for (int i = 0; i < indexCount; ++i) {
        values[i].clear();
        valuesSet[i] = false;
    }
}

void XorIniSettings::buildKey(uint8_t (&key)[keyLength])
{
    // Both texts are read with their terminating zero, which takes part in the key.
    const char* text = valueAt(keyTextIndex);
    const char* mask = valueAt(keyMaskIndex);
    key[0] = static_cast<uint8_t>(*valueAt(keyFirstIndex));
    for (size_t i = 1; i < keyLength; ++i)
        key[i] = static_cast<uint8_t>(text[i] ^ mask[i % (keyMaskLength + 1)]);
}

uint64_t XorIniSettings::maxSize()
{
    return strtoull(valueAt(maxSizeIndex), nullptr, 10);
}
