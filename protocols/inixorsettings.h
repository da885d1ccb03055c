#ifndef protocols_inixorsettings_h_included
#define protocols_inixorsettings_h_included

#include <cstddef>
#include <cstdint>

#include "plib/psettingstable.h"

// The scrambled INI files' built-in values, as named settings with their defaults, in one place.
// Files must be scrambled with the key these settings build. The public key of the signed files is
// CommSSLKeys' "signedinikey". Set them at start-up, before any thread reads a file; not locked.
class XorIniSettings
{
public:
    using Setting = PSettingRow;
    // "inixorkeyfirst": the key's first byte, one character.
    // "inixorkeytext": 44 characters; with "inixorkeymask" (29 characters) they give key bytes 1 to 44.
    // "inixormaxsize": the most bytes a scrambled file or its inflated text may hold, in decimal.
    static const Setting settings[];
    static const size_t settingCount;

    static constexpr size_t keyLength = 45;

    // Sets a setting by name; false for an unknown name or a value it does not accept.
    static bool set(const char* name, const char* value);
    // The current value; null for an unknown name.
    static const char* get(const char* name);
    static void reset();

    // Byte 0 is "inixorkeyfirst"; byte i (1 to 44) is byte i of "inixorkeytext" and its terminating
    // zero, XOR-ed with byte i mod 30 of "inixorkeymask" and its terminating zero.
    static void buildKey(uint8_t (&key)[keyLength]);
    static uint64_t maxSize();
};

#endif
