#include "gui/analyticssettings.h"

#include <string>

#include <gtest/gtest.h>

namespace
{
struct SettingCase
{
    const char* name;
    const char* setting;
    const char* value;
    bool taken;
};

const SettingCase settingCases[] = {
    {"TrackingId", "trackingid1", "UA-123-4", true},
    {"TrackingIdOfTheFourthTracker", "TrackingId4", "UA-9-10", true},
    {"TrackingIdWithoutProperty", "trackingid2", "UA-123", false},
    {"TrackingIdWithLetters", "trackingid3", "UA-12a-4", false},
    {"TrackingIdWithEmptyAccount", "trackingid1", "UA--4", false},
    {"TrackingIdWithEmptyProperty", "trackingid1", "UA-4-", false},
    {"TrackingIdOfAnotherKind", "trackingid1", "G-123-4", false},
    {"EndpointHostAlone", "endpoint", "collect.example.net", true},
    {"EndpointHostAndPort", "endpoint", "127.0.0.1:8080", true},
    {"EndpointEmptyMeansNone", "endpoint", "", true},
    {"EndpointPortZero", "endpoint", "host:0", false},
    {"EndpointPortTooLarge", "endpoint", "host:65536", false},
    {"EndpointPortNotANumber", "endpoint", "host:http", false},
    {"EndpointWithoutHost", "endpoint", ":80", false},
    {"EndpointWithAPath", "endpoint", "host/collect", false},
    {"EndpointWithABlank", "endpoint", "a host", false},
    {"EndpointWithTwoColons", "endpoint", "host:80:81", false},
    {"WebHostAnyText", "webhost", "www.example.net", true},
    {"UnknownName", "trackingid5", "UA-1-1", false},
};

class AnalyticsSettingsValue : public testing::TestWithParam<SettingCase>
{
protected:
    void TearDown() override { AnalyticsSettings::reset(); }
};
} // namespace

TEST_P(AnalyticsSettingsValue, IsTakenOnlyInItsForm)
{
    const SettingCase& c = GetParam();
    const char* before = AnalyticsSettings::get(c.setting);
    const std::string old = before ? before : "(unknown)";
    EXPECT_EQ(AnalyticsSettings::set(c.setting, c.value), c.taken);
    const char* now = AnalyticsSettings::get(c.setting);
    EXPECT_EQ(now ? std::string(now) : "(unknown)", c.taken ? std::string(c.value) : old);
}

INSTANTIATE_TEST_SUITE_P(Settings, AnalyticsSettingsValue, testing::ValuesIn(settingCases),
                         [](const testing::TestParamInfo<SettingCase>& info) { return info.param.name; });

TEST(AnalyticsSettings, TheEndpointIsAHostOnPort80OrAHostAndPortAndNoneByDefault)
{
    PString host;
    int32_t port = -1;
    EXPECT_FALSE(AnalyticsSettings::endpoint(host, port));
    ASSERT_TRUE(AnalyticsSettings::set("endpoint", "collect.example.net"));
    ASSERT_TRUE(AnalyticsSettings::endpoint(host, port));
    EXPECT_STREQ(host.c_str(), "collect.example.net");
    EXPECT_EQ(port, 80);
    ASSERT_TRUE(AnalyticsSettings::set("endpoint", "127.0.0.1:8080"));
    ASSERT_TRUE(AnalyticsSettings::endpoint(host, port));
    EXPECT_STREQ(host.c_str(), "127.0.0.1");
    EXPECT_EQ(port, 8080);
    for (int i = 1; i <= 4; ++i)
        EXPECT_STREQ(AnalyticsSettings::trackingId(i), AnalyticsSettings::settings[i - 1].defaultValue);
    AnalyticsSettings::reset();
    EXPECT_FALSE(AnalyticsSettings::endpoint(host, port));
}
