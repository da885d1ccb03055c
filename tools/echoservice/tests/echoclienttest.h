#ifndef tools_echoservice_tests_echoclienttest_h_included
#define tools_echoservice_tests_echoclienttest_h_included

#include <atomic>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "rovazuz2a/commcliconn.h"
#include "tools/echoservice/echoclient.h"

// Generous: a wait ends as soon as the event comes.
constexpr int eventTimeoutMs = 20000;

// A message-port name of its own for each client of a test process.
inline std::string uniqueEchoPortName()
{
    static std::atomic<int> counter{0};
    return "EchoTest-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

// The next event's line, or "(none)" after the time-out.
inline std::string nextLine(EchoClient& client, int timeoutMs = eventTimeoutMs)
{
    const std::optional<EchoEvent> event = client.nextEvent(timeoutMs);
    return event ? event->line() : "(none)";
}

// Requests and their replies on a connected client: each body is taken over without a copy.
inline void expectEchoes(EchoClient& client, uint32_t firstId, const std::vector<std::string>& texts)
{
    uint32_t id = firstId;
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(client.ask(id, text.c_str()));
        EXPECT_EQ(nextLine(client), "reply " + std::to_string(id + 1) + " echo:" + text);
        id += 2;
    }
}

// A refused connection: closed with the code and text, then either a new attempt refused the same
// way after the pool's reconnect delay, or nothing at all: a marker through the same timers, due
// after the reconnect would have been, finds the connection still closed and nothing sent.
inline void expectRefusal(EchoClient& client, int code, const std::string& text, bool reconnects)
{
    const std::string closedLine = "closed " + std::to_string(code) + " " + text;
    ASSERT_EQ(nextLine(client), closedLine);
    if (reconnects) {
        EXPECT_EQ(nextLine(client), closedLine);
    }
    else {
        // Not connected: the request is refused and its body stays with the caller.
        EXPECT_FALSE(client.ask(1, "refused"));
        client.markAfter(CommClientConnectionPool::reconnectDelay);
        EXPECT_EQ(nextLine(client), "mark");
        EXPECT_EQ(client.connectionState(), CommClientConnection::_StateConnServerFatalError);
    }
    client.disconnect();
    EXPECT_FALSE(client.connectionState().has_value());
}

// Leaving while the server answers the connect request: no close reaches the client and no new
// attempt follows; the client can connect again afterwards.
inline void expectSilentAbort(EchoClient& client)
{
    client.connectAndLeave();
    client.markAfter(CommClientConnectionPool::reconnectDelay);
    EXPECT_EQ(nextLine(client), "mark");
    EXPECT_EQ(client.pendingEvents(), 0u);
    client.connect();
    EXPECT_EQ(nextLine(client), "connected");
    expectEchoes(client, 3, {"again"});
}

#endif
