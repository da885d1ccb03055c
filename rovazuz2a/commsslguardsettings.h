#ifndef rovazuz2a_commsslguardsettings_h_included
#define rovazuz2a_commsslguardsettings_h_included

#include <cstddef>
#include <vector>

#include "plib/pblock.h"
#include "plib/pinitext.h"

// The values the guards' cryptography builds in, as named settings with their defaults, in one place.
// Byte values are hexadecimal texts, text values are printable ASCII without spaces; every value keeps
// its default's length. Set them at start-up, before any guard runs; they are not locked.
class CommSSLGuardSettings
{
public:
    struct Setting
    {
        const char* name;
        const char* defaultValue;
    };
    // "guarddhprime": the 256-bit safe prime (generator 5) of the guard encryption's key agreement.
    // "passworddigestsalt": the 4 bytes hashed after a password in the password digest.
    // "storedpwd<v>name<i>", "storedpwd<v>value<i>" (v 0 or 1, i 1 to 3): the texts of the three pairs
    // that key salted stored passwords of version v; values stored under them open only with the same texts.
    static const Setting settings[];
    static const size_t settingCount;

    // False for an unknown name or a value not of the setting's form and length.
    static bool set(const char* name, const char* text);
    // Puts the settings back to their defaults.
    static void reset();

    static void guardDHPrime(PBlock& out);
    static void passwordDigestSalt(PBlock& out);
    // Appends the three built-in pairs of a salted stored password's version (0 or 1; else PAssert).
    static void storedPasswordPairs(int version, std::vector<PNameValue>& out);
};

#endif
