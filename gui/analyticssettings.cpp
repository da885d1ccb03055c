#include "gui/analyticssettings.h"

#include <cstdlib>
#include <cstring>

namespace
{
bool isDigits(const char* begin, const char* end)
{
    return begin < end && strspn(begin, "0123456789") >= static_cast<size_t>(end - begin);
}

// "UA-", an account number, "-" and a property number.
bool isTrackingId(const char* value)
{
    if (strncmp(value, "UA-", 3) != 0)
        return false;
    const char* account = value + 3;
    const char* dash = strchr(account, '-');
    return dash && isDigits(account, dash) && isDigits(dash + 1, dash + 1 + strlen(dash + 1));
}

// Splits "host" or "host:port" (port 1..65535); the host holds no blank, "/" or second ":".
bool splitEndpoint(const char* value, PString& host, int32_t& port)
{
    const size_t hostLength = strcspn(value, ":");
    if (hostLength == 0 || strcspn(value, " \t/\r\n") < strlen(value))
        return false;
    port = AnalyticsSettings::defaultPort;
    if (value[hostLength] == ':') {
        const char* digits = value + hostLength + 1;
        if (strlen(digits) > 5 || !isDigits(digits, digits + strlen(digits)))
            return false;
        port = atoi(digits);
        if (port < 1 || port > 65535)
            return false;
    }
    host.assignN(value, static_cast<ptrdiff_t>(hostLength));
    return true;
}

bool isEndpoint(const char* value)
{
    PString host;
    int32_t port = 0;
    return !*value || splitEndpoint(value, host, port);
}

enum
{
    trackingId1Index,
    endpointIndex = 4,
    webHostIndex,
};
}

// Placeholders until the deployment names its own properties.
const AnalyticsSettings::Setting AnalyticsSettings::settings[] = {
    {"trackingid1", "UA-1000000-1", isTrackingId},
    {"trackingid2", "UA-1000000-2", isTrackingId},
    {"trackingid3", "UA-1000000-3", isTrackingId},
    {"trackingid4", "UA-1000000-4", isTrackingId},
    {"endpoint", "", isEndpoint},
    {"webhost", "www.kestrune.local"},
};
const size_t AnalyticsSettings::settingCount = sizeof(AnalyticsSettings::settings) / sizeof(AnalyticsSettings::settings[0]);

namespace
{
constinit PSettingsTable table(AnalyticsSettings::settings);
}

bool AnalyticsSettings::set(const char* name, const char* value)
{
    return table.set(name, value);
}

const char* AnalyticsSettings::get(const char* name)
{
    return table.get(name);
}

void AnalyticsSettings::reset()
{
    table.reset();
}

const char* AnalyticsSettings::trackingId(int index)
{
    return table.value(static_cast<size_t>(trackingId1Index + index - 1));
}

bool AnalyticsSettings::endpoint(PString& host, int32_t& port)
{
    const char* value = table.value(endpointIndex);
    return *value && splitEndpoint(value, host, port);
}

const char* AnalyticsSettings::webHost()
{
    return table.value(webHostIndex);
}
