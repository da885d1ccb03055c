#ifndef gui_analyticssettings_h_included
#define gui_analyticssettings_h_included

#include <cstddef>
#include <cstdint>

#include "plib/psettingstable.h"
#include "plib/pstring.h"

// The deployment values of the web-analytics service, in one place. Set them at start-up
// (settings.ini), before the first hit; not locked.
class AnalyticsSettings
{
public:
    using Setting = PSettingRow;
    // "trackingid1" .. "trackingid4": the service's tracking ids ("UA-<account>-<property>").
    // "endpoint": the measurement endpoint, a host (port 80) or "host:port"; empty: no hit is sent.
    // "webhost": the site's web host name sent with page views.
    static const Setting settings[];
    static const size_t settingCount;

    // Sets a setting by name; false for a name that is not one of them or a value it does not take.
    static bool set(const char* name, const char* value);
    // The current value; null for an unknown name.
    static const char* get(const char* name);
    static void reset();

    // Tracking id 1..4.
    static const char* trackingId(int index);
    // The endpoint's host and port; false when none is configured.
    static bool endpoint(PString& host, int32_t& port);
    static const char* webHost();

    static constexpr int32_t defaultPort = 80;
};

#endif
