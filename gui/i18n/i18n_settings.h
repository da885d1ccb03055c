#ifndef gui_i18n_i18n_settings_h_included
#define gui_i18n_i18n_settings_h_included

#include <cstddef>
#include <cstdint>

#include "plib/psettingstable.h"

// The localised message file's built-in values, as named settings with their defaults, in one
// place. The file must be scrambled with the constant set here; its signature is checked with
// CommSSLKeys' "signedinikey". Set them at start-up, before the first locale switch; not locked.
class I18nSettings
{
public:
    using Setting = PSettingRow;
    // "msgfilexor": the one-byte scramble constant, two hexadecimal digits.
    // "msgfilemaxsize": the most bytes a message file may hold, in decimal.
    static const Setting settings[];
    static const size_t settingCount;

    // Sets a setting by name; false for an unknown name or a value it does not accept.
    static bool set(const char* name, const char* value);
    // The current value; null for an unknown name.
    static const char* get(const char* name);
    static void reset();

    static uint8_t scrambleByte();
    static uint64_t maxFileSize();
};

#endif
