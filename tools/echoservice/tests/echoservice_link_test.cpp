#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "tools/serverkit/servercertificates.h"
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
    bool tls; // "wyxssl0" with "PPWDSID", else "wyxtcp0" with "NULL"
};

const LinkRow linkRows[] = {
    {"Tcp", false},
    {"Tls", true},
};

void PrintTo(const LinkRow& row, std::ostream* out)
{
    *out << row.name;
}

constexpr const char* certificateName = "localhost";

// A server process of the row's kind, and clients of it in this process.
class EchoServiceLinkTest : public ::testing::TestWithParam<LinkRow>
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/echolink-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        folder = pattern;
        serverConfig.tls = GetParam().tls;
        if (serverConfig.tls) {
            certificates = makeServerCertificates(folder, certificateName);
            serverConfig.certificateFile = certificates.certificateFile;
            serverConfig.keyFile = certificates.keyFile;
            serverConfig.user = "player";
            serverConfig.password = "link test password";
        }
        port = launcher.start(serverConfig, serverLog());
        ASSERT_NE(port, 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(launcher.stop(), 0);
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }

    std::string serverLog() const { return folder + "/server.log"; }
    bool serverLogged(const std::string& line) const
    {
        std::ifstream in(serverLog());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return text.find(line) != std::string::npos;
    }

    EchoClient::Config clientConfig() const
    {
        EchoClient::Config c;
        c.address = std::string(GetParam().tls ? "wyxssl0" : "wyxtcp0") + "://127.0.0.1:" + std::to_string(port);
        c.portName = uniqueEchoPortName();
        c.passwordGuard = GetParam().tls;
        c.user = serverConfig.user;
        c.password = serverConfig.password;
        c.trustedCertificate = certificates.caPem;
        c.certificateName = certificateName;
        return c;
    }

    EchoServerLauncher& launcher = EchoServerLauncher::instance();
    EchoServerProcess::Config serverConfig;
    std::string folder;
    ServerCertificates certificates;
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
    serverConfig.port = port;
    ASSERT_EQ(launcher.start(serverConfig, serverLog()), port);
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

// The plain server takes the "NULL" guard; the TLS server wants "PPWDSID" and refuses a client that
// offers only "NULL", for good.
TEST_P(EchoServiceLinkTest, ClientOfferingOnlyTheNullGuard)
{
    EchoClient::Config c = clientConfig();
    c.passwordGuard = false;
    EchoClient client(c);
    client.connect();
    if (GetParam().tls)
        expectRefusal(client, 6, "No acceptable guard", false);
    else
        EXPECT_EQ(nextLine(client), "connected");
}

// The server is told of the abort (code 1), the client sees nothing.
TEST_P(EchoServiceLinkTest, DisconnectDuringNegotiationIsSilent)
{
    EchoClient client(clientConfig());
    // The link up first, so that the request and the abort both reach the server.
    client.connect();
    ASSERT_EQ(nextLine(client), "connected");
    client.disconnect();
    expectSilentAbort(client);
    // The server handles the link's messages in order: the abort came before the last reply.
    EXPECT_TRUE(serverLogged("errCode=01 errMsg='Connection aborted by client side software during negotiation phase'"));
}

INSTANTIATE_TEST_SUITE_P(Links, EchoServiceLinkTest, ::testing::ValuesIn(linkRows),
                         [](const ::testing::TestParamInfo<LinkRow>& info) { return info.param.name; });
}
