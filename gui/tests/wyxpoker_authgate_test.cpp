#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/lobbymodule.h"
#include "gui/regulatorconnection.h"
#include "gui/tests/appmoduletestutil.h"
#include "gui/useraccount.h"
#include "gui/wyxpoker.h"

namespace
{
class AuthGateTest : public AppModuleTest
{
protected:
    void logIn() { module->confirmAuth(nullptr, 1, false); }
    std::string userValue(const char* key) { return module->getUserIniString("User", key, "unset").c_str(); }
};

// The rows whose target comes with a later part of the lobby: each needs the lobby module and tells
// once that it is not there.
struct MissingTargetRow
{
    const char* name;
    std::function<void(AppModule&)> call;
};
void PrintTo(const MissingTargetRow& row, std::ostream* os)
{
    *os << row.name;
}

class AuthGateMissingTargetTest : public AuthGateTest, public testing::WithParamInterface<MissingTargetRow>
{
};

TEST_P(AuthGateMissingTargetTest, NeedsTheLobbyAndTellsOnceThatItsTargetIsNotThere)
{
    EXPECT_THROW(GetParam().call(*module), PAssert);
    start();
    GetParam().call(*module);
    GetParam().call(*module);
    EXPECT_EQ(log.count(std::string(GetParam().name) + " not available\n"), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AuthGateMissingTargetTest,
    testing::Values(
        MissingTargetRow{"onForeignAuthConnection",
                         [](AppModule& m) {
                             // The lobby's regulator stands for any authenticated connection.
                             m.onForeignAuthConnection(AppModule::getLobbyModule().getRegulatorConnection());
                         }},
        MissingTargetRow{"setLobbyAuthAndConnect",
                         [](AppModule& m) { m.setLobbyAuthAndConnect(AppModule::AuthCredentials()); }},
        MissingTargetRow{"openMigrationForm", [](AppModule& m) { m.openMigrationForm(0x4000); }},
        MissingTargetRow{"openForgotPassword",
                         [](AppModule& m) { m.openForgotPassword(DialogParentReference(), "someone"); }},
        MissingTargetRow{"openSocialPasswordReset",
                         [](AppModule& m) { m.openSocialPasswordReset(DialogParentReference()); }},
        MissingTargetRow{"tryCreateNewAccount",
                         [](AppModule& m) {
                             DialogParentReference parent;
                             m.tryCreateNewAccount(parent);
                         }}),
    [](const testing::TestParamInfo<MissingTargetRow>& info) { return std::string(info.param.name); });

TEST_F(AuthGateTest, ADeadReferenceForANewAccountBecomesTheLobbys)
{
    start();
    DialogParentReference parent;
    module->tryCreateNewAccount(parent);
    EXPECT_TRUE(parent == AppModule::getLobbyModule().getLobbyParentReference());
    EXPECT_TRUE(parent.isAlive());
}

TEST_F(AuthGateTest, TheRegulatorPassesItselfAndOthersWaitForTheStatus)
{
    start();
    RegulatorConnection& regulator = AppModule::getLobbyModule().getRegulatorConnection();
    EXPECT_TRUE(module->checkPlayerStatusFirst(regulator, ConnectionCredentials::connectAskLogIn,
                                               DialogParentReference()));
    EXPECT_EQ(regulator.waitingCount(), 0u);
}

TEST_F(AuthGateTest, ALogOutNowClearsTheStoredLogInAndWithTheFlagTheAccountFirst)
{
    start();
    module->logOut(nullptr, false, false);
    EXPECT_EQ(log.count("clearAuth"), 0u) << "nobody was logged in";
    logIn();
    currentUserAccount.email = "someone@example.test";
    module->logOut(nullptr, false, false);
    EXPECT_EQ(module->getAuthLevel(), 0);
    EXPECT_EQ(log.count("clearAuth"), 1u);
    EXPECT_STREQ(currentUserAccount.email.c_str(), "someone@example.test");
    logIn();
    module->logOut(nullptr, true, false);
    EXPECT_STREQ(currentUserAccount.email.c_str(), "");
    EXPECT_EQ(log.count("logOut not available"), 1u);
}

TEST_F(AuthGateTest, ALaterLogOutRunsFromTheMainLoopOnlyForTheLobbyItWasAskedOf)
{
    start();
    logIn();
    EXPECT_TRUE(module->logOut(nullptr, false, true));
    EXPECT_EQ(module->getAuthLevel(), 1);
    htmltest::pumpMainLoop();
    EXPECT_EQ(module->getAuthLevel(), 0);
    EXPECT_EQ(log.count("clearAuth"), 1u);
}

TEST_F(AuthGateTest, CountryAndStateAreKeptAndWrittenOnlyWhileLoggedIn)
{
    start();
    LobbyModule& lobby = AppModule::getLobbyModule();
    module->setUserCountryAndState("DE", "BE");
    EXPECT_STREQ(lobby.getUserCountry().c_str(), "DE");
    EXPECT_STREQ(lobby.getUserState().c_str(), "BE");
    EXPECT_EQ(userValue("Country"), "unset");
    logIn();
    module->setUserCountryAndState("--", "");
    EXPECT_STREQ(lobby.getUserCountry().c_str(), "");
    EXPECT_EQ(userValue("Country"), "");
    EXPECT_EQ(userValue("State"), "");
    module->setUserCountryAndState("AT", "W");
    EXPECT_EQ(userValue("Country"), "AT");
    EXPECT_EQ(userValue("State"), "W");
}

TEST_F(AuthGateTest, AMigrationSiteIsKeptOnlyWhenThisClientIsRecentEnough)
{
    start();
    logIn();
    EXPECT_FALSE(module->isMigrationStep(0, true)) << "no migration site";
    module->setMigrationSite(0x10, 0);
    EXPECT_EQ(AppModule::getLobbyModule().getMigrationSite(), 0x10u);
    EXPECT_FALSE(module->isMigrationStep(0, true)) << "the migration wizard is not there";
    EXPECT_EQ(log.count("isMigrationStep not available"), 1u);
    module->setMigrationSite(0x20, 0xFFFFFFFF);
    EXPECT_EQ(AppModule::getLobbyModule().getMigrationSite(), 0x10u);
}
}
