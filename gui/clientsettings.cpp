#include "gui/clientsettings.h"

#include <cstring>

#include "gui/appfeaturevisibility.h"
#include "gui/platformqueries.h"
#include "gui/wyxpoker.h"
#include "plib/plog.h"

namespace
{
constexpr uint64_t bit(unsigned n)
{
    return uint64_t{1} << n;
}

constexpr uint64_t featureHelpPortal = bit(24);
constexpr uint64_t featureSportsNotLoggedIn = bit(40);
constexpr uint64_t featureSportsLoggedIn = bit(41);
constexpr uint64_t featureExternalSports = bit(47);
// Bit 4 of the account's last 64-bit flag word.
constexpr uint64_t accountSportsExcluded = bit(4);

// The help-portal lists in the order they are asked, with the mode each gives.
struct PortalRow
{
    const char* listName;
    int32_t mode;
};
constexpr PortalRow portalRows[] = {{"help-support-portal-cs", 2},
                                    {"help-support-portal-cs-after-search", 3},
                                    {"help-support-portal-no-cs", 4},
                                    {"help-support-portal", 1}};

// The notifications of a changed switch, in the order they are raised.
struct SwitchNotice
{
    ClientSettings::SwitchCode code;
    void (Broadcaster::*notify)(bool on) const;
};
constexpr SwitchNotice switchNotices[] = {{ClientSettings::switchCv, &Broadcaster::notifyClientSwitch44Changed},
                                          {ClientSettings::switchVv, &Broadcaster::notifyClientSwitch45Changed},
                                          {ClientSettings::switchSv, &Broadcaster::notifyClientSwitch47Changed},
                                          {ClientSettings::switchDv, &Broadcaster::notifyClientSwitch48Changed}};

// What the switches read of the application; without a module nobody is logged in, the options
// keep their defaults and no client feature is on.
struct AppInputs
{
    bool loggedIn = false;
    bool showSports = true;
    bool showCasinoGames = true;
    uint64_t features = 0;
    uint64_t lastAccountWord = 0;

    AppInputs()
    {
        AppModule* module = AppModule::instanceOrNull();
        if (!module)
            return;
        loggedIn = module->getAuthLevel() > 0;
        showSports = module->getVizuOptionInt("ShowSports", 1) != 0;
        showCasinoGames = module->getVizuOptionInt("ShowCasinoGames", 1) != 0;
        features = module->getClientFeatures();
        lastAccountWord = module->getMailFlags();
    }
    bool hasFeature(uint64_t mask) const { return (features & mask) == mask; }
};

const AppFeatureVisibility& rulesOrCurrent(const AppFeatureVisibility* rules)
{
    return rules ? *rules : AppFeatureVisibility::instance();
}

bool applies(const AppFeatureVisibility& rules, const char* listName, int32_t def)
{
    return rules.getUserRules().evaluate(listName, def) == 1;
}

// A switch read by a rule of the switch's own lists would compute itself again without end: that
// inner read answers "off".
bool readGuarded(ClientSettings::SwitchCode code)
{
    static bool busy[ClientSettings::switchCount] = {};
    if (busy[code])
        return false;
    busy[code] = true;
    struct Release
    {
        bool& flag;
        ~Release() { flag = false; }
    } release{busy[code]};
    return ClientSettings::instance().isSwitchOn(code);
}

bool socialCasinoSwitchReader()
{
    return readGuarded(ClientSettings::switchScv);
}

bool sportsSwitchReader()
{
    return readGuarded(ClientSettings::switchSv);
}
} // namespace

const ClientSettings::SwitchRow ClientSettings::switchRows[switchCount] = {
    {"sv", &ClientSettings::sportsSwitchValue},
    {"scv", &ClientSettings::socialCasinoSwitchValue},
    {"sa", &ClientSettings::sportsAloneValue},
    {"sca", &ClientSettings::socialCasinoAloneValue},
    {"sxa", &ClientSettings::externalSportsValue},
    {"cv", &ClientSettings::fixedOffValue},
    {"vv", &ClientSettings::fixedOffValue},
    {"dv", &ClientSettings::fixedOffValue},
    {"ca", &ClientSettings::fixedOffValue},
    {"va", &ClientSettings::fixedOffValue},
    {"da", &ClientSettings::fixedOffValue},
};

ClientSettings& ClientSettings::instance()
{
    static ClientSettings settings;
    return settings;
}

ClientSettings::ClientSettings() : Observer(true)
{
    for (int32_t& value : lastValues)
        value = -1;
    setTargetingSwitchReaders(&socialCasinoSwitchReader, &sportsSwitchReader);
}

bool ClientSettings::isOsTooOldForSports(const OsVersion& os)
{
    return strcmp(os.name, "macOS") == 0 && (os.major < 10 || (os.major == 10 && os.minor <= 6));
}

// No platform restriction comes first on this platform.
int32_t ClientSettings::socialCasinoValue(const AppFeatureVisibility* rules)
{
    const AppFeatureVisibility& current = rulesOrCurrent(rules);
    if (applies(current, "social-casino-non-auth", 0))
        return valueAvailable;
    if (!AppInputs().loggedIn)
        return valueNotLoggedIn;
    return applies(current, "social-casino", 0) ? valueAvailable : valueNotGranted;
}

// No platform restriction comes first on this platform.
int32_t ClientSettings::sportsValue(const AppFeatureVisibility* rules)
{
    const AppFeatureVisibility& current = rulesOrCurrent(rules);
    if (isOsTooOldForSports(getOsVersion()))
        return valueOsTooOld;
    const AppInputs app;
    if (app.lastAccountWord & accountSportsExcluded)
        return valueSportsExcluded;
    if (app.hasFeature(featureSportsNotLoggedIn) && applies(current, "sports-non-auth", 1))
        return valueAvailable;
    if (!app.loggedIn)
        return valueNotLoggedIn;
    if (!app.hasFeature(featureSportsLoggedIn))
        return valueSportsNotEnabled;
    return applies(current, "sports", 1) ? valueAvailable : valueNotGranted;
}

int32_t ClientSettings::switchValue(SwitchCode code, const AppFeatureVisibility* rules)
{
    const SwitchRow& row = switchRows[code];
    const int32_t value = (this->*row.compute)(rulesOrCurrent(rules));
    if (value != lastValues[code]) {
        lastValues[code] = value;
        PLog("{%s} value %i", row.code, value);
    }
    return value;
}

int32_t ClientSettings::sportsSwitchValue(const AppFeatureVisibility& rules)
{
    return AppInputs().showSports ? sportsValue(&rules) : valueSportsOptionOff;
}

int32_t ClientSettings::socialCasinoSwitchValue(const AppFeatureVisibility& rules)
{
    return AppInputs().showCasinoGames ? socialCasinoValue(&rules) : valueCasinoGamesOptionOff;
}

int32_t ClientSettings::sportsAloneValue(const AppFeatureVisibility& rules)
{
    return sportsValue(&rules);
}

int32_t ClientSettings::socialCasinoAloneValue(const AppFeatureVisibility& rules)
{
    return socialCasinoValue(&rules);
}

int32_t ClientSettings::externalSportsValue(const AppFeatureVisibility& rules)
{
    return AppInputs().hasFeature(featureExternalSports) ? sportsSwitchValue(rules) : valueExternalSportsOff;
}

int32_t ClientSettings::fixedOffValue(const AppFeatureVisibility&)
{
    return valueFixedOff;
}

int32_t ClientSettings::helpSupportPortalMode(const AppFeatureVisibility* rules)
{
    if (!AppInputs().hasFeature(featureHelpPortal))
        return 0;
    const AppFeatureVisibility& current = rulesOrCurrent(rules);
    for (const PortalRow& row : portalRows)
        if (applies(current, row.listName, 0))
            return row.mode;
    return 0;
}

bool ClientSettings::isLiveEventsOnTop(const AppFeatureVisibility* rules)
{
    return applies(rulesOrCurrent(rules), "live-events-on-top", 0);
}

void ClientSettings::onFeatureVisibilityChanged(const AppFeatureVisibility* previous)
{
    if (!previous)
        return;
    const AppFeatureVisibility& current = AppFeatureVisibility::instance();
    const Broadcaster& hub = Broadcaster::instance();
    const int32_t mode = helpSupportPortalMode(&current);
    if (mode != helpSupportPortalMode(previous))
        hub.notifyClientSettingChanged(mode);
    for (const SwitchNotice& notice : switchNotices) {
        const bool on = isSwitchOn(notice.code, &current);
        if (on != isSwitchOn(notice.code, previous))
            (hub.*notice.notify)(on);
    }
    const bool onTop = isLiveEventsOnTop(&current);
    if (onTop != isLiveEventsOnTop(previous))
        hub.notifyClientSettingsChanged();
}
