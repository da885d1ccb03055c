#include <string>
#include <vector>

#include "gui/accountrevalidationdialogs.h"
#include "gui/msgbox.h"
#include "gui/passwordresetparam.h"
#include "gui/resetpassworddialogs.h"
#include "gui/secondfactordialogs.h"
#include "gui/sitetablesettings.h"
#include "gui/tests/authreportstestutil.h"
#include "gui/tests/closebodies.h"

using namespace closebody;

namespace
{
// One close of the server: what the user sees (lines of the headless engine and of the log), how
// the connection closes, and whether it connects again.
struct CloseCodeCase
{
    const char* name;
    int32_t code;
    const char* message;
    Body body;
    std::vector<std::string> lines;
    AuthReportsTest::Closes closes;
    size_t connects;
};

class CloseCodeReport : public AuthReportsTest, public testing::WithParamInterface<CloseCodeCase>
{
protected:
    void SetUp() override
    {
        AuthReportsTest::SetUp();
        ASSERT_TRUE(SiteTableSettings::set("site2name", "Two.site"));
        ASSERT_TRUE(SiteTableSettings::set("site3name", "Three.site"));
    }
    void TearDown() override
    {
        AuthReportsTest::TearDown();
        SiteTableSettings::reset();
    }

    I18nTextsInstaller formats{{
        {0, "TXTCLI_You_will_then_be_able_to_play__ELL", 0, "play at <%0>"},
        {0, "TXTCLI_If_you_have_any_questionsX_ple_ELL_7", 0, "Ask\nus"},
        {0, "TXTCLI_Due_to_local_regulatory_requir_ELL", 0, "Only on %0"},
    }};
};

const std::string blocked = "TXTCLI_This_functionality_is_blocked__ELL";
}

TEST_P(CloseCodeReport, ShowsWhatTheCodeMeansAndClosesOrGoesOn)
{
    const CloseCodeCase& c = GetParam();
    const std::unique_ptr<CommMsgBody> body = make(c.body);
    closeWith(c.code, c.message, body.get());
    for (const std::string& line : c.lines)
        EXPECT_GT(log.count(line), 0u) << line << "\n" << log.text();
    EXPECT_EQ(connection->closes, c.closes);
    EXPECT_EQ(connects(), c.connects);
    if (c.lines.empty()) {
        EXPECT_EQ(log.count("(MSGBOX"), 0u) << log.text();
    }
}

INSTANTIATE_TEST_SUITE_P(
    , CloseCodeReport,
    testing::Values(
        CloseCodeCase{"EmptyCode1ClosesWithoutAMessage", 1, "", nullptr, {}, {{1, ""}}, 0},
        CloseCodeCase{"Code1WithAMessageShowsIt", 1, "Bye", nullptr, {AuthReportsTest::appMessage("Bye")},
                      {{1, "Bye"}}, 0},
        CloseCodeCase{"Code2WithoutABodyShowsTheMessage", 2, "Refused", nullptr,
                      {AuthReportsTest::appMessage("Refused")}, {{2, "Refused"}}, 0},
        CloseCodeCase{"Code2SubCodeTextReplacesTheMessage", 2, "Refused", sub(4),
                      {AuthReportsTest::appMessage("TXTCLI_You_are_already_logged_in_from_ELL")}, {{2, "Refused"}}, 0},
        CloseCodeCase{"Code2SubCode9IsTranslated", 2, "Refused", sub(9, text("IT")),
                      {"template server not available: error 1003 of category 1"}, {{2, "Refused"}}, 0},
        CloseCodeCase{"Code2SubCode10ShowsTheRegulatoryNoticeOnce", 2, "Refused", sub(10),
                      {AuthReportsTest::appMessage("TXTCLI_Due_to_regulatory_requirements_ELL "
                                                   "TXTCLI_To_continue_playingX_you_must__ELL play at "
                                                   "&lt;Two.site&gt;\nAsk<br>us",
                                                   16, 4126)},
                      {{2, "Refused"}}, 0},
        CloseCodeCase{"Code2SubCode11ShowsTheAccountNotice", 2, "Refused", sub(11),
                      {AuthReportsTest::appMessage("TXTCLI_Your_Kestrune_account_has_be_ELL_2", 16, 4125)},
                      {{2, "Refused"}}, 0},
        CloseCodeCase{"Code2SubCode12MovesTheAccount", 2, "Refused", sub(12, one(0x80)),
                      {"updateToLicense not available: 128"}, {{2, "Refused"}}, 0},
        CloseCodeCase{"Code2SubCode13ElsewhereIsALocalNotice", 2, "Refused", sub(13),
                      {AuthReportsTest::appMessage("Only on Three.site")}, {{2, "Refused"}}, 0},
        CloseCodeCase{"Code2SubCode16OnThisSiteReconnectsTheLobby", 2, "Refused", sub(16),
                      {"onForeignAuthConnection not available"}, {{2, "Refused"}}, 0},
        CloseCodeCase{"Code2SubCode2OpensTheCredentialsDialog", 2, "Refused", sub(2),
                      {AuthReportsTest::shown(4111, "USER-AUTH-ERROR")}, {}, 0},
        CloseCodeCase{"Code2SubCode21AsksToTransfer", 2, "Refused", sub(21),
                      {"User logged in on different device",
                       AuthReportsTest::box(4129, "MSGBOX", "TXTCLI_You_already_have_an_active_pok_ELL",
                                            "TXTCLI_Transfer_Poker_Session",
                                            "256:TXTCLI_Transfer,257:TXTCLI_DonXt_transfer", 32)},
                      {}, 0},
        CloseCodeCase{"Code2SubCode22TransfersAtOnce", 2, "Refused", sub(22), {"Transfer user poker session"}, {}, 1},
        CloseCodeCase{"Code13AsksForThePin", 13, "", nullptr, {AuthReportsTest::shown(4109, "PIN")}, {}, 0},
        CloseCodeCase{"Code14AsksForThePinAgain", 14, "", nullptr, {AuthReportsTest::shown(4109, "PIN")}, {}, 0},
        CloseCodeCase{"Code21LogsInAgainWithoutAPin", 21, "", nullptr, {"setAuthPin"}, {}, 1},
        CloseCodeCase{"Code3841TakesTheCorrectedUserName", 3841, "Bob", userNameHint(2, "bob2"),
                      {"setAuthUserName"}, {}, 1},
        CloseCodeCase{"Code3846IsTheBlockedFunctionality", 3846, "Not here", nullptr,
                      {AuthReportsTest::appMessage("Not here", 16, 0x8000064)}, {{3846, "Not here"}}, 0},
        CloseCodeCase{"Code3847ShowsTheMessage", 3847, "Read this", nullptr,
                      {AuthReportsTest::appMessage("Read this")}, {{3847, "Read this"}}, 0},
        CloseCodeCase{"Code3848StartsTheCashierEntry", 3848, "", nullptr,
                      {"the lobby's handling of log-in refusal 3848 not available"}, {}, 0},
        CloseCodeCase{"Code3849AsksForTheDateOfBirth", 3849, "", nullptr,
                      {AuthReportsTest::shown(4110, "DATE-OF-BIRTH")}, {}, 0},
        CloseCodeCase{"Code3850AsksForTheDateOfBirthAgain", 3850, "", nullptr,
                      {AuthReportsTest::shown(4110, "DATE-OF-BIRTH")}, {}, 0},
        CloseCodeCase{"Code3851IsTheExhaustedNotice", 3851, "Spent", nullptr,
                      {AuthReportsTest::appMessage("TXTCLI_Please_note_that_you_have_exha_ELL")}, {{3851, "Spent"}},
                      0},
        CloseCodeCase{"Code3852WithoutMigrationShowsItsText", 3852, "No", flag(true),
                      {AuthReportsTest::appMessage("TXTCLI_We_are_sorryX_we_do_not_offer__ELL_1")}, {{3852, "No"}}, 0},
        CloseCodeCase{"Code3852NotOffered", 3852, "No", flag(false),
                      {AuthReportsTest::appMessage("TXTCLI_We_are_sorryX_we_do_not_offer__ELL")}, {{3852, "No"}}, 0},
        CloseCodeCase{"Code3861ShowsTheMessage", 3861, "Stop", nullptr, {AuthReportsTest::appMessage("Stop")},
                      {{3861, "Stop"}}, 0},
        CloseCodeCase{"Code3862BlocksAndReconnectsTheLobby", 3862, "Other", nullptr,
                      {AuthReportsTest::appMessage(blocked, 16, 0x8000064), "onForeignAuthConnection not available"},
                      {{3862, "Other"}}, 0},
        CloseCodeCase{"Code3863WithABodyIsTranslated", 3863, "Raw", two(7, 2),
                      {"template server not available: error 7 of category 2"}, {{3863, "Raw"}}, 0},
        CloseCodeCase{"Code3863WithOneNumberTakesCategoryOne", 3863, "Raw", one(7),
                      {"template server not available: error 7 of category 1"}, {{3863, "Raw"}}, 0},
        CloseCodeCase{"Code3863WithoutABodyShowsTheMessage", 3863, "Raw", nullptr,
                      {AuthReportsTest::appMessage("Raw")}, {{3863, "Raw"}}, 0},
        CloseCodeCase{"Code3864AsksForTheUpgrade", 3864, "Old", nullptr, {AuthReportsTest::shown(4260, "MSGBOX")},
                      {{3864, "Old"}}, 0},
        CloseCodeCase{"Code3865IsTheGuestNotice", 3865, "Guest", nullptr,
                      {AuthReportsTest::box(4103, "GUEST-MESSAGE-FEATURE-NOT-AVAILABLE",
                                            "TXTCLI_The_feature_you_have_requested_ELL_1", "", "", 0)},
                      {{0, ""}}, 0},
        CloseCodeCase{"Code3866TellsTheGuestLimit", 3866, "Guest", one(3),
                      {AuthReportsTest::shown(4103, "GUEST-MESSAGE-FEATURE-NOT-AVAILABLE") +
                       ": text 'TXTCLI_SorryX_guest_accounts_are_limi_ELL"},
                      {{0, ""}}, 0},
        CloseCodeCase{"Code3866WithoutABodyIsTheGeneralGuestNotice", 3866, "Guest", nullptr,
                      {AuthReportsTest::box(4103, "GUEST-MESSAGE-FEATURE-NOT-AVAILABLE",
                                            "TXTCLI_The_feature_you_have_requested_ELL_1", "", "", 0)},
                      {{0, ""}}, 0},
        CloseCodeCase{"Code3867WaitsForTheLocation", 3867, "Where", nullptr,
                      {"confirmAuth 4 0", "showLocationPending not available"}, {{3867, "Where"}}, 0},
        CloseCodeCase{"Code3868IsALocationError", 3868, "Where", nullptr,
                      {"confirmAuth 1 0", "showLocationError not available"}, {{3868, "Where"}}, 0},
        CloseCodeCase{"Code3873IsALocationError", 3873, "Where", nullptr,
                      {"confirmAuth 1 0", "showLocationError not available"}, {{3873, "Where"}}, 0},
        CloseCodeCase{"Code3874IsALocationError", 3874, "Where", nullptr, {"showLocationError not available"},
                      {{3874, "Where"}}, 0},
        CloseCodeCase{"Code3875IsALocationError", 3875, "Where", nullptr, {"showLocationError not available"},
                      {{3875, "Where"}}, 0},
        CloseCodeCase{"Code3869AsksTheAccountsQuestions", 3869, "Prove", nullptr, {AuthReportsTest::regulatorRequest},
                      {}, 0},
        CloseCodeCase{"Code3872AsksForARevalidation", 3872, "Prove", nullptr, {AuthReportsTest::regulatorRequest},
                      {{0, ""}}, 0},
        CloseCodeCase{"Code3877ClosesWithoutAMessage", 3877, "Quiet", nullptr, {}, {{3877, "Quiet"}}, 0},
        CloseCodeCase{"OtherCodeShowsTheMessage", 4001, "Odd", nullptr, {AuthReportsTest::appMessage("Odd")},
                      {{4001, "Odd"}}, 0},
        CloseCodeCase{"OtherCodeWithoutAMessageShowsNothing", 4001, "", nullptr, {}, {{4001, ""}}, 0}),
    [](const testing::TestParamInfo<CloseCodeCase>& info) { return std::string(info.param.name); });

namespace
{
// A parent that refuses its first children a window.
class RefusingParent : public DialogParent
{
public:
    explicit RefusingParent(int refusals_) : refusals(refusals_) {}
    std::unique_ptr<HtmlDialogCreateParam> createChildParam(int32_t firstOption, int32_t showMode, bool flag,
                                                            const void* opaque, const int32_t& placement) override
    {
        if (refusals-- > 0)
            return nullptr;
        return DialogParent::createChildParam(firstOption, showMode, flag, opaque, placement);
    }

private:
    int refusals;
};
}

TEST_F(AuthReportsTest, TransferQuestionAlreadyOpenComesToTheFrontAndKeepsTheConnection)
{
    const std::unique_ptr<CommMsgBody> body = make(sub(21));
    closeWith(2, "Twice", body.get());
    closeWith(2, "Twice", body.get());
    EXPECT_EQ(log.count(shown(4129, "MSGBOX")), 1u);
    EXPECT_EQ(log.count("Headless dialog 4129 (MSGBOX) to front"), 1u) << log.text();
    EXPECT_EQ(log.count("User logged in on different device"), 2u);
    EXPECT_TRUE(connection->closes.empty());
}

TEST_F(AuthReportsTest, TransferWaitStaysOpenPastItsCloseUntilTheNextClose)
{
    const std::unique_ptr<CommMsgBody> body = make(sub(23));
    closeWith(2, "Moving", body.get());
    EXPECT_TRUE(log.has(box(4130, "WAIT", "TXTCLI_Please_waitX_This_might_take_a_ELL",
                            "TXTCLI_Transferring_Poker_Session", "", 0)))
        << log.text();
    EXPECT_TRUE(log.has("Transfer user poker session"));
    EXPECT_TRUE(module->getInstanceModeFlag());
    EXPECT_EQ(connects(), 1u);
    EXPECT_TRUE(isOpen(4130));
    EXPECT_TRUE(connection->closes.empty());

    closeWith(3877, "Later");
    EXPECT_FALSE(isOpen(4130));
    EXPECT_EQ(connection->closes, (Closes{{3877, "Later"}}));
}

TEST_F(AuthReportsTest, RegulatoryNoticeStillOpenComesToTheFrontAndBothClosesClose)
{
    const std::unique_ptr<CommMsgBody> body = make(sub(10));
    closeWith(2, "First", body.get());
    closeWith(2, "Second", body.get());
    // The long notice takes the large box.
    EXPECT_EQ(log.count(shown(4126, "MSGBOX-L")), 1u) << log.text();
    EXPECT_EQ(log.count("Headless dialog 4126 (MSGBOX-L) to front"), 1u);
    EXPECT_EQ(connection->closes, (Closes{{2, "First"}, {2, "Second"}}));
}

TEST_F(AuthReportsTest, CredentialsDialogThatCannotOpenLeavesTheServersMessage)
{
    RefusingParent refusing(1);
    connection->parent = DialogParentReference(&refusing);
    const std::unique_ptr<CommMsgBody> body = make(sub(2));
    closeWith(2, "Wrong password", body.get());
    EXPECT_FALSE(isOpen(4111));
    EXPECT_TRUE(log.has(appMessage("Wrong password"))) << log.text();
    EXPECT_EQ(connection->closes, (Closes{{2, "Wrong password"}}));
}

TEST_F(AuthReportsTest, RefusedPasswordForgetsTheCredentialsAndTheUserName)
{
    const std::unique_ptr<CommMsgBody> body = make(sub(2));
    closeWith(2, "", body.get());
    EXPECT_TRUE(log.has("clearAuth"));
    EXPECT_STREQ(module->getUserName().c_str(), "");
    EXPECT_TRUE(isOpen(4111));
}

TEST_F(AuthReportsTest, PinIsRequiredFromCode13UntilCode21)
{
    closeWith(13, "");
    EXPECT_NE(module->getLogInFlags() & AppModule::logInFlagPin, 0u);
    engine().click(4109, "cancel");
    htmltest::pumpMainLoop();
    closeWith(21, "");
    EXPECT_EQ(module->getLogInFlags() & AppModule::logInFlagPin, 0u);
    EXPECT_EQ(connects(), 1u);
}

TEST_F(AuthReportsTest, CorrectedUserNameIsTakenBeforeTheReconnection)
{
    const std::unique_ptr<CommMsgBody> body = make(userNameHint(2, "bob2"));
    closeWith(3841, "Bob", body.get());
    EXPECT_STREQ(module->getUserName().c_str(), "Bob");
    EXPECT_EQ(connects(), 1u);
}

TEST_F(AuthReportsTest, DateOfBirthAlreadyAskedComesToTheFrontAndCloses)
{
    closeWith(3849, "");
    closeWith(3850, "");
    EXPECT_EQ(log.count(shown(4110, "DATE-OF-BIRTH")), 1u);
    EXPECT_EQ(log.count("Headless dialog 4110 (DATE-OF-BIRTH) to front"), 1u);
    EXPECT_EQ(connection->closes, (Closes{{0, ""}}));
}

TEST_F(AuthReportsTest, OpenerThatCannotOpenClosesTheConnection)
{
    RefusingParent refusing(1);
    connection->parent = DialogParentReference(&refusing);
    closeWith(13, "");
    EXPECT_FALSE(isOpen(4109));
    EXPECT_EQ(connection->closes, (Closes{{0, ""}}));
}

TEST_F(AuthReportsTest, TokenAccountStartsTheTokenLogInWithTheAccountFlags)
{
    CommMsgBody body;
    body.composeUINT64(0x1234);
    closeWith(3845, "", &body);
    EXPECT_NE(module->getLogInFlags() & AppModule::logInFlagToken, 0u);
    EXPECT_EQ(module->getUserFlags(), 0x1234u);
    EXPECT_FALSE(module->isPasswordMode());
    AuthServerConnection& server = module->getAuthServerConnection();
    EXPECT_EQ(server.getReplySignal(), &connection->signalPart());
    EXPECT_EQ(server.getReplyId(), 1u);
    EXPECT_TRUE(connection->closes.empty());
}

TEST_F(AuthReportsTest, GuestSeesTheGuestNoticeInsteadOfAnError)
{
    EXPECT_FALSE(AuthClientConnectionImpl::reportErrorOrGuestMessage(*connection, "No history"));
    EXPECT_TRUE(log.has(appMessage("No history")));
    EXPECT_FALSE(AuthClientConnectionImpl::showGuestMessageIfGuest(*connection));

    module->setUserFlag36();
    EXPECT_TRUE(AuthClientConnectionImpl::reportErrorOrGuestMessage(*connection, "No history"));
    EXPECT_TRUE(AuthClientConnectionImpl::showGuestMessageIfGuest(*connection));
    EXPECT_EQ(log.count(shown(4103, "GUEST-MESSAGE-FEATURE-NOT-AVAILABLE")), 2u);
    EXPECT_EQ(log.count(appMessage("No history")), 1u);
}

TEST_F(AuthReportsTest, QuestionsAndRevalidationAlreadyOpenComeToTheFront)
{
    for (int32_t id : {4123, 0x800005B}) {
        auto dialog = std::make_unique<SimpleDialog>(&connection->signalPart(), "OPEN", id);
        ASSERT_TRUE(openOverLobby(dialog.get()));
        dialog.release();
    }
    connection->showChallengeQuestions("alice");
    connection->showRevalidation("alice");
    EXPECT_EQ(log.count(regulatorRequest), 0u);
    EXPECT_EQ(log.count("(OPEN) to front"), 2u);

    closeWith(3869, "");
    EXPECT_EQ(log.count(regulatorRequest), 0u);
}

namespace
{
// One reply of the log-in server in token mode: no record (the log-in server connected) or a record.
struct ReplyCase
{
    const char* name;
    int32_t id;
    bool hasRecord;
    int32_t code;
    const char* text;
    Body body;
    std::vector<std::string> lines;
    AuthReportsTest::Closes closes;
    size_t connects;
};

class LogInReply : public AuthReportsTest, public testing::WithParamInterface<ReplyCase>
{
protected:
    void SetUp() override
    {
        AuthReportsTest::SetUp();
        module->useRsaAuth(connection->signalPart(), 1);
    }
};
}

TEST_P(LogInReply, TakesTheLogInItsNextStep)
{
    const ReplyCase& c = GetParam();
    reply(c.id, c.hasRecord ? record(c.code, c.text, make(c.body)) : nullptr);
    for (const std::string& line : c.lines)
        EXPECT_GT(log.count(line), 0u) << line << "\n" << log.text();
    EXPECT_EQ(connection->closes, c.closes);
    EXPECT_EQ(connects(), c.connects);
}

INSTANTIATE_TEST_SUITE_P(
    , LogInReply,
    testing::Values(
        ReplyCase{"OwnSignalConnects", 0, false, 0, "", nullptr, {}, {}, 1},
        ReplyCase{"TokenLogInServerUpAsksThePassCode", 1, false, 0, "", nullptr,
                  {AuthReportsTest::shown(4107, "AUTH")}, {}, 0},
        ReplyCase{"CorrectedUserNameStartsTheTokenLogInAgain", 1, true, 3841, "Bob", userNameHint(2, "bob2"),
                  {"setRsaUserName"}, {}, 0},
        ReplyCase{"TokenLogInRefusedIsReported", 1, true, 7, "No token", nullptr,
                  {AuthReportsTest::appMessage("No token")}, {{7, "No token"}}, 0},
        ReplyCase{"TokenLogInRefusalWithSubCode", 1, true, 2, "", sub(21),
                  {AuthReportsTest::shown(4129, "MSGBOX")}, {}, 0},
        ReplyCase{"NextPassCodeServerUp", 3, false, 0, "", nullptr, {AuthReportsTest::shown(4107, "AUTH")}, {}, 0},
        ReplyCase{"NextPassCodeRefused", 3, true, 9, "Nine", nullptr, {AuthReportsTest::appMessage("Nine")},
                  {{9, "Nine"}}, 0},
        ReplyCase{"OneTimePassAgainServerUp", 5, false, 0, "", nullptr, {AuthReportsTest::shown(4108, "AUTH-OTP")},
                  {}, 0},
        ReplyCase{"PassCodeWithoutAnswerCloses", 2, false, 0, "", nullptr, {}, {{0, ""}}, 0},
        ReplyCase{"PassCodeAccepted", 2, true, 0, "", nullptr, {}, {}, 1},
        ReplyCase{"PassCodeWrong", 2, true, 1, "", nullptr, {AuthReportsTest::shown(4107, "AUTH")}, {}, 0},
        ReplyCase{"PassCodeNeedsTheNextCode", 2, true, 2, "", nullptr, {"reuseRsaAuth"}, {}, 0},
        ReplyCase{"TokenBlocked", 2, true, 3, "", nullptr,
                  {AuthReportsTest::appMessage("TXTCLI_Your_RSA_Token_has_been_blocke_ELL")}, {{0, ""}}, 0},
        ReplyCase{"PassCodeTokenGivenUp", 2, true, 5, "", nullptr, {"useAuth"}, {}, 1},
        ReplyCase{"PassCodeOtherCodeShowsItsText", 2, true, 9, "Bad code", nullptr,
                  {AuthReportsTest::appMessage("Bad code")}, {{0, ""}}, 0},
        ReplyCase{"OneTimePassWithoutAnswerCloses", 4, false, 0, "", nullptr, {}, {{0, ""}}, 0},
        ReplyCase{"OneTimePassAccepted", 4, true, 0, "", nullptr, {"confirmAuth 2 1"}, {}, 1},
        ReplyCase{"OneTimePassNeedsAnother", 4, true, 2, "", nullptr, {"reuseRsaAuth"}, {}, 0},
        ReplyCase{"OneTimePassTokenGivenUp", 4, true, 5, "", nullptr, {"useAuth"}, {}, 1},
        ReplyCase{"OneTimePassOtherCodeWithoutText", 4, true, 9, "", nullptr, {}, {{0, ""}}, 0},
        ReplyCase{"LimitedWithoutAnswerCloses", 6, false, 0, "", nullptr, {}, {{0, ""}}, 0},
        ReplyCase{"LimitedAccepted", 6, true, 0, "", nullptr,
                  {"confirmAuth 3 1", AuthReportsTest::appMessage("TXTCLI_You_are_now_logged_in_with_XbX_ELL", 48)},
                  {}, 1},
        ReplyCase{"LimitedTokenGivenUp", 6, true, 5, "", nullptr, {"useAuth"}, {}, 1},
        ReplyCase{"LimitedOtherCode", 6, true, 4, "Later", nullptr, {AuthReportsTest::appMessage("Later")},
                  {{0, ""}}, 0}),
    [](const testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

TEST_F(AuthReportsTest, TokenGivenUpReturnsToThePasswordLogIn)
{
    module->useRsaAuth(connection->signalPart(), 1);
    reply(2, record(5));
    EXPECT_TRUE(module->isPasswordMode());
    EXPECT_EQ(module->getLogInFlags() & AppModule::logInFlagToken, 0u);
}

TEST_F(AuthReportsTest, OtherSignalsGoToTheConnectionsOwnHandling)
{
    connection->signalPart().postSignal(9, nullptr);
    htmltest::pumpMainLoop();
    EXPECT_EQ(connection->otherSignals, (std::vector<int32_t>{9}));
}

TEST_F(AuthReportsTest, TransferWaitGoesWithAReplyButStaysForTheReconnection)
{
    const std::unique_ptr<CommMsgBody> body = make(sub(23));
    closeWith(2, "", body.get());
    ASSERT_TRUE(isOpen(4130));
    reply(0, nullptr);
    EXPECT_TRUE(isOpen(4130));
    module->useRsaAuth(connection->signalPart(), 1);
    reply(2, nullptr);
    EXPECT_FALSE(isOpen(4130));
}

namespace
{
// Answers the dialog as the user would and lets its answer arrive.
class DialogResultTest : public AuthReportsTest
{
protected:
    void click(int32_t id, const char* element)
    {
        ASSERT_TRUE(engine().click(id, element)) << id << " " << element;
        htmltest::pumpMainLoop();
    }
    void type(int32_t id, const char* element, const char* text)
    {
        ASSERT_TRUE(engine().setItemText(id, element, text));
    }
    void press(int32_t id, int32_t button)
    {
        ASSERT_TRUE(engine().press(id, button, false));
        htmltest::pumpMainLoop();
    }
    // As the dialog posts it.
    void answer(int32_t id, int32_t value)
    {
        Dialog* dialog = module->findDialogById(id);
        ASSERT_NE(dialog, nullptr) << id;
        connection->signalPart().postDialogSignal(dialog, value);
        htmltest::pumpMainLoop();
    }
    template<class T, class... Args>
    void open(Args&&... args)
    {
        auto dialog = std::make_unique<T>(std::forward<Args>(args)...);
        ASSERT_TRUE(openOverLobby(dialog.get()));
        dialog.release();
    }
    void openQuestions(int32_t id)
    {
        std::vector<ChallengeAnswer> answers{{0, "Pet?"}, {1, "Town?"}};
        open<ResetPasswordByQuestionsDialog>(&connection->signalPart(), "alice", "", answers, id, 3, 0);
    }
};
}

TEST_F(DialogResultTest, LogInPromptTypedAndConfirmedLogsInWithTheTypedCredentials)
{
    ASSERT_TRUE(connection->showLogInPrompt());
    ASSERT_TRUE(connection->showLogInPrompt());
    EXPECT_EQ(log.count(shown(4102, "LOGIN")), 1u);
    EXPECT_EQ(log.count("Headless dialog 4102 (LOGIN) to front"), 1u);
    type(4102, "username", "  bob  smith ");
    type(4102, "password", "typed-Secret");
    engine().setItemCheck(4102, "remember", 1);
    click(4102, "ok");
    EXPECT_FALSE(isOpen(4102));
    EXPECT_TRUE(log.has("::setAuth( bob smith )")) << log.text();
    EXPECT_STREQ(module->getUserName().c_str(), "bob smith");
    EXPECT_FALSE(connection->hasPendingLogInMark());
    EXPECT_EQ(connects(), 1u);
    EXPECT_EQ(log.count("typed-Secret"), 0u);
}

TEST_F(DialogResultTest, GuestCredentialsSetThePendingLogInMark)
{
    ASSERT_TRUE(connection->showLogInPrompt());
    answer(4102, 258);
    EXPECT_TRUE(connection->hasPendingLogInMark());
    EXPECT_EQ(connects(), 1u);
}

namespace
{
struct PromptCase
{
    const char* name;
    int32_t answer;
    const char* line;
};
class LogInPromptOtherAnswer : public DialogResultTest, public testing::WithParamInterface<PromptCase>
{
};
}

TEST_P(LogInPromptOtherAnswer, ClosesAndHandsOver)
{
    connection->playMoney = true;
    ASSERT_TRUE(connection->showLogInPrompt());
    answer(4102, GetParam().answer);
    EXPECT_FALSE(isOpen(4102));
    EXPECT_EQ(connection->closes, (Closes{{0, ""}}));
    EXPECT_EQ(connects(), 0u);
    if (*GetParam().line) {
        EXPECT_TRUE(log.has(GetParam().line)) << log.text();
    }
    EXPECT_EQ(module->getCreateAccountPlayMoney(), GetParam().answer == 256);
}

INSTANTIATE_TEST_SUITE_P(, LogInPromptOtherAnswer,
                         testing::Values(PromptCase{"Create", 256, "tryCreateNewAccount not available"},
                                         PromptCase{"Reset", 257, "openForgotPassword not available"},
                                         PromptCase{"SocialReset", 259, "openSocialPasswordReset not available"},
                                         PromptCase{"Cancel", 0, ""}),
                         [](const testing::TestParamInfo<PromptCase>& info) { return std::string(info.param.name); });

TEST_F(DialogResultTest, PinTypedOnTheKeypadLogsInAgain)
{
    ASSERT_TRUE(connection->showPinDialog(0));
    for (const char* key : {"key#1", "key#9", "key#8", "key#4"})
        click(4109, key);
    click(4109, "ok");
    EXPECT_FALSE(isOpen(4109));
    EXPECT_TRUE(log.has("setAuthPin"));
    EXPECT_EQ(connects(), 1u);
    EXPECT_EQ(log.count("1984"), 0u);
}

TEST_F(DialogResultTest, PinRecoveryAndCancelClose)
{
    ASSERT_TRUE(connection->showPinDialog(1));
    answer(4109, 256);
    EXPECT_EQ(connection->closes, (Closes{{0, ""}}));
    EXPECT_TRUE(log.has(regulatorRequest)) << log.text();
    ASSERT_TRUE(connection->showPinDialog(0));
    click(4109, "cancel");
    EXPECT_EQ(connection->closes, (Closes{{0, ""}, {0, ""}}));
}

TEST_F(DialogResultTest, PassCodeGoesToTheLogInServerOrGivesUp)
{
    module->useRsaAuth(connection->signalPart(), 1);
    ASSERT_TRUE(connection->showPassCodeDialog(0));
    answer(4107, 1);
    EXPECT_TRUE(log.has("setRsaPassCode"));
    EXPECT_TRUE(connection->closes.empty());

    ASSERT_TRUE(connection->showPassCodeDialog(0));
    answer(4107, 256);
    EXPECT_TRUE(isOpen(4108));
    EXPECT_FALSE(isOpen(4107));

    ASSERT_TRUE(connection->showPassCodeDialog(0));
    answer(4107, 0);
    EXPECT_TRUE(log.has("clearAuth"));
    EXPECT_EQ(connection->closes, (Closes{{0, ""}}));
}

TEST_F(DialogResultTest, OneTimePasswordAnswersEachTakeTheirRoad)
{
    module->useRsaAuth(connection->signalPart(), 1);
    const std::pair<int32_t, const char*> roads[] = {
        {1, "setRsaOneTimePass"}, {257, "setRsaLimited"}, {256, "rqRsaOneTimePass"}, {0, "clearAuth"}};
    for (const auto& [value, line] : roads) {
        ASSERT_TRUE(connection->showOneTimePassDialog(0));
        answer(4108, value);
        EXPECT_FALSE(isOpen(4108));
        EXPECT_TRUE(log.has(line)) << line;
    }
    EXPECT_EQ(connection->closes, (Closes{{0, ""}, {0, ""}}));
}

TEST_F(DialogResultTest, DateOfBirthConfirmedLogsInWithTheDate)
{
    closeWith(3849, "");
    answer(4110, 1);
    EXPECT_TRUE(log.has("useAuth"));
    EXPECT_EQ(connects(), 1u);
    closeWith(3850, "");
    answer(4110, 0);
    EXPECT_EQ(connection->closes, (Closes{{0, ""}}));
}

TEST_F(DialogResultTest, CredentialsRefusedOffersTheLogInAgainOrTheReset)
{
    const std::unique_ptr<CommMsgBody> body = make(sub(2));
    closeWith(2, "", body.get());
    click(4111, "ok");
    EXPECT_TRUE(isOpen(4102));
    EXPECT_FALSE(isOpen(4111));

    closeWith(2, "", body.get());
    answer(4111, 256);
    EXPECT_TRUE(log.has("openForgotPassword not available"));
    closeWith(2, "", body.get());
    answer(4111, 0);
    EXPECT_EQ(connection->closes, (Closes{{0, ""}, {0, ""}}));
}

TEST_F(DialogResultTest, ChallengeQuestionsAnsweredOrRefused)
{
    openQuestions(4123);
    answer(4123, 1);
    EXPECT_TRUE(log.has(regulatorRequest));
    EXPECT_FALSE(isOpen(4123));

    openQuestions(4123);
    answer(4123, 0);
    EXPECT_TRUE(log.has(box(4124, "MSGBOX", "TXTCLI_Account_access_is_not_possible_ELL", "TXTCLI_Kestrune",
                            "1:TXTCLI_OK", 48)))
        << log.text();
    press(4124, 1);
    EXPECT_TRUE(isOpen(4102));
}

TEST_F(DialogResultTest, RetryBoxOfTheChallengeAsksTheQuestionsAgain)
{
    open<MsgBox>(&connection->signalPart(), "Wrong", "Kestrune", MsgBoxButtonsOk, msgBoxIconError, 4217, 1);
    press(4217, 1);
    EXPECT_FALSE(isOpen(4217));
    EXPECT_EQ(log.count(regulatorRequest), 1u);
}

TEST_F(DialogResultTest, InstallationValidationIsOnlyDestroyed)
{
    open<ValidationInstallId_SMS>(&connection->signalPart(), 4128);
    click(4128, "cancel");
    EXPECT_FALSE(isOpen(4128));
    EXPECT_TRUE(connection->closes.empty());
    EXPECT_EQ(connects(), 0u);
}

TEST_F(DialogResultTest, TransferQuestionGoesBeforeItsAnswerReconnects)
{
    const std::unique_ptr<CommMsgBody> body = make(sub(21));
    closeWith(2, "", body.get());
    press(4129, 256);
    EXPECT_FALSE(isOpen(4129));
    EXPECT_TRUE(module->getInstanceModeFlag());
    EXPECT_EQ(connects(), 1u);
    const std::string text = log.text();
    EXPECT_LT(text.find("Headless dialog 4129 (MSGBOX) destroyed"), text.find("ReportsConnection::connect"));

    closeWith(2, "", body.get());
    press(4129, 257);
    EXPECT_EQ(connection->closes, (Closes{{0, ""}}));
}

TEST_F(DialogResultTest, WaitDialogIsLeftAlone)
{
    const std::unique_ptr<CommMsgBody> body = make(sub(23));
    closeWith(2, "", body.get());
    answer(4130, 1);
    EXPECT_TRUE(isOpen(4130));
}

TEST_F(DialogResultTest, RevalidationMethodLeadsToItsRequest)
{
    const std::pair<std::vector<std::pair<const char*, int32_t>>, int32_t> choices[] = {
        {{{"type-sq", 0}}, 1},
        {{{"type-sq", 1}, {"financial-inst", 0}}, 4},
        {{{"type-sq", 1}, {"financial-inst", 1}, {"type-sms", 0}}, 2},
    };
    size_t requests = 0;
    for (const auto& [checks, method] : choices) {
        open<AccountRevalidationDialog>(&connection->signalPart(), 0x800005B, "alice", 7, "***12", 0);
        for (const auto& [element, state] : checks)
            engine().setItemCheck(0x800005B, element, state);
        click(0x800005B, "proceed");
        EXPECT_FALSE(isOpen(0x800005B)) << method;
        EXPECT_EQ(log.count(regulatorRequest), ++requests) << method;
    }
    open<AccountRevalidationDialog>(&connection->signalPart(), 0x800005B, "alice", 7, "***12", 0);
    answer(0x800005B, 0);
    EXPECT_EQ(log.count(regulatorRequest), ++requests);
    EXPECT_TRUE(log.has(appMessage("TXTCLI_Account_access_is_not_possible_ELL_1", 48)));
}

TEST_F(DialogResultTest, RevalidationProofsAreSentOrTheChoiceComesBack)
{
    openQuestions(0x800005D);
    answer(0x800005D, 1);
    open<AccountRevalidationSMSDialog>(&connection->signalPart(), "alice", 0x800005E);
    type(0x800005E, "securitycode", "4711");
    click(0x800005E, "ok");
    open<AccountRevalidationFIDialog>(&connection->signalPart(), "alice", 0x800005F, std::vector<PreviousCard>{});
    answer(0x800005F, 1);
    EXPECT_EQ(log.count(regulatorRequest), 3u);
    for (int32_t id : {0x800005D, 0x800005E, 0x800005F})
        EXPECT_FALSE(isOpen(id));

    open<MsgBox>(&connection->signalPart(), "Refused", "Kestrune", MsgBoxButtonsOk, msgBoxIconError, 0x800005C, 1);
    press(0x800005C, 1);
    open<AccountRevalidationSMSDialog>(&connection->signalPart(), "alice", 0x800005E);
    click(0x800005E, "cancel");
    EXPECT_EQ(log.count(regulatorRequest), 5u);
}

TEST_F(DialogResultTest, OtherDialogsGoToTheConnectionsOwnHandling)
{
    open<MsgBox>(&connection->signalPart(), "Other", "Kestrune", MsgBoxButtonsOk, msgBoxIconError, 4999, 1);
    press(4999, 1);
    EXPECT_EQ(connection->otherDialogs, (std::vector<std::pair<int32_t, int32_t>>{{4999, 1}}));
    EXPECT_FALSE(isOpen(4999));
}
