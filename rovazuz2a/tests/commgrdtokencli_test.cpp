#include "rovazuz2a/commgrdtokencli.h"

#include <functional>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "rovazuz2a/tests/commguardtestcrypto.h"
#include "rovazuz2a/tests/commguardtestlink.h"
#include "rovazuz2a/tests/commrtabletestlog.h"
#include "rovazuz2a/tests/openssltool.h"

using namespace std::string_literals;

namespace {

const std::string serverToken = "tok-\x01\x00\x02"s;
const uint16_t badTokenCode = 5;

// The server side of "TOKEN", read from its wire tables: INT32 version, STRING user, BLOCK token,
// MSGBODY extra, the key request; the grant carries the key reply unless keyVersion is 0.
class TestServerTokenGuard : public CommServerGuard
{
public:
    explicit TestServerTokenGuard(int keyVersion_) : CommServerGuard("TOKEN"), keys(keyVersion_) {}

    std::string user;
    GuardTestKeyServer keys;

    void processFirstRequest(CommMsgParser& p) override
    {
        int32_t version;
        const char* u;
        CommMsgBody extra;
        p.parseINT32(version).parseString(u);
        user = u;
        std::string token = guardTestBlock(p);
        p.parseMsgBody(extra);
        EXPECT_EQ(version, 2);
        EXPECT_EQ(keys.readKeyRequest(p), 2u);
        EXPECT_TRUE(p.parseEnded());
        if (token != serverToken) {
            postRefusal(badTokenCode, "Invalid token", nullptr);
            return;
        }
        CommMsgBody grant;
        if (keys.serverVersion)
            keys.composeKeyReply(grant);
        postGranted(grant, nullptr);
    }
    void processAddRequest(CommMsgParser&) override { ADD_FAILURE() << "one round trip only"; }
    void wrapUserMsg(CommMsgBody& out, const CommMsgBody& in) override { commGuardWrapPlain(out, in); }
    void unwrapUserMsg(CommMsgBody& out, CommMsgParser& p) override { commGuardUnwrapPlain(out, p); }
};

void setServerToken(CommClientTokenGuardFactory& f, const std::string& token, int version = 2)
{
    CommMsgBody data = guardTestServerData(version, {token});
    CommMsgParser p(data);
    f.setServerAuthData(p);
}

GuardTestCallback sharedCallback;

struct TokenCase
{
    const char* name;
    std::function<void(CommClientTokenGuardFactory&)> setUp;
    int keyVersion; // the server's key reply; 0 = none
    GuardTestLink::Outcome outcome;
    std::string credentials; // STRING user, BLOCK token, MSGBODY extra
};

std::vector<TokenCase> tokenCases()
{
    const std::string aliceToken = "alice\0"s + guardTestBlockBytes(serverToken);
    return {
        {"GrantWithAesKey", [](auto& f) { f.setAuth("alice"); setServerToken(f, serverToken); }, 2,
         GuardTestLink::connected, aliceToken + guardTestMsgBodyBytes("")},
        {"GrantWithRc4Key", [](auto& f) { f.setAuth("alice"); setServerToken(f, serverToken); }, 1,
         GuardTestLink::connected, aliceToken + guardTestMsgBodyBytes("")},
        {"GrantWithoutKey", [](auto& f) { f.setAuth("alice"); setServerToken(f, serverToken); }, 0,
         GuardTestLink::connected, aliceToken + guardTestMsgBodyBytes("")},
        {"WrongTokenRefused", [](auto& f) { f.setAuth("alice"); setServerToken(f, "old"); }, 2,
         GuardTestLink::refused, "alice\0"s + guardTestBlockBytes("old") + guardTestMsgBodyBytes("")},
        {"CredentialsFromCallback",
         [](auto& f) { f.setAuthCallback(&sharedCallback); setServerToken(f, serverToken); }, 2,
         GuardTestLink::connected, aliceToken + guardTestMsgBodyBytes("x\0"s)},
        {"ExtraBodyFromSetAuth",
         [](auto& f) {
             CommMsgBody extra = guardTestBody("E");
             f.setAuth("alice", &extra);
             setServerToken(f, serverToken);
         },
         2, GuardTestLink::connected, aliceToken + guardTestMsgBodyBytes("E")},
    };
}

class CommGrdTokenExchange : public testing::TestWithParam<TokenCase>
{
};

TEST_P(CommGrdTokenExchange, FirstRequestIsByteExactAndTheKeyIsAgreed)
{
    const TokenCase& c = GetParam();
    GuardTestFixedRandom fixed;
    CommClientTokenGuardFactory factory;
    factory.setLinkEncrypted(true);
    c.setUp(factory);
    EXPECT_TRUE(factory.isReady());
    TestServerTokenGuard* server = nullptr;
    GuardTestServerFactory serverFactory("TOKEN", [&] {
        auto g = std::make_unique<TestServerTokenGuard>(c.keyVersion);
        server = g.get();
        return g;
    });
    GuardTestLink link(factory, {&serverFactory});
    ASSERT_EQ(link.run(), c.outcome);
    EXPECT_EQ(link.offeredNames, std::vector<std::string>{"TOKEN"});

    EXPECT_EQ(toHex(link.guardRequest), toHex(fromHex("55667788" "11223344" "0A0B0C0E" "00000002") + c.credentials +
                                              guardTestFixedKeyRequest()));
    EXPECT_EQ(link.guardRequest.find("s3cret"), std::string::npos);
    if (c.outcome != GuardTestLink::connected) {
        EXPECT_EQ(link.refusalCode, badTokenCode);
        EXPECT_EQ(link.refusalText, "Invalid token");
        return;
    }
    CommClientGuard& guard = *link.clientGuard;
    EXPECT_TRUE(guard.isPassThrough());
    EXPECT_EQ(guard.hasSessionKey(), c.keyVersion != 0);

    const std::string field = "card 4111";
    PBlock sealed;
    guard.encryptBlock(guardTestBody(field), sealed);
    std::string fromServer = field;
    if (c.keyVersion) {
        EXPECT_EQ(guardTestRestore(server->keys.secret, c.keyVersion, text(sealed)), field);
        if (c.keyVersion == 1) {
            EXPECT_EQ(sealed.size(), 8 + field.size());
        }
        fromServer = guardTestProtect(server->keys.secret, c.keyVersion, field);
    } else {
        EXPECT_EQ(text(sealed), field);
    }
    CommMsgBody restored;
    guard.decryptBlock(bytes(fromServer), fromServer.size(), restored);
    EXPECT_EQ(GuardTestLink::bytesOf(restored), field);
}

INSTANTIATE_TEST_SUITE_P(Cases, CommGrdTokenExchange, testing::ValuesIn(tokenCases()),
                         [](const auto& info) { return info.param.name; });

TEST(CommGrdToken, ServerDataAndReadiness)
{
    CommLogCapture log;
    CommClientTokenGuardFactory factory;
    EXPECT_FALSE(factory.isReady());
    factory.setAuth("alice");
    EXPECT_FALSE(factory.isReady()) << "no token yet";
    setServerToken(factory, "T", 3);
    EXPECT_TRUE(factory.isReady());
    EXPECT_TRUE(log.has("CommClientTokenGuardFactory wrong peer version 3, current 2"));
    EXPECT_THROW(setServerToken(factory, ""), PInternalError);
    EXPECT_FALSE(factory.isReady()) << "the old token went first";
    CommMsgBody truncated;
    truncated.composeINT32(2);
    CommMsgParser p(truncated);
    EXPECT_THROW(factory.setServerAuthData(p), PParserError);
}

TEST(CommGrdToken, ResetKeepsTheExtraBody)
{
    GuardTestCallback callback;
    CommClientTokenGuardFactory factory;
    factory.setLinkEncrypted(true);
    CommMsgBody extra = guardTestBody("E");
    factory.setAuth("alice", &extra);
    setServerToken(factory, serverToken);
    factory.resetAuth();
    EXPECT_FALSE(factory.isReady());
    EXPECT_THROW(factory.createAuth(), PAssert) << "no user name";

    auto firstRequestCredentials = [&] {
        auto auth = factory.createAuth();
        CommMsgBody msg;
        factory.createGuard("TOKEN", auth.get())->composeFirstRequest(msg);
        CommMsgParser p(msg);
        int32_t version;
        const char* user;
        CommMsgBody body;
        p.parseINT32(version).parseString(user);
        guardTestBlock(p);
        p.parseMsgBody(body);
        return std::string(user) + "|" + GuardTestLink::bytesOf(body);
    };
    factory.setAuth("bob");
    EXPECT_EQ(firstRequestCredentials(), "bob|") << "setAuth without a body clears it";
    factory.resetAuth();
    factory.setAuthCallback(&callback);
    EXPECT_THROW(factory.setAuth("bob"), PAssert);
    EXPECT_EQ(firstRequestCredentials(), "alice|x\0"s);
    EXPECT_EQ(callback.calls, 1);
}

TEST(CommGrdToken, FactoryChecks)
{
    CommClientTokenGuardFactory factory;
    factory.setLinkEncrypted(true);
    factory.setAuth("alice");
    setServerToken(factory, serverToken);
    auto auth = factory.createAuth();
    EXPECT_THROW(factory.createGuard("TOKEN", nullptr), PAssert);
    auto guard = factory.createGuard("TOKEN", auth.get());
    CommMsgBody names;
    guard->composeGuardNames(names);
    EXPECT_EQ(GuardTestLink::bytesOf(names), "TOKEN\0"s);
}

TEST(CommGrdToken, EachConnectionHasItsOwnTokenAndKey)
{
    CommClientTokenGuardFactory factory;
    factory.setLinkEncrypted(true);
    factory.setAuth("alice");
    setServerToken(factory, serverToken);
    auto authA = factory.createAuth(), authB = factory.createAuth();
    auto a = factory.createGuard("TOKEN", authA.get());
    auto b = factory.createGuard("TOKEN", authB.get());
    factory.resetAuth(); // frees the factory's token, not the guards' copies
    CommMsgBody reqA, reqB;
    a->composeFirstRequest(reqA);
    b->composeFirstRequest(reqB);
    std::string sa = GuardTestLink::bytesOf(reqA), sb = GuardTestLink::bytesOf(reqB);
    EXPECT_NE(sa.find(guardTestBlockBytes(serverToken)), std::string::npos);
    EXPECT_NE(sb.find(guardTestBlockBytes(serverToken)), std::string::npos);
    EXPECT_NE(sa, sb) << "each agrees its own key";
}

TEST(CommGrdToken, TheTokenTravelsOnlyOverEncryptedLinks)
{
    CommLogCapture log;
    CommClientTokenGuardFactory factory;
    factory.setAuth("alice");
    setServerToken(factory, serverToken);
    GuardTestServerFactory serverFactory("TOKEN", [] { return std::make_unique<TestServerTokenGuard>(2); });
    GuardTestLink link(factory, {&serverFactory});
    EXPECT_EQ(link.run(), GuardTestLink::noGuard);
    EXPECT_TRUE(link.offeredNames.empty());
    auto auth = factory.createAuth();
    EXPECT_EQ(factory.createGuard("TOKEN", auth.get()), nullptr);
}

TEST(CommGrdToken, LogLinesShowTheUserAndAStar)
{
    CommLogCapture log;
    CommClientTokenGuardFactory factory;
    factory.setAuth("alice");
    setServerToken(factory, "secret-token");
    factory.resetAuth();
    EXPECT_TRUE(log.has("CommClientTokenGuardFactory::setAuth( 'alice', '*' )"));
    EXPECT_TRUE(log.has("CommClientTokenGuardFactory::resetAuth()"));
    EXPECT_FALSE(log.contains("secret-token"));
}

} // namespace
