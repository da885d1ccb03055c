#include "rovazuz2a/commgrdaesencryptedcli.h"

#include <functional>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "plib/tests/perrortestutil.h"
#include "rovazuz2a/tests/commguardtestcrypto.h"
#include "rovazuz2a/tests/commguardtestlink.h"
#include "rovazuz2a/tests/commrtabletestlog.h"
#include "rovazuz2a/tests/openssltool.h"

using namespace std::string_literals;

namespace {

const uint16_t refusedCode = 4;
const std::string serverKey = "aes-key-\x00\x01"s;

// The server side of "AES_ENCRYPTED", read from its wire tables: UINT32 1, STRING user, BLOCK proof,
// MSGBODY extra; the grant is the user name encrypted. AES-128-CBC chains from the key.
class TestServerAesGuard : public GuardTestChainedServerGuard
{
public:
    explicit TestServerAesGuard(const std::string& key) : GuardTestChainedServerGuard("AES_ENCRYPTED", false)
    {
        keyed(key);
    }

    bool grantWithoutProof = false; // grant whatever the proof
    bool emptyGrant = false;        // a grant BLOCK of zero length
    std::string user, proof;

    void processFirstRequest(CommMsgParser& p) override
    {
        uint32_t version;
        const char* u;
        CommMsgBody extra;
        p.parseUINT32(version).parseString(u);
        EXPECT_EQ(version, 1u);
        user = u;
        proof = guardTestBlock(p);
        p.parseMsgBody(extra);
        EXPECT_TRUE(p.parseEnded());
        if (!grantWithoutProof && fromClient->decrypt(proof) != user)
            postRefusal(refusedCode, "Invalid key", nullptr);
        else
            grant(emptyGrant ? "" : user, !emptyGrant);
    }
    void processAddRequest(CommMsgParser&) override { ADD_FAILURE() << "one round trip only"; }
};

void setServerKey(CommClientAesEncryptedGuardFactory& f, const std::string& key, int version = 1)
{
    CommMsgBody data = guardTestServerData(version, {key});
    CommMsgParser p(data);
    f.setServerAuthData(p);
}

GuardTestCallback sharedCallback;

struct AesCase
{
    const char* name;
    const char* user;        // null: from the callback ("alice")
    std::string serverSideKey;
    std::function<void(TestServerAesGuard&)> serverSetUp;
    GuardTestLink::Outcome outcome;
    size_t proofSize;
};

const auto plainServer = [](TestServerAesGuard&) {};

class CommGrdAesEncryptedExchange : public testing::TestWithParam<AesCase>
{
};

TEST_P(CommGrdAesEncryptedExchange, ProvesTheKeyAndEncryptsUserMessagesInOrder)
{
    const AesCase& c = GetParam();
    CommClientAesEncryptedGuardFactory factory;
    if (c.user)
        factory.setAuth(c.user);
    else
        factory.setAuthCallback(&sharedCallback);
    setServerKey(factory, serverKey);
    EXPECT_TRUE(factory.isReady());
    TestServerAesGuard* server = nullptr;
    GuardTestServerFactory serverFactory("AES_ENCRYPTED", [&] {
        auto g = std::make_unique<TestServerAesGuard>(c.serverSideKey);
        c.serverSetUp(*g);
        server = g.get();
        return g;
    });
    GuardTestLink link(factory, {&serverFactory});
    ASSERT_EQ(link.run(), c.outcome);
    EXPECT_EQ(link.offeredNames, std::vector<std::string>{"AES_ENCRYPTED"});
    std::string user = c.user ? c.user : "alice";
    std::string extra = c.user ? fromHex("FF00000000") : fromHex("FF00000002") + "x\0"s;
    EXPECT_EQ(server->proof.size(), c.proofSize);
    EXPECT_EQ(toHex(link.guardRequest),
              toHex(fromHex("55667788" "11223344" "0A0B0C0E" "00000001") + user + '\0' +
                    guardTestBlockBytes(GuardTestCbcChain(serverKey, false).encrypt(user)) + extra));
    if (c.outcome == GuardTestLink::refused) {
        EXPECT_EQ(link.refusalCode, refusedCode);
    }
    if (c.outcome != GuardTestLink::connected)
        return;

    guardTestUserMessages(*link.clientGuard, *server);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommGrdAesEncryptedExchange,
    testing::Values(AesCase{"Granted", "alice", serverKey, plainServer, GuardTestLink::connected, 16},
                    AesCase{"SixteenByteNameTakesTwoBlocks", "sixteen-byte-nam", serverKey, plainServer,
                            GuardTestLink::connected, 32},
                    AesCase{"FromCallback", nullptr, serverKey, plainServer, GuardTestLink::connected, 16},
                    AesCase{"ServerWithOtherKeyRefuses", "alice", "other", plainServer, GuardTestLink::refused, 16},
                    AesCase{"GrantUnderOtherKeyRefused", "alice", "other",
                            [](auto& s) { s.grantWithoutProof = true; }, GuardTestLink::clientFailed, 16},
                    AesCase{"EmptyGrantRefused", "alice", serverKey, [](auto& s) { s.emptyGrant = true; },
                            GuardTestLink::clientFailed, 16}),
    [](const auto& info) { return info.param.name; });

TEST(CommGrdAesEncrypted, FreshGuardsFromOneKeyRepeatTheirChains)
{
    CommClientAesEncryptedGuardFactory factory;
    factory.setAuth("alice");
    setServerKey(factory, serverKey);
    auto run = [&] {
        auto auth = factory.createAuth();
        auto guard = factory.createGuard("AES_ENCRYPTED", auth.get());
        CommMsgBody msg;
        guard->composeFirstRequest(msg);
        guard->wrapUserMsg(msg, guardTestBody("m1"));
        guard->wrapUserMsg(msg, guardTestBody("m1"));
        return GuardTestLink::bytesOf(msg);
    };
    EXPECT_EQ(run(), run());
}

TEST(CommGrdAesEncrypted, CallbackIsAskedForTheGrantOnlyOnceItsBlockIsRead)
{
    GuardTestCallback callback;
    CommClientAesEncryptedGuardFactory factory;
    factory.setAuthCallback(&callback);
    setServerKey(factory, serverKey);
    auto auth = factory.createAuth();
    auto guard = factory.createGuard("AES_ENCRYPTED", auth.get());
    CommMsgBody first;
    guard->composeFirstRequest(first);
    EXPECT_EQ(callback.calls, 1);

    CommMsgBody noBlock;
    CommMsgParser missing(noBlock);
    EXPECT_THROW(guard->processGranted(missing), PParserError);
    EXPECT_EQ(callback.calls, 1);

    CommMsgBody grant;
    std::string sealed = GuardTestCbcChain(serverKey, false).encrypt("alice");
    grant.composePBlock(bytes(sealed), sealed.size());
    CommMsgParser p(grant);
    EXPECT_TRUE(guard->processGranted(p));
    EXPECT_EQ(callback.calls, 2);
}

TEST(CommGrdAesEncrypted, FactoryKeyAndCredentials)
{
    CommLogCapture log;
    CommClientAesEncryptedGuardFactory factory;
    EXPECT_FALSE(factory.isReady());
    EXPECT_THROW(factory.createAuth(), PAssert);
    factory.setAuth("alice");
    auto auth = factory.createAuth();
    EXPECT_EQ(factory.createGuard("AES_ENCRYPTED", auth.get()), nullptr) << "no key";
    setServerKey(factory, serverKey, 2);
    EXPECT_TRUE(log.has("CommClientAesEncryptedGuardFactory wrong peer version 2, current 1"));
    EXPECT_TRUE(factory.isReady());
    EXPECT_TRUE(factory.createGuard("anything at all", auth.get()));
    EXPECT_THROW(factory.createGuard("AES_ENCRYPTED", nullptr), PAssert);
    CommMsgBody names;
    factory.composeGuardNames(names);
    EXPECT_EQ(GuardTestLink::bytesOf(names), "AES_ENCRYPTED\0"s);

    EXPECT_EQ(dataErrorOf([&] { setServerKey(factory, ""); }),
              "CommClientAesEncryptedGuardFactory: empty secret in the server's data");
    EXPECT_FALSE(factory.isReady()) << "the old key went first";

    GuardTestCallback callback;
    factory.setAuthCallback(&callback);
    EXPECT_THROW(factory.setAuth("bob"), PAssert);
    setServerKey(factory, serverKey);
    EXPECT_TRUE(factory.isReady());
    factory.resetAuth();
    EXPECT_FALSE(factory.isReady());
    EXPECT_THROW(factory.createAuth(), PAssert) << "the callback went too";

    EXPECT_TRUE(log.has("_CommClientAesEncryptedGuardAuth::setAuth( 'alice', '*' )"));
    EXPECT_TRUE(log.has("CommClientAesEncryptedGuardFactory::resetAuth()"));
}

} // namespace
