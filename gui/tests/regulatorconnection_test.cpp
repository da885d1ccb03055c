#include "gui/regulatorconnection.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/lobbymodule.h"
#include "gui/msgbox.h"
#include "gui/sessionlog.h"
#include "gui/tests/localserverfixture.h"
#include "gui/tests/regulatortestserver.h"
#include "gui/wyxpoker_comm.h"
#include "rovazuz2a/commguardnull.h"

namespace
{
using Record = std::vector<std::string>;

constexpr const char* serverName = "regulator";

// Asks the test regulator for an answer under its name.
class AskSession : public AuthClientConnection::Session
{
public:
    AskSession(Record& record_, std::string name_) : record(record_), name(std::move(name_)) {}

    bool send(AuthClientConnection& connection) override
    {
        CommMsgBody body;
        body.composeString(name.c_str());
        return connection.postSessionMessage(*this, gateTestAsk, body);
    }
    bool processMessage(AuthClientConnection&, uint32_t msgId, const CommMsgBody& body) override
    {
        log.processReply(gateTestReply, msgId, body, [this](const ErrorReply&, CommMsgParser& parser) {
            const char* answered;
            parser.parseString(answered);
            record.push_back(std::string("reply ") + answered);
        });
        return false;
    }

private:
    const SessionLog log{"AskSession"};
    Record& record;
    std::string name;
};

// An authenticated connection of another kind, held at the regulator's gate.
class GateTestConnection : public AuthClientConnection
{
public:
    GateTestConnection(Record& record_, std::string name_) : record(record_), name(std::move(name_)) {}

    const char* className() const override { return name.c_str(); }
    const char* serverAddress() override { return serverName; }
    const char* serverObject() override { return serverName; }
    const char* connectionType() override { return gateTestConnectionType; }
    bool ownerFlag() override { return false; }
    void OnClosed(int32_t code, const char* message) override
    {
        record.push_back("closed " + name + " " + std::to_string(code));
        AuthClientConnection::OnClosed(code, message);
    }

    void ask(ConnectionCredentials mode)
    {
        std::unique_ptr<Session> session = std::make_unique<AskSession>(record, name);
        post(session, mode, false);
    }

private:
    Record& record;
    std::string name;
};

// The lobby's regulator connection and the test's gate connections over the NULL guard, both served
// by the test regulator on a local thread.
class RegulatorGateTest : public LocalServerTest
{
protected:
    void SetUp() override
    {
        AppModuleTest::SetUp();
        startServer(serverName, serverFactory);
        start();
        static_cast<AppModule::CommClientUniformGuardFactory&>(module->getUniformGuardFactory()).setActive(guards);
        AppModule::getLobbyModule().setServer(LobbyServerKind::regulator, serverName, serverName);
    }
    void TearDown() override
    {
        if (regulator().isRegistered())
            regulator().disconnect(false);
        LocalServerTest::TearDown();
    }

    RegulatorConnection& regulator() { return AppModule::getLobbyModule().getRegulatorConnection(); }
    void logIn() { module->confirmAuth(nullptr, 1, false); }
    bool pumpUntilRecorded(const std::string& event)
    {
        return pumpUntil([&] { return std::find(record.begin(), record.end(), event) != record.end(); });
    }
    size_t statusRequests()
    {
        const std::vector<std::string> all = server.all();
        return std::count_if(all.begin(), all.end(), [](const std::string& e) { return e.rfind("status ", 0) == 0; });
    }

    RegulatorTestScript script;
    RegulatorTestServerFactory serverFactory{server, script};
    CommClientNullGuardFactory guards;
    Record record;
};

TEST_F(RegulatorGateTest, TwoConnectionsWaitingForOneStatusCheckConnectInSetOrderOnceItPasses)
{
    logIn();
    GateTestConnection first(record, "GateTestFirst");
    GateTestConnection second(record, "GateTestSecond");
    first.ask(ConnectionCredentials::connectIfLoggedIn);
    EXPECT_TRUE(regulator().isStatusCheckPending());
    second.ask(ConnectionCredentials::connectIfLoggedIn);
    EXPECT_EQ(regulator().waitingCount(), 2u);
    EXPECT_FALSE(first.isRegistered());
    EXPECT_FALSE(second.isRegistered());
    EXPECT_TRUE(log.has("Queueing 'GateTestFirst' connection request"));
    EXPECT_TRUE(log.has("Queueing 'GateTestSecond' connection request"));

    ASSERT_TRUE(pumpUntilRecorded("reply GateTestFirst"));
    ASSERT_TRUE(pumpUntilRecorded("reply GateTestSecond"));
    EXPECT_EQ(statusRequests(), 1u);
    EXPECT_TRUE(regulator().isPlayerStatusConfirmed());
    EXPECT_FALSE(regulator().isStatusCheckPending());
    EXPECT_EQ(regulator().waitingCount(), 0u);
    // The set is ordered by the connections' addresses.
    const std::string text = log.text();
    const size_t firstConnect = text.find("GateTestFirst::connect");
    const size_t secondConnect = text.find("GateTestSecond::connect");
    ASSERT_NE(firstConnect, std::string::npos);
    ASSERT_NE(secondConnect, std::string::npos);
    EXPECT_EQ(firstConnect < secondConnect, &first < &second);

    // Once confirmed, a connection goes on at once.
    GateTestConnection third(record, "GateTestThird");
    EXPECT_TRUE(module->checkPlayerStatusFirst(third, ConnectionCredentials::connectAlways, DialogParentReference()));
    EXPECT_EQ(regulator().waitingCount(), 0u);
}

TEST_F(RegulatorGateTest, AConnectionAskingTwiceWaitsWithOneEntryAndTheRegulatorAlwaysPassesItself)
{
    logIn();
    EXPECT_TRUE(module->checkPlayerStatusFirst(regulator(), ConnectionCredentials::connectAlways,
                                               DialogParentReference()));
    GateTestConnection first(record, "GateTestFirst");
    EXPECT_FALSE(module->checkPlayerStatusFirst(first, ConnectionCredentials::connectIfLoggedIn,
                                                DialogParentReference()));
    EXPECT_FALSE(module->checkPlayerStatusFirst(first, ConnectionCredentials::connectIfLoggedIn,
                                                DialogParentReference()));
    EXPECT_EQ(regulator().waitingCount(), 1u);
    EXPECT_EQ(log.count("Queueing 'GateTestFirst' connection request"), 1u);
    EXPECT_EQ(regulator().sessionCount(), 1u) << "one status request";
}

TEST_F(RegulatorGateTest, ALogInConfirmationWaitsForTheStatusAndTakesTheLastValues)
{
    regulator().confirmLogIn(3, false);
    regulator().confirmLogIn(1, true);
    EXPECT_EQ(module->getAuthLevel(), 0);
    EXPECT_EQ(log.count("confirmAuth"), 0u);
    regulator().onPlayerStatusConfirmed();
    EXPECT_EQ(module->getAuthLevel(), 1);
    EXPECT_TRUE(log.has("confirmAuth 1 1"));
    EXPECT_EQ(log.count("confirmAuth"), 1u);
    // Nothing is confirmed twice.
    regulator().onPlayerStatusConfirmed();
    EXPECT_EQ(log.count("confirmAuth"), 1u);
}

TEST_F(RegulatorGateTest, TheRegulatorsOwnLogInIsConfirmedOnlyWithTheStatus)
{
    GateTestConnection first(record, "GateTestFirst");
    first.ask(ConnectionCredentials::connectAlways);
    ASSERT_TRUE(pumpUntil([&] { return statusRequests() == 1; }));
    ASSERT_TRUE(pumpUntilRecorded("reply GateTestFirst"));
    EXPECT_EQ(module->getAuthLevel(), 1);
    const std::string text = log.text();
    EXPECT_LT(text.find("confirmAuth 1 1"), text.find("GateTestFirst::connect"));
}

TEST_F(RegulatorGateTest, KeepAliveHoldsTheConfirmedRegulatorUntilItIsTurnedOff)
{
    // Not connected: only the flag goes.
    regulator().onPlayerStatusConfirmed();
    EXPECT_TRUE(regulator().isKeptAlive());
    regulator().turnKeepAliveOff(DialogParentReference());
    EXPECT_FALSE(regulator().isKeptAlive());
    EXPECT_FALSE(regulator().isRegistered());

    // Connected and idle: it goes.
    regulator().clearPlayerStatus();
    logIn();
    regulator().checkPlayerStatus(DialogParentReference(), ConnectionCredentials::connectIfLoggedIn);
    ASSERT_TRUE(pumpUntil([&] { return regulator().isPlayerStatusConfirmed() && regulator().sessionCount() == 0; }));
    EXPECT_TRUE(regulator().isKeptAlive());
    EXPECT_TRUE(regulator().isEstablished());
    EXPECT_TRUE(regulator().isRegistered());
    regulator().turnKeepAliveOff(DialogParentReference());
    EXPECT_FALSE(regulator().isRegistered());
    EXPECT_TRUE(log.has("RegulatorConnection::disconnect") || log.count("RegulatorConnection::disconnect") > 0);
    EXPECT_EQ(statusRequests(), 1u);
}

TEST_F(RegulatorGateTest, TheStatusCheckStartsOnlyWhenItMayAndKicksAQueueLeftWithoutConnection)
{
    // Logged out with connectIfLoggedIn: nothing.
    regulator().checkPlayerStatus(DialogParentReference(), ConnectionCredentials::connectIfLoggedIn);
    EXPECT_FALSE(regulator().isStatusCheckPending());
    EXPECT_EQ(regulator().sessionCount(), 0u);

    logIn();
    regulator().checkPlayerStatus(DialogParentReference(), ConnectionCredentials::connectIfLoggedIn);
    EXPECT_TRUE(regulator().isStatusCheckPending());
    EXPECT_TRUE(regulator().isRegistered());
    EXPECT_EQ(regulator().sessionCount(), 1u);
    // Pending and registered: nothing more.
    regulator().checkPlayerStatus(DialogParentReference(), ConnectionCredentials::connectIfLoggedIn);
    EXPECT_EQ(regulator().sessionCount(), 1u);

    // Pending with its session queued but no connection: the queue is kicked.
    regulator().disconnect(true);
    EXPECT_FALSE(regulator().isRegistered());
    EXPECT_EQ(regulator().sessionCount(), 1u);
    regulator().checkPlayerStatus(DialogParentReference(), ConnectionCredentials::connectIfLoggedIn);
    EXPECT_TRUE(regulator().isRegistered());
    ASSERT_TRUE(pumpUntil([&] { return regulator().isPlayerStatusConfirmed(); }));
    EXPECT_EQ(statusRequests(), 1u);

    // Confirmed: nothing.
    regulator().checkPlayerStatus(DialogParentReference(), ConnectionCredentials::connectAlways);
    EXPECT_EQ(regulator().sessionCount(), 0u);
    EXPECT_FALSE(regulator().isStatusCheckPending());
}

TEST_F(RegulatorGateTest, AFinalCloseClosesEveryWaitingConnectionOnce)
{
    logIn();
    script.closeOnStatus = true;
    script.closeCode = 7;
    GateTestConnection first(record, "GateTestFirst");
    GateTestConnection second(record, "GateTestSecond");
    first.ask(ConnectionCredentials::connectIfLoggedIn);
    second.ask(ConnectionCredentials::connectIfLoggedIn);
    ASSERT_TRUE(pumpUntil([&] { return regulator().waitingCount() == 0; }));
    EXPECT_EQ(std::count(record.begin(), record.end(), "closed GateTestFirst 0"), 1);
    EXPECT_EQ(std::count(record.begin(), record.end(), "closed GateTestSecond 0"), 1);
    EXPECT_EQ(first.sessionCount(), 0u);
    EXPECT_EQ(second.sessionCount(), 0u);
    EXPECT_FALSE(regulator().isPlayerStatusConfirmed());
}

TEST_F(RegulatorGateTest, ALogOutDropsTheWaitingConnectionsUnlessTheRegulatorAsks)
{
    logIn();
    GateTestConnection first(record, "GateTestFirst");
    first.ask(ConnectionCredentials::connectIfLoggedIn);
    regulator().dropWaitingConnections(&regulator());
    EXPECT_EQ(regulator().waitingCount(), 1u);
    regulator().dropWaitingConnections(&first);
    EXPECT_EQ(regulator().waitingCount(), 0u);
    EXPECT_EQ(record, (Record{"closed GateTestFirst 0"}));
}

TEST_F(RegulatorGateTest, AWaitingConnectionThatWentIsSkipped)
{
    logIn();
    auto gone = std::make_unique<GateTestConnection>(record, "GateTestGone");
    GateTestConnection staying(record, "GateTestStaying");
    gone->ask(ConnectionCredentials::connectIfLoggedIn);
    staying.ask(ConnectionCredentials::connectIfLoggedIn);
    gone.reset();
    ASSERT_TRUE(pumpUntilRecorded("reply GateTestStaying"));
    EXPECT_EQ(regulator().waitingCount(), 0u);
    EXPECT_EQ(log.count("GateTestGone::connect"), 0u);
}

// The request pattern on the casino-games switch: success shows nothing, an error shows the server's text.
TEST_F(RegulatorGateTest, ARequestLogsItsMessagesAndShowsTheServersError)
{
    logIn();
    regulator().onPlayerStatusConfirmed();
    regulator().rqSetShowCasinoGames(DialogParentReference(), true);
    regulator().rqSetShowCasinoGames(DialogParentReference(), false);
    ASSERT_TRUE(pumpUntil([&] { return regulator().sessionCount() == 0; }));
    EXPECT_EQ(serverRequests(), (Record{"casino 1", "casino 0"}));
    EXPECT_EQ(log.count("<- MSG_7206"), 2u);
    EXPECT_EQ(log.count("-> MSG_7207"), 2u);
    EXPECT_TRUE(log.has(std::string("MSG_7207 error 12 '") + regulatorTestErrorText + "'"));
    htmltest::pumpMainLoop();
    EXPECT_EQ(log.count(regulatorTestErrorText), 2u) << "logged once and shown once";
}
}

namespace
{
TEST_F(RegulatorGateTest, AReconnectionOfAllClearsTheStatusAndChecksItAgain)
{
    logIn();
    regulator().checkPlayerStatus(DialogParentReference(), ConnectionCredentials::connectIfLoggedIn);
    ASSERT_TRUE(pumpUntil([&] { return regulator().isPlayerStatusConfirmed(); }));
    module->postReconnectAll(nullptr);
    EXPECT_FALSE(regulator().isPlayerStatusConfirmed());
    htmltest::pumpMainLoop();
    EXPECT_TRUE(regulator().isStatusCheckPending());
    ASSERT_TRUE(pumpUntil([&] { return regulator().isPlayerStatusConfirmed(); }));
    // One request per check: the front session is sent once after the reconnection, not also as a
    // pending copy.
    EXPECT_EQ(statusRequests(), 2u);
}
}

TEST_F(RegulatorGateTest, TheLeaderBoardSwitchSetsBit6OfW7WhenHiddenAndClearsItWhenShown)
{
    logIn();
    constexpr uint64_t otherBits = 0x1001;
    module->setMailFlags(otherBits);
    const struct
    {
        bool show;
        int16_t code;
        uint64_t flags;
        const char* recorded;
    } steps[] = {
        {false, 0, otherBits | 0x40, "userinfo 1 67108864 0"},
        {false, 0, otherBits | 0x40, "userinfo 1 67108864 0"},
        {true, 7, otherBits | 0x40, "userinfo 1 67108864 1"},
        {true, 0, otherBits, "userinfo 1 67108864 1"},
    };
    size_t replies = 0;
    for (const auto& step : steps) {
        script.userInfoCode = step.code;
        regulator().setPriv3NoLeaderBoard(DialogParentReference(), step.show);
        ++replies;
        ASSERT_TRUE(pumpUntil([&] { return log.count("-> MSG_390") == replies; })) << log.text();
        EXPECT_EQ(module->getMailFlags(), step.flags) << step.show << " " << step.code;
        EXPECT_EQ(server.all().back(), step.recorded);
    }
    EXPECT_TRUE(log.has("<- MSG_389"));
    EXPECT_TRUE(log.has("MSG_390 error 7 'refused by the test regulator'"));
    // The error code is the report's kind: 7 shows an error box.
    std::vector<Dialog*> boxes;
    ASSERT_EQ(module->collectDialogsById(0, boxes), 1u);
    EXPECT_EQ(static_cast<MsgBox*>(boxes[0])->getIcon(), msgBoxIconError);
}
