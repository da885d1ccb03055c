// The player-status check and the terms signing of the regulator connection against the farm's
// regulator object on a local thread: the replies its settings choose, read and acted on by the
// sessions in this process.
#include <string>

#include <gtest/gtest.h>

#include "tools/kestrunefarm/tests/regulatorfarmfixture.h"

namespace
{
class PlayerStatusSessionTest : public RegulatorFarmTest
{
protected:
    // Checks the status and waits until the check is over.
    void check()
    {
        regulator().checkPlayerStatus(DialogParentReference(), ConnectionCredentials::connectAlways);
        EXPECT_TRUE(pumpUntil([&] { return !regulator().isStatusCheckPending() || dialogOpen(4430); }));
        htmltest::pumpMainLoop();
    }
};

const char* const readyLine = "onAccountStateReady not available";
} // namespace

TEST_F(PlayerStatusSessionTest, AReplyWithoutActionsConfirmsAndFillsTheAccount)
{
    startRegulator("status.userid=Farm User\nstatus.w6=0x80\nstatus.street=Main 1\nstatus.street2=Back\n");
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
    ASSERT_FALSE(recorded().empty());
    EXPECT_EQ(recorded()[0], "7100 5b31303000"); // "[100"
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
