// The account requests of the regulator connection (user-info updates, log-in options, password
// reminder, security questions, generic modifications) against the farm's regulator object on a
// local thread: each request reaches the farm as the record file shows it, and each reply the
// farm's settings choose ends as the client should.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/broadcaster.h"
#include "gui/challengequestionsdialogs.h"
#include "gui/msgboxt.h"
#include "gui/tests/currentlocale.h"
#include "gui/tests/recordingengine.h"
#include "gui/tests/signaldialog.h"
#include "gui/tests/signalrecorder.h"
#include "gui/wyxpoker.h"
#include "tools/kestrunefarm/tests/recordedupdate.h"
#include "tools/kestrunefarm/tests/regulatorfarmfixture.h"

namespace
{
// Notes which bits of W2 the observers were told of.
class FlagObserver : public Observer
{
public:
    void onUserFlagsChanged(uint64_t changed) override { told.push_back(changed); }
    std::vector<uint64_t> told;
};

class AccountRequestTest : public RegulatorFarmTest
{
protected:
    void SetUp() override
    {
        RegulatorFarmTest::SetUp();
        lobbyEngine = std::make_unique<RecordingEngine>();
    }
    // The farm's regulator with the [regulatorclient] section given, and the regulator connection
    // of a logged-in user.
    void startRegulator(const std::string& section)
    {
        RegulatorFarmTest::startRegulator(section);
        module->confirmAuth(nullptr, 1, false);
    }
    void TearDown() override
    {
        RegulatorFarmTest::TearDown();
        lobbyEngine.reset();
    }

    // Pumps until the piece is logged count times, then lets the main loop deliver what was posted.
    void waitFor(const std::string& piece, size_t count = 1)
    {
        EXPECT_TRUE(pumpUntil([&] { return log.count(piece) >= count; })) << log.text();
        htmltest::pumpMainLoop();
    }
    // A dialog of that id opened over the lobby; the registry owns it.
    SignalDialog* openSignalDialog(int32_t id)
    {
        auto* dialog = new SignalDialog(id);
        EXPECT_TRUE(openOverLobby(dialog));
        return dialog;
    }
    bool lobbyPosted(const std::string& what)
    {
        for (const std::string& posted : lobbyEngine->posted)
            if (posted == what)
                return true;
        return false;
    }

    std::unique_ptr<RecordingEngine> lobbyEngine;
    SignalRecorder recorder;
};
} // namespace

TEST_F(AccountRequestTest, AnUnchangedAccountSendsTheSnapshotAloneAndHandsTheReplyOn)
{
    startRegulator("");
    module->setUserFlags(0x1234);
    UserAccount copy = currentUserAccount;
    regulator().updateUserAccount(recorder, DialogParentReference(), copy, updateUserEmail, userInfoEmail, 7, 1);
    waitFor("-> MSG_390");
    EXPECT_TRUE(log.has("<- MSG_389"));
    EXPECT_TRUE(log.has("processUpdateUserReply not available"));
    ASSERT_EQ(recorded().size(), 1u);
    const RecordedUpdate update = parseRecordedUpdate(recorded()[0]);
    EXPECT_EQ(update.userId, module->getUserName().c_str());
    ASSERT_EQ(update.items.size(), 1u);
    EXPECT_EQ(update.items[0].first, static_cast<int32_t>(userInfoSnapshot));
    EXPECT_EQ(update.w1, module->getLogInFlags());
    EXPECT_EQ(update.w2, 0x1234u);
    // The handled reply cleared the failure signal: the dialog hears nothing from the session's end.
    EXPECT_TRUE(recorder.signals.empty());
}

TEST_F(AccountRequestTest, AnUpdateDroppedWithTheQueuePostsTheFailureSignal)
{
    startRegulator("close=389\nclose.code=2\nclose.text=gone\n");
    UserAccount copy = currentUserAccount;
    regulator().updateUserAccount(recorder, DialogParentReference(), copy, updateUserEmail, userInfoEmail, 7, 1);
    EXPECT_TRUE(pumpUntil([&] { return !recorder.signals.empty(); }));
    EXPECT_EQ(recorder.signals, (std::vector<std::pair<int32_t, uintptr_t>>{{7, 0}}));
}

TEST_F(AccountRequestTest, ARealMoneyUpdateCarriesTheCurrentEmailAndTheRealMoneyItem)
{
    startRegulator("");
    currentUserAccount.email = "current@example.org";
    UserAccount edited = currentUserAccount;
    edited.email = "edited@example.org";
    edited.firstName = "Ann";
    regulator().updateRealMoneyAccount(recorder, DialogParentReference(), edited, 5, 6, 77, true);
    waitFor("-> MSG_390");
    ASSERT_EQ(recorded().size(), 1u);
    const RecordedUpdate update = parseRecordedUpdate(recorded()[0]);
    ASSERT_GE(update.items.size(), 2u);
    const auto& snapshot = update.items[update.items.size() - 2];
    EXPECT_EQ(snapshot.first, static_cast<int32_t>(userInfoSnapshot));
    EXPECT_TRUE(holds(snapshot.second, "current@example.org"));
    for (const auto& item : update.items)
        EXPECT_FALSE(holds(item.second, "edited@example.org"));
    EXPECT_EQ(update.items.back().first, static_cast<int32_t>(userInfoRealMoneyFlag));
    EXPECT_EQ(update.items.back().second, (std::vector<uint8_t>{0, 0, 0, 1}));
    // Accepted with neither real-money dialog open: the lobby hears of it, the caller's dialog not.
    EXPECT_TRUE(lobbyPosted("( LobbyModule ) Signal: 44"));
    EXPECT_TRUE(recorder.signals.empty());
}

namespace
{
using Signals = std::vector<std::pair<int32_t, uintptr_t>>;

struct RealMoneyCase
{
    const char* name;
    const char* section;
    Signals signals;         // to the open dialog 4241, the session's own
    int32_t boxId;           // a box that opened (0: none looked at)
    bool dialogStays;        // 4241 is still open afterwards
};

class RealMoneyReply : public AccountRequestTest, public ::testing::WithParamInterface<RealMoneyCase>
{
};
} // namespace

TEST_P(RealMoneyReply, EndsAsTheCodeSays)
{
    const RealMoneyCase& c = GetParam();
    startRegulator(c.section);
    SignalDialog* dialog = openSignalDialog(4241);
    regulator().updateRealMoneyAccount(*dialog, DialogParentReference(), currentUserAccount, 5, 6, 77, false);
    waitFor("-> MSG_390");
    if (c.boxId) {
        EXPECT_TRUE(dialogOpen(c.boxId)) << log.text();
    }
    EXPECT_EQ(dialogOpen(4241), c.dialogStays);
    if (c.dialogStays) {
        EXPECT_EQ(dialog->signals, c.signals);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Codes, RealMoneyReply,
    ::testing::Values(RealMoneyCase{"Accepted", "", {{6, 77}}, 0, true},
                      RealMoneyCase{"DocumentsNeeded", "update.error=334\nupdate.text=docs\nupdate.extra=2329\n",
                                    {{259, 0}}, 0, true},
                      RealMoneyCase{"SubCode1002", "update.error=334\nupdate.text=t\nupdate.extra=03ea\n", {{5, 1}},
                                    4339, true},
                      RealMoneyCase{"OneAttemptLeft", "update.error=358\nupdate.text=t\n", {{5, 1}}, 4244, true},
                      RealMoneyCase{"UploadDocuments", "update.error=403\nupdate.text=t\n", {}, 4400, false},
                      RealMoneyCase{"TooManyRequests", "update.error=429\nupdate.text=t\n", {}, 0, false},
                      RealMoneyCase{"Brand", "update.error=461\nupdate.text=t\n", {}, 4251, false},
                      RealMoneyCase{"Exit", "update.error=262\nupdate.text=bye\n", {}, 4257, true},
                      RealMoneyCase{"Other", "update.error=5\nupdate.text=t\n", {{5, 1}}, 0, true}),
    [](const ::testing::TestParamInfo<RealMoneyCase>& info) { return std::string(info.param.name); });

TEST_F(AccountRequestTest, TheAttemptsLeftChooseTheRefusalPage)
{
    startRegulator("update.error=358\nupdate.text=t\nupdate.extra.1=0000\nupdate.extra.2=0003\n");
    for (uint16_t expected : {0, 3, 1}) {
        regulator().updateRealMoneyAccount(recorder, DialogParentReference(), currentUserAccount, 5, 6, 77, false);
        EXPECT_TRUE(pumpUntil([&] { return dialogOpen(4244); }));
        auto* box = dynamic_cast<MsgBoxT<uint16_t>*>(module->findDialogById(4244));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->getValue(), expected);
        Dialog* gone = box;
        AppModuleFacade::destroyDialogIfAlive(gone);
        delete box;
    }
}

TEST_F(AccountRequestTest, AcceptedWithAPhoneStoresItAndClearsTheUnconfirmedFlagOnce)
{
    startRegulator("update.error=344\nupdate.text=t\nupdate.phone=+44 1234\n");
    FlagObserver observer;
    module->setUserFlags(0x10000 | 0x1);
    for (int round = 0; round < 2; ++round) {
        regulator().updateRealMoneyAccount(recorder, DialogParentReference(), currentUserAccount, 5, 6, 77, false);
        EXPECT_TRUE(pumpUntil([&] { return log.count("-> MSG_390") == static_cast<size_t>(round + 1); }));
    }
    EXPECT_EQ(module->getUserFlags(), 0x1u);
    EXPECT_EQ(observer.told, (std::vector<uint64_t>{0x10000}));
    EXPECT_EQ(currentUserAccount.mobilePhone.form, 0);
}

TEST_F(AccountRequestTest, ARefusalThatEndsEarlyIsCaughtAndTheFailureSignalStillGoes)
{
    startRegulator("update.error=334\nupdate.text=t\nupdate.extra=23\n");
    regulator().updateRealMoneyAccount(recorder, DialogParentReference(), currentUserAccount, 5, 6, 77, false);
    EXPECT_TRUE(pumpUntil([&] { return !recorder.signals.empty(); }));
    EXPECT_TRUE(log.count("' in UpdateRealMoneyAccountSession::processMessage(0x186)") > 0) << log.text();
    EXPECT_EQ(recorder.signals, (Signals{{5, 0}}));
}

TEST_F(AccountRequestTest, AGenericModificationSendsItsBodyAndReportsAnError)
{
    startRegulator("stopprompt.error=3\nstopprompt.text=not now\n");
    regulator().rqStopChallengeQuestionsPrompt(DialogParentReference());
    waitFor("MSG_replyMsgId error 3 'not now'");
    regulator().rqCancelChallengeQuestionsPrompt(DialogParentReference());
    waitFor("-> MSG_replyMsgId", 2);
    EXPECT_EQ(log.count("<- MSG_msgId"), 2u);
    EXPECT_EQ(recorded(), (std::vector<std::string>{"7174 00", "7176 "}));

    CommMsgBody body;
    body.composeBOOL(true);
    regulator().genericModifyAccount(DialogParentReference(), 7174, 9999, body);
    EXPECT_EQ(body._size(), 0u);
    waitFor("unexpected GenericModifyAccountSession message 0x1c07");
}

TEST_F(AccountRequestTest, TheLogInOptionsSendOnlyThePasswordOptionAndStoreIt)
{
    startRegulator("");
    FlagObserver observer;
    regulator().setLoginOptions(DialogParentReference(), 0x2, 0x1);
    EXPECT_FALSE(regulator().isRegistered());

    regulator().setLoginOptions(DialogParentReference(), 0x2, 0x3);
    waitFor("-> MSG_390");
    ASSERT_EQ(recorded().size(), 1u);
    const RecordedUpdate update = parseRecordedUpdate(recorded()[0]);
    ASSERT_EQ(update.items.size(), 1u);
    EXPECT_EQ(update.items[0].first, static_cast<int32_t>(userInfoLoginOptions));
    EXPECT_EQ(update.items[0].second, (std::vector<uint8_t>{0}));
    EXPECT_EQ(module->getUserFlags() & 0x800000000ull, 0x800000000ull);
    EXPECT_EQ(observer.told, (std::vector<uint64_t>{0x800000000ull}));
}

TEST_F(AccountRequestTest, ALogInOptionsRefusal429ClosesTheRealMoneyDialogsWithoutAReport)
{
    startRegulator("update.error=429\nupdate.text=later\n");
    openSignalDialog(4241);
    openSignalDialog(4242);
    const size_t before = openDialogs();
    regulator().setLoginOptions(DialogParentReference(), 0, 0x2);
    waitFor("MSG_390 error 429 'later'");
    EXPECT_FALSE(dialogOpen(4241));
    EXPECT_FALSE(dialogOpen(4242));
    EXPECT_EQ(openDialogs(), before - 2);
}

TEST_F(AccountRequestTest, TheQuestionListOpensTheDialogThatFitsTheAccount)
{
    startRegulator("questions.list.2=3:Your first pet?;9:Your town?\n");
    CurrentLocale locale(4);
    regulator().rqSetupOrEditChallengeQuestions(recorder, DialogParentReference());
    waitFor("-> MSG_7139");
    EXPECT_TRUE(log.has("<- MSG_7138 - 4"));
    auto* setup = dynamic_cast<ChallengeQuestionsDialog*>(module->findDialogById(4550));
    ASSERT_NE(setup, nullptr);
    EXPECT_TRUE(setup->getQuestions().empty());
    EXPECT_TRUE(setup->isSetupMode());

    currentUserAccount.details.challengeQuestion1 = 3;
    currentUserAccount.details.challengeQuestion2 = 9;
    regulator().rqSetupOrEditChallengeQuestions(recorder, DialogParentReference());
    EXPECT_TRUE(pumpUntil([&] { return dialogOpen(4551); }));
    auto* answer = dynamic_cast<AnswerChallengeQuestionsDialog*>(module->findDialogById(4551));
    ASSERT_NE(answer, nullptr);
    ASSERT_EQ(answer->getQuestions().size(), 2u);
    EXPECT_EQ(answer->getQuestions()[1].id, 9u);
    EXPECT_EQ(answer->getQuestions()[1].text, PString("Your town?"));
    EXPECT_EQ(recorded(), (std::vector<std::string>{"7138 00000004", "7138 00000004"}));
}

TEST_F(AccountRequestTest, AQuestionListThatOverRunsItsCountIsCaughtAndOpensNothing)
{
    startRegulator("questions.count=5\nquestions.list=1:a\n");
    regulator().rqSetupOrEditChallengeQuestions(recorder, DialogParentReference());
    EXPECT_TRUE(pumpUntil([&] { return log.count("' in ChallengeQuestionsSession::processMessage(0x1be3)") > 0; }));
    EXPECT_FALSE(dialogOpen(4550));
}

namespace
{
struct VerdictCase
{
    const char* name;
    const char* section;
    int32_t signal;
};
class AnswerVerdict : public AccountRequestTest, public ::testing::WithParamInterface<VerdictCase>
{
};
} // namespace

TEST_P(AnswerVerdict, ReachesTheAnswerDialog)
{
    startRegulator(GetParam().section);
    regulator().rqValidateChallengeAnswers(DialogParentReference(), recorder, {"Rex", " old town "});
    waitFor("-> MSG_7171");
    EXPECT_EQ(recorder.signals, (Signals{{GetParam().signal, 0}}));
    // The answers travel in the request only.
    EXPECT_EQ(recorded(), (std::vector<std::string>{"7170 0000000252657800206f6c6420746f776e2000"}));
    EXPECT_EQ(log.text().find("Rex"), std::string::npos);
    EXPECT_EQ(log.text().find("old town"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Verdicts, AnswerVerdict,
                         ::testing::Values(VerdictCase{"Right", "answers.correct=1\n", 1},
                                           VerdictCase{"Wrong", "answers.second=1\n", 2},
                                           VerdictCase{"TooManyAttempts", "", 3}),
                         [](const ::testing::TestParamInfo<VerdictCase>& info) { return std::string(info.param.name); });

TEST_F(AccountRequestTest, AfterTheRemovalTheNextSetUpOpensTheQuestionsDialog)
{
    startRegulator("");
    currentUserAccount.details.challengeQuestion1 = 3;
    currentUserAccount.details.challengeQuestion2 = 9;
    regulator().rqRemoveChallengeQuestions(DialogParentReference());
    waitFor("-> MSG_7173");
    EXPECT_FALSE(hasSecurityQuestions(currentUserAccount));
    regulator().rqSetupOrEditChallengeQuestions(recorder, DialogParentReference());
    EXPECT_TRUE(pumpUntil([&] { return dialogOpen(4550); }));
    EXPECT_FALSE(dialogOpen(4551));
}

TEST_F(AccountRequestTest, TheReminderSendsItsFlagAndShowsARefusal)
{
    startRegulator("reminder.error=7\nreminder.text=no\n");
    regulator().rqTurnOffPwdReminder(recorder, DialogParentReference(), true);
    waitFor("MSG_7169 error 7 'no'");
    EXPECT_EQ(recorded(), (std::vector<std::string>{"7168 01"}));
}
