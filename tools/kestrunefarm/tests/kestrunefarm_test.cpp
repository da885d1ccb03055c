#include "tools/kestrunefarm/kestrunefarm.h"

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rovazuz2a/commguardpwd.h"
#include "rovazuz2a/commsslclient.h"
#include "rovazuz2a/commtmclient.h"
#include "rovazuz2a/tests/commrtabletestlog.h"
#include "tools/kestrunefarm/logincheckobject.h"
#include "tools/kestrunefarm/tests/farmchild.h"
#include "tools/serverkit/servercertificates.h"
#include "tools/serverkit/serversettings.h"
#include "tools/serverkit/tests/servertestclient.h"

namespace
{
constexpr const char* serverName = "static";
constexpr const char* user = "farm-user";
constexpr const char* password = "Wq4!farm pass";
// A server name as the client's "ip:*:*" rule sends it.
constexpr const char* lobbyServer = "ip:lobby.kestrune.test:26002";

MachineIdentification clientMachine()
{
    MachineIdentification m;
    m.macAddr = "0A1B2C3D4E5F";
    m.volumeLabel = "VOLVALUE77";
    m.installId = "INSTALLVALUE0123456789";
    m.machineGuid = "";
    m.adapterGuid = "default,default,100 ## [0";
    m.clientSiteId = 512;
    m.clientPlatform = 2;
    m.clientExtraInfoMask = 0x2BA3;
    m.clientType = 2;
    m.clientDevice = 1;
    m.clientVersion = 1000123;
    m.routerMacAddr = "0A-1B-2C-3D-4E-5F";
    m.osId = 2;
    m.appTypeId = 1;
    m.productId = 1;
    m.installId2 = "UUIDVALUE-4b6f";
    return m;
}

// The fields of the identification in place, as the client's log-in carries them.
CommMsgBody bareBody(const MachineIdentification& m)
{
    CommMsgBody nested;
    m.composeMsg(nested);
    CommMsgBody content;
    CommMsgParser(nested).parseMsgBody(content);
    return content;
}

std::string json(const MachineIdentification& m)
{
    PString text;
    m.toJSONString(text);
    return text.c_str();
}

// Certificates made for each test, and the client's TLS transport trusting only the test CA and
// expecting the name "static".
class FarmFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string folder = dir.path("certs");
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        certs = makeServerCertificates(folder, serverName);
    }

    ServerSettings settings() const
    {
        ServerSettings s;
        s.user = user;
        s.password = password;
        s.certificateFile = certs.certificateFile;
        s.keyFile = certs.keyFile;
        return s;
    }

    ServerTestClient::Transport tlsTransport() const
    {
        return [caPem = certs.caPem](CommRoutingTable& table) {
            auto manager = std::make_unique<CommClientThreadManagerSSL>(table);
            manager->sslClient().addTrustedCertificate(caPem.c_str(), caPem.size());
            manager->sslClient().requireServerName(serverName);
            return manager;
        };
    }

    // Logs in to the log-in check object with the credentials and extra body; the first event,
    // followed by the answer to the instance query when connected.
    std::string login(ServerTestClient& client, const char* who, const char* secret, const CommMsgBody& extra)
    {
        CommClientPlainTextPasswordSidGuardFactory guards;
        guards.setAuth(who, secret, "1234", &extra);
        guards.setLinkEncrypted(true);
        TestConnection& conn =
            client.connect(guards, LoginCheckObject::connectionType, lobbyServer, LoginCheckObject::objectName);
        std::vector<std::string> events = client.next(conn);
        std::string outcome = events.empty() ? "nothing" : events[0];
        if (outcome == "connected") {
            CommMsgBody query;
            conn.post(LoginCheckConnection::instanceQueryMsgId, query);
            events = client.next(conn);
            outcome += events.empty() ? " no reply" : " " + events[0];
        }
        client.disconnect(conn);
        return outcome;
    }

    static std::string routeTo(int port)
    {
        return ServerTestClient::routeTo("wyxssl0://127.0.0.1:" + std::to_string(port), "ip:*:*");
    }

    CommLogCapture log;
    LogTestDir dir;
    ServerCertificates certs;
};

// The farm in this process.
class KestruneFarmTest : public FarmFixture
{
protected:
    void SetUp() override
    {
        FarmFixture::SetUp();
        const ServerSettings s = settings();
        farm = std::make_unique<KestruneFarm>(KestruneFarm::Config{0, s.certificateFile, s.keyFile, s.user, s.password, {}, {}, {}, {}});
        farm->start();
    }

    std::unique_ptr<KestruneFarm> farm;
};

TEST_F(KestruneFarmTest, LogInThroughTheIpRuleIsCheckedAndItsInstanceParametersAreRead)
{
    const MachineIdentification machine = clientMachine();
    MachineIdentification tooLong = machine;
    tooLong.macAddr = "0123456789012345678901"; // one above its limit
    CommMsgBody garbage;
    garbage.composeUINT32(7);
    const std::string refused = "closed 8 Invalid user name or password";
    const std::string malformed = "closed 8 Malformed instance parameters";
    const struct
    {
        const char* name;
        const char* who;
        const char* secret;
        CommMsgBody extra;
        std::string outcome;
    } rows[] = {
        {"right credentials", user, password, bareBody(machine), "connected msg 2 " + json(machine)},
        {"wrong password", user, "Wq4!farm pas", bareBody(machine), refused},
        {"wrong user", "farm-user2", password, bareBody(machine), refused},
        {"no instance parameters", user, password, CommMsgBody(), malformed},
        {"a field above its limit", user, password, bareBody(tooLong), malformed},
        {"a body that is no identification", user, password, std::move(garbage), malformed},
    };
    ServerTestClient client(routeTo(farm->port()), tlsTransport());
    for (const auto& row : rows)
        EXPECT_EQ(login(client, row.who, row.secret, row.extra), row.outcome) << row.name;

    EXPECT_TRUE(log.has("LoginCheck: user 'farm-user' instance parameters: site 512, platform 2, client type 2, "
                        "device 1, version 1000123, brand 1"));
    EXPECT_TRUE(log.contains("KestruneFarm: listening on 127.0.0.1:" + std::to_string(farm->port())));
    for (const PString* secret : {&machine.macAddr, &machine.volumeLabel, &machine.installId, &machine.installId2})
        EXPECT_FALSE(log.contains(secret->c_str())) << secret->c_str();
    EXPECT_FALSE(log.contains(password));
}
// The program, as `make run` and the end-to-end test start it.
using KestruneFarmProgramTest = FarmFixture;

TEST_F(KestruneFarmProgramTest, ReportsItsPortServesAndStopsCleanlyOnSigterm)
{
    const std::string settingsFile = dir.path("farm.ini");
    settings().save(settingsFile.c_str());
    FarmChild farm(settingsFile, dir.path("farm.log"));
    ASSERT_GT(farm.port(), 0) << farm.log();
    {
        ServerTestClient client(routeTo(farm.port()), tlsTransport());
        const MachineIdentification machine = clientMachine();
        EXPECT_EQ(login(client, user, password, bareBody(machine)), "connected msg 2 " + json(machine));
    }
    EXPECT_EQ(farm.end(), 0);
    const std::string text = farm.log();
    EXPECT_NE(text.find("KestruneFarm: listening on 127.0.0.1:" + std::to_string(farm.port())), std::string::npos);
    EXPECT_NE(text.find("KestruneFarm: signal 15, stopping"), std::string::npos) << text;
    EXPECT_EQ(text.find(password), std::string::npos);
}

TEST_F(KestruneFarmProgramTest, EndsWithStatusOneAndSaysWhyWhenItCannotServe)
{
    ServerSettings noCertificate = settings();
    noCertificate.certificateFile = dir.path("absent.pem");
    const struct
    {
        const char* name;
        std::string settingsText;
        std::string said;
    } rows[] = {
        {"no password", "[server]\nuser=farm-user\n", "kestrunefarm: failed: Server settings: missing password"},
        {"no certificate file", "", "KestruneFarm: cannot serve on port 0:"},
    };
    for (const auto& row : rows) {
        const std::string settingsFile = dir.path("farm.ini");
        if (row.settingsText.empty())
            noCertificate.save(settingsFile.c_str());
        else
            std::ofstream(settingsFile) << row.settingsText;
        FarmChild farm(settingsFile, dir.path("farm.log"));
        EXPECT_EQ(farm.port(), 0) << row.name;
        EXPECT_EQ(farm.end(0), 1) << row.name;
        EXPECT_NE(farm.log().find(row.said), std::string::npos) << row.name << ": " << farm.log();
    }
}
} // namespace
