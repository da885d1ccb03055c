// The account updates, the log-in options, the password reminder, the generic modifications and the
// leader-board switch of the regulator connection over TLS against the farm in a child process,
// logged in through the prompt: the bytes the farm recorded and what each reply leads to.
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "gui/broadcaster.h"
#include "gui/msgboxt.h"
#include "gui/tests/signaldialog.h"
#include "gui/tests/signalrecorder.h"
#include "gui/useraccount.h"
#include "gui/userinfoupdate.h"
#include "tools/kestrunefarm/tests/farmloginfixture.h"
#include "tools/kestrunefarm/tests/recordedupdate.h"
#include "tools/kestrunefarm/tests/wirebytes.h"

namespace
{
using Signals = std::vector<std::pair<int32_t, uintptr_t>>;

// The report of the log-in options with its two parts and their variables, names in mixed case.
constexpr const char* logInOptionsHelp =
    "<MAGIC.ACCOUNT.LOGIN-OPTIONS.REPORT>[<SPELL.INSTALL>|<SPELL.password>]</MAGIC.ACCOUNT.LOGIN-OPTIONS.REPORT>"
    "<MAGIC.ACCOUNT.LOGIN-OPTIONS.REPORT.INSTALL>install <SPELL.Install.Result><SPELL.INSTALL.ERROR>"
    "</MAGIC.ACCOUNT.LOGIN-OPTIONS.REPORT.INSTALL>"
    "<MAGIC.ACCOUNT.LOGIN-OPTIONS.REPORT.PASSWORD>password <SPELL.PASSWORD.RESULT><SPELL.password.error>"
    "</MAGIC.ACCOUNT.LOGIN-OPTIONS.REPORT.PASSWORD>";

// The status's words W1 and W2, sent back with every update.
constexpr uint32_t statusW1 = 0x100;
constexpr uint64_t statusW2 = 0x4;
constexpr uint64_t passwordOptionBit = 0x800000000ull; // bit 35 of W2
constexpr uint64_t noLeaderBoardBit = 0x40;            // of W7

// Notes the changed bits the observers were told of, W2's and W7's.
class WordObserver : public Observer
{
public:
    void onUserFlagsChanged(uint64_t changed) override { userFlags.push_back(changed); }
    void onMailFlagsChanged(uint64_t changed) override { mailFlags.push_back(changed); }
    std::vector<uint64_t> userFlags;
    std::vector<uint64_t> mailFlags;
};

class AccountUpdatesEndToEndTest : public FarmLogInFixture
{
protected:
    void TearDown() override
    {
        currentUserAccount.clear();
        FarmLogInFixture::TearDown();
    }

    // The farm with the keys (the status words W1 and W2 set first), the log-in options' report in
    // the help template, then the log-in through the prompt.
    void startLoggedIn(const std::string& keys)
    {
        std::ofstream(resources() + "/help.html") << logInOptionsHelp;
        startFarm("status.w1=" + std::to_string(statusW1) + "\nstatus.w2=" + std::to_string(statusW2) + "\n" + keys);
        ASSERT_FALSE(HasFatalFailure());
        logIn();
        // What the status itself changed is not looked at.
        words.userFlags.clear();
        words.mailFlags.clear();
    }

    // The record of a 389 with the one item and the words W1 and W2 as they were sent.
    static std::string oneItemUpdate(uint32_t bit, bool value, uint64_t w2)
    {
        CommMsgBody item;
        item.composeBOOL(value);
        return "389 " + WireBytes().str(farmUser).u32(1).u32(bit).body(item).u32(statusW1).u64(w2).hexText();
    }

    // A dialog of that id opened under the parent (the lobby's when empty); the registry owns it.
    SignalDialog* openSignalDialog(int32_t id, const DialogParentReference& parent = DialogParentReference())
    {
        auto* dialog = new SignalDialog(id);
        EXPECT_TRUE(module->openDialog(dialog, parent, 1, 0, nullptr, 1, HtmlDialogCreateParam::defaultPlacement));
        return dialog;
    }
    void closeDialog(int32_t id)
    {
        Dialog* dialog = AppModuleFacade::findDialogById(id);
        ASSERT_NE(dialog, nullptr) << id;
        Dialog* alive = dialog;
        AppModuleFacade::destroyDialogIfAlive(alive);
        delete dialog;
    }
    // A box showed the text.
    bool reported(const std::string& text) { return log->count("shown: text '" + text + "', ") > 0; }

    SignalRecorder recorder;
    WordObserver words;
};
} // namespace

TEST_F(AccountUpdatesEndToEndTest, UpdatesLogInOptionsReminderAndModificationsReachTheFarmAndEndAsTheirRepliesSay)
{
    startLoggedIn("update.error.3=5\nupdate.text.3=bad & worse\nupdate.error.4=429\nupdate.text.4=later\n"
                  "reminder.error=7\nreminder.text=not now\n");
    const size_t statusRecords = records().size();

    // An unchanged account still sends its snapshot; the reply goes on to the lobby's handler.
    UserAccount copy = currentUserAccount;
    regulator().updateUserAccount(recorder, DialogParentReference(), copy, updateUserEmail, userInfoEmail, 7, 1);
    ASSERT_TRUE(waitFor("processUpdateUserReply not available")) << farm->log();
    const RecordedUpdate unchanged = parseRecordedUpdate(records().back());
    EXPECT_EQ(unchanged.userId, farmUser);
    ASSERT_EQ(unchanged.items.size(), 1u);
    EXPECT_EQ(unchanged.items[0].first, static_cast<int32_t>(userInfoSnapshot));
    EXPECT_EQ(unchanged.w1, statusW1);
    EXPECT_EQ(unchanged.w2, statusW2);
    EXPECT_TRUE(recorder.signals.empty());

    // Without the password option in the mask nothing goes out; with it on, BOOL false and bit 35.
    regulator().setLoginOptions(DialogParentReference(), 0x2, 0x1);
    regulator().setLoginOptions(DialogParentReference(), 0x2, 0x3);
    ASSERT_TRUE(waitUntil([&] { return reported("[install TXTCLI_Saved|password TXTCLI_Saved]"); })) << log->text();
    EXPECT_EQ(records().back(), oneItemUpdate(userInfoLoginOptions, false, statusW2));
    EXPECT_EQ(module->getUserFlags(), statusW2 | passwordOptionBit);
    EXPECT_EQ(words.userFlags, std::vector<uint64_t>{passwordOptionBit});

    // Refused: the installation part still reads as saved, the error (escaped) goes to the password.
    regulator().setLoginOptions(DialogParentReference(), 0, 0x3);
    ASSERT_TRUE(waitUntil([&] { return reported("[install TXTCLI_Saved|password bad &amp; worse]"); }))
        << log->text();
    EXPECT_EQ(records().back(), oneItemUpdate(userInfoLoginOptions, true, statusW2 | passwordOptionBit));
    EXPECT_EQ(module->getUserFlags(), statusW2 | passwordOptionBit);

    // 429 closes both real-money dialogs and reports nothing.
    openSignalDialog(4241);
    openSignalDialog(4242);
    regulator().setLoginOptions(DialogParentReference(), 0, 0x2);
    ASSERT_TRUE(waitFor("MSG_390 error 429 'later'"));
    EXPECT_FALSE(dialogOpen(4241));
    EXPECT_FALSE(dialogOpen(4242));
    EXPECT_FALSE(reported("later"));

    regulator().rqTurnOffPwdReminder(recorder, DialogParentReference(), true);
    ASSERT_TRUE(waitUntil([&] { return reported("not now"); })) << log->text();

    regulator().rqStopChallengeQuestionsPrompt(DialogParentReference());
    regulator().rqCancelChallengeQuestionsPrompt(DialogParentReference());
    ASSERT_TRUE(waitFor("-> MSG_replyMsgId", 2));
    // A modification answered with another number than it waits for.
    CommMsgBody body;
    body.composeBOOL(true);
    regulator().genericModifyAccount(DialogParentReference(), 7174, 9999, body);
    ASSERT_TRUE(waitFor("unexpected GenericModifyAccountSession message 0x1c07"));
    EXPECT_EQ(log->count("<- MSG_msgId"), 3u);

    const std::vector<std::string> all = records();
    ASSERT_EQ(all.size(), statusRecords + 8) << farm->log();
    EXPECT_EQ(std::vector<std::string>(all.end() - 4, all.end()),
              (std::vector<std::string>{"7168 01", "7174 00", "7176 ", "7174 01"}));
}

TEST_F(AccountUpdatesEndToEndTest, RealMoneyRefusalsShowTheAttemptsLeftAndTheDocumentsNotice)
{
    startLoggedIn("update.error=358\nupdate.text=wrong number\nupdate.extra.1=0003\n"
                  "update.error.3=334\nupdate.text.3=documents needed\nupdate.extra.3=2329\n");
    SignalDialog* dialog = openSignalDialog(4241);
    // With the attempts left, then without them (one attempt).
    for (uint16_t attempts : {3, 1}) {
        regulator().updateRealMoneyAccount(*dialog, DialogParentReference(), currentUserAccount, 5, 6, 77, false);
        ASSERT_TRUE(waitUntil([&] { return dialogOpen(4244); })) << log->text() << farm->log();
        auto* box = dynamic_cast<MsgBoxT<uint16_t>*>(AppModuleFacade::findDialogById(4244));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->getValue(), attempts);
        closeDialog(4244);
    }
    EXPECT_EQ(dialog->signals, (Signals{{5, 1}, {5, 1}}));

    // 334 with sub-code 9001: the documents signal, no error signal, the text without parent.
    regulator().updateRealMoneyAccount(*dialog, DialogParentReference(), currentUserAccount, 5, 6, 77, false);
    ASSERT_TRUE(waitUntil([&] { return reported("documents needed"); })) << log->text();
    EXPECT_EQ(dialog->signals, (Signals{{5, 1}, {5, 1}, {259, 0}}));
}

TEST_F(AccountUpdatesEndToEndTest, AnAcceptedUpdateAskingToReconnectReopensItsDialogWithoutParentAndChecksAgain)
{
    startLoggedIn("update.reconnect=1\n");
    SignalDialog* window = openSignalDialog(4600);
    SignalDialog* own = openSignalDialog(4241, window->getParentReference());
    ASSERT_EQ(module->getDialogParent(own), window->getParentReference());

    regulator().updateRealMoneyAccount(*own, DialogParentReference(), currentUserAccount, 5, 6, 77, false);
    ASSERT_TRUE(waitFor("reconnectAll")) << log->text();
    ASSERT_TRUE(waitUntil([&] { return log->count("-> MSG_7101") == 2 && regulator().isPlayerStatusConfirmed(); }))
        << log->text() << farm->log();
    EXPECT_EQ(AppModuleFacade::findDialogById(4241), own) << "the same dialog, opened again";
    EXPECT_FALSE(module->getDialogParent(own) == window->getParentReference());
    EXPECT_EQ(own->signals, (Signals{{6, 77}}));
    const std::vector<std::string> all = records();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].rfind("389 ", 0), 0u);
    EXPECT_EQ(all[2], statusRequestRecord());
}

TEST_F(AccountUpdatesEndToEndTest, TheLeaderBoardSwitchSetsAndClearsBit6OfTheStatusW7)
{
    constexpr uint64_t statusW7 = 0x1001;
    startLoggedIn("status.w7=" + std::to_string(statusW7) + "\nupdate.error.3=7\nupdate.text.3=no change\n");
    ASSERT_EQ(module->getMailFlags(), statusW7);
    const struct
    {
        bool show;
        uint64_t w7;
        std::vector<uint64_t> told;
    } steps[] = {
        {false, statusW7 | noLeaderBoardBit, {noLeaderBoardBit}},
        {true, statusW7, {noLeaderBoardBit, noLeaderBoardBit}},
        {false, statusW7, {noLeaderBoardBit, noLeaderBoardBit}}, // refused: nothing changes
    };
    size_t replies = 0;
    for (const auto& step : steps) {
        regulator().setPriv3NoLeaderBoard(DialogParentReference(), step.show);
        ASSERT_TRUE(waitFor("-> MSG_390", ++replies)) << farm->log();
        EXPECT_EQ(records().back(), oneItemUpdate(userInfoNoLeaderBoard, step.show, statusW2));
        EXPECT_EQ(module->getMailFlags(), step.w7) << step.show;
        EXPECT_EQ(words.mailFlags, step.told);
    }
    EXPECT_TRUE(waitUntil([&] { return reported("no change"); }));
    // The contact preferences follow the word: bit 0 of W7 stops the poker mail.
    EXPECT_EQ(module->getUserIniInt("User", "mailInPoker", -1), 0);
}

TEST_F(AccountUpdatesEndToEndTest, RefusalCode262ShowsTheExitMessageWhoseAnswerEndsTheApplication)
{
    startLoggedIn("update.error=262\nupdate.text=account closed\n");
    SignalDialog* dialog = openSignalDialog(4241);
    regulator().updateRealMoneyAccount(*dialog, DialogParentReference(), currentUserAccount, 5, 6, 77, false);
    ASSERT_TRUE(waitUntil([&] { return dialogOpen(AppModule::exitMessageDialogId); })) << log->text();
    EXPECT_EQ(log->count("Headless dialog 4257 (MSGBOX) shown: text 'account closed', "), 1u) << log->text();
    EXPECT_TRUE(dialog->signals.empty());
    testing::FLAGS_gtest_death_test_style = "fast";
    EXPECT_EXIT(
        {
            engine().press(AppModule::exitMessageDialogId, 1, true);
            htmltest::pumpMainLoop();
        },
        testing::ExitedWithCode(62), "");
}
