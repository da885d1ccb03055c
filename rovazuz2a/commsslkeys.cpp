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

PString values[indexCount];
bool valuesSet[indexCount];

int indexOf(const char* name)
{
    for (size_t i = 0; i < CommSSLKeys::settingCount; ++i)
        if (PString::compareIgnoreCase(name, CommSSLKeys::settings[i].name) == 0)
            return static_cast<int>(i);
    return -1;
}

} // namespace

const CommSSLKeys::Setting CommSSLKeys::settings[] = {
    {"signedinikey", ""},
    {"updatekeys", ""},
};
const size_t CommSSLKeys::settingCount = sizeof(CommSSLKeys::settings) / sizeof(CommSSLKeys::settings[0]);
static_assert(sizeof(CommSSLKeys::settings) / sizeof(CommSSLKeys::settings[0]) == indexCount);

bool CommSSLKeys::set(const char* name, const char* value)
{
    int i = indexOf(name);
    if (i < 0)
        return false;
    values[i].assign(value);
    valuesSet[i] = true;
    return true;
}

const char* CommSSLKeys::get(const char* name)
{
    int i = indexOf(name);
    if (i < 0)
        return nullptr;
    return valuesSet[i] ? values[i].c_str() : settings[i].defaultValue;
}

void CommSSLKeys::reset()
{
    for (int i = 0; i < indexCount; ++i) {
        values[i].clear();
        valuesSet[i] = false;
    }
}

void CommSSLKeys::signedIniKey(PBlock& der)
{
    der = PBlock();
    CommSSLBase64::decode(der, get(settings[signedIniKeyIndex].name));
}

std::vector<PString> CommSSLKeys::updateKeys()
{
    std::vector<PString> keys;
    const char* p = get(settings[updateKeysIndex].name);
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
