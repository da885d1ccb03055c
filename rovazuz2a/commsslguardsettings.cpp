#include "rovazuz2a/commsslguardsettings.h"

#include <cstring>

#include <openssl/crypto.h>

#include "plib/perror.h"
#include "plib/pstring.h"

namespace {

enum
{
    guardDHPrimeIndex,
    passwordDigestSaltIndex,
    storedPasswordIndex, // name and value of each of the three pairs of version 0, then of version 1
    indexCount = storedPasswordIndex + 12
};

// Bytes of each value; a setting keeps its length.
const size_t valueLengths[indexCount] = {32, 4, 11, 25, 11, 38, 7, 28, 10, 25, 14, 17, 10, 21};
// Settings whose value is the text itself rather than hexadecimal.
bool isText(int i)
{
    return i >= storedPasswordIndex;
}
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

bool fromText(const char* text, size_t length, PBlock& out)
{
    if (strlen(text) != length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (text[i] <= ' ' || text[i] > '~')
            return false;
    memcpy(out.alloc(length), text, length);
    return true;
}

bool parse(int i, const char* value, PBlock& out)
{
    return isText(i) ? fromText(value, valueLengths[i], out) : fromHex(value, valueLengths[i], out);
}

void valueOf(int i, PBlock& out)
{
    if (valuesSet[i])
        out = values[i];
    else
        parse(i, CommSSLGuardSettings::settings[i].defaultValue, out);
}

PString textOf(int i)
{
    PBlock bytes;
    valueOf(i, bytes);
    return PString(reinterpret_cast<const char*>(bytes.ptr()), reinterpret_cast<const char*>(bytes.ptr() + bytes.size()));
}

} // namespace

const CommSSLGuardSettings::Setting CommSSLGuardSettings::settings[] = {
    {"guarddhprime", "C3D4E1A6AB0390372A3845BF6E087DD23576208C7B04320ABBFB6A78550C3227"},
    {"passworddigestsalt", "4B72756E"},
    {"storedpwd0name1", "zmitdigjp5s"},
    {"storedpwd0value1", "7GMuyy$C%o@ZBG86XGxrfZ!iN"},
    {"storedpwd0name2", "nahgwhozbe0"},
    {"storedpwd0value2", "sgktBVY7-XkO5wxP2$c*8NteoxtT!lZS6g+VXe"},
    {"storedpwd0name3", "y6ntlj7"},
    {"storedpwd0value3", "ljvn59uJNBTKegPxjt&TKgA0Cv%s"},
    {"storedpwd1name1", "gyrw3s9cuw"},
    {"storedpwd1value1", "jHL&kQZK.M*qO1DUsOIa.^r2O"},
    {"storedpwd1name2", "0uah0rjsd7o96d"},
    {"storedpwd1value2", "Uq+dx~jO!WCYz/JSG"},
    {"storedpwd1name3", "887xd3x0yu"},
    {"storedpwd1value3", ":@N-?@EwEzj~n6!FR*xGE"},
};
const size_t CommSSLGuardSettings::settingCount = sizeof(settings) / sizeof(settings[0]);
static_assert(sizeof(CommSSLGuardSettings::settings) / sizeof(CommSSLGuardSettings::settings[0]) == indexCount);

bool CommSSLGuardSettings::set(const char* name, const char* text)
{
    for (int i = 0; i < indexCount; ++i) {
        if (PString::compareIgnoreCase(name, settings[i].name) != 0)
            continue;
        PBlock value;
        if (!parse(i, text, value))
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

void CommSSLGuardSettings::storedPasswordPairs(int version, std::vector<PNameValue>& out)
{
    PASSERT(version == 0 || version == 1);
    int first = storedPasswordIndex + version * 6;
    for (int i = first; i < first + 6; i += 2)
        out.emplace_back(textOf(i).c_str(), textOf(i + 1).c_str());
}
