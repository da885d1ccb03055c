// The player-status check and the terms signing of the regulator connection against the farm's
// regulator object on a local thread: the replies its settings choose, read and acted on by the
// sessions in this process.
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "gui/regulatorconnection.h"
#include "gui/lobbymodule.h"
#include "gui/wyxpoker_comm.h"
#include "gui/tests/localserverfixture.h"
#include "gui/useraccount.h"
#include "rovazuz2a/commguardpwd.h"
#include "tools/kestrunefarm/regulatorobject.h"
#include "tools/serverkit/serverpwdsidguard.h"

namespace
{
constexpr const char* user = "farm-user";
constexpr const char* password = "Wq4!farm pass";

class PlayerStatusSessionTest : public LocalServerTest
{
protected:
    // The farm's regulator with the [regulatorclient] section given, and the regulator connection
    // logging in to it with the farm's user.
    void startRegulator(const std::string& section)
    {
        const std::string file = folder.path("farm.ini");
        std::ofstream(file) << "[regulatorclient]\n" << section;
        factory = std::make_unique<RegulatorServerObjectFactory>(
            RegulatorScript(), RegulatorClientScript::load(file.c_str()), serverGuards, [this] { server.add("serving"); });
        startServer(RegulatorServerObject::objectName, *factory);
        start();
        clientGuards.setAuth(user, password, "1234", nullptr);
        clientGuards.setLinkEncrypted(true);
        static_cast<AppModule::CommClientUniformGuardFactory&>(module->getUniformGuardFactory()).setActive(clientGuards);
        AppModule::getLobbyModule().setServer(LobbyServerKind::regulator, RegulatorServerObject::objectName,
                                              RegulatorServerObject::objectName);
        currentUserAccount.clear();
        currentUserAccount.clearMigration();
    }
    void TearDown() override
    {
        if (regulator().isRegistered())
            regulator().disconnect(false);
        currentUserAccount.clear();
        currentUserAccount.clearMigration();
        LocalServerTest::TearDown();
    }
    RegulatorConnection& regulator() { return AppModule::getLobbyModule().getRegulatorConnection(); }

    // Checks the status and waits until the check is over.
    void check()
    {
        regulator().checkPlayerStatus(DialogParentReference(), ConnectionCredentials::connectAlways);
        EXPECT_TRUE(pumpUntil([&] { return !regulator().isStatusCheckPending() || dialogOpen(4430); }));
        htmltest::pumpMainLoop();
    }
    bool dialogOpen(int32_t id) { return module->findDialogById(id) != nullptr; }

    ServerPasswordSidGuardFactory serverGuards{user, password};
    CommClientPlainTextPasswordSidGuardFactory clientGuards;
    std::unique_ptr<RegulatorServerObjectFactory> factory;
};

const char* const readyLine = "onAccountStateReady not available";
} // namespace

TEST_F(PlayerStatusSessionTest, AReplyWithoutActionsConfirmsAndFillsTheAccount)
{
    startRegulator("record=" + folder.path("record.txt") + "\nstatus.userid=Farm User\nstatus.w6=0x80\n"
                   "status.street=Main 1\nstatus.street2=Back\n");
    uint32_t versionNumber = 0;
    PString versionText;
    module->logSystemInfo(versionNumber, versionText);
    check();
    EXPECT_TRUE(regulator().isPlayerStatusConfirmed());
    EXPECT_FALSE(regulator().isStatusCheckPending());
    EXPECT_EQ(currentUserAccount.userId, PString("Farm User"));
    EXPECT_EQ(currentUserAccount.street, PString("Main 1 Back"));
    EXPECT_EQ(module->getAccountFlags64(), 0x80u);
    EXPECT_TRUE(log.has("<- MSG_7100"));
    EXPECT_TRUE(log.has("-> MSG_7101"));
    EXPECT_TRUE(log.has(readyLine));
    std::ifstream record(folder.path("record.txt"));
    std::string line;
    std::getline(record, line);
    EXPECT_EQ(line, "7100 5b31303000"); // "[100"
}

namespace
{
struct ReplyCase
{
    const char* name;
    const char* section;
    bool confirmed;
    bool ready; // onAccountStateReady was called
    const char* line;
    bool checkedAgain = false; // the reconnection of all connections repeats the check
};

class PlayerStatusReply : public PlayerStatusSessionTest, public ::testing::WithParamInterface<ReplyCase>
{
};
} // namespace

TEST_P(PlayerStatusReply, EndsTheCheckAsItsActionsSay)
{
    const ReplyCase& c = GetParam();
    startRegulator(c.section);
    check();
    EXPECT_EQ(regulator().isPlayerStatusConfirmed(), c.confirmed);
    EXPECT_EQ(regulator().isStatusCheckPending(), c.checkedAgain);
    EXPECT_EQ(log.has(readyLine), c.ready);
    if (c.line) {
        EXPECT_GT(log.count(c.line), 0u) << log.text();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerStatusReply,
    ::testing::Values(
        ReplyCase{"MessageOnly", "status.actions=8,48656c6c6f00\n", true, true, "shown: text 'Hello'"},
        ReplyCase{"ReconnectAll", "status.actions=3\n", false, true, "reconnectAll", true},
        ReplyCase{"ErrorReply", "status.error=5\nstatus.text=Account suspended\n", false, false,
                  "MSG_7101 error 5 'Account suspended'"},
        ReplyCase{"BlockBreaksOff", "status.block=00000001\n", false, false,
                  "' in CheckPlayerStatusSession::processMessage(0x1bbd)"},
        ReplyCase{"ActionBreaksOffAfterAMessage", "status.actions=8,486900;8,6869\n", true, false,
                  "' in CheckPlayerStatusSession::processMessage(0x1bbd)"},
        ReplyCase{"UnknownActions", "status.actions=4;5;7\n", true, true, nullptr}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

TEST_F(PlayerStatusSessionTest, TermsHoldTheGateUntilTheirSigningIsAnswered)
{
    startRegulator("status.actions=2\neula.error=3\neula.text=later\n");
    check();
    EXPECT_TRUE(dialogOpen(4430));
    EXPECT_TRUE(regulator().isStatusCheckPending());
    EXPECT_FALSE(regulator().isPlayerStatusConfirmed());
    EXPECT_TRUE(log.has(readyLine));

    regulator().signEulaTerms(DialogParentReference());
    EXPECT_TRUE(pumpUntil([&] { return regulator().isPlayerStatusConfirmed(); }));
    EXPECT_TRUE(log.has("MSG_7107 error 3 'later'"));
}
