#include "tools/serverkit/loopbacksslservermanager.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "plib/pclock.h"
#include "plib/tests/plogtestutil.h"
#include "rovazuz2a/commguardnull.h"
#include "rovazuz2a/commguardpwd.h"
#include "rovazuz2a/commsslclient.h"
#include "rovazuz2a/commtmclient.h"
#include "rovazuz2a/commtmlocal.h"
#include "rovazuz2a/tests/commrtabletestlog.h"
#include "rovazuz2a/tests/commtmlocaltest.h"
#include "rovazuz2a/tests/commtmrwtestutil.h"
#include "tools/serverkit/servercertificates.h"
#include "tools/echoservice/echoserverobject.h"
#include "tools/echoservice/echoserverprocess.h"
#include "tools/serverkit/tests/servertestclient.h"

namespace
{
constexpr const char* serverName = "localhost";
constexpr const char* user = "echo-user";
constexpr const char* password = "Zq7!x pass";

std::string tlsAddress(int port)
{
    return "wyxssl0://127.0.0.1:" + std::to_string(port);
}

// The client's TLS transport trusting only the test CA and expecting the server's name.
ServerTestClient::Transport tlsTransport(const std::string& caPem)
{
    return [caPem](CommRoutingTable& table) {
        auto manager = std::make_unique<CommClientThreadManagerSSL>(table);
        manager->sslClient().addTrustedCertificate(caPem.c_str(), caPem.size());
        manager->sslClient().requireServerName(serverName);
        return manager;
    };
}

int threadCount()
{
    int n = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir))
            n += entry->d_name[0] != '.';
        closedir(dir);
    }
    return n;
}

// Certificates made for each test in a private folder.
class EchoTlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string folder = dir.path("certs");
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        certs = makeServerCertificates(folder, serverName);
    }

    EchoServerProcess::Config tlsConfig() const
    {
        EchoServerProcess::Config config;
        config.tls = true;
        config.certificateFile = certs.certificateFile;
        config.keyFile = certs.keyFile;
        config.user = user;
        config.password = password;
        return config;
    }

    CommLogCapture log;
    LogTestDir dir;
    ServerCertificates certs;
};

TEST_F(EchoTlsTest, ServerProcessGrantsPasswordSidOnlyWithTheRightPassword)
{
    EchoServerProcess server(tlsConfig());
    server.start();
    CommClientPlainTextPasswordSidGuardFactory right(user, password, "sid-7");
    CommClientPlainTextPasswordSidGuardFactory wrong(user, "Zq7!x pas", "sid-7");
    right.setLinkEncrypted(true);
    wrong.setLinkEncrypted(true);
    CommClientNullGuardFactory null;
    const struct
    {
        const char* name;
        CommClientGuardFactory& guards;
        std::string outcome;
    } rows[] = {
        {"right password", right, "connected msg 12 echo:over tls"},
        {"wrong password", wrong, "closed 8 Invalid user name or password"},
        {"no password guard", null, "closed 6 No acceptable guard"},
    };
    ServerTestClient client(ServerTestClient::routeTo(tlsAddress(server.port())), tlsTransport(certs.caPem));
    for (const auto& row : rows) {
        TestConnection& conn = client.connect(row.guards);
        std::vector<std::string> events = client.next(conn);
        std::string outcome = events.empty() ? "nothing" : events[0];
        if (outcome == "connected") {
            EXPECT_TRUE(client.post(conn, 11, "over tls"));
            events = client.next(conn);
            outcome += events.empty() ? " no reply" : " " + events[0];
        }
        EXPECT_EQ(outcome, row.outcome) << row.name;
        client.disconnect(conn);
    }
    EXPECT_FALSE(log.contains(password));
}

TEST_F(EchoTlsTest, StartRefusesAnUnusableKeyOrMissingCredentials)
{
    const struct
    {
        const char* name;
        void (*spoil)(EchoServerProcess::Config&);
        const char* error; // the start of the error's text
    } rows[] = {
        {"no key in the key file", [](EchoServerProcess::Config& c) { c.keyFile = c.certificateFile; },
         "LoopbackSSLServerManager: key refused: "},
        {"empty password", [](EchoServerProcess::Config& c) { c.password.clear(); },
         "EchoServerProcess: a TLS server needs a user and a password"},
        {"empty user", [](EchoServerProcess::Config& c) { c.user.clear(); },
         "EchoServerProcess: a TLS server needs a user and a password"},
    };
    for (const auto& row : rows) {
        EchoServerProcess::Config config = tlsConfig();
        row.spoil(config);
        EchoServerProcess server(config);
        try {
            server.start();
            ADD_FAILURE() << row.name << ": started";
        } catch (const PError& e) {
            EXPECT_EQ(std::string(e.message()).rfind(row.error, 0), 0u) << row.name << ": " << e.message();
        }
    }
}

// Stopping closes the links it serves and leaves no thread of the server behind, also while a
// link is still in its handshake.
TEST_F(EchoTlsTest, StopClosesTheLinkAndLeavesNoThread)
{
    const int before = threadCount();
    EchoServerProcess server(tlsConfig());
    server.start();
    const int fd = rawLoopbackConnect(server.port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(waitForLog(log, "LoopbackSSLServerManager: accepted wyxssl0://127.0.0.1:"));
    server.stop();
    EXPECT_TRUE(peerClosed(fd, rwTestWaitMs));
    close(fd);
    EXPECT_EQ(threadCount(), before);
}

// A link that does not finish its handshakes in time is closed; time is driven by the fake clock.
TEST_F(EchoTlsTest, HandshakeTimeOutClosesASilentLink)
{
    PFakeClock clock;
    CommRoutingTable table;
    LoopbackSSLServerManager manager(table, certs.certificateFile, certs.keyFile);
    manager.listenPort(0);
    table.start();
    const int fd = rawLoopbackConnect(manager.boundPort());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(waitForLog(log, "LoopbackSSLServerManager: accepted"));
    clock.advanceMs(LoopbackSSLServerManager::handshakeTimeoutMs + 1);
    EXPECT_TRUE(peerClosed(fd, rwTestWaitMs));
    EXPECT_TRUE(waitForLog(log, "LoopbackSSLServerManager: handshake time-out"));
    close(fd);
    table.shutdown();
    EXPECT_TRUE(table.waitUntilTerminated(30));
}

// The server end built by hand, so the test can reach its manager: the object "echo" behind the
// NULL guard on a local thread, and the TLS manager.
class LoopbackSSLServerManagerLinks : public EchoTlsTest
{
protected:
    void SetUp() override
    {
        EchoTlsTest::SetUp();
        manager = std::make_unique<LoopbackSSLServerManager>(table, certs.certificateFile, certs.keyFile);
        const char rules[] = "[comm]\nalias=echo\n";
        PIniFile ini;
        ini.loadFromBuffer(rules, sizeof rules - 1);
        table.dynamicInit(ini);
        local.registerFactory(EchoServerObject::objectName, objects, 1);
        manager->listenPort(0);
        table.start();
        ASSERT_TRUE(local.createObject(EchoServerObject::objectName, EchoServerObject::objectName));
        events.waitFor("serving");
    }
    void TearDown() override
    {
        table.shutdown();
        EXPECT_TRUE(table.waitUntilTerminated(30));
        manager.reset();
    }

    LocalEvents events;
    CommServerNullGuardFactory guards;
    EchoServerObjectFactory objects{guards, [this] { events.add("serving"); }};
    CommRoutingTable table;
    CommLocalThreadManager local{table};
    std::unique_ptr<LoopbackSSLServerManager> manager;
};

TEST_F(LoopbackSSLServerManagerLinks, OnlyAForcedDisconnectOfTheCurrentLinkClosesIt)
{
    CommClientNullGuardFactory null;
    ServerTestClient client(ServerTestClient::routeTo(tlsAddress(manager->boundPort())), tlsTransport(certs.caPem));
    TestConnection& conn = client.connect(null);
    ASSERT_EQ(client.next(conn), std::vector<std::string>{"connected"});

    // The one link: the first thread after the accept thread, under the last channel handed out.
    _CommPhysicalConnection current;
    current.thread = 1;
    current.slot = 0;
    current.channelId = manager->nextChannelId() - 1;
    _CommPhysicalConnection earlier = current;
    earlier.channelId = current.channelId - 1;
    CommMsgBody unknownRequest;
    unknownRequest.composeINT32(99);
    _CommMsg request(_COMM_MSGTYPE_SERVICEREQUEST, 15, unknownRequest);
    {
        PLock lock(table.getTableLock());
        manager->forceDisconnect(earlier);
        manager->postMessageLocked(current, request);
    }
    EXPECT_TRUE(client.post(conn, 1, "still there"));
    EXPECT_EQ(client.next(conn), std::vector<std::string>{"msg 2 echo:still there"});
    {
        PLock lock(table.getTableLock());
        manager->forceDisconnect(current);
    }
    const std::vector<std::string> closed = client.next(conn);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].rfind("closed ", 0), 0u) << closed[0];
    EXPECT_TRUE(log.contains("unknown service request ID 99 - ignored"));
    EXPECT_TRUE(log.contains("disconnected by the routing table"));
}
} // namespace
