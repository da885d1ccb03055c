// The farm's regulator for a logged-in client: the status and terms replies it composes from its
// settings, read back by the client's own reader, and its closes and refusals, over TLS.
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/errorreply.h"
#include "gui/playerstatusreply.h"
#include "plib/perror.h"
#include "rovazuz2a/commguardpwd.h"
#include "rovazuz2a/commsslclient.h"
#include "rovazuz2a/commtmclient.h"
#include "rovazuz2a/tests/commrtabletestlog.h"
#include "tools/kestrunefarm/kestrunefarm.h"
#include "tools/kestrunefarm/regulatorobject.h"
#include "tools/serverkit/servercertificates.h"
#include "tools/serverkit/tests/servertestclient.h"

namespace
{
constexpr const char* serverName = "static";
constexpr const char* user = "farm-user";
constexpr const char* password = "Wq4!farm pass";
constexpr const char* regulatorServer = "ip:regulator.kestrune.test:26002";

std::string hexOf(const CommMsgBody& body)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < body._size(); ++i) {
        out += digits[body._readPtr()[i] >> 4];
        out += digits[body._readPtr()[i] & 0xF];
    }
    return out;
}

// Keeps the bodies of the messages it gets.
class BodyConnection : public TestConnection
{
public:
    using TestConnection::TestConnection;
    void processMessage(uint32_t msgId, const CommMsgBody& body) override
    {
        events.push_back("msg " + std::to_string(msgId));
        bodies.emplace_back();
        bodies.back().copyFrom(body);
    }
    std::vector<CommMsgBody> bodies;
};

RegulatorClientScript scriptOf(const LogTestDir& dir, const std::string& section)
{
    const std::string file = dir.path("farm.ini");
    std::ofstream(file) << "[regulatorclient]\n" << section;
    return RegulatorClientScript::load(file.c_str());
}

class RegulatorClientScriptTest : public ::testing::Test
{
protected:
    LogTestDir dir;
};

TEST_F(RegulatorClientScriptTest, StatusReplyCarriesTheChosenFieldsAndActionsAsTheClientReadsThem)
{
    RegulatorClientScript script =
        scriptOf(dir, "status.clientflags=0x14\nstatus.w1=256\nstatus.w2=0x1000000000\nstatus.w5=134217728\n"
                      "status.w6=0x80000000000000\nstatus.w7=5\nstatus.servertime1=07ea0c110a1e0004\n"
                      "status.accountcode=ABC\nstatus.country=DE\nstatus.entries=2\nstatus.userid=Farm User\n"
                      "status.accountvalue=99\nstatus.pictureid=7\nstatus.email=a@b.test\nstatus.gender=F\n"
                      "status.street=Main 1\nstatus.street2=Back\nstatus.city=Town\nstatus.state=BY\n"
                      "status.postalcode=12345\nstatus.firstname=Ann\nstatus.lastname=Lee\n"
                      "status.accounttext=extra\nstatus.actions=2;8,48656c6c6f00;1,00004000000000010000000a\n");
    CommMsgBody reply;
    script.statusReply(1, reply);
    CommMsgParser parser(reply);
    EXPECT_FALSE(ErrorReply::parse(parser).failed());
    CommMsgBody blockBody;
    parser.parseMsgBody(blockBody);
    CommMsgParser blockParser(blockBody);
    PlayerStatusBlock block;
    block.parse(blockParser);
    EXPECT_TRUE(blockParser.parseEnded());
    EXPECT_EQ(block.clientFlags, 0x14u);
    EXPECT_EQ(block.w1, 256u);
    EXPECT_EQ(block.w2, 0x1000000000u);
    EXPECT_EQ(block.w5, 134217728u);
    EXPECT_EQ(block.w6, uint64_t{1} << 55);
    EXPECT_EQ(block.w7, 5u);
    EXPECT_EQ(block.serverTime1._year, 2026);
    EXPECT_EQ(block.serverTime1._day, 17);
    EXPECT_EQ(block.entryCount, 2u);
    for (const PString* text : {&block.accountCode, &block.country, &block.userId, &block.email, &block.gender,
                                &block.street, &block.street2, &block.city, &block.state, &block.postalCode,
                                &block.firstName, &block.lastName, &block.accountText})
        EXPECT_FALSE(text->isEmpty());
    EXPECT_EQ(block.userId, PString("Farm User"));
    EXPECT_EQ(block.accountValue, 99u);
    EXPECT_EQ(block.pictureId, 7u);

    uint32_t count = 0;
    parser.parseUINT32(count);
    ASSERT_EQ(count, 3u);
    EXPECT_FALSE(playerStatusConfirmsAtOnce(parser, count));
    PlayerStatusAction actions[3];
    for (PlayerStatusAction& action : actions)
        action.parse(parser);
    EXPECT_TRUE(parser.parseEnded());
    EXPECT_EQ(actions[0].type, 2u);
    EXPECT_EQ(actions[1].text, PString("Hello"));
    EXPECT_EQ(actions[2].targetSite, 0x4000u);
    EXPECT_EQ(actions[2].migrationFlags, 1u);
    EXPECT_EQ(actions[2].minClientVersion, 10u);
    EXPECT_TRUE(actions[2].text.isEmpty());
}

TEST_F(RegulatorClientScriptTest, RoundsErrorsTermsClosesAndRefusals)
{
    RegulatorClientScript script =
        scriptOf(dir, "status.error.1=77\nstatus.text=busy\nstatus.actions=3\nstatus.actions.3=\n"
                      "status.actioncount.4=9\neula.error.2=5\neula.text=no\nclose.2=7106\nclose.code=2\n"
                      "close.text=moved\nrefuse.2=1\nclose.body=00000015\n");
    CommMsgBody body;
    script.statusReply(1, body);
    EXPECT_EQ(hexOf(body), "004d" + std::string("6275737900"));
    const struct
    {
        uint32_t round;
        uint32_t count;
    } rounds[] = {{2, 1}, {3, 0}, {4, 9}};
    for (const auto& r : rounds) {
        script.statusReply(r.round, body);
        CommMsgParser parser(body);
        ErrorReply::parse(parser);
        parser.skipMsgBody();
        uint32_t count = 0;
        parser.parseUINT32(count);
        EXPECT_EQ(count, r.count) << r.round;
    }
    script.termsReply(1, body);
    EXPECT_EQ(hexOf(body), "0000");
    script.termsReply(2, body);
    EXPECT_EQ(hexOf(body), "00056e6f00");

    uint16_t code = 0;
    std::string text;
    EXPECT_FALSE(script.closes(7106, 1, code, text));
    EXPECT_FALSE(script.closes(7100, 2, code, text));
    EXPECT_TRUE(script.closes(7106, 2, code, text));
    EXPECT_EQ(code, 2);
    EXPECT_EQ(text, "moved");
    CommMsgBody extra;
    EXPECT_FALSE(script.refuses(1, code, text, extra));
    EXPECT_TRUE(script.refuses(2, code, text, extra));
    EXPECT_EQ(hexOf(extra), "00000015");
}

TEST_F(RegulatorClientScriptTest, UnknownEntriesAndBadValuesAreRefused)
{
    EXPECT_THROW(scriptOf(dir, "status.nickname=x\n"), PError);
    EXPECT_THROW(scriptOf(dir, "close.x=7100\n"), PError);
    CommMsgBody body;
    const char* const bad[] = {"status.w1=12a\n", "status.w1=-1\n", "status.actions=,00\n",
                               "status.actions=8,4\n", "status.block=zz\n"};
    for (const char* section : bad) {
        RegulatorClientScript script = scriptOf(dir, section);
        EXPECT_THROW(script.statusReply(1, body), PError) << section;
    }
}

// The farm in this process with a regulator script; the client logs in over TLS with "PPWDSID".
class RegulatorClientFarmTest : public ::testing::Test
{
protected:
    void start(const std::string& section)
    {
        const std::string folder = dir.path("certs");
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        certs = makeServerCertificates(folder, serverName);
        KestruneFarm::Config config;
        config.certificateFile = certs.certificateFile;
        config.keyFile = certs.keyFile;
        config.user = user;
        config.password = password;
        config.regulatorClient = scriptOf(dir, "record=" + dir.path("record.txt") + "\n" + section);
        farm = std::make_unique<KestruneFarm>(config);
        farm->start();
        client = std::make_unique<ServerTestClient>(
            ServerTestClient::routeTo("wyxssl0://127.0.0.1:" + std::to_string(farm->port()), "ip:*:*"),
            [caPem = certs.caPem](CommRoutingTable& table) {
                auto manager = std::make_unique<CommClientThreadManagerSSL>(table);
                manager->sslClient().addTrustedCertificate(caPem.c_str(), caPem.size());
                manager->sslClient().requireServerName(serverName);
                return manager;
            });
        guards.setAuth(user, password, "1234", nullptr);
        guards.setLinkEncrypted(true);
    }

    BodyConnection& logIn()
    {
        return client->connectAs<BodyConnection>(guards, RegulatorServerObject::clientConnectionType, regulatorServer,
                                                 RegulatorServerObject::objectName);
    }
    // Posts the request (a STRING when text is given) and waits for the next event.
    std::vector<std::string> ask(BodyConnection& conn, uint32_t msgId, const char* text = nullptr)
    {
        CommMsgBody body;
        if (text)
            body.composeString(text);
        conn.post(msgId, body);
        return client->next(conn);
    }
    std::string record() const
    {
        std::ifstream in(dir.path("record.txt"));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    CommLogCapture log;
    LogTestDir dir;
    ServerCertificates certs;
    std::unique_ptr<KestruneFarm> farm;
    std::unique_ptr<ServerTestClient> client;
    CommClientPlainTextPasswordSidGuardFactory guards;
};

TEST_F(RegulatorClientFarmTest, StatusAndTermsRequestsAreAnsweredAsTheSettingsSay)
{
    const std::string section = "status.w6=0x80\nstatus.userid=Farm User\nstatus.actions=8,48656c6c6f00\n"
                                "eula.error=3\neula.text=later\n";
    start(section);
    BodyConnection& conn = logIn();
    ASSERT_EQ(client->next(conn), std::vector<std::string>{"connected"});
    EXPECT_EQ(ask(conn, 7100, "[100"), std::vector<std::string>{"msg 7101"});
    CommMsgBody other;
    conn.post(7102, other); // not answered: the next event is the terms reply
    EXPECT_EQ(ask(conn, 7106), std::vector<std::string>{"msg 7107"});
    ASSERT_EQ(conn.bodies.size(), 2u);
    CommMsgBody expected;
    scriptOf(dir, section).statusReply(1, expected);
    EXPECT_EQ(hexOf(conn.bodies[0]), hexOf(expected));
    EXPECT_EQ(hexOf(conn.bodies[1]), "00036c6174657200");
    EXPECT_EQ(record(), "7100 5b31303000\n7106 \n");
    EXPECT_TRUE(log.has("Regulator: request 7100, reply 7101"));
    EXPECT_TRUE(log.has("Regulator: unexpected message 7102"));
    EXPECT_FALSE(log.contains(password));
}

TEST_F(RegulatorClientFarmTest, ARequestClosesTheConnectionAndALogInIsRefusedWithItsBody)
{
    start("close.2=7100\nclose.code=3\nclose.text=gone\nrefuse.2=1\nclose.body=00000015\n");
    BodyConnection& first = logIn();
    first.stayClosed = 1;
    ASSERT_EQ(client->next(first), std::vector<std::string>{"connected"});
    EXPECT_EQ(ask(first, 7100, "[100"), std::vector<std::string>{"msg 7101"});
    EXPECT_EQ(ask(first, 7100, "[100"), std::vector<std::string>{"closed 3 gone"});
    EXPECT_TRUE(log.has("Regulator: request 7100, closed with 3"));

    BodyConnection& second = logIn();
    second.stayClosed = 1;
    EXPECT_EQ(client->next(second), std::vector<std::string>{"closed 3 gone body"});
    EXPECT_TRUE(log.has("Regulator: log-in 2 refused with 3"));
}
} // namespace
