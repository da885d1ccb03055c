#include "tools/echoservice/echoclient.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "tools/echoservice/echoserverprocess.h"
#include "tools/echoservice/tests/echoclienttest.h"

namespace
{
// A plain TCP echo server in this process, and clients of it.
class EchoClientTest : public ::testing::Test
{
protected:
    void SetUp() override { server.start(); }
    void TearDown() override { server.stop(); }

    EchoClient::Config config()
    {
        EchoClient::Config c;
        c.address = "wyxtcp0://127.0.0.1:" + std::to_string(server.port());
        c.portName = uniqueEchoPortName();
        return c;
    }

    EchoServerProcess server{EchoServerProcess::Config{}};
};

TEST_F(EchoClientTest, ClientsExchangeRequestsAndRepliesEachBodyTakenWithoutACopy)
{
    EchoClient first(config());
    EchoClient second(config());
    first.connect();
    second.connect();
    ASSERT_EQ(nextLine(first), "connected");
    ASSERT_EQ(nextLine(second), "connected");
    expectEchoes(first, 1, {"hello", "", "Grüße", std::string(70000, 'k')});
    expectEchoes(second, 100, {"second client"});
    EXPECT_EQ(first.connectionState(), CommClientConnection::_StateConnOk);

    // A client that leaves is not told it closed; the other goes on.
    first.disconnect();
    EXPECT_FALSE(first.connectionState().has_value());
    expectEchoes(second, 200, {"still here"});
    first.markAfter(0);
    EXPECT_EQ(nextLine(first), "mark");
}

struct RefusalRow
{
    const char* name;
    const char* connType;
    bool passwordGuard;
    int code;
    const char* text;
    bool reconnects;
};

// On a plain link the password guard offers nothing, so the password never leaves the client.
const RefusalRow refusalRows[] = {
    {"UnknownConnectionType", "chat", false, 5, "Unknown connection type", true},
    {"PasswordGuardOnAPlainLink", "echo", true, 6, "No acceptable guard", false},
};

TEST_F(EchoClientTest, RefusalsCloseWithTheirCodeAndReconnectOnlyWhereTheCodeSays)
{
    for (const RefusalRow& row : refusalRows) {
        SCOPED_TRACE(row.name);
        EchoClient::Config c = config();
        c.connType = row.connType;
        c.passwordGuard = row.passwordGuard;
        c.user = "player";
        c.password = "secret";
        EchoClient client(c);
        client.connect();
        expectRefusal(client, row.code, row.text, row.reconnects);
    }
}

TEST_F(EchoClientTest, DisconnectDuringNegotiationIsSilent)
{
    EchoClient client(config());
    expectSilentAbort(client);
}

TEST_F(EchoClientTest, ConnectingTwiceIsAMisuse)
{
    EchoClient client(config());
    client.connect();
    EXPECT_THROW(client.connect(), PAssert);
}

TEST_F(EchoClientTest, ClientThatCannotStartSaysWhy)
{
    const EchoClient::Config good = config();
    EchoClient running(good);

    struct Row
    {
        const char* name;
        EchoClient::Config config;
        const char* text;
    };
    EchoClient::Config samePort = config();
    samePort.portName = good.portName;
    EchoClient::Config otherScheme = config();
    otherScheme.address = "wyxmac://";
    // A second line would add a rule of its own.
    EchoClient::Config twoLines = config();
    twoLines.address += "\nrule=lobby wyxtcp0://127.0.0.2:1";
    const Row rows[] = {
        {"PortNameInUse", samePort, "is in use"},
        {"AddressOfNoLink", otherScheme, "no link for the address 'wyxmac://'"},
        {"AddressOfTwoLines", twoLines, "an address is one word"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            EchoClient client(row.config);
            ADD_FAILURE() << "started";
        }
        catch (const PError& e) {
            EXPECT_NE(std::string(e.message()).find(row.text), std::string::npos) << e.message();
        }
    }
}
}
