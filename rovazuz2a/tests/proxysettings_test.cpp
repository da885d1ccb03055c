#include "rovazuz2a/proxysettings.h"

#include <string>

#include <gtest/gtest.h>

#include "plib/pinifile.h"
#include "rovazuz2a/tests/commrtabletestlog.h"

namespace
{
_PIniSections::Section connectSection(const char* key, const char* value)
{
    _PIniSections::Section section;
    section.name = "connect";
    section.items.emplace_back("timeout", "30");
    if (key)
        section.items.emplace_back(key, value);
    return section;
}

struct LoadCase
{
    const char* name;
    const char* key; // null: no proxy entry at all
    const char* value;
    bool found;
    const char* host;
    unsigned port;
    const char* logLine; // null: nothing logged
};

const LoadCase loadCases[] = {
    {"HostAndPort", "httpproxy", "proxy.example.com:3128", true, "proxy.example.com", 3128,
     "Using httpproxy proxy.example.com:3128"},
    {"KeyInAnyCase", "HttpProxy", "10.0.0.1:8080", true, "10.0.0.1", 8080, "Using httpproxy 10.0.0.1:8080"},
    {"SplitAtFirstColon", "httpproxy", "cache:81:82", true, "cache", 81, "Using httpproxy cache:81"},
    {"NoColon", "httpproxy", "proxy.example.com", false, "", 0, "httpproxy should have host:port format"},
    {"PortZero", "httpproxy", "proxy.example.com:0", false, "", 0, "Using httpproxy proxy.example.com:0"},
    {"PortNotANumber", "httpproxy", "proxy.example.com:http", false, "", 0, "Using httpproxy proxy.example.com:0"},
    {"EmptyHost", "httpproxy", ":3128", false, "", 0, "Using httpproxy :3128"},
    {"NoEntry", nullptr, nullptr, false, "", 0, nullptr},
    {"OtherKey", "httpsproxy", "proxy.example.com:3128", false, "", 0, nullptr},
};

class ProxySettingsLoad : public ::testing::TestWithParam<LoadCase>
{
};

TEST_P(ProxySettingsLoad, AnswersEveryUrlAlike)
{
    const LoadCase& tc = GetParam();
    CommLogCapture log;
    std::unique_ptr<ProxySettings> settings = ProxySettings::create();
    settings->load(connectSection(tc.key, tc.value));
    if (tc.logLine)
        EXPECT_EQ(log.count(tc.logLine), 1) << log.text();
    else
        EXPECT_FALSE(log.contains("httpproxy")) << log.text();

    for (const char* url : {"http://update.example.com/files/list.txt", "", "https://other.example.org:444/"})
    {
        SCOPED_TRACE(url);
        PString host("stale.example");
        unsigned port = 99;
        EXPECT_EQ(settings->getProxyByUrl(url, host, port), tc.found);
        EXPECT_STREQ(host.c_str(), tc.host);
        EXPECT_EQ(port, tc.port);
    }
}

INSTANTIATE_TEST_SUITE_P(Values, ProxySettingsLoad, ::testing::ValuesIn(loadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProxySettings, BadValueKeepsTheProxyLoadedBefore)
{
    CommLogCapture log;
    ProxySettings settings;
    settings.load(connectSection("httpproxy", "first.example:3128"));
    settings.load(connectSection("httpproxy", "second.example"));
    settings.load(connectSection(nullptr, nullptr));
    PString host;
    unsigned port = 0;
    EXPECT_TRUE(settings.getProxyByUrl("http://a.example/", host, port));
    EXPECT_STREQ(host.c_str(), "first.example");
    EXPECT_EQ(port, 3128u);
}
}
