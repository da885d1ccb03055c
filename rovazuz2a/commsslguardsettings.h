#ifndef rovazuz2a_commsslguardsettings_h_included
#define rovazuz2a_commsslguardsettings_h_included

#include <cstddef>

#include "plib/pblock.h"

// The values the guards' cryptography builds in, as named settings with their defaults, in one place.
// Values are hexadecimal texts. Set them at start-up, before any guard runs; they are not locked.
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
    static const Setting settings[];
    static const size_t settingCount;

    // False for an unknown name or a value that is not hexadecimal of the setting's length.
    static bool set(const char* name, const char* hexValue);
    // Puts the settings back to their defaults.
    static void reset();

    static void guardDHPrime(PBlock& out);
    static void passwordDigestSalt(PBlock& out);
};

#endif
