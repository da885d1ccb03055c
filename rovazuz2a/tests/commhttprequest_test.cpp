#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "rovazuz2a/commhttprequest.h"
#include "plib/perror.h"
#include "plib/tests/pstringtestutil.h"

namespace
{
struct ComposeRow
{
    const char* name;
    std::function<void(CommHttpRequest&, PString&)> compose;
    const char* expected;
};

// Every row starts from http://h/a?b with one header "X-A: 1" added before composing.
const ComposeRow composeRows[] = {
    {"Get10", [](CommHttpRequest& r, PString& o) { r.composeGet10(o); },
     "GET /a?b HTTP/1.0\r\nHost: h:80\r\nPragma: no-cache\r\nX-A: 1\r\n\r\n"},
    {"Get11", [](CommHttpRequest& r, PString& o) { r.composeGet11(o); },
     "GET /a?b HTTP/1.1\r\nHost: h:80\r\nPragma: no-cache\r\nX-A: 1\r\n\r\n"},
    {"Get11HostWithoutPort",
     [](CommHttpRequest& r, PString& o) {
         r.hostWithoutPort = true;
         r.composeGet11(o);
     },
     "GET /a?b HTTP/1.1\r\nHost: h\r\nPragma: no-cache\r\nX-A: 1\r\n\r\n"},
    {"Get10ThroughProxy",
     [](CommHttpRequest& r, PString& o) {
         r.setProxy("proxy", 3128);
         r.composeGet10(o);
     },
     "GET http://h:80/a?b HTTP/1.0\r\nHost: h:80\r\nPragma: no-cache\r\nX-A: 1\r\n\r\n"},
    {"Post11ContentHeadersAfterOwn", [](CommHttpRequest& r, PString& o) { r.composePost11(o, 12, "text/plain"); },
     "POST /a?b HTTP/1.1\r\nHost: h:80\r\nPragma: no-cache\r\nX-A: 1\r\nContent-Type: text/plain\r\n"
     "Content-Length: 12\r\n\r\n"},
    {"Post10", [](CommHttpRequest& r, PString& o) { r.composePost10(o, 0, "a/b"); },
     "POST /a?b HTTP/1.0\r\nHost: h:80\r\nPragma: no-cache\r\nX-A: 1\r\nContent-Type: a/b\r\n"
     "Content-Length: 0\r\n\r\n"},
    {"Request11AnyMethod", [](CommHttpRequest& r, PString& o) { r.composeRequest11(o, "PUT", 3, "a/b"); },
     "PUT /a?b HTTP/1.1\r\nHost: h:80\r\nPragma: no-cache\r\nX-A: 1\r\nContent-Type: a/b\r\n"
     "Content-Length: 3\r\n\r\n"},
    {"Request10", [](CommHttpRequest& r, PString& o) { r.composeRequest10(o, "DELETE", 0, "a/b"); },
     "DELETE /a?b HTTP/1.0\r\nHost: h:80\r\nPragma: no-cache\r\nX-A: 1\r\nContent-Type: a/b\r\n"
     "Content-Length: 0\r\n\r\n"},
    {"Connect11",
     [](CommHttpRequest& r, PString& o) {
         r.setProxy("proxy", 3128);
         r.composeConnect11(o);
     },
     "CONNECT h:80 HTTP/1.1\r\nX-A: 1\r\n\r\n"},
    {"Connect10",
     [](CommHttpRequest& r, PString& o) {
         r.setProxy("proxy", 3128);
         r.composeConnect10(o);
     },
     "CONNECT h:80 HTTP/1.0\r\nX-A: 1\r\n\r\n"},
};

TEST(CommHttpRequestTest, Compose)
{
    for (const ComposeRow& row : composeRows) {
        SCOPED_TRACE(row.name);
        CommHttpRequest request;
        request.setUrl("http://h/a?b");
        request.addHeader("X-A", "1");
        PString out("<");
        row.compose(request, out);
        EXPECT_EQ(std::string(out.c_str()), std::string("<") + row.expected);
    }
}

TEST(CommHttpRequestTest, ConnectionCloseAndClear)
{
    CommHttpRequest request;
    request.setUrl("https://h:8443/x");
    request.setProxy("p", 1);
    request.hostWithoutPort = true;
    request.addConnectionClose();
    PString out;
    request.composeGet11(out);
    EXPECT_STREQ(out.c_str(), "GET http://h:8443/x HTTP/1.1\r\nHost: h\r\nPragma: no-cache\r\nConnection: close\r\n\r\n");

    request.clear();
    EXPECT_TRUE(request.host.isEmpty());
    EXPECT_TRUE(request.path.isEmpty());
    EXPECT_EQ(request.port, 0);
    EXPECT_TRUE(request.headers.empty());
    EXPECT_TRUE(request.proxyHost.isEmpty());
    EXPECT_FALSE(request.hostWithoutPort);
}

TEST(CommHttpRequestTest, ConnectWithoutProxyAsserts)
{
    CommHttpRequest request;
    request.setUrl("http://h/");
    PString out;
    EXPECT_THROW(request.composeConnect11(out), PAssert);
    EXPECT_TRUE(out.isEmpty());
}

struct LineBreakRow
{
    const char* name;
    std::function<void(CommHttpRequest&, PString&)> compose;
    const char* error;
};

const LineBreakRow lineBreakRows[] = {
    {"CrLfInHost",
     [](CommHttpRequest& r, PString& o) {
         r.host = "h\r\nX-Evil: 1";
         r.composeGet11(o);
     },
     "CommHttpRequest: CR or LF in host"},
    {"LfInPath",
     [](CommHttpRequest& r, PString& o) {
         r.path = "/a\nb";
         r.composeGet10(o);
     },
     "CommHttpRequest: CR or LF in path"},
    {"CrInHeaderValue",
     [](CommHttpRequest& r, PString& o) {
         r.addHeader("X-B", "v\rw");
         r.composeGet11(o);
     },
     "CommHttpRequest: CR or LF in header"},
    {"LfInHeaderName",
     [](CommHttpRequest& r, PString& o) {
         r.addHeader("X\nY", "v");
         r.composeGet11(o);
     },
     "CommHttpRequest: CR or LF in header"},
    {"LfInContentType", [](CommHttpRequest& r, PString& o) { r.composePost11(o, 1, "a\n/b"); },
     "CommHttpRequest: CR or LF in header"},
    {"CrLfInMethod", [](CommHttpRequest& r, PString& o) { r.composeRequest11(o, "GET / HTTP/1.1\r\n", 0, "a/b"); },
     "CommHttpRequest: CR or LF in method"},
    {"LfInHostOfConnect",
     [](CommHttpRequest& r, PString& o) {
         r.setProxy("p", 1);
         r.host = "h\n";
         r.composeConnect10(o);
     },
     "CommHttpRequest: CR or LF in host"},
    {"NulInHost",
     [](CommHttpRequest& r, PString& o) {
         r.host = pstringOfBytes(std::string("h\0.evil", 7));
         r.composeGet11(o);
     },
     "CommHttpRequest: NUL in host"},
    {"NulInPath",
     [](CommHttpRequest& r, PString& o) {
         r.path = pstringOfBytes(std::string("/a\0b", 4));
         r.composeGet10(o);
     },
     "CommHttpRequest: NUL in path"},
    {"NulInHeaderValue",
     [](CommHttpRequest& r, PString& o) {
         r.headers.emplace_back(PString("X-B"), pstringOfBytes(std::string("v\0w", 3)));
         r.composeGet11(o);
     },
     "CommHttpRequest: NUL in header"},
    {"NulInHeaderName",
     [](CommHttpRequest& r, PString& o) {
         r.headers.emplace_back(pstringOfBytes(std::string("X\0Y", 3)), PString("v"));
         r.composeGet11(o);
     },
     "CommHttpRequest: NUL in header"},
    {"LfInProxyHost",
     [](CommHttpRequest& r, PString& o) {
         r.setProxy("p\n", 1);
         r.composeGet11(o);
     },
     "CommHttpRequest: CR or LF in proxy host"},
};

TEST(CommHttpRequestTest, LineBreaksAreRefusedBeforeWriting)
{
    for (const LineBreakRow& row : lineBreakRows) {
        SCOPED_TRACE(row.name);
        CommHttpRequest request;
        request.setUrl("http://h/a");
        PString out("kept");
        try {
            row.compose(request, out);
            ADD_FAILURE() << "no error";
        } catch (const PAssert& e) {
            ADD_FAILURE() << e.message();
        } catch (const PInternalError& e) {
            EXPECT_STREQ(e.message(), row.error);
        }
        EXPECT_STREQ(out.c_str(), "kept");
    }
}
}
