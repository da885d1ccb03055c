#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "rovazuz2a/commaddress.h"

namespace
{
struct HostPortRow
{
    const char* name;
    const char* address;
    const char* host;
    int port;
};

const HostPortRow tcpParseRows[] = {
    {"HostAndPort", "wyxtcp0://h:443", "h", 443},
    {"DottedHost", "wyxtcp0://127.0.0.1:5000", "127.0.0.1", 5000},
    {"SecondColonEndsTheHost", "wyxtcp0://a:b:c", "a", 0},
    {"NegativePort", "wyxtcp0://h:-1", "h", -1},
};

TEST(CommAddressTest, TcpParse)
{
    for (const HostPortRow& row : tcpParseRows) {
        SCOPED_TRACE(row.name);
        PString host("old");
        int port = 7;
        commTcp0Scheme.parseAddress(host, port, row.address);
        EXPECT_STREQ(host.c_str(), row.host);
        EXPECT_EQ(port, row.port);
    }
}

TEST(CommAddressTest, TcpAddressWithoutPortIsRefused)
{
    for (const char* address : {"wyxtcp0://h", "wyxtcp0://h:", "wyxtcp0://"}) {
        SCOPED_TRACE(address);
        PString host("old");
        int port = 7;
        EXPECT_THROW(commTcp0Scheme.parseAddress(host, port, address), PInternalError);
        EXPECT_STREQ(host.c_str(), "old");
        EXPECT_EQ(port, 7);
    }
}

struct SchemeRow
{
    const char* address;
    bool tcp;
    bool unixPath;
};

const SchemeRow schemeRows[] = {
    {"wyxtcp0://h:1", true, false},   {"WYXTCP0://h:1", false, false}, {"wyxtcp0:/h:1", false, false},
    {"wyxssl0://h:1", false, false},  {"wyxunix://p", false, true},    {"WyxUnix://p", false, false},
    {"", false, false},
};

TEST(CommAddressTest, SchemePrefixesAreExactAndCaseSensitive)
{
    for (const SchemeRow& row : schemeRows) {
        SCOPED_TRACE(row.address);
        EXPECT_EQ(commTcp0Scheme.isMyAddress(row.address), row.tcp);
        EXPECT_EQ(commUnixScheme.isMyAddress(row.address), row.unixPath);
    }
}

TEST(CommAddressTest, ParsingAnotherSchemeIsAnAssertion)
{
    PString out;
    int port = 0;
    EXPECT_THROW(commTcp0Scheme.parseAddress(out, port, "WYXTCP0://h:1"), PAssert);
    EXPECT_THROW(commTcp0Scheme.parseAddress(out, port, "wyxunix://h:1"), PAssert);
    EXPECT_THROW(commUnixScheme.parseAddress(out, "wyxtcp0://h:1"), PAssert);
}

TEST(CommAddressTest, UnixPathKeepsColons)
{
    PString path("old");
    commUnixScheme.parseAddress(path, "wyxunix://tmp/sock:1");
    EXPECT_STREQ(path.c_str(), "tmp/sock:1");
}

TEST(CommAddressTest, ComposeAppendsAndRoundTrips)
{
    const struct
    {
        const char* host;
        int port;
        const char* expected;
    } rows[] = {{"h", 5, "wyxtcp0://h:5"}, {"h", -1, "wyxtcp0://h:-1"}, {"10.0.0.1", 65535, "wyxtcp0://10.0.0.1:65535"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expected);
        PString address;
        commTcp0Scheme.composeAddress(address, row.host, row.port);
        EXPECT_STREQ(address.c_str(), row.expected);
        PString host;
        int port = 0;
        commTcp0Scheme.parseAddress(host, port, address.c_str());
        EXPECT_STREQ(host.c_str(), row.host);
        EXPECT_EQ(port, row.port);
    }
    PString address("x");
    commUnixScheme.composeAddress(address, "/run/s");
    EXPECT_STREQ(address.c_str(), "xwyxunix:///run/s");
}

struct ReadLineRow
{
    const char* name;
    const char* text;
    long available;
    bool found;
    const char* line;
    long consumed;
};

const ReadLineRow readLineRows[] = {
    {"CrLfLine", "ab\r\ncd", 6, true, "ab", 4},
    {"NoNewlineInReach", "cd", 2, false, "cd", 2},
    {"StopsAtAvailable", "abc\n", 2, false, "ab", 2},
    {"EmptyCrLfLine", "\r\n", 2, true, "", 2},
    {"OnlyOneCarriageReturnRemoved", "a\r\r\n", 4, true, "a\r", 4},
    {"BareLf", "x\ny", 3, true, "x", 2},
    {"NothingAvailable", "ab\n", 0, false, "", 0},
    {"NegativeAvailable", "ab\n", -1, false, "", 0},
};

TEST(CommReadLineTest, Table)
{
    for (const ReadLineRow& row : readLineRows) {
        SCOPED_TRACE(row.name);
        PString line;
        const char* cursor = row.text;
        EXPECT_EQ(readLine(line, cursor, row.available), row.found);
        EXPECT_STREQ(line.c_str(), row.line);
        EXPECT_EQ(cursor - row.text, row.consumed);
    }
}

TEST(CommReadLineTest, LineContinuesIntoTheNextBuffer)
{
    PString line;
    const char* first = "ab\r";
    const char* cursor = first;
    EXPECT_FALSE(readLine(line, cursor, 3));
    EXPECT_EQ(cursor, first + 3);
    const char* second = "\ncd";
    cursor = second;
    EXPECT_TRUE(readLine(line, cursor, 3));
    EXPECT_STREQ(line.c_str(), "ab");
    EXPECT_EQ(cursor, second + 1);
}

TEST(CommReadLineTest, ToNul)
{
    const struct
    {
        const char* text;
        bool found;
        const char* line;
        long consumed;
    } rows[] = {{"xy", false, "xy", 2}, {"ab\r\ncd", true, "ab", 4}, {"", false, "", 0}, {"\n", true, "", 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        PString line;
        const char* cursor = row.text;
        EXPECT_EQ(readLineToNul(line, cursor), row.found);
        EXPECT_STREQ(line.c_str(), row.line);
        EXPECT_EQ(cursor - row.text, row.consumed);
    }
}
} // namespace
