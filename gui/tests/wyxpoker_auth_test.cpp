#include <string>

#include <gtest/gtest.h>

#include "gui/authserverconn.h"
#include "gui/broadcaster.h"
#include "gui/commclientprocessor.h"
#include "gui/localhistoryitem.h"
#include "gui/tests/appmoduletestutil.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/tests/commcliconntest.h"

namespace
{
const char* const userName = "alice";
const char* const password = "s3cret-Pass";

class AuthObserver : public Observer
{
public:
    void onAuthConnectionChanged(const Observable*) override { ++authChanges; }
    void onUserFlagsChanged(uint64_t changed) override { changedFlags.push_back(changed); }
    int authChanges = 0;
    std::vector<uint64_t> changedFlags;
};

class AppModuleAuthTest : public AppModuleTest
{
protected:
    void setAuth(const char* name, const char* pass, bool remember = true)
    {
        AppModule::AuthCredentials credentials;
        credentials.userName = name;
        credentials.password = pass;
        credentials.storePassword = remember;
        module->setAuth(credentials);
    }
    std::string storedPassword() { return module->getUserIniString("User", "PWD", "<none>").c_str(); }
    std::string decode(const std::string& text, const char* name)
    {
        PString out;
        module->decodeCredential(out, text.c_str(), name);
        return out.c_str();
    }
    struct AuthData
    {
        std::string user, password, pin;
    };
    AuthData authData()
    {
        PString user, pass, pin;
        CommMsgBody extra;
        module->getAuthData(user, pass, pin, extra);
        return {user.c_str(), pass.c_str(), pin.c_str()};
    }
};
}

TEST_F(AppModuleAuthTest, TheStoredPasswordUsesOnlyTheSixteenCharactersFromZeroToQuestionMark)
{
    start();
    setAuth(userName, password);
    const std::string stored = storedPassword();
    ASSERT_NE(stored, "<none>");
    EXPECT_EQ(stored.size() % 2, 0u);
    for (char c : stored)
        EXPECT_TRUE(c >= '0' && c <= '?') << stored;
    EXPECT_EQ(decode(stored, userName), password);
    const AuthData data = authData();
    EXPECT_EQ(data.user, userName);
    EXPECT_EQ(data.password, password);
    EXPECT_EQ(data.pin, "");
    EXPECT_EQ(log.count(password), 0u);
    EXPECT_TRUE(log.has("::setAuth( alice )"));
}

TEST_F(AppModuleAuthTest, ATemporaryPasswordOrAForgottenOneIsNotStored)
{
    start();
    const struct
    {
        const char* password;
        bool remember;
        bool stored;
    } cases[] = {
        {"TMPabc", true, false}, {"tmp", true, false}, {"Tmp1", true, false},
        {"xtmp", true, true},    {"tm", true, true},   {"abc", false, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.password);
        setAuth(userName, row.password, row.remember);
        EXPECT_EQ(storedPassword() != "<none>", row.stored);
        EXPECT_EQ(authData().password, row.password); // kept in memory either way
    }
}

TEST_F(AppModuleAuthTest, ChangingTheUserNameKeepsThePasswordAndThePin)
{
    start();
    setAuth(userName, password);
    module->setAuthPin("1234");
    const std::string oldStored = storedPassword();
    module->setAuthUserName("bob", nullptr);
    const AuthData data = authData();
    EXPECT_EQ(data.user, "bob");
    EXPECT_EQ(data.password, password);
    EXPECT_EQ(data.pin, "1234");
    EXPECT_EQ(decode(storedPassword(), "bob"), password);
    EXPECT_EQ(decode(storedPassword(), userName), "");
    EXPECT_EQ(decode(oldStored, "bob"), "");
    EXPECT_EQ(module->getUserIniString("User", "Name", "").c_str(), std::string("bob"));
}

TEST_F(AppModuleAuthTest, AnEmptyUserNameForgetsPasswordAndPin)
{
    start();
    setAuth(userName, password);
    module->setAuthPin("1234");
    module->setAuthUserName("", nullptr);
    EXPECT_EQ(storedPassword(), "<none>");
    EXPECT_THROW(authData(), PAssert);
}

TEST_F(AppModuleAuthTest, ForeignOrDamagedTextsDecodeToNothing)
{
    start();
    setAuth(userName, password);
    const std::string stored = storedPassword();
    std::string damaged = stored;
    damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == '0' ? '1' : '0';
    const struct
    {
        std::string text;
        const char* name;
    } cases[] = {
        {stored, "alicE"},           // another user
        {stored, ""},                // no user
        {damaged, userName},         // damaged
        {"0123456789:;<=>?", userName},
        {stored.substr(1), userName}, // one character short
        {"5", userName},              // not one whole byte
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text + " " + row.name);
        PString out("previous");
        module->decodeCredential(out, row.text.c_str(), row.name);
        EXPECT_STREQ(out.c_str(), "");
    }
    PString out("previous");
    module->decodeCredential(out, "", userName);
    EXPECT_STREQ(out.c_str(), "previous");
}

TEST_F(AppModuleAuthTest, AnEmptyPinIsEncodedAndGivenEmpty)
{
    start();
    setAuth(userName, password);
    module->setAuthPin(nullptr);
    EXPECT_EQ(authData().pin, "");
    EXPECT_TRUE(log.has("setAuthPin"));
}

TEST_F(AppModuleAuthTest, GetAuthDataAssertsWithoutUserOrPassword)
{
    start();
    EXPECT_THROW(authData(), PAssert);
    setAuth(userName, "");
    module->setAuthPin("99");
    EXPECT_THROW(authData(), PAssert);
}

TEST_F(AppModuleAuthTest, ConfirmAuthKeepsTheFullLogInAndNotifiesOnlyOnChange)
{
    start();
    AuthObserver observer;
    setAuth(userName, password);
    module->confirmAuth(nullptr, 0, false);
    EXPECT_EQ(module->getAuthLevel(), 0);
    module->confirmAuth(nullptr, 1, false);
    EXPECT_EQ(module->getAuthLevel(), 1);
    EXPECT_TRUE(log.has("confirmAuth 1 0"));
    module->confirmAuth(nullptr, 2, false);
    EXPECT_EQ(module->getAuthLevel(), 1);
    EXPECT_EQ(observer.authChanges, 1);

    module->clearAuth(nullptr, 0);
    module->confirmAuth(nullptr, 2, true);
    module->confirmAuth(nullptr, 1, false);
    EXPECT_EQ(module->getAuthLevel(), 1);
    EXPECT_TRUE(log.has("confirmAuth 2 1"));
    EXPECT_EQ(log.count("confirmAuth 1 0"), 2u);
    EXPECT_EQ(observer.authChanges, 3);
    EXPECT_TRUE(module->getInstanceModeFlag());
    EXPECT_EQ(module->getUserIniString("User", "Name", "").c_str(), std::string(userName));
}

TEST_F(AppModuleAuthTest, ClearAuthWithoutALogInOnlyForgetsTheSecrets)
{
    start();
    AuthObserver observer;
    setAuth(userName, password);
    module->setAuthPin("1234");
    module->setUserFlags(5);
    module->setPinLogIn(true);
    module->clearAuth(nullptr, 7);
    EXPECT_EQ(storedPassword(), "<none>");
    EXPECT_EQ(observer.authChanges, 0);
    EXPECT_EQ(module->getUserFlags(), 5u);
    EXPECT_EQ(module->getLogInFlags(), AppModule::logInFlagPin);
    EXPECT_EQ(module->getUserName(), userName);
    EXPECT_THROW(authData(), PAssert);
}

TEST_F(AppModuleAuthTest, ClearAuthAfterALogInClearsTheFlagsAndNotifies)
{
    start();
    AuthObserver observer;
    setAuth(userName, password);
    module->confirmAuth(nullptr, 1, true);
    module->setUserFlags(5);
    module->setTokenLogIn(true, nullptr);
    module->clearAuth(nullptr, 7);
    EXPECT_EQ(module->getAuthLevel(), 0);
    EXPECT_EQ(module->getUserFlags(), 0u);
    EXPECT_EQ(module->getLogInFlags(), 0u);
    EXPECT_FALSE(module->getInstanceModeFlag());
    EXPECT_EQ(observer.authChanges, 2);
    EXPECT_TRUE(log.has("clearAuth"));
}

TEST_F(AppModuleAuthTest, AnUnrememberedUserNameIsNeverWritten)
{
    start();
    module->setUserFlags(AppModule::userFlagNameNotRemembered);
    setAuth(userName, password);
    module->setAuthUserName("bob", nullptr);
    module->confirmAuth(nullptr, 1, false);
    EXPECT_EQ(module->getUserIniString("User", "Name", "<none>").c_str(), std::string("<none>"));
}

TEST_F(AppModuleAuthTest, TokenLogInReadsTheUserFlagsOfTheRefusal)
{
    start();
    AuthObserver observer;
    CommMsgBody body;
    body.composeUINT64(0x30);
    module->setUserFlags(0x10);
    module->setTokenLogIn(true, &body);
    EXPECT_EQ(module->getLogInFlags(), AppModule::logInFlagToken);
    EXPECT_EQ(module->getUserFlags(), 0x30u);
    ASSERT_EQ(observer.changedFlags.size(), 1u);
    EXPECT_EQ(observer.changedFlags[0], 0x20u);
    CommMsgBody empty;
    module->setTokenLogIn(false, &empty);
    EXPECT_EQ(module->getLogInFlags(), 0u);
    EXPECT_EQ(observer.changedFlags.size(), 1u);
}

TEST_F(AppModuleAuthTest, StoredPasswordMatchesAndFillsTheLogInDialog)
{
    start();
    setAuth(userName, password);
    EXPECT_TRUE(module->matchesStoredPassword(password));
    EXPECT_FALSE(module->matchesStoredPassword("other"));
    AppModule::AuthCredentials out;
    module->getStoredCredentials(out);
    EXPECT_STREQ(out.userName.c_str(), userName);
    EXPECT_STREQ(out.password.c_str(), password);
}

TEST_F(AppModuleAuthTest, GuardSelectionMovesBetweenPasswordAndTokenMode)
{
    start();
    CliConnTestInterface transport;
    module->createConnectionPoolHolder(transport);
    setAuth(userName, password);
    EXPECT_TRUE(module->isPasswordMode());
    EXPECT_THROW(module->setRsaPassCode(*nullSignal(), 2, "1234", "5678"), PAssert);
    EXPECT_THROW(module->reuseRsaAuth(*nullSignal(), 3), PAssert);

    SimpleSignal& waiting = AppModule::getLobbyModule();
    module->useRsaAuth(waiting, 1);
    EXPECT_FALSE(module->isPasswordMode());
    AuthServerConnection& server = module->getAuthServerConnection();
    EXPECT_TRUE(server.isRegistered());
    EXPECT_STREQ(server.getConnType(), "CLI.authClient");
    EXPECT_EQ(server.getReplySignal(), &waiting);
    EXPECT_EQ(server.getReplyId(), 1u);
    EXPECT_THROW(module->useRsaAuth(waiting, 1), PAssert);
    EXPECT_THROW(module->setAuthPin("1"), PAssert);

    module->useAuth();
    EXPECT_TRUE(module->isPasswordMode());
    EXPECT_FALSE(server.isRegistered());
    EXPECT_TRUE(log.has("useRsaAuth"));
    EXPECT_TRUE(log.has("useAuth"));
    module->destroyConnectionPoolHolder();
}

TEST_F(AppModuleAuthTest, ThePasswordFactoryOffersItsNameOnTheTlsLinks)
{
    CommMsgBody names;
    module->getUniformGuardFactory().composeGuardNames(names);
    CommMsgParser parser(names);
    const char* name = "";
    parser.parseString(name);
    EXPECT_STREQ(name, "PPWDSID");
}

TEST_F(AppModuleAuthTest, ConfirmedLogInWritesTheNameIntoKeptHandRecords)
{
    start();
    auto record = [](const char* name, bool withLast) {
        CommMsgBody head;
        head.composeUINT32(1).composeUINT32(2).composeBOOL(true);
        for (int i = 0; i < 5; ++i)
            head.composeBYTE(static_cast<uint8_t>(i));
        for (int i = 0; i < 5; ++i)
            head.composeUINT32(static_cast<uint32_t>(10 + i));
        head.composeINT8(-1).composeString("table").composeString(name).composeUINT16(7).composeString("x");
        head.composeUINT32(8).composeString("y").composeUINT32(9);
        if (withLast)
            head.composeINT64(-5);
        CommMsgBody nested, body;
        nested.composeString("card");
        body.composeINT64(123).composeMsgBody(head);
        body.composeBYTE(1).composeMsgBody(nested).composeUINT32(1).composeMsgBody(nested);
        body.composeBYTE(2).composeBYTE(3).composeBYTE(4).composeBYTE(0).composeBYTE(0);
        return body;
    };
    auto bytesOf = [](const CommMsgBody& body) { return std::string(reinterpret_cast<const char*>(body._readPtr()), body._size()); };
    // Kept in hand-id order, the record that does not parse last.
    CommMsgBody broken;
    broken.composeINT64(1);
    const CommMsgBody bodies[] = {record("old", true), record("old", false), CommMsgBody(), std::move(broken)};
    for (uint64_t handId = 1; const CommMsgBody& body : bodies) {
        AppModule::LocalHistoryItem hand;
        hand.handId = handId++;
        hand.body.copyFrom(body);
        std::vector<PString> lines;
        module->addHistoryItem(hand, lines, false);
    }
    setAuth(userName, password);
    module->confirmAuth(nullptr, 1, false);
    EXPECT_EQ(bytesOf(module->findStoredHand(1)->body), bytesOf(record(userName, true)));
    EXPECT_EQ(bytesOf(module->findStoredHand(2)->body), bytesOf(record(userName, false)));
    EXPECT_EQ(module->findStoredHand(3)->body._size(), 0u);
    EXPECT_EQ(log.count("in replayFixUserName()"), 1u);
}

TEST_F(AppModuleAuthTest, LogInStateAndDateOfBirthRecomposeTheInstanceParameters)
{
    start();
    struct Fields
    {
        std::string birth;
        uint32_t mode;
    };
    auto read = [&] {
        CommMsgParser parser(module->getInstanceParam());
        const char* text = "";
        Fields fields;
        for (int i = 0; i < 6; ++i) {
            parser.parseString(text);
            if (i == 5)
                fields.birth = text;
        }
        uint32_t site, platform;
        parser.parseUINT32(site).parseUINT32(platform).parseUINT32(fields.mode);
        return fields;
    };
    module->useAuthWithDateOfBirth(2000u | 5u << 16 | 7u << 24);
    EXPECT_EQ(read().birth, "20000507");
    EXPECT_EQ(read().mode, 3u | 0x2BA0u);
    setAuth(userName, password);
    module->confirmAuth(nullptr, 1, true);
    EXPECT_EQ(read().mode, 2u | 0x2BA0u);
    PString user, pass, pin;
    CommMsgBody extra;
    module->getAuthData(user, pass, pin, extra);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(extra._readPtr()), extra._size()),
              std::string(reinterpret_cast<const char*>(module->getInstanceParam()._readPtr()),
                          module->getInstanceParam()._size()));
    module->clearAuth(nullptr, 0);
    EXPECT_EQ(read().mode, 3u | 0x2BA0u);
    EXPECT_EQ(log.count(password), 0u);
}
