#ifndef gui_sitetablesettings_h_included
#define gui_sitetablesettings_h_included

#include <cstddef>

#include "plib/psettingstable.h"

// The text columns of the table of regulated sites and the edition's own site name, left to the
// deployment, as named settings with their defaults. Set them at start-up (settings.ini); they are
// not locked.
class SiteTableSettings
{
public:
    // "brandtextkey": the key of the brand's text, the same for every site.
    // "editionsitename": the site name (domain) of the regulated site this client is built for.
    // "site<row>name", "site<row>domain", "site<row>download" for the rows 0..18: the site's name, its
    // domain and the short code of its client download link.
    static const PSettingRow settings[];
    static const size_t settingCount;
    // False for an unknown name or an empty value.
    static bool set(const char* name, const char* value);
    // The current value; null for an unknown name.
    static const char* get(const char* name);
    static void reset();
    enum Column
    {
        siteName,
        siteDomain,
        siteDownload,
    };
    // The value of a row's column.
    static const char* rowValue(size_t row, Column column);
};

#endif
