#include <gtest/gtest.h>

#include "rovazuz2a/commhttpurl.h"
#include "plib/perror.h"

namespace
{
struct UrlParseRow
{
    const char* name;
    const char* url;
    const char* host;
    int32_t port;
    const char* path;
};

const UrlParseRow urlParseRows[] = {
    {"HttpsWithoutPath", "https://h", "h", 443, "/"},
    {"ExplicitPortWithoutPath", "http://h:8080", "h", 8080, "/"},
    {"ExplicitPortWithPath", "https://h:8443/a/b", "h", 8443, "/a/b"},
    {"QueryKept", "http://h/a?b=1", "h", 80, "/a?b=1"},
    {"FragmentCut", "http://h/a?b#frag", "h", 80, "/a?b"},
    {"ColonAfterSlashIsPath", "http://h/a:b", "h", 80, "/a:b"},
};

TEST(CommHttpUrlTest, Parse)
{
    for (const UrlParseRow& row : urlParseRows) {
        SCOPED_TRACE(row.name);
        CommHttpUrl url;
        url.parse(row.url);
        EXPECT_STREQ(url.host.c_str(), row.host);
        EXPECT_EQ(url.port, row.port);
        EXPECT_STREQ(url.path.c_str(), row.path);
    }
}

struct UrlErrorRow
{
    const char* name;
    const char* url;
    const char* error;
};

const UrlErrorRow urlErrorRows[] = {
    {"OtherScheme", "ftp://h/x", "Unknown protocol"},
    {"NoScheme", "h/x", "Unknown protocol"},
    {"UpperCaseScheme", "HTTP://h/", "Unknown protocol"},
    {"PortNotANumber", "http://h:x/", "CommHttpUrl: invalid port"},
    {"PortEmpty", "http://h:/", "CommHttpUrl: invalid port"},
    {"PortTrailingText", "http://h:80x", "CommHttpUrl: invalid port"},
    {"PortZero", "http://h:0/", "CommHttpUrl: invalid port"},
    {"PortTooLarge", "http://h:65536/", "CommHttpUrl: invalid port"},
    {"PortOverflow", "http://h:99999999999999999999/", "CommHttpUrl: invalid port"},
    {"UserInfo", "http://u:p@h/", "CommHttpUrl: invalid port"},
};

TEST(CommHttpUrlTest, ParseRefusesBadUrls)
{
    for (const UrlErrorRow& row : urlErrorRows) {
        SCOPED_TRACE(row.name);
        CommHttpUrl url;
        try {
            url.parse(row.url);
            ADD_FAILURE() << "no error";
        } catch (const PInternalError& e) {
            EXPECT_STREQ(e.message(), row.error);
        }
    }
}

TEST(CommHttpUrlTest, ComposeWritesHttpAndLeavesOutPort80)
{
    const struct
    {
        int32_t port;
        const char* expected;
    } rows[] = {{443, "prefix http://h:443/x"}, {80, "prefix http://h/x"}, {8080, "prefix http://h:8080/x"}};
    for (const auto& row : rows) {
        CommHttpUrl url;
        url.host = "h";
        url.port = row.port;
        url.path = "/x";
        PString out("prefix ");
        url.compose(out);
        EXPECT_STREQ(out.c_str(), row.expected);
    }
}
}
