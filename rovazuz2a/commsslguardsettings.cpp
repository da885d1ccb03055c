#include "rovazuz2a/commsslguardsettings.h"

#include <cstring>

#include <openssl/crypto.h>

#include "plib/pstring.h"

namespace {

enum
{
    guardDHPrimeIndex,
    passwordDigestSaltIndex,
    indexCount
};

// Bytes of each value; a setting keeps its length.
const size_t valueLengths[indexCount] = {32, 4};
PBlock values[indexCount];
bool valuesSet[indexCount];

bool fromHex(const char* hex, size_t length, PBlock& out)
{
    if (strlen(hex) != length * 2)
        return false;
    long n = 0;
    unsigned char* bytes = OPENSSL_hexstr2buf(hex, &n);
    if (!bytes)
        return false;
    out.alloc(static_cast<size_t>(n));
    memcpy(out.ptr(), bytes, static_cast<size_t>(n));
    OPENSSL_free(bytes);
    return static_cast<size_t>(n) == length;
}

void valueOf(int i, PBlock& out)
{
    if (valuesSet[i])
        out = values[i];
    else
        fromHex(CommSSLGuardSettings::settings[i].defaultValue, valueLengths[i], out);
}

} // namespace

const CommSSLGuardSettings::Setting CommSSLGuardSettings::settings[] = {
    {"guarddhprime", "C3D4E1A6AB0390372A3845BF6E087DD23576208C7B04320ABBFB6A78550C3227"},
    {"passworddigestsalt", "4B72756E"},
};
const size_t CommSSLGuardSettings::settingCount = sizeof(settings) / sizeof(settings[0]);
static_assert(sizeof(CommSSLGuardSettings::settings) / sizeof(CommSSLGuardSettings::settings[0]) == indexCount);

bool CommSSLGuardSettings::set(const char* name, const char* hexValue)
{
    for (int i = 0; i < indexCount; ++i) {
        if (PString::compareIgnoreCase(name, settings[i].name) != 0)
            continue;
        PBlock value;
        if (!fromHex(hexValue, valueLengths[i], value))
            return false;
        values[i] = value;
        valuesSet[i] = true;
        return true;
    }
    return false;
}

void CommSSLGuardSettings::reset()
{
    for (int i = 0; i < indexCount; ++i) {
        values[i] = PBlock();
        valuesSet[i] = false;
    }
}

void CommSSLGuardSettings::guardDHPrime(PBlock& out)
{
    valueOf(guardDHPrimeIndex, out);
}

void CommSSLGuardSettings::passwordDigestSalt(PBlock& out)
{
    valueOf(passwordDigestSaltIndex, out);
}
