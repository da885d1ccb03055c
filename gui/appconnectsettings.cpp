#include "gui/appconnectsettings.h"

#include <cstring>

#include "plib/pstring.h"

namespace
{
enum
{
    alphabet64Index,
    alphabet32Index,
    trustedCertsIndex,
    testTrustedCertsIndex,
    indexCount
};

PString values[indexCount];
bool valuesSet[indexCount];

int indexOf(const char* name)
{
    for (size_t i = 0; i < AppConnectSettings::settingCount; ++i)
        if (PString::compareIgnoreCase(name, AppConnectSettings::settings[i].name) == 0)
            return static_cast<int>(i);
    return -1;
}

// size distinct symbols, none an upper-case letter, none of the forbidden ones.
bool isAlphabet(const char* value, size_t size, const char* forbidden)
{
    if (strlen(value) != size)
        return false;
    bool seen[256] = {};
    for (const char* p = value; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (seen[c] || (c >= 'A' && c <= 'Z') || strchr(forbidden, c))
            return false;
        seen[c] = true;
    }
    return true;
}
}

// The clear form holds host names, ports and the list marks ("@", ";"); the order is the program's own.
const AppConnectSettings::Setting AppConnectSettings::settings[] = {
    {"alphabet64", "f,3w2^ht|ev9l7g:s%<+au5q~)r![ .?_*xy=}]jobm0p{-k6@/#c4&(id8;1n$z"},
    {"alphabet32", "o5qfisup1jhv2amxdk3ctlgnzbyw4r6e"},
    {"trustedcerts", "certs/"},
    {"testtrustedcerts", "certs/test/"},
};
const size_t AppConnectSettings::settingCount = sizeof(AppConnectSettings::settings) / sizeof(AppConnectSettings::settings[0]);
static_assert(sizeof(AppConnectSettings::settings) / sizeof(AppConnectSettings::settings[0]) == indexCount);

bool AppConnectSettings::set(const char* name, const char* value)
{
    int i = indexOf(name);
    if (i < 0 || !value)
        return false;
    if (i == alphabet64Index && !isAlphabet(value, 64, ""))
        return false;
    if (i == alphabet32Index && !isAlphabet(value, 32, "0"))
        return false;
    values[i].assign(value);
    valuesSet[i] = true;
    return true;
}

const char* AppConnectSettings::get(const char* name)
{
    int i = indexOf(name);
    if (i < 0)
        return nullptr;
    return valuesSet[i] ? values[i].c_str() : settings[i].defaultValue;
}

void AppConnectSettings::reset()
{
    for (int i = 0; i < indexCount; ++i) {
        values[i].clear();
        valuesSet[i] = false;
    }
}
