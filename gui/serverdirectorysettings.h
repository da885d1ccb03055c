#ifndef gui_serverdirectorysettings_h_included
#define gui_serverdirectorysettings_h_included

#include <cstddef>

#include "plib/psettingstable.h"

// Where the regulator and the reporter live until the lobby's server configuration names them:
// install settings (settings.ini), empty by default. Set them before the module starts; not locked.
class ServerDirectorySettings
{
public:
    using Setting = PSettingRow;
    // "regulatoraddress", "regulatorobject", "reporteraddress", "reporterobject".
    static const Setting settings[];
    static const size_t settingCount;

    // Sets a setting by name; false for a name that is not one of them.
    static bool set(const char* name, const char* value);
    // The current value; null for an unknown name.
    static const char* get(const char* name);
    static void reset();
};

#endif
