// The account requests of the regulator connection over TLS against the farm in a child process,
// logged in through the prompt: each request reaches the farm as its record file shows, and the
// farm's chosen replies end as the client should.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "gui/challengequestionsdialogs.h"
#include "gui/tests/signalrecorder.h"
#include "gui/useraccount.h"
#include "tools/kestrunefarm/tests/farmloginfixture.h"

namespace
{
class AccountRequestEndToEndTest : public FarmLogInFixture
{
protected:
    void TearDown() override
    {
        currentUserAccount.clear();
        FarmLogInFixture::TearDown();
    }
    SignalRecorder recorder;
};
} // namespace

TEST_F(AccountRequestEndToEndTest, ARealMoneyUpdateAcceptedWithAPhoneStoresItAndClearsTheFlag)
{
    startFarm("update.error=344\nupdate.text=phone kept\nupdate.phone=+44 20 7946\nstatus.w2=0x10000\n");
    logIn();
    ASSERT_EQ(module->getUserFlags() & 0x10000, 0x10000u);
    currentUserAccount.email = "current@example.org";
    UserAccount edited = currentUserAccount;
    edited.email = "edited@example.org";
    regulator().updateRealMoneyAccount(recorder, DialogParentReference(), edited, 5, 6, 77, false);
    ASSERT_TRUE(waitFor("-> MSG_390"));
    EXPECT_EQ(module->getUserFlags() & 0x10000, 0u);
    EXPECT_EQ(currentUserAccount.mobilePhone.form, 0);
    const std::string sent = records().back();
    EXPECT_EQ(sent.rfind("389 ", 0), 0u);
    // "current@example.org" in hexadecimal: the snapshot's e-mail, never the edited one.
    EXPECT_NE(sent.find("63757272656e74406578616d706c652e6f7267"), std::string::npos);
    EXPECT_EQ(sent.find("656469746564406578616d706c652e6f7267"), std::string::npos);
}

TEST_F(AccountRequestEndToEndTest, TheQuestionsAreFetchedAnsweredRemovedAndThenChosenAnew)
{
    startFarm("answers.correct.1=0\nanswers.second.1=1\n");
    logIn();
    regulator().rqSetupOrEditChallengeQuestions(recorder, DialogParentReference());
    ASSERT_TRUE(waitUntil([&] { return dialogOpen(ChallengeQuestionsDialog::dialogIdValue); }));

    regulator().rqValidateChallengeAnswers(DialogParentReference(), recorder, {"Rex", "Leeds"});
    regulator().rqValidateChallengeAnswers(DialogParentReference(), recorder, {"Rex", "York"});
    ASSERT_TRUE(waitUntil([&] { return recorder.signals.size() == 2; }));
    EXPECT_EQ(recorder.signals, (std::vector<std::pair<int32_t, uintptr_t>>{{2, 0}, {3, 0}}));
    EXPECT_EQ(farm->log().find("Leeds"), std::string::npos);

    // The account's questions are removed: the next set-up chooses new ones instead of asking the old.
    currentUserAccount.details.challengeQuestion1 = 3;
    currentUserAccount.details.challengeQuestion2 = 9;
    regulator().rqRemoveChallengeQuestions(DialogParentReference());
    ASSERT_TRUE(waitFor("-> MSG_7173"));
    const std::vector<std::string> sent = records();
    ASSERT_GE(sent.size(), 4u);
    EXPECT_EQ(sent[sent.size() - 3], "7170 00000002526578004c6565647300");
    EXPECT_EQ(sent.back(), "7172 ");
    Dialog* first = AppModuleFacade::findDialogById(ChallengeQuestionsDialog::dialogIdValue);
    Dialog* alive = first;
    AppModuleFacade::destroyDialogIfAlive(alive);
    delete first;
    regulator().rqSetupOrEditChallengeQuestions(recorder, DialogParentReference());
    ASSERT_TRUE(waitFor("-> MSG_7139", 2));
    EXPECT_TRUE(dialogOpen(ChallengeQuestionsDialog::dialogIdValue));
    EXPECT_FALSE(dialogOpen(AnswerChallengeQuestionsDialog::dialogIdValue));
}
