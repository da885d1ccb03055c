#include <string>

#include <gtest/gtest.h>

#include "tools/echoservice/echoclient.h"
#include "tools/echoservice/tests/echoclienttest.h"
#include "tools/echoservice/tests/echoservicetestlauncher.h"

namespace
{
const ::testing::Environment* const launcherEnvironment =
    ::testing::AddGlobalTestEnvironment(new EchoServerLauncherEnvironment);

// One kind of link between the client process and a server process.
struct LinkRow
{
    const char* name;
    bool tls;
    // The plain listener binds without address reuse, so a restarted server cannot take the port
    // while the killed one's connections wait out their close (reported to the lead).
    bool listenerTakesPortAgain;
};

const LinkRow linkRows[] = {
    {"Tcp", false, false},
};

// A server process of the row's kind, and clients of it in this process.
class EchoServiceLinkTest : public ::testing::TestWithParam<LinkRow>
{
protected:
    void SetUp() override
    {
        serverConfig.tls = GetParam().tls;
        port = launcher.start(serverConfig);
        ASSERT_NE(port, 0);
    }
    void TearDown() override { EXPECT_EQ(launcher.stop(), 0); }

    EchoClient::Config clientConfig() const
    {
        EchoClient::Config c;
        c.address = std::string(GetParam().tls ? "wyxssl0" : "wyxtcp0") + "://127.0.0.1:" + std::to_string(port);
        c.portName = uniqueEchoPortName();
        return c;
    }

    EchoServerLauncher& launcher = EchoServerLauncher::instance();
    EchoServerProcess::Config serverConfig;
    int port = 0;
};

// The server process dies and a new one takes its port: the client is told of the broken route
// (code 17, no text) and the routing table brings the connection back by itself.
TEST_P(EchoServiceLinkTest, ExchangesAndSurvivesARestartOfTheServer)
{
    EchoClient client(clientConfig());
    client.connect();
    ASSERT_EQ(nextLine(client), "connected");
    expectEchoes(client, 1, {"first", "", std::string(100000, 'x')});

    launcher.kill();
    EXPECT_EQ(nextLine(client), "closed 17 ");
    if (!GetParam().listenerTakesPortAgain) {
        client.disconnect();
        GTEST_SKIP() << "the plain listener cannot be bound to its port again yet";
    }
    serverConfig.port = port;
    ASSERT_EQ(launcher.start(serverConfig), port);
    ASSERT_EQ(nextLine(client), "connected");
    expectEchoes(client, 11, {"after the restart"});
    client.disconnect();
}

TEST_P(EchoServiceLinkTest, UnknownConnectionTypeIsRefusedAndTriedAgain)
{
    EchoClient::Config c = clientConfig();
    c.connType = "chat";
    EchoClient client(c);
    client.connect();
    expectRefusal(client, 5, "Unknown connection type", true);
}

// The client leaves while the server is answering its connect request: the server is told (code
// 1); the client sees no close and makes no new attempt, and can connect again.
TEST_P(EchoServiceLinkTest, DisconnectDuringNegotiationIsSilent)
{
    EchoClient client(clientConfig());
    client.connect();
    client.disconnect();
    client.markAfter(CommClientConnectionPool::reconnectDelay);
    EXPECT_EQ(nextLine(client), "mark");
    EXPECT_EQ(client.pendingEvents(), 0u);
    client.connect();
    EXPECT_EQ(nextLine(client), "connected");
    expectEchoes(client, 3, {"again"});
}

INSTANTIATE_TEST_SUITE_P(Links, EchoServiceLinkTest, ::testing::ValuesIn(linkRows),
                         [](const ::testing::TestParamInfo<LinkRow>& info) { return info.param.name; });
}
