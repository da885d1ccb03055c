#ifndef gui_useraccountsettings_h_included
#define gui_useraccountsettings_h_included

#include "plib/psettingstable.h"

// The values of the account record left to the deployment, as named settings with their defaults.
// Set them at start-up (settings.ini); they are not locked.
class UserAccountSettings
{
public:
    // "accountcodealphabet": the 26 capital letters in the order that account codes count them.
    static const PSettingRow settings[];
    // False for an unknown name or an alphabet that is no ordering of A-Z (the old value stays).
    static bool set(const char* name, const char* value);
    // The current value; null for an unknown name.
    static const char* get(const char* name);
    static void reset();
};

#endif
