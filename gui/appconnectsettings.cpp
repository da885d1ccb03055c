#include "gui/appconnectsettings.h"

#include <cstring>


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

bool isAlphabet64(const char* value)
{
    return isAlphabet(value, 64, "");
}

bool isAlphabet32(const char* value)
{
    return isAlphabet(value, 32, "0");
}
}

// The clear form holds host names, ports and the list marks ("@", ";"); the order is the program's own.
const AppConnectSettings::Setting AppConnectSettings::settings[] = {
    {"alphabet64", "f,3w2^ht|ev9l7g:s%<+au5q~)r![ .?_*xy=}]jobm0p{-k6@/#c4&(id8;1n$z", isAlphabet64},
    {"alphabet32", "o5qfisup1jhv2amxdk3ctlgnzbyw4r6e", isAlphabet32},
    {"trustedcerts", "certs/"},
    {"testtrustedcerts", "certs/test/"},
};
const size_t AppConnectSettings::settingCount = sizeof(AppConnectSettings::settings) / sizeof(AppConnectSettings::settings[0]);
static_assert(sizeof(AppConnectSettings::settings) / sizeof(AppConnectSettings::settings[0]) == indexCount);

namespace
{
constinit PSettingsTable table(AppConnectSettings::settings);
}

bool AppConnectSettings::set(const char* name, const char* value)
{
    return table.set(name, value);
}

const char* AppConnectSettings::get(const char* name)
{
    return table.get(name);
}

void AppConnectSettings::reset()
{
    table.reset();
}
