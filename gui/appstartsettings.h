#ifndef gui_appstartsettings_h_included
#define gui_appstartsettings_h_included

#include <cstddef>

#include "plib/psettingstable.h"

// The start sequence's built-in values, as named settings with their defaults, in one place. Set
// them before the module starts (the install's settings.ini); not locked.
class AppStartSettings
{
public:
    using Setting = PSettingRow;
    // "sitename": the edition's site name that the application ini's App/Module (or App/Domain)
    // must name, compared ignoring letter case.
    static const Setting settings[];
    static const size_t settingCount;

    // Sets a setting by name; false for a name that is not one of them.
    static bool set(const char* name, const char* value);
    // The current value; null for an unknown name.
    static const char* get(const char* name);
    static void reset();
};

#endif
