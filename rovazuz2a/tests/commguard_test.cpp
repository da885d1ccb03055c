#include "rovazuz2a/commguard.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "plib/tests/perrortestutil.h"
#include "rovazuz2a/commgrdaesencryptedcli.h"
#include "rovazuz2a/commgrdencryptedpwdcli.h"
#include "rovazuz2a/commgrdrsacli.h"
#include "rovazuz2a/commgrdtokencli.h"
#include "rovazuz2a/commguardnull.h"
#include "rovazuz2a/commguardpwd.h"
#include "rovazuz2a/tests/commrtabletestlog.h"

// What a server sends the client's guards is peer data: whatever it holds, a guard refuses it or
// raises a data error, never an assertion.

namespace {

// The server's auth data: INT32 version, then the blocks.
void setServerData(const std::function<void(CommMsgParser&)>& set, int32_t version,
                   const std::vector<std::string>& blocks)
{
    CommMsgBody body;
    body.composeINT32(version);
    for (const std::string& b : blocks)
        body.composePBlock(reinterpret_cast<const uint8_t*>(b.data()), b.size());
    CommMsgParser parser(body);
    set(parser);
}

// A factory ready to create its guards, with the auth it hands a connection.
struct ReadyFactory
{
    std::unique_ptr<CommClientGuardFactory> factory;
    std::unique_ptr<CommClientGuardAuth> auth;

    std::unique_ptr<CommClientGuard> guard(const char* name) { return factory->createGuard(name, auth.get()); }
};

template <class Factory>
ReadyFactory ready(std::unique_ptr<Factory> factory)
{
    auto auth = factory->createAuth();
    return ReadyFactory{std::move(factory), std::move(auth)};
}

ReadyFactory nullFactory()
{
    struct Unowned : CommClientGuardFactory
    {
        std::unique_ptr<CommClientGuardAuth> createAuth() override
        {
            return CommClientNullGuardFactory::instance().createAuth();
        }
        void composeGuardNames(CommMsgBody& msg) const override
        {
            CommClientNullGuardFactory::instance().composeGuardNames(msg);
        }
        std::unique_ptr<CommClientGuard> createGuard(const char* name, CommClientGuardAuth* auth) override
        {
            return CommClientNullGuardFactory::instance().createGuard(name, auth);
        }
    };
    return ready(std::make_unique<Unowned>());
}

ReadyFactory ppwdFactory(bool encrypted = true)
{
    auto f = std::make_unique<CommClientPlainTextPasswordGuardFactory>("alice", "s3cret");
    f->setLinkEncrypted(encrypted);
    return ready(std::move(f));
}

ReadyFactory ftpFactory(bool encrypted = true)
{
    auto f = std::make_unique<CommClientFtpPasswordGuardFactory>("alice", "s3cret");
    f->setLinkEncrypted(encrypted);
    return ready(std::move(f));
}

ReadyFactory ppwdSidFactory(bool encrypted = true)
{
    auto f = std::make_unique<CommClientPlainTextPasswordSidGuardFactory>("alice", "s3cret", "sid");
    f->setLinkEncrypted(encrypted);
    return ready(std::move(f));
}

ReadyFactory encryptedPwdFactory()
{
    auto f = std::make_unique<CommClientEncryptedPwdGuardFactory>();
    f->setAuth("alice", "s3cret", "sid");
    return ready(std::move(f));
}

ReadyFactory aesFactory()
{
    auto f = std::make_unique<CommClientAesEncryptedGuardFactory>();
    f->setAuth("alice");
    setServerData([&](CommMsgParser& p) { f->setServerAuthData(p); }, 1, {"sixteen byte key"});
    return ready(std::move(f));
}

ReadyFactory tokenFactory(bool encrypted = true)
{
    auto f = std::make_unique<CommClientTokenGuardFactory>();
    f->setAuth("alice");
    f->setLinkEncrypted(encrypted);
    setServerData([&](CommMsgParser& p) { f->setServerAuthData(p); }, 2, {"token"});
    return ready(std::move(f));
}

ReadyFactory rsaReconnectFactory()
{
    auto f = std::make_unique<CommClientRsaGuardFactory>();
    f->setAuth("alice", "s3cret");
    setServerData([&](CommMsgParser& p) { f->setServerAuthData(p); }, 2, {"sixteen byte key", "ticket"});
    return ready(std::move(f));
}

struct OneRoundTripCase
{
    const char* name;
    ReadyFactory (*factory)();
    const char* guardName;
};

class CommGuardOneRoundTrip : public testing::TestWithParam<OneRoundTripCase>
{
};

TEST_P(CommGuardOneRoundTrip, IntermediateResponseIsRefusedAndLogged)
{
    const OneRoundTripCase& c = GetParam();
    CommLogCapture log;
    ReadyFactory f = c.factory();
    auto guard = f.guard(c.guardName);
    ASSERT_TRUE(guard);
    CommMsgBody in, out;
    in.composeUINT32(1).composeString("anything");
    CommMsgParser p(in);
    EXPECT_FALSE(guard->processAddResponse(out, p));
    EXPECT_EQ(out._size(), 0u);
    EXPECT_TRUE(log.has(std::string(guard->getName()) + ": intermediate response to a guard of one round trip - refused"));
}

INSTANTIATE_TEST_SUITE_P(
    Guards, CommGuardOneRoundTrip,
    testing::Values(OneRoundTripCase{"Null", [] { return nullFactory(); }, "NULL"},
                    OneRoundTripCase{"PlainPassword", [] { return ppwdFactory(); }, "PPWD"},
                    OneRoundTripCase{"FtpPassword", [] { return ftpFactory(); }, "PFTPPWD"},
                    OneRoundTripCase{"PlainPasswordWithSid", [] { return ppwdSidFactory(); }, "PPWDSID"},
                    OneRoundTripCase{"AesEncrypted", aesFactory, "AES_ENCRYPTED"},
                    OneRoundTripCase{"Token", [] { return tokenFactory(); }, "TOKEN"},
                    OneRoundTripCase{"RsaReconnect", rsaReconnectFactory, "RSA"}),
    [](const auto& info) { return info.param.name; });

struct NotOfferedCase
{
    const char* name;
    ReadyFactory (*factory)();
    const char* guardName;
};

class CommGuardNotOffered : public testing::TestWithParam<NotOfferedCase>
{
};

// The pool logs the name and ignores the grant when no guard is created.
TEST_P(CommGuardNotOffered, GrantNamingIsServedByNoGuard)
{
    const NotOfferedCase& c = GetParam();
    ReadyFactory f = c.factory();
    EXPECT_EQ(f.guard(c.guardName), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Guards, CommGuardNotOffered,
    testing::Values(NotOfferedCase{"NullGivenPpwd", [] { return nullFactory(); }, "PPWD"},
                    NotOfferedCase{"NullGivenEmpty", [] { return nullFactory(); }, ""},
                    NotOfferedCase{"PpwdGivenPpwdsid", [] { return ppwdFactory(); }, "PPWDSID"},
                    NotOfferedCase{"PpwdGivenEmpty", [] { return ppwdFactory(); }, ""},
                    NotOfferedCase{"PpwdOnAClearLink", [] { return ppwdFactory(false); }, "PPWD"},
                    NotOfferedCase{"FtpOnAClearLink", [] { return ftpFactory(false); }, "PFTPPWD"},
                    NotOfferedCase{"PpwdsidGivenNull", [] { return ppwdSidFactory(); }, "NULL"},
                    NotOfferedCase{"PpwdsidGivenEmpty", [] { return ppwdSidFactory(); }, ""},
                    NotOfferedCase{"PpwdsidOnAClearLink", [] { return ppwdSidFactory(false); }, "PPWDSID"},
                    NotOfferedCase{"EncryptedPwdGivenPpwdsid", encryptedPwdFactory, "PPWDSID"},
                    NotOfferedCase{"EncryptedPwdGivenEmpty", encryptedPwdFactory, ""},
                    NotOfferedCase{"TokenGivenPpwd", [] { return tokenFactory(); }, "PPWD"},
                    NotOfferedCase{"TokenGivenEmpty", [] { return tokenFactory(); }, ""},
                    NotOfferedCase{"TokenOnAClearLink", [] { return tokenFactory(false); }, "TOKEN"}),
    [](const auto& info) { return info.param.name; });

struct ServerDataCase
{
    const char* name;
    std::function<void(CommMsgParser&)> (*setter)(std::shared_ptr<CommClientGuardFactory>&);
    int32_t version;
    std::vector<std::string> blocks;
    const char* error;
};

template <class Factory>
std::function<void(CommMsgParser&)> setterOf(std::shared_ptr<CommClientGuardFactory>& holder)
{
    auto f = std::make_shared<Factory>();
    holder = f;
    return [f](CommMsgParser& p) { f->setServerAuthData(p); };
}

const ServerDataCase serverDataCases[] = {
    {"AesEmptyKey", setterOf<CommClientAesEncryptedGuardFactory>, 1, {""},
     "CommClientAesEncryptedGuardFactory: empty secret in the server's data"},
    {"TokenEmptyToken", setterOf<CommClientTokenGuardFactory>, 2, {""},
     "CommClientTokenGuardFactory: empty secret in the server's data"},
    {"RsaEmptyKey", setterOf<CommClientRsaGuardFactory>, 2, {"", "ticket"},
     "CommClientRsaGuardFactory: empty secret in the server's data"},
    {"RsaEmptyTicket", setterOf<CommClientRsaGuardFactory>, 2, {"sixteen byte key", ""},
     "CommClientRsaGuardFactory: empty ticket in the server's data"},
};

class CommGuardServerData : public testing::TestWithParam<ServerDataCase>
{
};

TEST_P(CommGuardServerData, EmptySecretIsADataError)
{
    const ServerDataCase& c = GetParam();
    std::shared_ptr<CommClientGuardFactory> factory;
    auto set = c.setter(factory);
    try {
        setServerData(set, c.version, c.blocks);
        FAIL() << "accepted";
    } catch (const PAssert& e) {
        FAIL() << e.message();
    } catch (const PInternalError& e) {
        EXPECT_STREQ(e.message(), c.error);
    }
}

INSTANTIATE_TEST_SUITE_P(Factories, CommGuardServerData, testing::ValuesIn(serverDataCases),
                         [](const auto& info) { return info.param.name; });

// A key wiped by refused server data leaves the factory unable to serve, not asserting at the grant.
TEST(CommGuardServerData, AesFactoryWithoutAKeyServesNoGuard)
{
    CommLogCapture log;
    ReadyFactory f = aesFactory();
    auto& aes = static_cast<CommClientAesEncryptedGuardFactory&>(*f.factory);
    EXPECT_THROW(setServerData([&](CommMsgParser& p) { aes.setServerAuthData(p); }, 1, {""}), PInternalError);
    EXPECT_FALSE(aes.isReady());
    EXPECT_EQ(f.guard("AES_ENCRYPTED"), nullptr);
    EXPECT_TRUE(log.has("CommClientAesEncryptedGuardFactory: no key from the server - guard not served"));
}

TEST(CommGuardServerData, ServerNullGuardRefusesAnIntermediateRequest)
{
    CommServerNullGuard server;
    CommMsgBody in;
    CommMsgParser p(in);
    try {
        server.processAddRequest(p);
        FAIL() << "accepted";
    } catch (const PAssert& e) {
        FAIL() << e.message();
    } catch (const PInternalError& e) {
        EXPECT_STREQ(e.message(), "CommServerNullGuard: intermediate request to a guard of one round trip");
    }
}

} // namespace
