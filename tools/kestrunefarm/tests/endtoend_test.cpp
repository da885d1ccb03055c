// The client against the farm over TLS: the farm in a child process, the module started in this
// process through Start, a test connection standing in for the lobby's log-in connection.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/commclientprocessor.h"
#include "gui/tests/startfixture.h"
#include "gui/wyxpoker.h"
#include "html/tests/htmltestutil.h"
#include "platform/core/runloop.h"
#include "platform/sysinfo/platformuuid.h"
#include "protocols/atfgenerated/common_atf.h"
#include "rovazuz2a/tests/commcliconntest.h"
#include "tools/kestrunefarm/logincheckobject.h"
#include "tools/kestrunefarm/tests/farmchild.h"

namespace
{
constexpr const char* user = "e2e-user";
constexpr const char* password = "Tq8#e2e secret";
constexpr const char* pin = "pinQ7xZ";
// What the lobby's log-in connection asks for: any "ip:<host>:<port>" name takes the main rule.
constexpr const char* lobbyServer = "ip:lobby.kestrune.test:26002";
constexpr auto eventLimit = std::chrono::seconds(30);

// The module started by the start fixture over an install that points at the farm; the farm in a
// child process.
class KestruneEndToEndTest : public AppStartFixture
{
protected:
    void SetUp() override
    {
        AppStartFixture::SetUp();
        if (HasFatalFailure())
            return;
        const FarmTls tls(folder.path("farmcerts"));
        tls.saveSettings(folder.path("farm.ini"), user, password);
        farm = std::make_unique<FarmChild>(folder.path("farm.ini"), folder.path("farm.log"));
        ASSERT_GT(farm->port(), 0) << farm->log();

        // The install: the farm as the only server, its CA as the one trust anchor.
        install(FarmTls::clientAppIni(farm->port()));
        tls.trustIn(resources());
    }

    // Runs the main run loop until the connection has an event; its events, none after the limit.
    std::vector<std::string> next(TestConnection& conn)
    {
        const auto end = std::chrono::steady_clock::now() + eventLimit;
        while (conn.events.empty() && std::chrono::steady_clock::now() < end)
            platform::mainRunLoop().runInMode(platform::defaultRunLoopMode, 0.5, true);
        return conn.take();
    }

    std::unique_ptr<FarmChild> farm;
};

TEST_F(KestruneEndToEndTest, LogInReachesTheFarmWithTheCredentialsAndTheInstanceParameters)
{
    ASSERT_EQ(start(), 1) << errorText;
    // The rule built from ConnectR, the farm's CA as the trust anchor and the expected name.
    EXPECT_TRUE(log->has("   >wyxssl0://127.0.0.1:" + std::to_string(farm->port())));
    EXPECT_TRUE(log->has("Trusted certificate farm-ca.pem"));
    EXPECT_TRUE(log->has("Expected server name static"));
    AppModule::AuthCredentials credentials;
    credentials.userName = user;
    credentials.password = password;
    module->setAuth(credentials);
    module->setAuthPin(pin);

    TestConnection conn(module->getUniformGuardFactory());
    module->getConnectionPool().connect(conn, lobbyServer, LoginCheckObject::objectName,
                                        LoginCheckObject::connectionType);
    ASSERT_EQ(next(conn), std::vector<std::string>{"connected"}) << farm->log();
    CommMsgBody query;
    conn.post(LoginCheckConnection::instanceQueryMsgId, query);
    const std::vector<std::string> reply = next(conn);
    ASSERT_EQ(reply.size(), 1u);
    const std::string prefix = "msg " + std::to_string(LoginCheckConnection::instanceQueryMsgId + 1) + " ";
    ASSERT_EQ(reply[0].rfind(prefix, 0), 0u) << reply[0];
    MachineIdentification got;
    got.parseFromJSONString(PString(reply[0].c_str() + prefix.size()));
    EXPECT_EQ(got.clientSiteId, 512u);
    EXPECT_EQ(got.clientPlatform, 2u);
    EXPECT_EQ(got.clientType, 2u);
    EXPECT_EQ(got.clientDevice, 1u);
    EXPECT_EQ(got.clientVersion, module->getClientVersion());
    EXPECT_EQ(got.clientBrand, 1u);
    EXPECT_STREQ(got.installId2.c_str(), sysinfo::readPlatformUuid().value_or("NA").c_str());

    module->confirmAuth(nullptr, 1, false);
    EXPECT_TRUE(log->has("confirmAuth 1 0"));
    module->getConnectionPool().disconnect(conn);
    EXPECT_EQ(farm->end(), 0);

    const std::string farmLog = farm->log();
    EXPECT_NE(farmLog.find("user 'e2e-user' authenticated"), std::string::npos) << farmLog;
    EXPECT_NE(farmLog.find("LoginCheck: user 'e2e-user' instance parameters: site 512, platform 2, client type 2, "
                           "device 1, version " + std::to_string(got.clientVersion) + ", brand 1"),
              std::string::npos)
        << farmLog;
    const std::string clientLog = log->text();
    for (const std::string& secret : {std::string(password), std::string(pin)}) {
        EXPECT_EQ(clientLog.find(secret), std::string::npos) << secret;
        EXPECT_EQ(farmLog.find(secret), std::string::npos) << secret;
    }
    // The machine entries ("MAC", "SYSVOL", "INSTALL", and on the farm the machine identifier) as
    // the farm read them. Very short values could stand in a log line by chance and say nothing.
    for (const PString* value : {&got.macAddr, &got.volumeLabel, &got.installId, &got.installId2}) {
        if (value->length() < 6)
            continue;
        if (value != &got.installId2) {
            EXPECT_EQ(clientLog.find(value->c_str()), std::string::npos) << value->c_str();
        }
        EXPECT_EQ(farmLog.find(value->c_str()), std::string::npos) << value->c_str();
    }
}
} // namespace
