#ifndef gui_clientsettings_h_included
#define gui_clientsettings_h_included

#include <cstdint>

#include "gui/broadcaster.h"

class AppFeatureVisibility;
struct OsVersion;

// Whether the client offers its sports and social-casino entry points, which form of the
// help-support portal it uses and whether live events go on top of the main lobby: the published
// targeting rules combined with the client features, the user's options, the log-in state and the
// operating system. Each entry point is a switch: a value whose 0 means available and whose other
// values say why not (valueAvailable ...). Every operation takes an optional rule holder; without
// one it asks the current AppFeatureVisibility. Main thread only.
class ClientSettings : public Observer
{
public:
    enum Value
    {
        valueAvailable = 0,
        valueFixedOff = 1,
        valueCasinoGamesOptionOff = 2,
        valueNotLoggedIn = 4,
        valueNotGranted = 6,
        valueOsTooOld = 14,
        valueSportsOptionOff = 16,
        valueSportsExcluded = 17,
        valueSportsNotEnabled = 18,
        valueExternalSportsOff = 19
    };
    // The switches, in the order of their records.
    enum SwitchCode
    {
        switchSv,
        switchScv,
        switchSa,
        switchSca,
        switchSxa,
        switchCv,
        switchVv,
        switchDv,
        switchCa,
        switchVa,
        switchDa,
        switchCount
    };

    // The one instance, made on first use, registered with the Broadcaster from then on; it
    // installs the switch readers of the rules' "social-casino-visible" and "sports-visible".
    static ClientSettings& instance();

    int32_t socialCasinoValue(const AppFeatureVisibility* rules = nullptr);
    int32_t sportsValue(const AppFeatureVisibility* rules = nullptr);

    // The switch's value, with its log line "{%s} value %i" when it differs from the value computed
    // the time before (always on the first computation).
    int32_t switchValue(SwitchCode code, const AppFeatureVisibility* rules = nullptr);
    // The switch's value is 0 (logged as switchValue).
    bool isSwitchOn(SwitchCode code, const AppFeatureVisibility* rules = nullptr)
    {
        return switchValue(code, rules) == valueAvailable;
    }
    bool svSwitch(const AppFeatureVisibility* rules = nullptr) { return isSwitchOn(switchSv, rules); }
    bool scvSwitch(const AppFeatureVisibility* rules = nullptr) { return isSwitchOn(switchScv, rules); }
    bool saSwitch(const AppFeatureVisibility* rules = nullptr) { return isSwitchOn(switchSa, rules); }
    bool scaSwitch(const AppFeatureVisibility* rules = nullptr) { return isSwitchOn(switchSca, rules); }
    bool sxaSwitch(const AppFeatureVisibility* rules = nullptr) { return isSwitchOn(switchSxa, rules); }

    // 0 no portal; 1 the portal; 2, 3, 4 its forms with and without contact support.
    int32_t helpSupportPortalMode(const AppFeatureVisibility* rules = nullptr);
    bool isLiveEventsOnTop(const AppFeatureVisibility* rules = nullptr);

    // Systems of macOS 10.6 and older cannot show sports; any other system can.
    static bool isOsTooOldForSports(const OsVersion& os);

    // The previous rules against the current ones: the portal mode, the switches "cv", "vv", "sv"
    // and "dv", then live events on top, each raised when it changed. Nothing without previous rules.
    void onFeatureVisibilityChanged(const AppFeatureVisibility* previous) override;

private:
    ClientSettings();

    int32_t socialCasinoSwitchValue(const AppFeatureVisibility& rules);
    int32_t sportsSwitchValue(const AppFeatureVisibility& rules);
    int32_t sportsAloneValue(const AppFeatureVisibility& rules);
    int32_t socialCasinoAloneValue(const AppFeatureVisibility& rules);
    int32_t externalSportsValue(const AppFeatureVisibility& rules);
    int32_t fixedOffValue(const AppFeatureVisibility& rules);

    // One row per switch code: the code text and how its value is computed.
    struct SwitchRow
    {
        const char* code;
        int32_t (ClientSettings::*compute)(const AppFeatureVisibility& rules);
    };
    static const SwitchRow switchRows[switchCount];

    // The last value computed per switch, -1 before the first; it serves only the log line.
    int32_t lastValues[switchCount];
};

#endif
