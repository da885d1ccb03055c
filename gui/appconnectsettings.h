#ifndef gui_appconnectsettings_h_included
#define gui_appconnectsettings_h_included

#include <cstddef>

#include "plib/psettingstable.h"

// The values of the connection set-up that the installation may change, as named settings with their
// defaults, in one place. Set them at start-up (settings.ini), before the module sets up its
// connections; they are not locked.
class AppConnectSettings
{
public:
    using Setting = PSettingRow;
    // "alphabet64": the 64 symbols of the clear form of the Fibre lists, in their order; no upper-case
    // letter (clear texts are read with upper case folded).
    // "alphabet32": the 32 symbols of the encoded form; no upper-case letter and no "0" (the end mark).
    // "trustedcerts": folder of the trusted server certificates (PEM files) below the resources folder.
    // "testtrustedcerts": the same for an installation with Connect/testcert set.
    static const Setting settings[];
    static const size_t settingCount;

    // Sets a setting by name; false for a name that is not one of them, and for an alphabet that
    // breaks its rules (the old value stays).
    static bool set(const char* name, const char* value);
    // The current value of a setting; null for an unknown name.
    static const char* get(const char* name);
    // Puts the settings back to their defaults.
    static void reset();
};

#endif
