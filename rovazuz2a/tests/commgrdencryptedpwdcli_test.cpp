#include "rovazuz2a/commgrdencryptedpwdcli.h"

#include <functional>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "rovazuz2a/tests/commguardtestcrypto.h"
#include "rovazuz2a/tests/commguardtestlink.h"
#include "rovazuz2a/tests/commrtabletestlog.h"
#include "rovazuz2a/tests/openssltool.h"

using namespace std::string_literals;

namespace {

const uint16_t wrongPasswordCode = 4;

// The server side of "PWDSIDEX" / "PWDEX", read from their wire tables: UINT32 1 and the key request;
// the key reply as the intermediate response; then STRING user, BLOCK user, BLOCK password,
// [BLOCK session id], MSGBODY extra, each BLOCK protected under the session key; the grant is the user
// name protected the same way.
class TestServerEncryptedPwdGuard : public CommServerGuard
{
public:
    TestServerEncryptedPwdGuard(const char* name, int keyVersion) : CommServerGuard(name), keys(keyVersion) {}

    bool grantAtOnce = false;        // grant without the intermediate step
    std::string grantSuffix;         // appended to the user name in the grant
    std::string password = "s3cret"; // the one it accepts
    GuardTestKeyServer keys;
    std::vector<std::string> sealed; // the protected BLOCKs of the add request
    std::string user, sid, extra;

    void processFirstRequest(CommMsgParser& p) override
    {
        uint32_t version;
        p.parseUINT32(version);
        EXPECT_EQ(version, 1u);
        EXPECT_EQ(keys.readKeyRequest(p), 2u);
        EXPECT_TRUE(p.parseEnded());
        if (grantAtOnce) {
            grant("alice");
            return;
        }
        CommMsgBody reply;
        keys.composeKeyReply(reply);
        postAddResponse(reply);
    }
    void processAddRequest(CommMsgParser& p) override
    {
        const char* u;
        CommMsgBody body;
        p.parseString(u);
        user = u;
        size_t count = strcmp(getName(), "PWDSIDEX") == 0 ? 3 : 2;
        for (size_t i = 0; i < count; ++i)
            sealed.push_back(guardTestBlock(p));
        p.parseMsgBody(body);
        extra = GuardTestLink::bytesOf(body);
        EXPECT_TRUE(p.parseEnded());
        EXPECT_EQ(restore(0), user);
        sid = count == 3 ? restore(2) : "";
        if (restore(1) == password)
            grant(user + grantSuffix);
        else
            postRefusal(wrongPasswordCode, "Invalid password", nullptr);
    }
    std::string restore(size_t i) const
    {
        return sealed[i].empty() ? "" : guardTestRestore(keys.secret, keys.serverVersion, sealed[i]);
    }
    void wrapUserMsg(CommMsgBody& out, const CommMsgBody& in) override { commGuardWrapPlain(out, in); }
    void unwrapUserMsg(CommMsgBody& out, CommMsgParser& p) override { commGuardUnwrapPlain(out, p); }

private:
    void grant(const std::string& name)
    {
        std::string block = keys.secret.empty() ? name : guardTestProtect(keys.secret, keys.serverVersion, name);
        CommMsgBody body;
        body.composePBlock(bytes(block), block.size());
        postGranted(body, nullptr);
    }
};

GuardTestCallback sharedCallback;

struct PwdExCase
{
    const char* name;
    const char* served;
    int keyVersion;
    std::function<void(CommClientEncryptedPwdGuardFactory&)> setUp;
    std::function<void(TestServerEncryptedPwdGuard&)> serverSetUp;
    GuardTestLink::Outcome outcome;
    std::string sid; // what the server restores
};

const auto aliceSecret = [](CommClientEncryptedPwdGuardFactory& f) { f.setAuth("alice", "s3cret", "SID-1"); };
const auto plainServer = [](TestServerEncryptedPwdGuard&) {};

std::vector<PwdExCase> pwdExCases()
{
    return {
        {"SidGranted", "PWDSIDEX", 2, aliceSecret, plainServer, GuardTestLink::connected, "SID-1"},
        {"NoSidGranted", "PWDEX", 2, aliceSecret, plainServer, GuardTestLink::connected, ""},
        {"Rc4Granted", "PWDSIDEX", 1, aliceSecret, plainServer, GuardTestLink::connected, "SID-1"},
        {"Version3ReplyGranted", "PWDSIDEX", 3, aliceSecret, plainServer, GuardTestLink::connected, "SID-1"},
        {"EmptySidIsAnEmptyBlock", "PWDSIDEX", 2, [](auto& f) { f.setAuth("alice", "s3cret", ""); }, plainServer,
         GuardTestLink::connected, ""},
        {"FromCallback", "PWDSIDEX", 2, [](auto& f) { f.setAuthCallback(&sharedCallback); }, plainServer,
         GuardTestLink::connected, "SID-1"},
        {"WrongPasswordRefused", "PWDSIDEX", 2, [](auto& f) { f.setAuth("alice", "guess", "SID-1"); }, plainServer,
         GuardTestLink::refused, "SID-1"},
        {"GrantWithExtraBytesRefused", "PWDSIDEX", 2, aliceSecret,
         [](auto& s) { s.grantSuffix = "!"; }, GuardTestLink::clientFailed, "SID-1"},
        {"GrantBeforeTheKeyRefused", "PWDSIDEX", 2, aliceSecret, [](auto& s) { s.grantAtOnce = true; },
         GuardTestLink::clientFailed, ""},
    };
}

class CommGrdEncryptedPwdExchange : public testing::TestWithParam<PwdExCase>
{
};

TEST_P(CommGrdEncryptedPwdExchange, CredentialsTravelOnlyUnderTheSessionKey)
{
    const PwdExCase& c = GetParam();
    GuardTestFixedRandom fixed;
    CommClientEncryptedPwdGuardFactory factory;
    c.setUp(factory);
    TestServerEncryptedPwdGuard* server = nullptr;
    GuardTestServerFactory serverFactory(c.served, [&] {
        auto g = std::make_unique<TestServerEncryptedPwdGuard>(c.served, c.keyVersion);
        c.serverSetUp(*g);
        server = g.get();
        return g;
    });
    GuardTestLink link(factory, {&serverFactory});
    ASSERT_EQ(link.run(), c.outcome);
    EXPECT_EQ(link.offeredNames, (std::vector<std::string>{"PWDSIDEX", "PWDEX"}));

    EXPECT_EQ(toHex(link.guardRequest),
              toHex(fromHex("55667788" "11223344" "0A0B0C0E" "00000001") + guardTestFixedKeyRequest()));
    if (c.outcome == GuardTestLink::clientFailed && server->grantAtOnce) {
        EXPECT_FALSE(link.clientGuard->hasSessionKey());
        return;
    }

    EXPECT_EQ(server->user, "alice");
    EXPECT_EQ(server->sid, c.sid);
    ASSERT_EQ(server->sealed.size(), strcmp(c.served, "PWDSIDEX") == 0 ? 3u : 2u);
    for (size_t i = 0; i < server->sealed.size(); ++i) {
        size_t plain = server->restore(i).size();
        size_t n = server->sealed[i].size();
        if (plain == 0) {
            EXPECT_EQ(n, 0u);
        } else if (c.keyVersion == 1) {
            EXPECT_EQ(n, plain + 8);
        } else {
            EXPECT_TRUE(n >= plain + 9 && n <= plain + 24) << n;
        }
    }
    if (c.outcome == GuardTestLink::refused) {
        EXPECT_EQ(link.refusalCode, wrongPasswordCode);
        return;
    }
    if (c.outcome != GuardTestLink::connected)
        return;
    CommClientGuard& guard = *link.clientGuard;
    EXPECT_TRUE(guard.isPassThrough());
    ASSERT_TRUE(guard.hasSessionKey());
    PBlock field;
    guard.encryptBlock(guardTestBody("iban"), field);
    EXPECT_EQ(guardTestRestore(server->keys.secret, c.keyVersion, text(field)), "iban");
    std::string fromServer = guardTestProtect(server->keys.secret, c.keyVersion, "reply");
    CommMsgBody restored;
    guard.decryptBlock(bytes(fromServer), fromServer.size(), restored);
    EXPECT_EQ(GuardTestLink::bytesOf(restored), "reply");
}

INSTANTIATE_TEST_SUITE_P(Cases, CommGrdEncryptedPwdExchange, testing::ValuesIn(pwdExCases()),
                         [](const auto& info) { return info.param.name; });

TEST(CommGrdEncryptedPwd, CallbackIsAskedAtEachStepThatNeedsTheCredentials)
{
    GuardTestCallback callback;
    CommClientEncryptedPwdGuardFactory factory;
    factory.setAuthCallback(&callback);
    GuardTestServerFactory serverFactory("PWDSIDEX",
                                         [] { return std::make_unique<TestServerEncryptedPwdGuard>("PWDSIDEX", 2); });
    GuardTestLink link(factory, {&serverFactory});
    EXPECT_EQ(link.run(), GuardTestLink::connected);
    EXPECT_EQ(callback.calls, 2) << "the add request and the grant";
}

TEST(CommGrdEncryptedPwd, FactoryCredentialsAndNames)
{
    CommLogCapture log;
    CommClientEncryptedPwdGuardFactory factory;
    EXPECT_FALSE(factory.isAuthSet());
    EXPECT_THROW(factory.createAuth(), PAssert);
    factory.setAuth("alice", "pw-one", "sid-two");
    EXPECT_TRUE(factory.isAuthSet());
    auto auth = factory.createAuth();
    EXPECT_THROW(factory.createGuard("PWDEX", nullptr), PAssert);
    auto guard = factory.createGuard("PWDEX", auth.get());
    EXPECT_STREQ(guard->getName(), "PWDSIDEX");
    CommMsgBody names;
    guard->composeGuardNames(names);
    EXPECT_EQ(GuardTestLink::bytesOf(names), "PWDSIDEX\0PWDEX\0"s);
    PBlock out;
    EXPECT_THROW(guard->encryptBlock(guardTestBody("x"), out), PAssert) << "no session key yet";

    factory.resetAuth();
    EXPECT_FALSE(factory.isAuthSet());
    EXPECT_THROW(factory.createAuth(), PAssert);

    GuardTestCallback callback;
    factory.setAuthCallback(&callback);
    EXPECT_THROW(factory.setAuth("bob", "pw", "sid"), PAssert);
    factory.resetAuth();
    EXPECT_FALSE(factory.isAuthSet());
    auto cbAuth = factory.createAuth(); // the callback stays installed
    EXPECT_TRUE(factory.createGuard("PWDSIDEX", cbAuth.get()));

    EXPECT_TRUE(log.has("CommClientEncryptedPwdGuardFactory::setAuth( 'alice', '*' )"));
    EXPECT_TRUE(log.has("CommClientEncryptedPwdGuardFactory::resetAuth()"));
    EXPECT_FALSE(log.contains("pw-one"));
    EXPECT_FALSE(log.contains("sid-two"));
}

} // namespace
