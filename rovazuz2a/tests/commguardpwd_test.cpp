#include "rovazuz2a/commguardpwd.h"

#include <functional>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "rovazuz2a/tests/commguardtestlink.h"
#include "rovazuz2a/tests/commrtabletestlog.h"
#include "rovazuz2a/tests/openssltool.h"

using namespace std::string_literals;

namespace {

const uint16_t wrongPasswordCode = 4;

// The server side of the password guards, read from their wire tables: STRING user, STRING password,
// STRING session id for "PPWDSID" only, MSGBODY extra body.
class TestServerPasswordGuard : public CommServerGuard
{
public:
    TestServerPasswordGuard(const char* name, std::string password_) : CommServerGuard(name), password(password_) {}

    std::string user, sentPassword, sid, extra;

    void processFirstRequest(CommMsgParser& p) override
    {
        const char *u, *pw, *s = "";
        CommMsgBody body;
        p.parseString(u).parseString(pw);
        if (strcmp(getName(), "PPWDSID") == 0)
            p.parseString(s);
        p.parseMsgBody(body);
        EXPECT_TRUE(p.parseEnded());
        user = u;
        sentPassword = pw;
        sid = s;
        extra = GuardTestLink::bytesOf(body);
        if (sentPassword == password)
            postGranted(CommMsgBody(), nullptr);
        else
            postRefusal(wrongPasswordCode, "Invalid password", nullptr);
    }
    void processAddRequest(CommMsgParser&) override { ADD_FAILURE() << "one round trip only"; }
    void wrapUserMsg(CommMsgBody& out, const CommMsgBody& in) override { commGuardWrapPlain(out, in); }
    void unwrapUserMsg(CommMsgBody& out, CommMsgParser& p) override { commGuardUnwrapPlain(out, p); }

private:
    std::string password;
};

class TestServerPasswordGuardFactory : public CommServerGuardFactory
{
public:
    TestServerPasswordGuardFactory(std::vector<const char*> served_, std::string password_)
        : served(std::move(served_)), password(std::move(password_))
    {
    }
    std::unique_ptr<CommServerGuard> createGuard(const std::vector<const char*>& names,
                                                 CommServerConnectionFactory*) override
    {
        for (const char* name : names)
            for (const char* s : served)
                if (strcmp(name, s) == 0)
                    return std::make_unique<TestServerPasswordGuard>(s, password);
        return nullptr;
    }

private:
    std::vector<const char*> served;
    std::string password;
};

class CountingCallback : public CommClientAuthCallback
{
public:
    int calls = 0;
    void getAuthData(PString& user, PString& password, PString& sid, CommMsgBody& extra) override
    {
        ++calls;
        user = "alice";
        password = "s3cret";
        sid = "SID-1";
        extra.composeString("x");
    }
};

CommMsgBody extraBody()
{
    CommMsgBody b;
    b.composeString("x");
    return b;
}

template <class F>
std::unique_ptr<F> encrypted(std::unique_ptr<F> f)
{
    f->setLinkEncrypted(true);
    return f;
}

CountingCallback sharedCallback;

struct PasswordCase
{
    const char* name;
    std::function<std::unique_ptr<CommClientGuardFactory>()> factory;
    std::vector<const char*> serverServes;
    std::vector<std::string> offered;
    GuardTestLink::Outcome outcome;
    std::string firstRequest; // after the three identifiers
};

const std::string ppwdBytes = "alice\0s3cret\0\xFF\0\0\0\0"s;
const std::string extraBytes = "\xFF\0\0\0\x02x\0"s;

std::vector<PasswordCase> passwordCases()
{
    using F = CommClientPlainTextPasswordGuardFactory;
    using S = CommClientPlainTextPasswordSidGuardFactory;
    const std::vector<std::string> ppwdOnly{"PPWD"}, sidNames{"PPWDSID", "PPWD"};
    return {
        {"PpwdGranted", [] { return encrypted(std::make_unique<F>("alice", "s3cret")); }, {"PPWD"}, ppwdOnly,
         GuardTestLink::connected, ppwdBytes},
        {"PpwdWrongPassword", [] { return encrypted(std::make_unique<F>("alice", "guess")); }, {"PPWD"}, ppwdOnly,
         GuardTestLink::refused, "alice\0guess\0\xFF\0\0\0\0"s},
        {"PpwdEmptyPasswordIsOneZeroByte", [] { return encrypted(std::make_unique<F>("alice", "")); }, {"PPWD"},
         ppwdOnly, GuardTestLink::refused, "alice\0\0\xFF\0\0\0\0"s},
        {"PpwdWithExtraBody",
         [] {
             auto f = encrypted(std::make_unique<F>());
             CommMsgBody extra = extraBody();
             f->setAuth("alice", "s3cret", &extra);
             return f;
         },
         {"PPWD"}, ppwdOnly, GuardTestLink::connected, "alice\0s3cret\0"s + extraBytes},
        {"FtpGranted", [] { return encrypted(std::make_unique<CommClientFtpPasswordGuardFactory>("alice", "s3cret")); },
         {"PFTPPWD"}, {"PFTPPWD"}, GuardTestLink::connected, ppwdBytes},
        {"SidGranted", [] { return encrypted(std::make_unique<S>("alice", "s3cret", "SID-1")); }, {"PPWDSID"},
         sidNames, GuardTestLink::connected, "alice\0s3cret\0SID-1\0\xFF\0\0\0\0"s},
        {"SidFactoryServerPicksPpwd", [] { return encrypted(std::make_unique<S>("alice", "s3cret", "SID-1")); },
         {"PPWD"}, sidNames, GuardTestLink::connected, ppwdBytes},
        {"SidWrongPassword", [] { return encrypted(std::make_unique<S>("alice", "guess", "SID-1")); }, {"PPWDSID"},
         sidNames, GuardTestLink::refused, "alice\0guess\0SID-1\0\xFF\0\0\0\0"s},
        {"SidFromCallback", [] { return encrypted(std::make_unique<S>(&sharedCallback)); }, {"PPWDSID"}, sidNames,
         GuardTestLink::connected, "alice\0s3cret\0SID-1\0"s + extraBytes},
        {"PpwdOnClearLinkOffersNothing", [] { return std::make_unique<F>("alice", "s3cret"); }, {"PPWD"}, {},
         GuardTestLink::noGuard, ""},
        {"SidOnClearLinkOffersNothing", [] { return std::make_unique<S>("alice", "s3cret", "SID-1"); },
         {"PPWDSID", "PPWD"}, {}, GuardTestLink::noGuard, ""},
    };
}

class CommGuardPwdExchange : public testing::TestWithParam<PasswordCase>
{
};

TEST_P(CommGuardPwdExchange, FirstRequestIsByteExactAndOnlyTheRightPasswordIsGranted)
{
    const PasswordCase& c = GetParam();
    auto factory = c.factory();
    TestServerPasswordGuardFactory server(c.serverServes, "s3cret");
    GuardTestLink link(*factory, {&server});
    EXPECT_EQ(link.run(), c.outcome);
    EXPECT_EQ(link.offeredNames, c.offered);
    if (c.outcome == GuardTestLink::noGuard)
        return;
    const std::string ids = fromHex("55667788" "11223344" "0A0B0C0E");
    EXPECT_EQ(toHex(link.guardRequest), toHex(ids + c.firstRequest));
    if (c.outcome == GuardTestLink::refused) {
        EXPECT_EQ(link.refusalCode, wrongPasswordCode);
        EXPECT_EQ(link.refusalText, "Invalid password");
    }
    EXPECT_TRUE(link.clientGuard->isPassThrough());
}

INSTANTIATE_TEST_SUITE_P(Cases, CommGuardPwdExchange, testing::ValuesIn(passwordCases()),
                         [](const auto& info) { return info.param.name; });

TEST(CommGuardPwd, CallbackIsAskedAtEveryFirstRequest)
{
    CountingCallback callback;
    CommClientPlainTextPasswordSidGuardFactory factory(&callback);
    factory.setLinkEncrypted(true);
    auto auth = factory.createAuth();
    EXPECT_EQ(callback.calls, 0);
    auto guard = factory.createGuard("PPWD", auth.get());
    CommMsgBody first, second;
    guard->composeFirstRequest(first);
    guard->composeFirstRequest(second);
    EXPECT_EQ(callback.calls, 2);
    EXPECT_EQ(GuardTestLink::bytesOf(first), "alice\0s3cret\0"s + extraBytes);
    EXPECT_EQ(GuardTestLink::bytesOf(first), GuardTestLink::bytesOf(second));
}

TEST(CommGuardPwd, PpwdFactoryCredentialsAndNames)
{
    CommClientPlainTextPasswordGuardFactory factory("alice", "s3cret");
    factory.setLinkEncrypted(true);
    EXPECT_FALSE(factory.isAuthSet());
    auto auth = factory.createAuth();
    EXPECT_THROW(factory.createGuard("PPWD", nullptr), PAssert);
    auto guard = factory.createGuard("PPWD", auth.get());
    CommMsgBody names;
    guard->composeGuardNames(names);
    EXPECT_EQ(GuardTestLink::bytesOf(names), "PPWD\0"s);

    // A body set earlier is cleared by a setAuth without one.
    CommMsgBody extra = extraBody();
    factory.setAuth("bob", "pw", &extra);
    EXPECT_TRUE(factory.isAuthSet());
    factory.setAuth("bob", "pw");
    CommMsgBody first;
    factory.createGuard("PPWD", factory.createAuth().get())->composeFirstRequest(first);
    EXPECT_EQ(GuardTestLink::bytesOf(first), "bob\0pw\0\xFF\0\0\0\0"s);

    factory.resetAuth();
    EXPECT_FALSE(factory.isAuthSet());
    EXPECT_THROW(factory.createAuth(), PAssert);
    // The auth taken before keeps its copies.
    EXPECT_TRUE(factory.createGuard("PPWD", auth.get()));
}

TEST(CommGuardPwd, SidFactoryCredentialsAndNames)
{
    CommClientPlainTextPasswordSidGuardFactory factory;
    factory.setLinkEncrypted(true);
    EXPECT_FALSE(factory.isAuthSet());
    EXPECT_THROW(factory.createAuth(), PAssert);

    factory.setAuth("", "pw", "sid");
    auto emptyUser = factory.createAuth();
    EXPECT_THROW(factory.createGuard("PPWDSID", emptyUser.get()), PAssert);

    factory.setAuth("alice", "pw", "sid");
    auto auth = factory.createAuth();
    EXPECT_THROW(factory.createGuard("PPWDSID", nullptr), PAssert);
    auto guard = factory.createGuard("PPWDSID", auth.get());
    EXPECT_STREQ(guard->getName(), "PPWDSID");
    CommMsgBody names;
    guard->composeGuardNames(names);
    EXPECT_EQ(GuardTestLink::bytesOf(names), "PPWDSID\0PPWD\0"s);

    CountingCallback callback;
    factory.setAuthCallback(&callback);
    CommLogCapture log;
    EXPECT_THROW(factory.setAuth("mallory", "pw", "sid"), PAssert);
    EXPECT_FALSE(log.contains("mallory")) << "refused before it is logged";
    EXPECT_TRUE(factory.isAuthSet());
    factory.resetAuth();
    EXPECT_FALSE(factory.isAuthSet());
    EXPECT_THROW(factory.createAuth(), PAssert);
    factory.setAuth("alice", "pw", "sid"); // no callback any more
    EXPECT_TRUE(factory.isAuthSet());
}

TEST(CommGuardPwd, ClearLinkRefusesToCreateAGuard)
{
    CommLogCapture log;
    CommClientPlainTextPasswordSidGuardFactory factory("alice", "pw", "sid");
    auto auth = factory.createAuth();
    EXPECT_EQ(factory.createGuard("PPWDSID", auth.get()), nullptr);
    EXPECT_TRUE(log.has("CommClientPlainTextPasswordSidGuardFactory: clear-text password refused on a link that is "
                        "not encrypted"));
    CommClientFtpPasswordGuardFactory ftp("alice", "pw");
    EXPECT_EQ(ftp.createGuard("PFTPPWD", ftp.createAuth().get()), nullptr);
}

TEST(CommGuardPwd, LogLinesShowTheUserAndAStarNeverThePassword)
{
    CommLogCapture log;
    CommClientPlainTextPasswordGuardFactory ppwd;
    CommClientFtpPasswordGuardFactory ftp;
    CommClientPlainTextPasswordSidGuardFactory sid;
    ppwd.setAuth("alice", "pw-one");
    ftp.setAuth("bob", "pw-two");
    sid.setAuth("carol", "pw-three", "sid-four");
    ppwd.resetAuth();
    ftp.resetAuth();
    sid.resetAuth();
    const char* lines[] = {
        "CommClientPlainTextPasswordGuardFactory::setAuth( 'alice', '*' )",
        "CommClientFtpPasswordGuardFactory::setAuth( 'bob', '*' )",
        "CommClientPlainTextPasswordSidGuardFactory::setAuth( 'carol', '*' )",
        "CommClientPlainTextPasswordGuardFactory::resetAuth()",
        "CommClientFtpPasswordGuardFactory::resetAuth()",
        "CommClientPlainTextPasswordSidGuardFactory::resetAuth()",
    };
    for (const char* line : lines)
        EXPECT_TRUE(log.has(line)) << line;
    for (const char* secret : {"pw-one", "pw-two", "pw-three", "sid-four"})
        EXPECT_FALSE(log.contains(secret)) << secret;
}

} // namespace
