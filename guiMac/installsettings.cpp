#include "guiMac/installsettings.h"

#include <sys/stat.h>

#include "gui/analyticssettings.h"
#include "gui/appconnectsettings.h"
#include "gui/appstartsettings.h"
#include "gui/i18n/i18n_settings.h"
#include "gui/logmailsettings.h"
#include "gui/serverdirectorysettings.h"
#include "gui/sitetablesettings.h"
#include "gui/tablelink.h"
#include "gui/useraccountsettings.h"
#include "gui/wyxhelper.h"
#include "plib/encinifile.h"
#include "plib/perror.h"
#include "protocols/inixorsettings.h"
#include "rovazuz2a/commsslkeys.h"

namespace
{
const InstallSettingsClass classes[] = {
    {"CommSSLKeys", CommSSLKeys::set},
    {"XorIniSettings", XorIniSettings::set},
    {"AppStartSettings", AppStartSettings::set},
    {"AppConnectSettings", AppConnectSettings::set},
    {"TableLinkSettings", TableLinkSettings::set},
    {"I18nSettings", I18nSettings::set},
    {"UserAccountSettings", UserAccountSettings::set},
    {"SiteTableSettings", SiteTableSettings::set},
    {"VipLevelSettings", VipLevelSettings::set},
    {"ServerDirectorySettings", ServerDirectorySettings::set},
    {"AnalyticsSettings", AnalyticsSettings::set},
    {"LogMailSettings", LogMailSettings::set},
};

const InstallSettingsClass* classOf(const char* section)
{
    for (const InstallSettingsClass& row : classes)
        if (PString::compareIgnoreCase(row.section, section) == 0)
            return &row;
    return nullptr;
}
}

std::span<const InstallSettingsClass> installSettingsClasses()
{
    return classes;
}

void readInstallSettings(const char* path)
{
    struct stat st;
    if (stat(path, &st) != 0)
        return;
    EncIniFile file;
    file.load(path);
    for (const EncIniFile::Section& section : file.sections) {
        const InstallSettingsClass* target = classOf(section.name.c_str());
        for (const PNameValue& item : section.items)
            if (!target || !target->set(item.name.c_str(), item.value.c_str())) {
                PString text("settings.ini: unknown setting [");
                text.append(section.name).append("] ").append(item.name);
                throw PInternalError(text.c_str());
            }
    }
}
