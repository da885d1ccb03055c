#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "rovazuz2a/commhttpresponse.h"
#include "plib/perror.h"

namespace
{
const uint8_t* bytes(const char* text)
{
    return reinterpret_cast<const uint8_t*>(text);
}

// Feeds text in pieces of at most `piece` bytes until the head completes; returns the bytes
// consumed, or -1 when the text ended first.
long feed(CommHttpResponse& response, const char* text, size_t piece)
{
    const uint8_t* p = bytes(text);
    const uint8_t* end = p + std::strlen(text);
    while (p < end) {
        size_t n = std::min<size_t>(piece, static_cast<size_t>(end - p));
        const uint8_t* before = p;
        bool complete = response.parse(p, n);
        if (complete)
            return p - bytes(text);
        EXPECT_EQ(p, before + n) << "bytes left unconsumed";
    }
    return -1;
}

const char fullHead[] = "HTTP/1.1 404 Not Found\r\n"
                        "Content-Type: text/html\r\n"
                        "X-Folded: first\r\n"
                        " \t second part \t\r\n"
                        "no colon here\r\n"
                        "Empty:\r\n"
                        "X-Spaces:  \t padded \t \r\n"
                        "\r\n"
                        "BODY";

TEST(CommHttpResponseTest, HeadParsesTheSameInAnyPieces)
{
    for (size_t piece : {size_t(1), size_t(2), size_t(3), size_t(7), sizeof(fullHead)}) {
        SCOPED_TRACE(piece);
        CommHttpResponse response;
        EXPECT_EQ(feed(response, fullHead, piece), long(sizeof(fullHead) - 1 - 4));
        EXPECT_EQ(response.getStatus(), 404);
        EXPECT_STREQ(response.reason.c_str(), "Not Found");
        EXPECT_TRUE(response.http11);
        ASSERT_EQ(response.headers.size(), 4u);
        EXPECT_STREQ(response.headers[0].first.c_str(), "Content-Type");
        EXPECT_STREQ(response.getHeader("content-TYPE"), "text/html");
        EXPECT_STREQ(response.getHeader("X-Folded"), "first second part");
        EXPECT_STREQ(response.getHeader("Empty"), "");
        EXPECT_STREQ(response.getHeader("x-spaces"), "padded");
        EXPECT_EQ(response.getHeader("no colon here"), nullptr);
        EXPECT_TRUE(response.line.isEmpty());
    }
}

TEST(CommHttpResponseTest, SplitBetweenCrAndLf)
{
    CommHttpResponse response;
    const char* parts[] = {"HTTP/1.0 200 OK\r", "\nA: 1\r", "\n\r", "\n"};
    bool complete = false;
    for (const char* part : parts) {
        const uint8_t* p = bytes(part);
        complete = response.parse(p, std::strlen(part));
    }
    ASSERT_TRUE(complete);
    EXPECT_FALSE(response.http11);
    EXPECT_STREQ(response.reason.c_str(), "OK");
    EXPECT_STREQ(response.getHeader("A"), "1");
}

struct HeadRow
{
    const char* name;
    const char* head;
    int32_t status;
    const char* reason;
    size_t headers;
};

const HeadRow headRows[] = {
    {"EmptyFirstLineMeans200", "\r\n", 200, "", 0},
    {"BareLfLines", "HTTP/1.1 204 No Content\nA: b\n\n", 204, "No Content", 1},
    {"EmptyReason", "HTTP/1.1 200 \r\n\r\n", 200, "", 0},
    {"FirstHeaderWithSpaceIsSplitAtColon", "HTTP/1.1 200 OK\r\n Lead: x\r\n\r\n", 200, "OK", 1},
};

TEST(CommHttpResponseTest, Heads)
{
    for (const HeadRow& row : headRows) {
        SCOPED_TRACE(row.name);
        CommHttpResponse response;
        EXPECT_EQ(feed(response, row.head, 1), long(std::strlen(row.head)));
        EXPECT_EQ(response.getStatus(), row.status);
        EXPECT_STREQ(response.reason.c_str(), row.reason);
        EXPECT_EQ(response.headers.size(), row.headers);
    }
    CommHttpResponse response;
    feed(response, headRows[3].head, 100);
    EXPECT_STREQ(response.getHeader(" Lead"), "x");
}

struct StatusErrorRow
{
    const char* name;
    const char* line;
    const char* error;
};

const StatusErrorRow statusErrorRows[] = {
    {"NoHttpPrefix", "HTTQ/1.1 200 OK\r\n", "'HTTP/' expected at the beginning of HTTP status line"},
    {"LowerCasePrefix", "http/1.1 200 OK\r\n", "'HTTP/' expected at the beginning of HTTP status line"},
    {"NoSpace", "HTTP/1.1\r\n", "Status code expected in HTTP status line"},
    {"CodeNotANumber", "HTTP/1.1 abc OK\r\n", "Status code expected in HTTP status line"},
    {"CodeOverflow", "HTTP/1.1 99999999999999999999 OK\r\n", "Status code expected in HTTP status line"},
    {"NoReason", "HTTP/1.0 200\r\n", "Reason string expected in HTTP status line"},
};

TEST(CommHttpResponseTest, MalformedStatusLines)
{
    for (const StatusErrorRow& row : statusErrorRows) {
        SCOPED_TRACE(row.name);
        CommHttpResponse response;
        try {
            feed(response, row.line, 1);
            ADD_FAILURE() << "no error";
        } catch (const PInternalError& e) {
            EXPECT_STREQ(e.message(), row.error);
        }
    }
}

// A NUL would end the text early: the line is refused instead of arriving cut short.
TEST(CommHttpResponseTest, NulInTheHeadIsRefused)
{
    const std::pair<const char*, std::string> rows[] = {
        {"StatusLine", std::string("HTTP/1.1 200 O\0K\r\n\r\n", 20)},
        {"HeaderName", std::string("HTTP/1.1 200 OK\r\nX\0Y: v\r\n\r\n", 27)},
        {"HeaderValue", std::string("HTTP/1.1 200 OK\r\nX: v\0w\r\n\r\n", 27)},
    };
    for (const auto& [name, head] : rows) {
        for (size_t piece : {size_t(1), head.size()}) {
            SCOPED_TRACE(std::string(name) + " piece " + std::to_string(piece));
            CommHttpResponse response;
            const uint8_t* p = bytes(head.data());
            const uint8_t* end = p + head.size();
            try {
                while (p < end && !response.parse(p, std::min<size_t>(piece, size_t(end - p)))) {
                }
                ADD_FAILURE() << "no error";
            } catch (const PAssert& e) {
                ADD_FAILURE() << e.message();
            } catch (const PInternalError& e) {
                EXPECT_STREQ(e.message(), "CommHttpText: NUL in a line");
            }
        }
    }
}

TEST(CommHttpResponseTest, HeadIsCapped)
{
    const std::string head = "HTTP/1.1 200 OK\r\nA: " + std::string(40, 'x') + "\r\n\r\n";
    for (size_t piece : {size_t(1), head.size()}) {
        CommHttpResponse exact;
        exact.maxHeadSize = static_cast<uint32_t>(head.size());
        EXPECT_EQ(feed(exact, head.c_str(), piece), long(head.size()));

        CommHttpResponse capped;
        capped.maxHeadSize = static_cast<uint32_t>(head.size() - 1);
        try {
            feed(capped, head.c_str(), piece);
            ADD_FAILURE() << "no error";
        } catch (const PInternalError& e) {
            EXPECT_STREQ(e.message(), "CommHttpResponse: response head too long");
        }
        EXPECT_LE(capped.line.length(), capped.maxHeadSize);
    }
    EXPECT_EQ(CommHttpResponse().maxHeadSize, CommHttpResponse::defaultMaxHeadSize);
}

TEST(CommHttpResponseTest, StateChecksAndClear)
{
    CommHttpResponse response;
    EXPECT_THROW(response.getStatus(), PAssert);
    EXPECT_THROW(response.getHeader("A"), PAssert);
    feed(response, "HTTP/1.1 500 Oops\r\nA: 1\r\n\r\n", 4);
    const uint8_t* p = bytes("x");
    EXPECT_THROW(response.parse(p, 1), PAssert);

    response.maxHeadSize = 100;
    response.clear();
    EXPECT_EQ(response.state, 0);
    EXPECT_EQ(response.status, 0);
    EXPECT_FALSE(response.http11);
    EXPECT_TRUE(response.reason.isEmpty());
    EXPECT_TRUE(response.headers.empty());
    EXPECT_EQ(response.maxHeadSize, 100u);
    EXPECT_EQ(feed(response, "HTTP/1.0 301 Moved\r\n\r\n", 3), 22);
    EXPECT_EQ(response.getStatus(), 301);
}
}
