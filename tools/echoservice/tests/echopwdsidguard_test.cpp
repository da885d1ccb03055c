#include "tools/serverkit/serverpwdsidguard.h"

#include <string>

#include <gtest/gtest.h>

#include "rovazuz2a/commguardpwd.h"
#include "rovazuz2a/commtmlocal.h"
#include "rovazuz2a/tests/commrtabletestlog.h"
#include "rovazuz2a/tests/commtmlocaltest.h"
#include "tools/echoservice/echoserverobject.h"
#include "tools/serverkit/tests/servertestclient.h"

namespace
{
constexpr const char* user = "alice";
constexpr const char* password = "s3cret pass";
const std::string refused = "closed 8 Invalid user name or password";

// The object "echo" behind "PPWDSID" on a local thread of the client's own routing table, so the
// guard exchange runs through the real pools without a network.
class EchoPasswordSidGuardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto& local = static_cast<CommLocalThreadManager&>(client.getTransport());
        local.registerFactory(EchoServerObject::objectName, objects, 1);
        ASSERT_TRUE(local.createObject(EchoServerObject::objectName, EchoServerObject::objectName));
        events.waitFor("serving");
    }

    // The first event of a connection offering "PPWDSID" with these credentials.
    std::string login(const char* who, const char* secret)
    {
        CommClientPlainTextPasswordSidGuardFactory clientGuards(who, secret, "sid-1");
        clientGuards.setLinkEncrypted(true); // the in-process link stands for a TLS one
        TestConnection& conn = client.connect(clientGuards);
        const std::vector<std::string> first = client.next(conn);
        std::string outcome = first.empty() ? "nothing" : first[0];
        if (outcome == "connected") {
            client.post(conn, 41, "after login");
            const std::vector<std::string> reply = client.next(conn);
            outcome += reply.empty() ? " no reply" : " " + reply[0];
        }
        client.disconnect(conn);
        return outcome;
    }

    CommLogCapture log;
    LocalEvents events;
    ServerPasswordSidGuardFactory guards{user, password};
    EchoServerObjectFactory objects{guards, [this] { events.add("serving"); }};
    ServerTestClient client{"[comm]\nalias=echo\n",
                          [](CommRoutingTable& t) { return std::make_unique<CommLocalThreadManager>(t); }};
};

TEST_F(EchoPasswordSidGuardTest, GrantsOnlyTheRightUserWithTheRightPassword)
{
    const struct
    {
        const char* who;
        const char* secret;
        std::string outcome;
    } rows[] = {
        {user, password, "connected msg 42 echo:after login"},
        {user, "s3cret pas", refused},
        {user, "s3cret pass ", refused},
        {user, "", refused},
        {"bob", password, refused},
        {"Alice", password, refused},
        {"alice\xC3\xA9", password, refused},
    };
    for (const auto& row : rows)
        EXPECT_EQ(login(row.who, row.secret), row.outcome) << row.who << " / " << row.secret;
}

TEST_F(EchoPasswordSidGuardTest, LogNamesTheUserAndNeverThePassword)
{
    ASSERT_EQ(login(user, password).rfind("connected", 0), 0u);
    ASSERT_EQ(login("mallory", "guess-1234"), refused);
    EXPECT_TRUE(log.contains("ServerPasswordSidGuard: user 'alice' authenticated"));
    EXPECT_TRUE(log.contains("ServerPasswordSidGuard: user 'mallory' refused"));
    EXPECT_FALSE(log.contains(password));
    EXPECT_FALSE(log.contains("guess-1234"));
}

// A guard request that stops after the user name is refused like a wrong password instead of
// leaving the connection in the guard exchange.
TEST_F(EchoPasswordSidGuardTest, ShortGuardRequestIsRefused)
{
    constexpr uint32_t cliId = 0x71;
    CommMsgBody request;
    request.composeUINT32(cliId).composeString("echo").composeString("echo").composeString("echo");
    request.composeString(ServerPasswordSidGuard::guardName).composeString("").composeString("");
    client.send(_COMM_MSGTYPE_CONNECT_REQUEST, request);
    _CommMsg accepted = client.take();
    ASSERT_EQ(accepted.type, _COMM_MSGTYPE_CONNECT_REQUEST_ACCEPTED);
    uint32_t id;
    uint32_t srvId;
    CommMsgParser(accepted.body).parseUINT32(id).parseUINT32(srvId);
    ASSERT_EQ(client.take().type, _COMM_MSGTYPE_CONNECT_REQUEST_GRANTED);
    CommMsgBody step;
    step.composeUINT32(srvId).composeUINT32(cliId).composeUINT32(5).composeString(user);
    client.send(_COMM_MSGTYPE_CONNECT_GUARD_REQUEST, step);
    _CommMsg answer = client.take();
    ASSERT_EQ(answer.type, _COMM_MSGTYPE_CONNECT_SERVER_FATALERROR);
    uint32_t to;
    uint32_t from;
    uint16_t code;
    const char* text;
    CommMsgParser(answer.body).parseUINT32(to).parseUINT32(from).parseUINT16(code).parseString(text);
    EXPECT_EQ(to, cliId);
    EXPECT_EQ(code, ServerPasswordSidGuard::refusalCode);
    EXPECT_STREQ(text, ServerPasswordSidGuard::refusalText);
    EXPECT_TRUE(log.contains("ServerPasswordSidGuard: user 'alice' refused: malformed request"));
}
} // namespace
