#include "tools/echoservice/echoserverprocess.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "rovazuz2a/commguardnull.h"
#include "rovazuz2a/commtmclient.h"
#include "rovazuz2a/tests/commrtabletestlog.h"
#include "rovazuz2a/tests/loopbacklistener.h"
#include "tools/serverkit/tests/servertestclient.h"

namespace
{
std::unique_ptr<CommThreadManager> tcpTransport(CommRoutingTable& table)
{
    return std::make_unique<CommClientThreadManager>(table);
}

std::string tcpAddress(int port)
{
    return "wyxtcp0://127.0.0.1:" + std::to_string(port);
}

struct ConnectCase
{
    const char* name;
    const char* connType;
    const char* outcome;
};

const ConnectCase connectCases[] = {
    {"Echo", "echo", "connected"},
    {"OtherType", "chat", "closed 5 Unknown connection type"},
    {"EmptyType", "", "closed 5 Unknown connection type"},
};

class EchoServerProcessTcp : public ::testing::TestWithParam<ConnectCase>
{
protected:
    void SetUp() override { server.start(); }

    CommLogCapture log;
    EchoServerProcess server{EchoServerProcess::Config{}};
    CommClientNullGuardFactory guards;
};

TEST_P(EchoServerProcessTcp, ConnectionTypeDecidesTheOutcome)
{
    ServerTestClient client(ServerTestClient::routeTo(tcpAddress(server.port())), tcpTransport);
    TestConnection& conn = client.connect(guards, GetParam().connType);
    EXPECT_EQ(client.next(conn), std::vector<std::string>{GetParam().outcome});
}

INSTANTIATE_TEST_SUITE_P(Types, EchoServerProcessTcp, ::testing::ValuesIn(connectCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A client connected to a TCP server process over "NULL".
class EchoServerProcessTcpExchange : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server.start();
        client = std::make_unique<ServerTestClient>(ServerTestClient::routeTo(tcpAddress(server.port())), tcpTransport);
        conn = &client->connect(guards);
        ASSERT_EQ(client->next(*conn), std::vector<std::string>{"connected"});
    }

    CommLogCapture log;
    EchoServerProcess server{EchoServerProcess::Config{}};
    CommClientNullGuardFactory guards;
    std::unique_ptr<ServerTestClient> client;
    TestConnection* conn = nullptr;
};

TEST_F(EchoServerProcessTcpExchange, RepliesUnderTheNextIdWithTheEchoedText)
{
    const struct
    {
        uint32_t msgId;
        const char* text;
    } asks[] = {{7, "hello"}, {100, ""}, {0xFFFFFFF0u, "zw\xC3\xB6lf"}};
    for (const auto& ask : asks) {
        EXPECT_TRUE(client->post(*conn, ask.msgId, ask.text)) << ask.msgId;
        EXPECT_EQ(client->next(*conn),
                  std::vector<std::string>{"msg " + std::to_string(ask.msgId + 1) + " echo:" + ask.text});
    }
}

TEST_F(EchoServerProcessTcpExchange, StopClosesTheClientsLogicalConnection)
{
    server.stop();
    EXPECT_EQ(server.port(), 0);
    const std::vector<std::string> events = client->next(*conn);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].rfind("closed ", 0), 0u) << events[0];
}

// The process body, run on a thread of its own: the signal is sent to that thread, which blocks
// it like every thread the server starts.
class ServerBody
{
public:
    explicit ServerBody(EchoServerProcess::Config config)
    {
        EXPECT_EQ(pipe2(ready, O_CLOEXEC), 0);
        thread = std::thread([this, config] {
            result = EchoServerProcess::runUntilSignalled(config, ready[1]);
            close(ready[1]);
        });
    }
    ~ServerBody()
    {
        // A body that reported its port waits for a signal; one that did not has ended or will.
        if (reported && thread.joinable())
            pthread_kill(thread.native_handle(), SIGTERM);
        if (thread.joinable())
            thread.join();
        close(ready[0]);
    }
    // The reported port; 0 when the body ended without reporting one.
    int readPort()
    {
        int32_t port = 0;
        reported = read(ready[0], &port, sizeof port) == static_cast<ssize_t>(sizeof port);
        return reported ? port : 0;
    }
    int stop(int signal)
    {
        pthread_kill(thread.native_handle(), signal);
        thread.join();
        return result;
    }
    int wait()
    {
        thread.join();
        return result;
    }

private:
    int ready[2] = {-1, -1};
    bool reported = false;
    std::thread thread;
    int result = -1;
};

TEST(EchoServerProcessBody, ServesUntilEitherStopSignal)
{
    CommLogCapture log;
    for (int signal : {SIGTERM, SIGINT}) {
        ServerBody body(EchoServerProcess::Config{});
        const int port = body.readPort();
        ASSERT_GT(port, 0);
        {
            CommClientNullGuardFactory guards;
            ServerTestClient client(ServerTestClient::routeTo(tcpAddress(port)), tcpTransport);
            TestConnection& conn = client.connect(guards);
            ASSERT_EQ(client.next(conn), std::vector<std::string>{"connected"});
            EXPECT_TRUE(client.post(conn, 1, "ping"));
            EXPECT_EQ(client.next(conn), std::vector<std::string>{"msg 2 echo:ping"});
        }
        EXPECT_EQ(body.stop(signal), 0) << signal;
    }
}

TEST(EchoServerProcessBody, ATakenPortFailsWithoutReportingOne)
{
    CommLogCapture log;
    LoopbackListener taken;
    ASSERT_NE(taken.port(), 0);
    EchoServerProcess::Config config;
    config.port = taken.port();
    ServerBody body(config);
    EXPECT_EQ(body.readPort(), 0);
    EXPECT_NE(body.wait(), 0);
    EXPECT_TRUE(log.contains("EchoServerProcess: cannot serve on port " + std::to_string(taken.port()) +
                             ": Unable to bind socket"))
        << log.text();
}
} // namespace
