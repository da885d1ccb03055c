// The road of a log-in over TLS against the farm in a child process: a connection asks for the
// log-in while nobody is logged in, the regulator connection prompts, logs in with the typed user
// and password, checks the player's status, and only then lets the waiting connection connect.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/termsofservicedialog.h"
#include "tools/kestrunefarm/tests/farmloginfixture.h"

namespace
{
class LogInEndToEndTest : public FarmLogInFixture
{
protected:
    // The log-ins the farm granted and the test connection's connects, as the farm and the
    // module log them.
    size_t echoConnects() const { return log->count("AuthTestConnection::connect\n"); }
    bool repliedTo(const std::string& text) { return echoRecorded("reply " + text); }
};

const char* const readyLine = "onAccountStateReady not available";

TEST_F(LogInEndToEndTest, ThePromptsLogInConfirmsTheStatusAndOnlyThenTheWaitingConnectionConnects)
{
    startFarm("");
    postEcho("first");
    postEcho("second");
    ASSERT_TRUE(waitFor("Queueing 'AuthTestConnection' connection request"));
    EXPECT_EQ(log->count("Headless dialog 4102 (LOGIN) shown"), 1u) << log->text();
    EXPECT_EQ(module->getAuthLevel(), 0);
    EXPECT_EQ(echoConnects(), 0u);

    logInThroughPrompt();
    ASSERT_TRUE(waitUntil([&] { return repliedTo("second"); })) << log->text() << farm->log();
    EXPECT_TRUE(repliedTo("first"));
    EXPECT_TRUE(regulator().isPlayerStatusConfirmed());
    EXPECT_GT(module->getAuthLevel(), 0);
    EXPECT_EQ(records(), std::vector<std::string>{statusRequestRecord()});
    EXPECT_TRUE(log->has("<- MSG_7100"));
    EXPECT_TRUE(log->has("-> MSG_7101"));
    // The gate asked once with the prompt's mode, then connected it with connectAlways.
    ASSERT_GE(echoRecord.size(), 2u);
    EXPECT_EQ(echoRecord[0], "admit 1 no");
    EXPECT_TRUE(echoRecorded("admit 2 yes"));
    EXPECT_EQ(echoConnects(), 1u);
    // The waiting connection connects before the lobby is told that the status was handled.
    const std::string text = log->text();
    ASSERT_NE(text.find(readyLine), std::string::npos);
    EXPECT_LT(text.find("AuthTestConnection::connect\n"), text.find(readyLine));
    // The typed password reaches neither log.
    EXPECT_EQ(text.find(farmPassword), std::string::npos);
    EXPECT_EQ(farm->log().find(farmPassword), std::string::npos);
}

TEST_F(LogInEndToEndTest, TermsOfServiceHoldEveryConnectionUntilTheirSigningIsAnswered)
{
    startFarm("status.actions=2\n");
    postEcho("after terms");
    logInThroughPrompt();
    ASSERT_TRUE(waitUntil([&] { return dialogOpen(TermsOfServiceDialog::dialogIdValue); })) << log->text();
    EXPECT_FALSE(regulator().isPlayerStatusConfirmed());
    EXPECT_TRUE(regulator().isStatusCheckPending());
    EXPECT_EQ(echoConnects(), 0u);
    EXPECT_EQ(records(), std::vector<std::string>{statusRequestRecord()});

    // Accepted as the lobby accepts them: the dialog lets the regulator go, then the signing.
    const int32_t terms = TermsOfServiceDialog::dialogIdValue;
    for (const char* box : {"eula", "privacy-policy"}) {
        ASSERT_TRUE(engine().setItemCheck(terms, box, 1));
        ASSERT_TRUE(engine().click(terms, box));
    }
    ASSERT_TRUE(engine().isItemEnabled(terms, "next"));
    auto* dialog = static_cast<TermsOfServiceDialog*>(AppModuleFacade::findDialogById(terms));
    dialog->detachRegulator();
    Dialog* alive = dialog;
    AppModuleFacade::destroyDialogIfAlive(alive);
    delete dialog;
    regulator().signEulaTerms(AppModule::getLobbyModule().getLobbyParentReference());

    ASSERT_TRUE(waitUntil([&] { return repliedTo("after terms"); })) << log->text() << farm->log();
    EXPECT_TRUE(regulator().isPlayerStatusConfirmed());
    EXPECT_EQ(records(), (std::vector<std::string>{statusRequestRecord(), "7106 "}));
    const std::string text = log->text();
    ASSERT_NE(text.find("-> MSG_7107\n"), std::string::npos);
    EXPECT_GT(text.find("AuthTestConnection::connect\n"), text.find("-> MSG_7107\n"));
}

TEST_F(LogInEndToEndTest, AReconnectionOfAllConnectionsChecksTheStatusAgainBeforeAnyoneConnects)
{
    startFarm("status.actions.1=3\n");
    postEcho("after reconnection");
    logInThroughPrompt();
    ASSERT_TRUE(waitUntil([&] { return repliedTo("after reconnection"); })) << log->text() << farm->log();
    EXPECT_EQ(records(), (std::vector<std::string>{statusRequestRecord(), statusRequestRecord()}));
    EXPECT_EQ(log->count("-> MSG_7101"), 2u);
    EXPECT_TRUE(regulator().isPlayerStatusConfirmed());
    // Nothing connected on the first reply: the connect follows the second.
    const std::string text = log->text();
    size_t secondReply = text.find("-> MSG_7101");
    secondReply = text.find("-> MSG_7101", secondReply + 1);
    EXPECT_GT(text.find("AuthTestConnection::connect\n"), secondReply);
    EXPECT_EQ(echoConnects(), 1u);
}

TEST_F(LogInEndToEndTest, AnErrorStatusShowsTheServersTextAndConnectsNothing)
{
    startFarm("status.error=5\nstatus.text=Account suspended\n");
    postEcho("never");
    logInThroughPrompt();
    ASSERT_TRUE(waitFor("MSG_7101 error 5 'Account suspended'")) << log->text() << farm->log();
    ASSERT_TRUE(waitUntil([&] { return shown(0, "MSGBOX", "Account suspended"); })) << log->text();
    // The session ended with the error: the waiting connection stays queued and unconnected.
    EXPECT_FALSE(regulator().isStatusCheckPending());
    EXPECT_EQ(echoConnection().sessionCount(), 1u);
    EXPECT_FALSE(echoConnection().isRegistered());
    EXPECT_FALSE(regulator().isPlayerStatusConfirmed());
    EXPECT_EQ(module->getAuthLevel(), 0);
    EXPECT_EQ(echoConnects(), 0u);
    EXPECT_FALSE(repliedTo("never"));
    EXPECT_FALSE(log->has(readyLine));
    EXPECT_EQ(records(), std::vector<std::string>{statusRequestRecord()});
}

TEST_F(LogInEndToEndTest, ASessionOnAnotherDeviceIsTransferredWhenTheUserAsks)
{
    // The first log-in is refused with code 2, sub-code 21; the next one is granted.
    startFarm("refuse.1=1\nclose.code=2\nclose.text=transfer\nclose.body=00000015\n");
    postEcho("after transfer");
    logInThroughPrompt();
    const int32_t question = 4129;
    ASSERT_TRUE(waitUntil([&] { return dialogOpen(question); })) << log->text() << farm->log();
    EXPECT_TRUE(log->has("Headless dialog 4129 (MSGBOX) shown: text 'TXTCLI_You_already_have_an_active_pok_ELL', "
                         "caption 'TXTCLI_Transfer_Poker_Session', buttons 256:TXTCLI_Transfer,"
                         "257:TXTCLI_DonXt_transfer, icon 32"))
        << log->text();
    EXPECT_TRUE(log->has("User logged in on different device"));
    EXPECT_FALSE(module->getInstanceModeFlag());
    EXPECT_TRUE(records().empty());

    ASSERT_TRUE(engine().press(question, 256, false));
    ASSERT_TRUE(waitUntil([&] { return repliedTo("after transfer"); })) << log->text() << farm->log();
    EXPECT_TRUE(module->getInstanceModeFlag());
    EXPECT_FALSE(dialogOpen(question));
    EXPECT_EQ(log->count("RegulatorConnection::connect\n"), 2u);
    EXPECT_EQ(records(), std::vector<std::string>{statusRequestRecord()});
    EXPECT_TRUE(regulator().isPlayerStatusConfirmed());
}
TEST_F(LogInEndToEndTest, TheRegulatorsOwnCheckAsksForTheLogInWithoutAnyWaitingConnection)
{
    startFarm("");
    logIn();
    EXPECT_GT(module->getAuthLevel(), 0);
    EXPECT_EQ(records(), std::vector<std::string>{statusRequestRecord()});
    EXPECT_EQ(log->count("Headless dialog 4102 (LOGIN) shown"), 1u);
    EXPECT_FALSE(dialogOpen(AuthClientConnectionImpl::logInPromptDialogId));
    // Kept alive while the lobby has no data of its own.
    EXPECT_TRUE(regulator().isRegistered());
}
} // namespace
