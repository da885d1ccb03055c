#include "rovazuz2a/commsslkeys.h"

#include <cstring>

#include "rovazuz2a/commsslbase64.h"

namespace {

enum
{
    signedIniKeyIndex,
    updateKeysIndex,
    indexCount
};

} // namespace

const CommSSLKeys::Setting CommSSLKeys::settings[] = {
    {"signedinikey", ""},
    {"updatekeys", ""},
};
const size_t CommSSLKeys::settingCount = sizeof(CommSSLKeys::settings) / sizeof(CommSSLKeys::settings[0]);
static_assert(sizeof(CommSSLKeys::settings) / sizeof(CommSSLKeys::settings[0]) == indexCount);

namespace {
constinit PSettingsTable table(CommSSLKeys::settings);
}

bool CommSSLKeys::set(const char* name, const char* value)
{
    return table.set(name, value);
}

const char* CommSSLKeys::get(const char* name)
{
    return table.get(name);
}

void CommSSLKeys::reset()
{
    table.reset();
}

void CommSSLKeys::signedIniKey(PBlock& der)
{
    der = PBlock();
    CommSSLBase64::decode(der, table.value(signedIniKeyIndex));
}

std::vector<PString> CommSSLKeys::updateKeys()
{
    std::vector<PString> keys;
    const char* p = table.value(updateKeysIndex);
    while (*p) {
        const char* comma = strchr(p, ',');
        const char* end = comma ? comma : p + strlen(p);
        // The decoder skips spaces inside a key; only entries with nothing in them are dropped.
        PString key(p, end);
        if (*PString::ltrim(key.c_str()))
            keys.push_back(key);
        p = comma ? comma + 1 : end;
    }
    return keys;
}
