#include "gui/sitetablesettings.h"

#include <iterator>

namespace
{
// The settings before the rows' columns.
constexpr size_t firstRowSetting = 2;

bool isNonEmpty(const char* value)
{
    return *value != 0;
}
}

// Row by row as the site table orders them: name, domain, download code.
const PSettingRow SiteTableSettings::settings[] = {
    {"brandtextkey", "TXTCLI_Kestrune", isNonEmpty},
    {"editionsitename", "Kestrune.be", isNonEmpty},
    {"site0name", "Kestrune.net", isNonEmpty}, {"site0domain", "kestrune.net", isNonEmpty}, {"site0download", "pm", isNonEmpty},
    {"site1name", "Kestrune.com", isNonEmpty}, {"site1domain", "kestrune.com", isNonEmpty}, {"site1download", "com", isNonEmpty},
    {"site2name", "Kestrune.it", isNonEmpty}, {"site2domain", "kestrune.it", isNonEmpty}, {"site2download", "it", isNonEmpty},
    {"site3name", "Kestrune.fr", isNonEmpty}, {"site3domain", "kestrune.fr", isNonEmpty}, {"site3download", "fr", isNonEmpty},
    {"site4name", "Kestrune.es", isNonEmpty}, {"site4domain", "kestrune.es", isNonEmpty}, {"site4download", "es", isNonEmpty},
    {"site5name", "Kestrune.be", isNonEmpty}, {"site5domain", "kestrune.be", isNonEmpty}, {"site5download", "be", isNonEmpty},
    {"site6name", "Kestrune.dk", isNonEmpty}, {"site6domain", "kestrune.dk", isNonEmpty}, {"site6download", "dk", isNonEmpty},
    {"site7name", "Kestrune.ee", isNonEmpty}, {"site7domain", "kestrune.ee", isNonEmpty}, {"site7download", "ee", isNonEmpty},
    {"site8name", "Kestrune.de", isNonEmpty}, {"site8domain", "kestrune.de", isNonEmpty}, {"site8download", "de", isNonEmpty},
    {"site9name", "Kestrune.pt", isNonEmpty}, {"site9domain", "kestrune.pt", isNonEmpty}, {"site9download", "pt", isNonEmpty},
    {"site10name", "Kestrune.se", isNonEmpty}, {"site10domain", "kestrune.se", isNonEmpty}, {"site10download", "se", isNonEmpty},
    {"site11name", "Kestrune.bg", isNonEmpty}, {"site11domain", "kestrune.bg", isNonEmpty}, {"site11download", "bg", isNonEmpty},
    {"site12name", "Kestrune.ro", isNonEmpty}, {"site12domain", "kestrune.ro", isNonEmpty}, {"site12download", "ro", isNonEmpty},
    {"site13name", "Kestrune.ch", isNonEmpty}, {"site13domain", "kestrune.ch", isNonEmpty}, {"site13download", "ch", isNonEmpty},
    {"site14name", "Kestrune.cz", isNonEmpty}, {"site14domain", "kestrune.cz", isNonEmpty}, {"site14download", "cz", isNonEmpty},
    {"site15name", "Kestrune.nl", isNonEmpty}, {"site15domain", "kestrune.nl", isNonEmpty}, {"site15download", "nl", isNonEmpty},
    {"site16name", "Kestrune.in", isNonEmpty}, {"site16domain", "kestrune.in", isNonEmpty}, {"site16download", "in", isNonEmpty},
    {"site17name", "Kestrune.in Play Money", isNonEmpty}, {"site17domain", "play.kestrune.in", isNonEmpty}, {"site17download", "inpm", isNonEmpty},
    {"site18name", "Kestrune.gr", isNonEmpty}, {"site18domain", "kestrune.gr", isNonEmpty}, {"site18download", "gr", isNonEmpty},
};
const size_t SiteTableSettings::settingCount = std::size(SiteTableSettings::settings);

namespace
{
constinit PSettingsTable table(SiteTableSettings::settings);
}

bool SiteTableSettings::set(const char* name, const char* value)
{
    return table.set(name, value);
}

const char* SiteTableSettings::get(const char* name)
{
    return table.get(name);
}

void SiteTableSettings::reset()
{
    table.reset();
}

const char* SiteTableSettings::rowValue(size_t row, Column column)
{
    return table.value(firstRowSetting + row * 3 + column);
}
