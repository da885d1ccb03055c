#include <algorithm>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "rovazuz2a/commhttpserver.h"
#include "plib/perror.h"

namespace
{
// Feeds text in pieces of at most `piece` bytes until the head completes; returns the bytes
// consumed, or -1 when the text ended first.
long feed(CommHttpServerRequest& request, const std::string& text, size_t piece)
{
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(text.data());
    const uint8_t* p = begin;
    const uint8_t* end = p + text.size();
    while (p < end) {
        size_t n = std::min<size_t>(piece, static_cast<size_t>(end - p));
        const uint8_t* before = p;
        if (request.parse(p, n))
            return p - begin;
        EXPECT_EQ(p, before + n) << "bytes left unconsumed";
    }
    return -1;
}

struct RequestRow
{
    const char* name;
    std::string head;
    const char* method;
    const char* host;
    int32_t port;
    const char* path;
    size_t headerCount;
    const char* headerName; // looked up ignoring case
    const char* headerValue;
};

const RequestRow requestRows[] = {
    {"BlankLinesBeforeTheRequestLine", "\r\n\r\nGET /index?x=1 HTTP/1.1\r\nHost: h\r\n\r\n", "GET", "", 0,
     "/index?x=1", 1, "host", "h"},
    {"AbsoluteUri", "POST http://example.org:8080/a/b?c HTTP/1.0\r\n\r\n", "POST", "example.org", 8080, "/a/b?c", 0,
     nullptr, nullptr},
    {"AbsoluteHttpsUriWithoutPath", "GET https://example.org HTTP/1.1\r\n\r\n", "GET", "example.org", 443, "/", 0,
     nullptr, nullptr},
    {"FirstHeaderLineWithATabIsSplitAtItsColon", "GET / HTTP/1.1\r\n\tX-A: 1\r\n\r\n", "GET", "", 0, "/", 1,
     "\tx-a", "1"}, // the name keeps its tab
    {"LaterLineWithATabContinuesTheHeader", "GET / HTTP/1.1\r\nX-A: 1\r\n\t2 \r\n\r\n", "GET", "", 0, "/", 1, "X-A",
     "1 2"},
    {"LineWithoutColonIsSkipped", "GET / HTTP/1.1\r\nnothing\r\nB:  v \r\n\r\n", "GET", "", 0, "/", 1, "b", "v"},
    {"BareLineFeeds", "GET /x HTTP/1.0\nA: b\n\n", "GET", "", 0, "/x", 1, "A", "b"},
};

class ServerRequestHead : public testing::TestWithParam<RequestRow>
{
};

TEST_P(ServerRequestHead, ParsesTheSameWholeAndByteByByte)
{
    const RequestRow& row = GetParam();
    for (size_t piece : {row.head.size() + 5, size_t(1)}) {
        SCOPED_TRACE(piece);
        CommHttpServerRequest request;
        request.clear();
        EXPECT_EQ(feed(request, row.head + "BODY", piece), long(row.head.size()));
        EXPECT_EQ(request.state, CommHttpServerRequest::stateComplete);
        EXPECT_STREQ(request.method.c_str(), row.method);
        EXPECT_STREQ(request.url.host.c_str(), row.host);
        EXPECT_EQ(request.url.port, row.port);
        EXPECT_STREQ(request.url.path.c_str(), row.path);
        EXPECT_EQ(request.headers.size(), row.headerCount);
        if (row.headerName) {
            EXPECT_STREQ(request.getHeader(row.headerName), row.headerValue);
        }
        EXPECT_EQ(request.getHeader("missing"), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerRequestHead, testing::ValuesIn(requestRows),
                         [](const testing::TestParamInfo<RequestRow>& info) { return info.param.name; });

struct BadRequestRow
{
    const char* name;
    std::string head;
    const char* error;
};

const BadRequestRow badRequestRows[] = {
    {"NoSpace", "GET\r\n", "Request-URI expected in HTTP request line"},
    {"NoVersion", "GET /index\r\n", "HTTP-Version expected in HTTP request line"},
    {"VersionNotHttp", "GET /index FTP/1.0\r\n", "'HTTP/' expected in HTTP request line"},
};

class ServerRequestBadLine : public testing::TestWithParam<BadRequestRow>
{
};

TEST_P(ServerRequestBadLine, ThrowsWholeAndByteByByte)
{
    for (size_t piece : {size_t(100), size_t(1)}) {
        CommHttpServerRequest request;
        try {
            feed(request, GetParam().head, piece);
            ADD_FAILURE() << "no error";
        } catch (const PInternalError& e) {
            EXPECT_STREQ(e.message(), GetParam().error);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerRequestBadLine, testing::ValuesIn(badRequestRows),
                         [](const testing::TestParamInfo<BadRequestRow>& info) { return info.param.name; });

TEST(ServerRequest, HeadLongerThanItsCapIsRefused)
{
    CommHttpServerRequest request;
    request.maxHeadSize = 64;
    std::string head = "GET / HTTP/1.1\r\nX: " + std::string(100, 'a') + "\r\n\r\n";
    for (size_t piece : {head.size(), size_t(1)}) {
        request.clear();
        EXPECT_EQ(request.maxHeadSize, 64u);
        try {
            feed(request, head, piece);
            ADD_FAILURE() << "no error";
        } catch (const PInternalError& e) {
            EXPECT_STREQ(e.message(), "CommHttpServerRequest: request head too long");
        }
    }
    request.clear();
    EXPECT_EQ(feed(request, "GET / HTTP/1.1\r\n\r\n", 1), 18);
}

TEST(ServerRequest, MisuseIsAnAssertion)
{
    CommHttpServerRequest request;
    EXPECT_THROW(request.getHeader("A"), PAssert);
    ASSERT_EQ(feed(request, "GET / HTTP/1.1\r\n\r\n", 100), 18);
    const uint8_t* p = reinterpret_cast<const uint8_t*>("x");
    EXPECT_THROW(request.parse(p, 1), PAssert);
}

TEST(ServerRequest, ClearStartsAFreshHead)
{
    CommHttpServerRequest request;
    ASSERT_EQ(feed(request, "GET http://h:81/p HTTP/1.1\r\nA: 1\r\n\r\n", 100), 36);
    request.clear();
    EXPECT_EQ(request.state, CommHttpServerRequest::stateRequestLine);
    EXPECT_EQ(request.url.port, 0);
    EXPECT_TRUE(request.url.host.isEmpty());
    EXPECT_TRUE(request.method.isEmpty());
    EXPECT_TRUE(request.headers.empty());
    EXPECT_EQ(feed(request, "PUT /q HTTP/1.0\r\n\r\n", 3), 19);
    EXPECT_STREQ(request.method.c_str(), "PUT");
}

struct ComposeRow
{
    const char* name;
    int32_t status;
    const char* reason;
    const char* headerName;
    const char* headerValue;
    const char* expected; // null: refused
};

const ComposeRow composeRows[] = {
    {"Default", 0, nullptr, nullptr, nullptr, "HTTP/1.0 200 OK\r\n\r\n"},
    {"StatusAndHeader", 404, "Not Found", "Content-Length", "0",
     "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n"},
    {"CrInReason", 200, "OK\r\nSet-Cookie: x", nullptr, nullptr, nullptr},
    {"LfInHeaderName", 200, "OK", "A\nB", "1", nullptr},
    {"CrInHeaderValue", 200, "OK", "A", "1\rB: 2", nullptr},
};

class ServerResponseCompose : public testing::TestWithParam<ComposeRow>
{
};

TEST_P(ServerResponseCompose, WritesTheHeadOrRefusesALineBreak)
{
    const ComposeRow& row = GetParam();
    CommHttpServerResponse response;
    if (row.reason)
        response.setStatus(row.status, row.reason);
    if (row.headerName)
        response.addHeader(row.headerName, row.headerValue);
    PString out("before:");
    if (row.expected) {
        response.compose(out);
        EXPECT_EQ(std::string(out.c_str()), std::string("before:") + row.expected);
        return;
    }
    EXPECT_THROW(response.compose(out), PInternalError);
    EXPECT_STREQ(out.c_str(), "before:");
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerResponseCompose, testing::ValuesIn(composeRows),
                         [](const testing::TestParamInfo<ComposeRow>& info) { return info.param.name; });

TEST(ServerResponse, ResetRestoresTheDefaults)
{
    CommHttpServerResponse response;
    response.setStatus(500, "Oops");
    response.addHeader("A", "1");
    response.reset();
    PString out;
    response.compose(out);
    EXPECT_STREQ(out.c_str(), "HTTP/1.0 200 OK\r\n\r\n");
}
}
