#ifndef gui_tablelink_h_included
#define gui_tablelink_h_included

#include <cstddef>
#include <string_view>

#include "plib/psettingstable.h"

// The two key strings of the table-name code, shared with the table servers, as named settings with
// their defaults, in one place. Set them at start-up (settings.ini), before any table link is made;
// not locked.
class TableLinkSettings
{
public:
    using Setting = PSettingRow;
    // "tablelinkpassword": the RC4 password, 9 letters and digits.
    // "tablelinksalt": 9 letters and digits; its first 8 bytes are the salt.
    static const Setting settings[];
    static const size_t settingCount;

    static constexpr size_t keyStringLength = 9;

    // Sets a setting by name; false for an unknown name or a value that is not 9 letters and digits.
    static bool set(const char* name, const char* value);
    // The current value; null for an unknown name.
    static const char* get(const char* name);
    static void reset();
};

// The encoded server-object name of a table: "tablen.1." + Base64 (standard alphabet, "=" fill) of
// the RC4 bytes of the name followed by the 8-bit sum of the name's bytes.
PString encodeTableLinkName(std::string_view name);

#endif
