#include "rovazuz2a/commgrdrsacli.h"

#include <functional>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "rovazuz2a/commssldh.h"
#include "rovazuz2a/tests/commguardtestcrypto.h"
#include "rovazuz2a/tests/commguardtestlink.h"
#include "rovazuz2a/tests/commrtabletestlog.h"
#include "rovazuz2a/tests/openssltool.h"

using namespace std::string_literals;

namespace {

const uint16_t refusedCode = 4;
const std::string serverKey = "reconnect-key-material";
const std::string serverTicket = "ticket-\x01\x02"s;

// The server side of "RSA", read from its wire tables: UINT32 2, STRING user, BOOL first log-in,
// [BLOCK ticket], MSGBODY extra; on a first log-in the intermediate response BLOCK prime, BLOCK
// generator, BLOCK server key and the add request BLOCK client key, BLOCK user; the grant is the user
// name encrypted. AES-256-CBC chains from the ticket key, or from the DH secret and the password digest.
class TestServerRsaGuard : public GuardTestChainedServerGuard
{
public:
    TestServerRsaGuard() : GuardTestChainedServerGuard("RSA", true) {}

    std::string password = "s3cret", key = serverKey, ticket = serverTicket;
    std::string prime = guardTestPrime(), generator = "\x05", serverPublic; // serverPublic overrides the DH key
    bool grantAtOnce = false;
    std::string user, sealedUser;
    bool firstLogin = false;

    void processFirstRequest(CommMsgParser& p) override
    {
        uint32_t version;
        const char* u;
        CommMsgBody extra;
        p.parseUINT32(version).parseString(u).parseBOOL(firstLogin);
        EXPECT_EQ(version, 2u);
        user = u;
        std::string sealedTicket;
        if (!firstLogin)
            sealedTicket = guardTestBlock(p);
        p.parseMsgBody(extra);
        EXPECT_TRUE(p.parseEnded());
        if (grantAtOnce) {
            keyed(key);
            grant(user);
            return;
        }
        if (!firstLogin) {
            keyed(key);
            if (fromClient->decrypt(sealedTicket) == ticket)
                grant(user);
            else
                postRefusal(refusedCode, "Invalid ticket", nullptr);
            return;
        }
        dh = std::make_unique<GuardTestDH>(prime, 5);
        std::string pub = serverPublic.empty() ? dh->publicKey() : serverPublic;
        CommMsgBody response;
        response.composePBlock(bytes(prime), prime.size()).composePBlock(bytes(generator), generator.size());
        response.composePBlock(bytes(pub), pub.size());
        postAddResponse(response);
    }
    void processAddRequest(CommMsgParser& p) override
    {
        std::string clientKey = guardTestBlock(p);
        sealedUser = guardTestBlock(p);
        EXPECT_TRUE(p.parseEnded());
        keyed(dh->secret(clientKey) + guardTestPasswordDigest(password));
        if (fromClient->decrypt(sealedUser) == user)
            grant(user);
        else
            postRefusal(refusedCode, "Invalid password", nullptr);
    }

private:
    std::unique_ptr<GuardTestDH> dh;
};

void setServerData(CommClientRsaGuardFactory& f, const std::string& key, const std::string& ticket, int version = 2)
{
    CommMsgBody data = guardTestServerData(version, {key, ticket});
    CommMsgParser p(data);
    f.setServerAuthData(p);
}

GuardTestCallback sharedCallback;

struct RsaCase
{
    const char* name;
    std::function<void(CommClientRsaGuardFactory&)> setUp;
    std::function<void(TestServerRsaGuard&)> serverSetUp;
    GuardTestLink::Outcome outcome;
    std::string firstRequest; // after the identifiers
};

const auto alice = [](CommClientRsaGuardFactory& f) { f.setAuth("alice", "s3cret"); };
const auto aliceReconnects = [](CommClientRsaGuardFactory& f) {
    f.setAuth("alice", "s3cret");
    setServerData(f, serverKey, serverTicket);
};
const auto plainServer = [](TestServerRsaGuard&) {};

std::vector<RsaCase> rsaCases()
{
    const std::string firstLogin = fromHex("00000002") + "alice\0\x01"s + fromHex("FF00000000");
    const std::string reconnect = fromHex("00000002") + "alice\0\x00"s +
                                  guardTestBlockBytes(GuardTestCbcChain(serverKey, true).encrypt(serverTicket)) +
                                  fromHex("FF00000000");
    return {
        {"FirstLoginGranted", alice, plainServer, GuardTestLink::connected, firstLogin},
        {"FirstLoginWrongPassword", [](auto& f) { f.setAuth("alice", "guess"); }, plainServer,
         GuardTestLink::refused, firstLogin},
        {"FirstLoginFromCallback", [](auto& f) { f.setAuthCallback(&sharedCallback); }, plainServer,
         GuardTestLink::connected, fromHex("00000002") + "alice\0\x01"s + fromHex("FF00000002") + "x\0"s},
        {"GrantBeforeTheKeyRefused", alice, [](auto& s) { s.grantAtOnce = true; }, GuardTestLink::clientFailed,
         firstLogin},
        {"ReconnectGranted", aliceReconnects, plainServer, GuardTestLink::connected, reconnect},
        {"ReconnectStaleTicketRefused", aliceReconnects, [](auto& s) { s.ticket = "newer"; },
         GuardTestLink::refused, reconnect},
        {"ReconnectServerWithOtherKeyRefused", aliceReconnects,
         [](auto& s) {
             s.key = "other";
             s.grantAtOnce = true;
         },
         GuardTestLink::clientFailed, reconnect},
    };
}

class CommGrdRsaExchange : public testing::TestWithParam<RsaCase>
{
};

TEST_P(CommGrdRsaExchange, ProvesThePasswordAndEncryptsUserMessagesInOrder)
{
    const RsaCase& c = GetParam();
    CommClientRsaGuardFactory factory;
    c.setUp(factory);
    TestServerRsaGuard* server = nullptr;
    GuardTestServerFactory serverFactory("RSA", [&] {
        auto g = std::make_unique<TestServerRsaGuard>();
        c.serverSetUp(*g);
        server = g.get();
        return g;
    });
    GuardTestLink link(factory, {&serverFactory});
    ASSERT_EQ(link.run(), c.outcome);
    EXPECT_EQ(link.offeredNames, std::vector<std::string>{"RSA"});
    EXPECT_EQ(toHex(link.guardRequest), toHex(fromHex("55667788" "11223344" "0A0B0C0E") + c.firstRequest));
    EXPECT_EQ(link.guardRequest.find("s3cret"), std::string::npos);
    if (c.outcome == GuardTestLink::refused) {
        EXPECT_EQ(link.refusalCode, refusedCode);
    }
    if (c.outcome != GuardTestLink::connected)
        return;

    guardTestUserMessages(*link.clientGuard, *server);
}

INSTANTIATE_TEST_SUITE_P(Cases, CommGrdRsaExchange, testing::ValuesIn(rsaCases()),
                         [](const auto& info) { return info.param.name; });

std::string sealedUserWith(const char* password)
{
    GuardTestFixedRandom fixed; // the same DH exchange every time
    CommClientRsaGuardFactory factory;
    factory.setAuth("alice", password);
    TestServerRsaGuard* server = nullptr;
    GuardTestServerFactory serverFactory("RSA", [&] {
        auto g = std::make_unique<TestServerRsaGuard>();
        server = g.get();
        return g;
    });
    GuardTestLink link(factory, {&serverFactory});
    link.run();
    return server->sealedUser;
}

TEST(CommGrdRsa, KeyMaterialFollowsThePassword)
{
    EXPECT_EQ(sealedUserWith("s3cret"), sealedUserWith("s3cret"));
    EXPECT_NE(sealedUserWith("s3cret"), sealedUserWith("s3cret2"));
}

struct BadGroupCase
{
    const char* name;
    std::function<void(TestServerRsaGuard&)> serverSetUp;
    const char* error;
};

class CommGrdRsaBadGroup : public testing::TestWithParam<BadGroupCase>
{
};

TEST_P(CommGrdRsaBadGroup, UnfitServerValuesAreRefused)
{
    CommLogCapture log;
    CommClientRsaGuardFactory factory;
    factory.setAuth("alice", "s3cret");
    GuardTestServerFactory serverFactory("RSA", [&] {
        auto g = std::make_unique<TestServerRsaGuard>();
        GetParam().serverSetUp(*g);
        return g;
    });
    GuardTestLink link(factory, {&serverFactory});
    try {
        link.run();
        ADD_FAILURE() << "accepted";
    } catch (const PError& e) {
        EXPECT_STREQ(e.message(), GetParam().error);
    }
    EXPECT_NE(link.outcome, GuardTestLink::connected);
}

const char* const unfitParams = "CommSSLDH::parseParams: unusable parameters";
const char* const unfitKey = "CommSSLDH::generateSecret SSL error";

INSTANTIATE_TEST_SUITE_P(
    Cases, CommGrdRsaBadGroup,
    testing::Values(BadGroupCase{"GeneratorOne", [](auto& s) { s.generator = "\x01"; }, unfitParams},
                    BadGroupCase{"GeneratorPMinusOne", [](auto& s) { s.generator = guardTestPrimeMinus(1); }, unfitParams},
                    BadGroupCase{"EvenPrime", [](auto& s) { s.prime = std::string(31, '\x11') + "\x12"; },
                                 unfitParams},
                    BadGroupCase{"ServerKeyOne", [](auto& s) { s.serverPublic = "\x01"; }, unfitKey},
                    BadGroupCase{"ServerKeyPMinusOne", [](auto& s) { s.serverPublic = guardTestPrimeMinus(1); }, unfitKey},
                    BadGroupCase{"ServerKeyP", [](auto& s) { s.serverPublic = guardTestPrime(); }, unfitKey}),
    [](const auto& info) { return info.param.name; });

TEST(CommGrdRsa, ServerAuthData)
{
    CommLogCapture log;
    CommClientRsaGuardFactory factory;
    factory.setAuth("alice", "s3cret");
    setServerData(factory, serverKey, serverTicket, 3);
    EXPECT_TRUE(log.has("CommClientRsaGuardFactory wrong peer version 3, current 2"));
    auto auth = factory.createAuth();
    CommMsgBody reconnectRequest;
    factory.createGuard("ANY", auth.get())->composeFirstRequest(reconnectRequest);
    EXPECT_EQ(GuardTestLink::bytesOf(reconnectRequest).substr(0, 11), "\0\0\0\x02"s "alice\0\x00"s);

    EXPECT_THROW(setServerData(factory, "", serverTicket), PInternalError);
    EXPECT_THROW(setServerData(factory, serverKey, ""), PInternalError);
    // Without a ticket the factory is back to first log-in.
    CommMsgBody first;
    factory.createGuard("RSA", auth.get())->composeFirstRequest(first);
    EXPECT_EQ(GuardTestLink::bytesOf(first), "\0\0\0\x02"s "alice\0\x01"s "\xFF\0\0\0\0"s);
}

TEST(CommGrdRsa, FactoryCredentialsAndCallback)
{
    CommLogCapture log;
    CommClientRsaGuardFactory factory;
    EXPECT_FALSE(factory.isAuthSet());
    EXPECT_THROW(factory.createAuth(), PAssert);
    EXPECT_THROW(factory.createGuard("RSA", nullptr), PAssert);
    factory.setAuth("alice", "pw-one");
    EXPECT_TRUE(factory.isAuthSet());
    CommMsgBody names;
    factory.composeGuardNames(names);
    EXPECT_EQ(GuardTestLink::bytesOf(names), "RSA\0"s);

    GuardTestCallback callback;
    factory.setAuthCallback(&callback);
    EXPECT_THROW(factory.setAuth("bob", "pw"), PAssert);
    setServerData(factory, serverKey, serverTicket);
    factory.resetAuth();
    EXPECT_FALSE(factory.isAuthSet());
    auto auth = factory.createAuth(); // the callback stays
    CommMsgBody first;
    factory.createGuard("RSA", auth.get())->composeFirstRequest(first);
    EXPECT_EQ(GuardTestLink::bytesOf(first), "\0\0\0\x02"s "alice\0\x01"s "\xFF\0\0\0\x02x\0"s) << "first log-in again";
    EXPECT_EQ(callback.calls, 1);

    EXPECT_TRUE(log.has("CommClientRsaGuardFactory::setAuth( 'alice', '*' )"));
    EXPECT_TRUE(log.has("CommClientRsaGuardFactory::resetAuth()"));
    EXPECT_FALSE(log.contains("pw-one"));
}

} // namespace
