#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gui/accountrevalidationdialogs.h"
#include "gui/regulatornullconnection.h"
#include "gui/resetpassworddialogs.h"
#include "html/htmlheadlessdialogengine.h"
#include "html/tests/htmltestutil.h"

namespace
{
// The owner of the dialogs under test: keeps the results they post.
class ResultRecorder : public HtmlSignalInterface
{
public:
    bool postSignal(int32_t, void*) override { return true; }
    void postMessage(HtmlSignalMessage**) override {}
    void postDialogSignal(HtmlDialog*, int32_t code) override { results.push_back(code); }
    void postTimerSignal(HtmlTimer*) override {}
    void postMenuSignal(HtmlMenu*) override {}

    std::vector<int32_t> results;
};

// A dialog shown in a headless window, filled and clicked as the user would.
class AccountDialogTest : public testing::Test
{
protected:
    template<class D>
    D& show(std::unique_ptr<D> made)
    {
        dialog = std::move(made);
        EXPECT_TRUE(engine.createWindow(dialog.get(), std::make_unique<HtmlDialogCreateParam>()));
        return static_cast<D&>(*dialog);
    }
    void TearDown() override
    {
        if (dialog)
            engine.destroyDialog(dialog.get());
    }
    int32_t id() const { return static_cast<Dialog&>(*dialog).getDialogId(); }

    htmltest::LogCapture log;
    HtmlHeadlessDialogEngine engine;
    ResultRecorder owner;
    std::unique_ptr<Dialog> dialog;
};

TEST_F(AccountDialogTest, AddressDialogOpensOnTheSmsChoiceAndTheUserMayTakeThePostalCheck)
{
    auto& d = show(std::make_unique<ResetPasswordByAddrDialog>(&owner, "bob", "b@x.test", true, 4213));
    EXPECT_TRUE(d.isSendBySms());
    engine.setItemCheck(id(), "send-to", 1);
    engine.click(id(), "send-to");
    EXPECT_FALSE(d.isSendBySms());
    engine.setItemText(id(), "zip_post", "AB 12");
    engine.setItemText(id(), "address", "1 Road");
    engine.click(id(), "ok");
    EXPECT_EQ(owner.results, std::vector<int32_t>{1});
    EXPECT_FALSE(d.isSendBySms());
    EXPECT_STREQ(d.getPostCode().c_str(), "AB 12");
    EXPECT_STREQ(d.getAddress().c_str(), "1 Road");
}

TEST_F(AccountDialogTest, AddressDialogWithSmsKeepsThePhoneDigits)
{
    auto& d = show(std::make_unique<ResetPasswordByAddrDialog>(&owner, "bob", "b@x.test", true, 4213));
    engine.setItemText(id(), "mobile-phone-country", "32");
    engine.setItemText(id(), "mobile-phone-number", "(12) 345-67");
    engine.click(id(), "ok");
    EXPECT_EQ(owner.results, std::vector<int32_t>{1});
    EXPECT_TRUE(d.isSendBySms());
    EXPECT_STREQ(d.getPhone().c_str(), "321234567");
}

TEST_F(AccountDialogTest, QuestionsDialogTrimsTheAnswersItHandsBack)
{
    std::vector<ChallengeAnswer> records = {ChallengeAnswer(0, "Pet?"), ChallengeAnswer(1, "City?")};
    auto& d = show(std::make_unique<ResetPasswordByQuestionsDialog>(&owner, "carol", "", records, 4215, 0, 0));
    EXPECT_TRUE(records.empty());
    engine.setItemText(id(), "answer1", "  Rex ");
    engine.setItemText(id(), "answer2", "   ");
    engine.click(id(), "ok");
    EXPECT_EQ(owner.results, std::vector<int32_t>{1});
    EXPECT_STREQ(d.getAnswers()[0].answer.c_str(), "Rex");
    EXPECT_STREQ(d.getAnswers()[1].answer.c_str(), "");
    PString title;
    d.resolveVariable(title, "QUESTION2", nullptr);
    EXPECT_STREQ(title.c_str(), "City?");
}

TEST_F(AccountDialogTest, RevalidationChoicesActAsOneAndProceedNamesTheChosenMethod)
{
    auto& d = show(std::make_unique<AccountRevalidationDialog>(&owner, 0x800005B, "alice", 7, "***12", 0));
    engine.setItemCheck(id(), "type-sq", 0);
    engine.click(id(), "type-sq");
    engine.setItemCheck(id(), "type-sms", 0);
    engine.click(id(), "type-sms");
    int32_t sq = 0;
    ASSERT_TRUE(d.itemMessage("type-sq", 2, &sq));
    EXPECT_EQ(sq, -1);
    engine.click(id(), "proceed");
    EXPECT_EQ(owner.results, std::vector<int32_t>{1});
    EXPECT_EQ(d.getChosenMethod(), 2);
    // During a log-in giving up needs no confirmation.
    EXPECT_TRUE(d.confirmCancel());
}

TEST_F(AccountDialogTest, CardDialogHoldsTheConnectionOpenWhileItLivesAndNeverLogsTheNumber)
{
    const int32_t before = RegulatorNullConnection::keepOpenCount;
    auto& d = show(std::make_unique<AccountRevalidationFIDialog>(&owner, "alice", 0x800005F,
                                                                 std::vector<PreviousCard>(3)));
    EXPECT_EQ(RegulatorNullConnection::keepOpenCount, before + 1);
    engine.setItemText(id(), "creditcard", "4111");
    engine.click(id(), "ok");
    EXPECT_EQ(owner.results, std::vector<int32_t>{1});
    EXPECT_STREQ(d.getCardNumber().c_str(), "4111");
    EXPECT_EQ(d.getCards().size(), 3u);
    engine.destroyDialog(dialog.get());
    dialog.reset();
    EXPECT_EQ(RegulatorNullConnection::keepOpenCount, before);
    EXPECT_EQ(log.text().find("4111"), std::string::npos);
}
} // namespace
