// The desktop part of the module's start: the system line of the log, the help-ini overlay, the
// single running copy, the user-settings defaults, the screen-size check and the memory report.
#include "gui/wyxpoker.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>

#include "gui/i18n/i18n_str.h"
#include "gui/lobbymodule.h"
#include "platform/core/mainrunloop.h"
#include "platform/core/singleinstance.h"
#include "platform/sysinfo/displays.h"
#include "plib/pipcfolder.h"
#include "plib/plog.h"

namespace
{
const char* const clientName = "Kestrune";
// The name of the lock file and the socket of the single running copy in the private IPC folder.
const char* const instanceName = "kestrune";
const char* const updateChannel = "0";
const char* const oldLocalHHState = "800053028C025504";
const char* const newLocalHHState = "2C00000038020202";

// The processor's clock in MHz as the kernel reports it; 0 when unknown.
int processorMhz()
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("cpu MHz", 0) == 0) {
            const size_t colon = line.find(':');
            return colon == std::string::npos ? 0 : atoi(line.c_str() + colon + 1);
        }
    return 0;
}

int physicalMemoryMb()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<int>((static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize)) >> 20);
}

// The index of the first client locale whose code matches the language of a POSIX locale name
// ("de_DE.UTF-8": "de-DE", then "de") and that may be chosen at start (flag 4); 0 when none does.
uint32_t localeOfLanguage(const char* lang)
{
    if (!lang || !*lang)
        return 0;
    std::string name(lang);
    name = name.substr(0, name.find_first_of(".@"));
    std::string full = name;
    for (char& c : full)
        if (c == '_')
            c = '-';
    const std::string language = full.substr(0, full.find('-'));
    const LocaleTable& table = i18nLocaleTable();
    for (const std::string& code : {full, language})
        for (uint32_t i = 0; i < table.count; ++i)
            if (code == table.locales[i].code && (table.locales[i].flags & 4))
                return i;
    return 0;
}
}

char AppModule::logSystemInfo(uint32_t& number, PString& text)
{
    std::string digits;
    for (const char* p = KESTRUNE_VERSION; *p; ++p)
        if (*p != '.')
            digits += *p;
    versionText.assign(digits.c_str());
    versionNumber = static_cast<uint32_t>(strtoul(digits.c_str(), nullptr, 10));
    appName.assign(clientName);
    number = versionNumber;
    text = versionText;
    utsname system{};
    uname(&system);
    PLog("========= Linux %s (%s - %dMhz - %dMB)   Client %s - %s  [%s] ( %s )", system.release, system.machine,
         processorMhz(), physicalMemoryMb(), clientName, versionText.c_str(), KESTRUNE_BUILD_TAG, __DATE__);
    return '[';
}

void AppModule::mergeHelpIni(EncIniFile& app, const EncIniFile& help)
{
    if (const EncIniFile::Section* ver = help.getSection("Ver")) {
        const EncIniFile::Section* debug = app.getSection("Debug");
        const int64_t version = debug ? debug->getInt64Value("Ver", versionNumber) : versionNumber;
        const int64_t min = ver->getInt64Value("Min", 0);
        const int64_t max = ver->getInt64Value("Max", 0);
        if ((min != 0 && version < min) || (max != 0 && version > max))
            return;
    }
    for (const EncIniFile::Section& section : help.sections) {
        const bool merge = section.name.c_str()[0] == '+';
        const char* name = section.name.c_str() + (merge ? 1 : 0);
        EncIniFile::Section* found = app.getSection(name);
        if (!found) {
            EncIniFile::Section added = section;
            added.name.assign(name);
            app.sections.push_back(std::move(added));
        } else if (merge) {
            for (const PNameValue& item : section.items)
                found->setValue(item.name.c_str(), item.value.c_str());
        } else {
            found->items = section.items;
        }
    }
}

bool AppModule::checkSingleInstance(bool skip)
{
    if (skip)
        return true;
    try {
        const std::string folder = PIpcFolder::folder().c_str();
        singleInstance = platform::SingleInstance::acquire(folder, instanceName, [](const std::string& link) {
            platform::mainQueueAsync([link] {
                if (AppModule* module = AppModule::instanceOrNull())
                    module->onLinkHandedOver(PString(link.c_str()));
            });
        });
        if (singleInstance)
            return true;
        if (!platform::SingleInstance::handOver(folder, instanceName, startLink.c_str()))
            PLog("single instance: the running copy could not be reached");
    } catch (const std::system_error& err) {
        PLog("single instance check failed: %s", err.what());
        return true;
    } catch (PError& err) {
        PLog("single instance check failed: %s", err.message());
        return true;
    }
    PLog("Another instance has been found, terminating...");
    return false;
}

void AppModule::onLinkHandedOver(const PString& link)
{
    try {
        if (*link.c_str())
            processStartUrl(link.c_str());
        if (lobbyModule)
            lobbyModule->activateLobbyWindow();
    } catch (PError& err) {
        PLog("catch '%s' in AppModule::onLinkHandedOver()", err.message());
    } catch (...) {
        PLog("catch ... in AppModule::onLinkHandedOver()");
    }
}

bool AppModule::applyStartDefaults()
{
    // The key monitor (subsystem 53) and the HTML engine's private fonts (subsystem 14) have no
    // stand-in yet.
    PLog("key monitor and private fonts not available");
    defaultLocale = localeOfLanguage(getenv("LANG"));
    if (!userIni.getSection("update"))
        getUserIniSection("update", true)->setValue("option", updateChannel);
    const EncIniFile::Section* themes = findUserIniSection("themes");
    if (!themes || !themes->getValue("0"))
        getUserIniSection("themes", true)->setValue("0", getAppIniString("Theme", "Table", "").c_str());
    PString saveMyHands = getVizuOptionString("SaveMyHandsPath", "");
    const size_t length = strlen(saveMyHands.c_str());
    if (length > 0 && saveMyHands.c_str()[length - 1] != '/') {
        saveMyHands.append("/");
        getUserIniSection("VizuOption", true)->setValue("SaveMyHandsPath", saveMyHands.c_str());
    }
    const EncIniFile::Section* localHH = findUserIniSection("LocalHH");
    const char* state = localHH ? localHH->getValue("state") : nullptr;
    if (!state || strcmp(state, oldLocalHHState) == 0)
        getUserIniSection("LocalHH", true)->setValue("state", newLocalHHState);
    updateUserProfile();
    return true;
}

bool AppModule::checkScreenSize(PString& message)
{
    const std::optional<sysinfo::DisplayMode> main = sysinfo::mainDisplay();
    if (main && (main->height < 600 || main->width < 800)) {
        PString width, height;
        width.appendInt(main->width);
        height.appendInt(main->height);
        message.clear();
        i18nFormat(message, i18nCurrentLocale, CliMsgId("TXTCLI_This_program_requires_screen_r_ELL"), width.c_str(),
                   height.c_str());
        if (!*message.c_str())
            message.assign("TXTCLI_This_program_requires_screen_r_ELL");
    }
    return true;
}

void AppModule::logMemoryStatus()
{
    PLog("========= GlobalMemoryStatus =========");
}
