// The client instance against a scripted server that sends exact bytes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commextlib/tests/commexthttptest.h"
#include "rovazuz2a/tests/commrtabletestlog.h"

namespace
{
using Step = ScriptedServer::Step;

const std::string getRequest = "GET /x HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

struct ScriptRow
{
    const char* name;
    std::vector<Step> steps;
    std::vector<int32_t> statuses; // of the messages received
    std::vector<std::string> bodies;
    int32_t closedCode;
    const char* closedText; // a prefix of it
};

const std::string big(100000, 'b');

const ScriptRow scriptRows[] = {
    {"HeadSplitOverSeveralReads",
     {{Step::readRequest, ""},
      {Step::send, "HTTP/1.1 200 OK\r\nContent-Le"},
      {Step::send, "ngth: 5\r\n\r"},
      {Step::send, "\nhello"}},
     {200},
     {"hello"},
     0,
     ""},
    {"ContentLengthZeroDropsTheBytesBehind",
     {{Step::readRequest, ""}, {Step::send, "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\nJUNK"}},
     {204},
     {""},
     0,
     ""},
    {"ContentLengthTenOfTwentyFive",
     {{Step::readRequest, ""}, {Step::send, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789abcdefghijklmno"}},
     {200},
     {"0123456789"},
     0,
     ""},
    {"LargeSizedBodyArrivesWhole",
     {{Step::readRequest, ""}, {Step::send, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + big}},
     {200},
     {big},
     0,
     ""},
    {"ChunkedWithAnExtension",
     {{Step::readRequest, ""},
      {Step::send, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6;ext=1\r\n world\r\n0\r\n\r\n"}},
     {200},
     {"hello world"},
     0,
     ""},
    {"ChunkedInAnyLetterCase",
     {{Step::readRequest, ""},
      {Step::send, "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n"}},
     {200},
     {"abc"},
     0,
     ""},
    {"CloseDelimitedBody",
     {{Step::readRequest, ""}, {Step::send, "HTTP/1.0 200 OK\r\n\r\nuntil "}, {Step::send, "the close"}},
     {200},
     {"until the close"},
     0,
     "recv : Connection closed by peer"},
    {"GarbledContentLength",
     {{Step::readRequest, ""}, {Step::send, "HTTP/1.1 200 OK\r\nContent-Length: 1x\r\n\r\n1"}, {Step::waitForClose, ""}},
     {},
     {},
     0xF003,
     "forceSlotFailure : CommExtHttp: invalid Content-Length"},
    {"NegativeContentLength",
     {{Step::readRequest, ""}, {Step::send, "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n"}, {Step::waitForClose, ""}},
     {},
     {},
     0xF003,
     "forceSlotFailure : CommExtHttp: invalid Content-Length"},
    {"ContentLengthPastTheCap",
     {{Step::readRequest, ""},
      {Step::send, "HTTP/1.1 200 OK\r\nContent-Length: 4294967296\r\n\r\n"},
      {Step::waitForClose, ""}},
     {},
     {},
     0xF003,
     "forceSlotFailure : CommExtHttp: invalid Content-Length or body too large"},
    {"GarbledChunkSize",
     {{Step::readRequest, ""},
      {Step::send, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"},
      {Step::waitForClose, ""}},
     {},
     {},
     0xF003,
     "forceSlotFailure : CommExtHttp: invalid chunk size"},
    {"ChunkSizePastTheCap",
     {{Step::readRequest, ""},
      {Step::send, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFF\r\n"},
      {Step::waitForClose, ""}},
     {},
     {},
     0xF003,
     "forceSlotFailure : CommExtHttp: invalid chunk size or body too large"},
    {"ChunkLinePastItsCap",
     {{Step::readRequest, ""},
      {Step::send, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1" + std::string(2000, ';')},
      {Step::waitForClose, ""}},
     {},
     {},
     0xF003,
     "forceSlotFailure : CommExtHttp: chunk line too long"},
    {"TrailerPastItsCap",
     {{Step::readRequest, ""},
      {Step::send, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\nX-Tail: " +
                       std::string(CommHttpResponse::defaultMaxHeadSize, 't')},
      {Step::waitForClose, ""}},
     {200},
     {"abc"},
     0xF003,
     "forceSlotFailure : CommExtHttp: trailer too long"},
};

class ScriptedExchange : public testing::TestWithParam<ScriptRow>
{
protected:
    TestDispatcher dispatcher;
    CommExtHttpClientInstance client{dispatcher};
};

TEST_P(ScriptedExchange, DeliversTheMessageThenTheClose)
{
    const ScriptRow& row = GetParam();
    ScriptedServer server(row.steps);
    RecordingConnection conn(dispatcher);
    conn.request = getRequest;
    client.addConnection(conn);
    client.connect(conn, server.address().c_str());
    ASSERT_TRUE(dispatcher.pump({&client}, [&] { return conn.closings > 0; }));
    EXPECT_EQ(conn.statuses, row.statuses);
    EXPECT_EQ(conn.bodies, row.bodies);
    EXPECT_EQ(uint32_t(conn.closedCode), uint32_t(row.closedCode));
    EXPECT_EQ(conn.closedText.rfind(row.closedText, 0), 0u) << conn.closedText;
    ASSERT_EQ(server.requests.size(), 1u);
    EXPECT_EQ(server.requests[0], getRequest);
    ASSERT_GE(conn.events.size(), 2u);
    EXPECT_EQ(conn.events[0], "connected");
    EXPECT_EQ(conn.events[1], "written");
    EXPECT_EQ(conn.requestState, CommExtHttpConnection::requestWritten);
    EXPECT_EQ(conn.getConnId() != 0, true); // a client connection stays registered after its close
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptedExchange, testing::ValuesIn(scriptRows),
                         [](const testing::TestParamInfo<ScriptRow>& info) { return info.param.name; });

class ScriptedClient : public testing::Test
{
protected:
    TestDispatcher dispatcher;
    CommExtHttpClientInstance client{dispatcher};
};

TEST_F(ScriptedClient, BodyPastItsCapFailsTheConnection)
{
    client.limits.maxBodySize = 8;
    for (const char* response : {"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n123456789",
                                 "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n12345\r\n4\r\n6789\r\n0\r\n\r\n",
                                 "HTTP/1.0 200 OK\r\n\r\n123456789"}) {
        SCOPED_TRACE(response);
        ScriptedServer server({{Step::readRequest, ""}, {Step::send, response}, {Step::waitForClose, ""}});
        RecordingConnection conn(dispatcher);
        conn.request = getRequest;
        client.addConnection(conn);
        client.connect(conn, server.address().c_str());
        ASSERT_TRUE(dispatcher.pump({&client}, [&] { return conn.closings > 0; }));
        EXPECT_EQ(conn.messages, 0);
        EXPECT_EQ(conn.closedCode, 0xF003);
        EXPECT_NE(conn.closedText.find("too large"), std::string::npos) << conn.closedText;
    }
}

TEST_F(ScriptedClient, SilentPeerEndsWithForceDisconnect)
{
    ScriptedServer server({{Step::readRequest, ""}, {Step::waitForClose, ""}});
    RecordingConnection conn(dispatcher);
    conn.request = getRequest;
    client.addConnection(conn);
    client.connect(conn, server.address().c_str());
    ASSERT_TRUE(dispatcher.pump({&client}, [&] { return conn.requestState == CommExtHttpConnection::requestWritten; }));
    client.forceDisconnect(conn);
    ASSERT_TRUE(dispatcher.pump({&client}, [&] { return conn.closings > 0; }));
    EXPECT_EQ(uint32_t(conn.closedCode), 0xFFFFFFFFu);
    EXPECT_EQ(conn.closedText, "forceSlotFailure : forceDisconnect received");
    EXPECT_EQ(conn.messages, 0);
}

TEST_F(ScriptedClient, RefusedConnectAndAddressWithoutPortCloseWithMinusOne)
{
    const std::string refused = "127.0.0.1:" + std::to_string(refusedLoopbackPort());
    for (const std::string& address : {refused, std::string("127.0.0.1")}) {
        SCOPED_TRACE(address);
        RecordingConnection conn(dispatcher);
        client.addConnection(conn);
        client.connect(conn, address.c_str());
        ASSERT_TRUE(dispatcher.pump({&client}, [&] { return conn.closings > 0; }));
        EXPECT_EQ(conn.closedCode, -1);
        EXPECT_EQ(conn.closedText.rfind("Unable to connect", 0), 0u) << conn.closedText;
        EXPECT_EQ(conn.events, std::vector<std::string>{"closed"});
    }
}

TEST_F(ScriptedClient, TrailerIsConsumedBeforeTheNextHead)
{
    // The zero chunk completes the first message; the empty line that ends its trailer arrives only
    // after the second request, right before the second response.
    ScriptedServer server({{Step::readRequest, ""},
                           {Step::send, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\nX-T: 1\r\n"},
                           {Step::readRequest, ""},
                           {Step::send, "\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok"},
                           {Step::waitForClose, ""}});
    RecordingConnection conn(dispatcher);
    conn.request = getRequest;
    conn.onMessage = [&] {
        if (conn.messages == 1)
            conn.send(getRequest);
    };
    client.addConnection(conn);
    client.connect(conn, server.address().c_str());
    ASSERT_TRUE(dispatcher.pump({&client}, [&] { return conn.messages == 2; }));
    EXPECT_EQ(conn.statuses, (std::vector<int32_t>{200, 201}));
    EXPECT_EQ(conn.bodies, (std::vector<std::string>{"ab", "ok"}));
    client.forceDisconnect(conn);
    ASSERT_TRUE(dispatcher.pump({&client}, [&] { return conn.closings > 0; }));
}

TEST_F(ScriptedClient, NextMessageWaitsUntilTheApplicationHasReadTheLast)
{
    // The second response follows the first at once; the first must still be intact when the
    // application reads it.
    ScriptedServer server({{Step::readRequest, ""},
                           {Step::send, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + big},
                           {Step::send, "HTTP/1.1 201 Created\r\nContent-Length: 6\r\n\r\nsecond"},
                           {Step::waitForClose, ""}});
    RecordingConnection conn(dispatcher);
    conn.request = getRequest;
    client.addConnection(conn);
    client.connect(conn, server.address().c_str());
    ASSERT_TRUE(dispatcher.pump({&client}, [&] { return conn.messages == 2; }));
    EXPECT_EQ(conn.statuses, (std::vector<int32_t>{200, 201}));
    EXPECT_EQ(conn.bodies, (std::vector<std::string>{big, "second"}));
    client.forceDisconnect(conn);
    ASSERT_TRUE(dispatcher.pump({&client}, [&] { return conn.closings > 0; }));
}

TEST_F(ScriptedClient, DeletedConnectionLeavesItsManager)
{
    CommLogCapture log;
    ScriptedServer server({{Step::readRequest, ""}, {Step::waitForClose, ""}});
    auto conn = std::make_unique<RecordingConnection>(dispatcher);
    conn->request = getRequest;
    const uint32_t id = client.addConnection(*conn);
    client.connect(*conn, server.address().c_str());
    ASSERT_TRUE(dispatcher.pump({&client}, [&] { return conn->requestState == CommExtHttpConnection::requestWritten; }));
    conn.reset();
    EXPECT_EQ(client._findConnection(id), nullptr);
    // The server sees the socket closed; no event about the connection reaches the dispatcher.
    RecordingConnection next(dispatcher);
    client.addConnection(next);
    client.connect(next, "127.0.0.1");
    ASSERT_TRUE(dispatcher.pump({&client}, [&] { return next.closings > 0; }));
    EXPECT_FALSE(log.contains("connection not found")) << log.text();
}
}
