// The unauthenticated regulator connection against the farm over TLS: the farm in a child process
// answers as its script says and records every request; the module started in this process sends
// the requests and shows the replies in the headless dialog engine.
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/accountrevalidationdialogs.h"
#include "gui/i18n/i18n_str.h"
#include "gui/lobbymodule.h"
#include "gui/msgboxt.h"
#include "gui/passwordresetparam.h"
#include "gui/regulatornullconnection.h"
#include "gui/resetpassworddialogs.h"
#include "gui/serverdirectorysettings.h"
#include "gui/tests/startfixture.h"
#include "gui/wyxpoker.h"
#include "html/htmlheadlessdialogengine.h"
#include "platform/core/runloop.h"
#include "tools/kestrunefarm/regulatorobject.h"
#include "tools/kestrunefarm/tests/farmchild.h"
#include "tools/kestrunefarm/tests/wirebytes.h"

namespace
{
constexpr auto waitLimit = std::chrono::seconds(30);
constexpr const char* helpSections = "<MAGIC.RESETPASSWORD.MSG>reset sent</MAGIC.RESETPASSWORD.MSG>\n"
                                     "<MAGIC.RESETPASSWORD.FAIL>reset refused</MAGIC.RESETPASSWORD.FAIL>\n"
                                     "<MAGIC.RESETPASSWORD-SMS.MSG>sms sent</MAGIC.RESETPASSWORD-SMS.MSG>\n"
                                     "<MAGIC.RESETPASSWORD-SMS.FAIL>sms refused</MAGIC.RESETPASSWORD-SMS.FAIL>\n"
                                     "<MAGIC.GET_USERID_ERR_MSG>user id mailed</MAGIC.GET_USERID_ERR_MSG>\n"
                                     "<MAGIC.RECOVER-PIN-SUCCESS>pin sent</MAGIC.RECOVER-PIN-SUCCESS>\n"
                                     "<MAGIC.RECOVER-PIN-SUCCESS-SMS>pin sent to *<SPELL.phone></MAGIC."
                                     "RECOVER-PIN-SUCCESS-SMS>\n";

// A reply's head: code 0, or another code with the server's text.
WireBytes ok()
{
    return WireBytes().u16(0);
}
WireBytes refused(int16_t code, const std::string& text)
{
    return WireBytes().u16(static_cast<uint16_t>(code)).str(text);
}

class RegulatorEndToEndTest : public AppStartFixture
{
protected:
    void TearDown() override
    {
        AppStartFixture::TearDown();
        ServerDirectorySettings::reset();
    }

    // The farm with the script's replies ("reply.<n>" lines), then the module started over an
    // install that names it as the regulator.
    void startWith(const std::string& replies)
    {
        const FarmTls tls(folder.path("farmcerts"));
        const std::string farmIni = folder.path("farm.ini");
        tls.saveSettings(farmIni, "unused", "unused secret");
        recordFile = folder.path("regulator.record");
        std::ofstream(farmIni, std::ios::app) << "[regulator]\nrecord=" << recordFile << "\n" << replies;
        farm = std::make_unique<FarmChild>(farmIni, folder.path("farm.log"));
        ASSERT_GT(farm->port(), 0) << farm->log();

        install(FarmTls::clientAppIni(farm->port()));
        tls.trustIn(resources());
        std::ofstream(resources() + "/help.html") << helpSections;
        ServerDirectorySettings::set("regulatoraddress", "ip:regulator.kestrune.test:26002");
        ServerDirectorySettings::set("regulatorobject", RegulatorServerObject::objectName);
        ASSERT_EQ(start(), 1) << errorText;
    }

    RegulatorNullConnection& connection() { return AppModule::getLobbyModule().getRegulatorNullConnection(); }
    HtmlSignalInterface& lobbySignal() { return AppModule::getLobbyModule().getSignal(); }
    DialogParentReference lobbyParent() { return AppModule::getLobbyModule().getLobbyParentReference(); }

    // The requests the farm recorded, "<number> <body in hex>" each.
    std::vector<std::string> records() const
    {
        std::ifstream in(recordFile);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // Runs the main loop until the log holds the piece count times (and the connection is idle
    // when asked); false after the limit.
    bool waitFor(const std::string& piece, size_t count = 1)
    {
        const auto end = std::chrono::steady_clock::now() + waitLimit;
        while (log->count(piece) < count && std::chrono::steady_clock::now() < end)
            platform::mainRunLoop().runInMode(platform::defaultRunLoopMode, 0.1, true);
        htmltest::pumpMainLoop();
        return log->count(piece) >= count;
    }

    // The box line the headless engine logged for the dialog id and its text.
    bool shown(int32_t dialogId, const std::string& templateId, const std::string& text)
    {
        return log->text().find("Headless dialog " + std::to_string(dialogId) + " (" + templateId + ") shown: text '" +
                                text + "'") != std::string::npos;
    }

    void destroyDialog(int32_t dialogId)
    {
        Dialog* dialog = AppModuleFacade::findDialogById(dialogId);
        ASSERT_NE(dialog, nullptr);
        Dialog* alive = dialog;
        AppModuleFacade::destroyDialogIfAlive(alive);
        delete dialog;
    }

    std::string recordFile;
    std::unique_ptr<FarmChild> farm;
};

TEST_F(RegulatorEndToEndTest, PasswordResetRequestsReachTheFarmByteForByteAndTheirRepliesEndAsTheServerSays)
{
    // 7140: no questions and no proof (7134 follows at once), then the address without the SMS
    // choice, then one question; 7134: success, the site switch of 504, the refused answer.
    const WireBytes noQuestions = WireBytes(ok()).u8(0).u16(0).u32(0).str("").u32(0).str("");
    const WireBytes addressOnly = WireBytes(ok()).u8(1).u16(0).u32(0).str("").u32(0).str("");
    const WireBytes oneQuestion = WireBytes(ok()).u8(0).u16(1).u32(5).str("Pet?").u32(6).str("").u8(1);
    startWith("reply.7140=" + noQuestions.hexText() + "," + addressOnly.hexText() + "," + oneQuestion.hexText() +
              "\nreply.7134=" + ok().hexText() + "," + WireBytes(refused(504, "elsewhere")).u32(0x400).hexText() + "," +
              refused(291, "wrong answer").hexText() + "\nreply.7136=" + refused(405, "no phone").hexText() + "\n");

    connection().rqPasswordResetQuestions(lobbySignal(), lobbyParent(), "alice", "a@x.test");
    ASSERT_TRUE(waitFor("-> MSG_7135")) << farm->log();
    ASSERT_TRUE(waitFor("Headless dialog 0 (MSGBOX) shown"));
    EXPECT_TRUE(shown(0, "MSGBOX", "reset sent"));
    EXPECT_TRUE(log->has("'alice', " + std::to_string(i18nCurrentLocale)));

    connection().rqPasswordResetQuestions(lobbySignal(), lobbyParent(), "bob", "b@x.test");
    ASSERT_TRUE(waitFor("Headless dialog 4213"));
    auto* byAddr = dynamic_cast<ResetPasswordByAddrDialog*>(AppModuleFacade::findDialogById(4213));
    ASSERT_NE(byAddr, nullptr);
    EXPECT_FALSE(byAddr->isSmsAllowed());
    EXPECT_TRUE(shown(4213, "RESETPASSWORD_BY_ADDR", ""));

    connection().rqPasswordResetQuestions(lobbySignal(), lobbyParent(), "carol", "c@x.test");
    ASSERT_TRUE(waitFor("Headless dialog 4215"));
    auto* byQuestions = dynamic_cast<ResetPasswordByQuestionsDialog*>(AppModuleFacade::findDialogById(4215));
    ASSERT_NE(byQuestions, nullptr);
    ASSERT_EQ(byQuestions->getAnswers().size(), 1u);
    EXPECT_STREQ(byQuestions->getAnswers()[0].question.c_str(), "Pet?");

    // Mode 2 with one entry numbered 1: an empty first answer; the 504 site switch.
    std::vector<ChallengeAnswer> answers(1, ChallengeAnswer(1, "Pet?"));
    answers[0].answer = "Rex";
    connection().resetPassword(lobbySignal(), lobbyParent(),
                               PasswordResetParam::byAnswers("carol", "c@x.test", answers, ""));
    ASSERT_TRUE(waitFor("-> MSG_7135", 2));
    EXPECT_TRUE(waitFor("updateToLicense not available: 1024"));
    // Mode 4 sends nothing and the next request goes at once: the refused answer's box 4216.
    PasswordResetParam unknown = PasswordResetParam::noProof("dave", "d@x.test");
    unknown.mode = 4;
    connection().resetPassword(lobbySignal(), lobbyParent(), unknown);
    connection().resetPassword(lobbySignal(), lobbyParent(),
                               PasswordResetParam::byAddress("dave", "d@x.test", "AB 12", "1 Road"));
    ASSERT_TRUE(waitFor("Headless dialog 4216"));
    auto* retry = dynamic_cast<MsgBoxT<PasswordResetParam>*>(AppModuleFacade::findDialogById(4216));
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->getValue().mode, 1);
    EXPECT_TRUE(shown(4216, "MSGBOX", "wrong answer"));
    // 7137 code 405: the SMS section.
    connection().resetPassword(lobbySignal(), lobbyParent(), PasswordResetParam::bySms("erin", "e@x.test", "3212345"));
    ASSERT_TRUE(waitFor("-> MSG_7137"));
    EXPECT_TRUE(waitFor("shown: text 'sms refused'"));

    const std::vector<std::string> expected = {
        "7140 " + WireBytes().str("alice").str("a@x.test").locale().hexText(),
        "7134 " + WireBytes().str("alice").str("").str("").str("a@x.test").u8(0).str("").str("").str("").hexText(),
        "7140 " + WireBytes().str("bob").str("b@x.test").locale().hexText(),
        "7140 " + WireBytes().str("carol").str("c@x.test").locale().hexText(),
        "7134 " + WireBytes().str("carol").str("").str("").str("c@x.test").u8(1).str("").str("Rex").str("").hexText(),
        "7134 " + WireBytes().str("dave").str("AB 12").str("1 Road").str("d@x.test").u8(0).str("").str("").str("").hexText(),
        "7136 " + WireBytes().str("erin").str("e@x.test").str("3212345").hexText(),
    };
    EXPECT_EQ(records(), expected);
    // The farm logs numbers only.
    const std::string farmLog = farm->log();
    EXPECT_EQ(farmLog.find("Rex"), std::string::npos);
    EXPECT_NE(farmLog.find("Regulator: request 7134, reply 7135"), std::string::npos) << farmLog;
}

TEST_F(RegulatorEndToEndTest, RecoveryAndRevalidationRequestsCarryTheirFieldsAndKeepOpenHoldsTheConnection)
{
    const WireBytes cards = WireBytes(ok()).u32(0);
    startWith("reply.7118=" + ok().hexText() + "\nreply.7232=" + WireBytes(ok()).u32(7).str("a***@x.test").hexText() +
              "\nreply.455=" + refused(468, "quiet").hexText() + "\nreply.7150=" + ok().hexText() +
              "\nreply.7142=" + WireBytes(ok()).u16(0).u32(0).str("").u32(0).str("").hexText() +
              "\nreply.7182=" + WireBytes(ok()).u32(5).str("***12").hexText() + "\nreply.7190=" + cards.hexText() +
              "\nreply.7188=" + ok().hexText() + "\nreply.7186=" + ok().hexText() +
              "\nreply.234=" + WireBytes(ok()).str("0123456789").u8(1).hexText() + "\n");
    module->setAuthUserName("pinuser", "");

    connection().getTmpPwdForSocialMediaUser(lobbySignal(), lobbyParent(), "sam", "s@x.test");
    connection().enhancedResetPassword(lobbySignal(), lobbyParent(), "sam");
    connection().forgotUserId(lobbySignal(), lobbyParent(), "s@x.test");
    std::vector<ChallengeAnswer> two = {ChallengeAnswer(0, "Q1"), ChallengeAnswer(1, "Q2")};
    two[0].answer = "A1";
    two[1].answer = "A2";
    connection().forgotUserId2(lobbySignal(), lobbyParent(), PasswordResetParam::byAnswers("", "s@x.test", two, ""));
    connection().getChallengeQuestions(lobbySignal(), lobbyParent(), "sam", 0x800005D, 4);
    connection().getAvailableRevalidationMethods(lobbySignal(), lobbyParent(), "sam", 1);
    connection().revalidateAccountSendSMS(lobbySignal(), lobbyParent(), "sam");
    connection().revalidateAccountCancelled(lobbySignal(), lobbyParent(), "sam");
    connection().recoverPin(lobbyParent());
    ASSERT_TRUE(waitFor("-> MSG_235")) << farm->log();
    ASSERT_TRUE(waitFor("IncubatorNullConnection::disconnect"));
    EXPECT_EQ(log->count("IncubatorNullConnection::connect\n"), 1u);

    EXPECT_TRUE(shown(0, "MSGBOX", "reset sent"));
    EXPECT_TRUE(waitFor("Headless dialog 134217816 (ENHANCED-PASSWORD-RESET-RESULT) shown"));
    auto* result = dynamic_cast<EnhancedPasswordResultDialog*>(AppModuleFacade::findDialogById(0x8000058));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->getKind(), 1u);
    EXPECT_STREQ(result->getEmailShown().c_str(), "a***@x.test");
    EXPECT_EQ(log->count("shown: text 'user id mailed'"), 1u); // 456 code 468 shows nothing
    EXPECT_EQ(AppModuleFacade::findDialogById(0x800005D), nullptr); // no questions: nothing opens
    auto* methods = dynamic_cast<AccountRevalidationDialog*>(AppModuleFacade::findDialogById(0x800005B));
    ASSERT_NE(methods, nullptr);
    EXPECT_EQ(methods->getMethods(), 5);
    EXPECT_STREQ(methods->getPhoneMask().c_str(), "***12");
    EXPECT_NE(AppModuleFacade::findDialogById(0x800005E), nullptr);
    EXPECT_TRUE(shown(0, "MSGBOX", "pin sent to *789"));

    // With the card dialog open the connection stays after its last reply, until the dialog goes
    // and the next request completes.
    connection().revalidateAccountGetLastUsedCards(lobbySignal(), lobbyParent(), "sam");
    ASSERT_TRUE(waitFor("Headless dialog 134217823"));
    auto* cardDialog = dynamic_cast<AccountRevalidationFIDialog*>(AppModuleFacade::findDialogById(0x800005F));
    ASSERT_NE(cardDialog, nullptr);
    EXPECT_TRUE(cardDialog->getCards().empty());
    EXPECT_EQ(RegulatorNullConnection::keepOpenCount, 1);
    htmltest::pumpMainLoop();
    EXPECT_EQ(log->count("IncubatorNullConnection::disconnect"), 1u);
    EXPECT_TRUE(connection().isActive());
    destroyDialog(0x800005F);
    EXPECT_EQ(RegulatorNullConnection::keepOpenCount, 0);
    connection().revalidateAccountCancelled(lobbySignal(), lobbyParent(), "sam");
    ASSERT_TRUE(waitFor("IncubatorNullConnection::disconnect", 2));
    // The cards' request connected again; the one after the dialog went used that link.
    EXPECT_EQ(log->count("IncubatorNullConnection::connect\n"), 2u);

    const std::vector<std::string> expected = {
        "7118 " + WireBytes()
                      .str("sam")
                      .str("s@x.test")
                      .str("")
                      .locale()
                      .site()
                      .u32(2)
                      .body(module->getInstanceParam())
                      .hexText(),
        "7232 " + WireBytes().str("sam").locale().site().str("").u32(1).body(module->getInstanceParam()).hexText(),
        "455 " + WireBytes().str("s@x.test").locale().site().hexText(),
        "7150 " + WireBytes().str("s@x.test").str("A1").str("A2").str("").locale().site().hexText(),
        "7142 " + WireBytes().str("sam").locale().u32(0).hexText(),
        "7182 " + WireBytes().str("sam").locale().site().u32(0).hexText(),
        "7188 " + WireBytes().str("sam").locale().site().hexText(),
        "7186 " + WireBytes().str("sam").locale().site().hexText(),
        "234 " + WireBytes().str("pinuser").hexText(),
        "7190 " + WireBytes().str("sam").locale().site().u32(0).hexText(),
        "7186 " + WireBytes().str("sam").locale().site().hexText(),
    };
    EXPECT_EQ(records(), expected);
    struct stat info{};
    ASSERT_EQ(stat(recordFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string farmLog = farm->log();
    for (const char* secret : {"A1", "A2", "0123456789"})
        EXPECT_EQ(farmLog.find(secret), std::string::npos) << secret;
}
// A signal interface that keeps the plain signals posted to it.
class SignalRecorder : public HtmlSignalInterface
{
public:
    bool postSignal(int32_t id, void* data) override
    {
        signals.emplace_back(id, data);
        return true;
    }
    void postMessage(HtmlSignalMessage**) override {}
    void postDialogSignal(HtmlDialog*, int32_t) override {}
    void postTimerSignal(HtmlTimer*) override {}
    void postMenuSignal(HtmlMenu*) override {}

    std::vector<std::pair<int32_t, void*>> signals;
};

TEST_F(RegulatorEndToEndTest, ErrorCodesAndBadRepliesEndEachSessionAsItsRequestSays)
{
    const WireBytes badBool = WireBytes(ok()).u8(2);
    startWith("reply.7140=" + badBool.hexText() + "\nreply.7134=" + refused(405, "not for resets").hexText() +
              "\nreply.7144=" + refused(457, "answers wrong").hexText() + "," + refused(464, "not here").hexText() +
              "," + ok().hexText() + "\nreply.7182=" + WireBytes(ok()).u32(1).str("").hexText() +
              "\nreply.7184=" + ok().hexText() + "," + ok().hexText() + "," + refused(79, "proof refused").hexText() +
              "\nreply.7190=" + WireBytes(ok()).u32(1).str("x").hexText() +
              "\nreply.7232=" + refused(2, "no account").hexText() +
              "\nreply.7142=" + WireBytes(ok()).u16(1).u32(0).str("Pet?").u32(0).str("").hexText() +
              "\nreply.234=" + WireBytes(ok()).str("12").u8(1).hexText() + "," + WireBytes(ok()).str("98765").u8(0).hexText() +
              "\n");
    // The refused connection is only carried as the success signal's parameter.
    int refusedConnection = 0;
    AuthClientConnectionImpl& conn = reinterpret_cast<AuthClientConnectionImpl&>(refusedConnection);
    SignalRecorder recorder;

    connection().rqPasswordResetQuestions(lobbySignal(), lobbyParent(), "alice", "a@x.test");
    connection().resetPassword(lobbySignal(), lobbyParent(), PasswordResetParam::noProof("alice", "a@x.test"));
    ASSERT_TRUE(waitFor("-> MSG_7135")) << farm->log();
    EXPECT_EQ(log->count("in PasswordResetQuestionsSession::processMessage(0x1be5)"), 1u);
    EXPECT_TRUE(waitFor("shown: text 'not for resets'"));

    connection().clearStrongAuth(recorder, lobbyParent(), conn, "alice", "first", "second", "");
    connection().clearStrongAuth(recorder, lobbyParent(), conn, "alice", "first", "second", "");
    connection().clearStrongAuth(recorder, lobbyParent(), conn, "alice", "first", "second", "");
    ASSERT_TRUE(waitFor("-> MSG_7145", 3));
    EXPECT_TRUE(shown(4217, "MSGBOX", "answers wrong"));
    EXPECT_TRUE(shown(0, "MSGBOX", "not here"));
    EXPECT_EQ(log->count("updateToLicense not available"), 0u);
    ASSERT_EQ(recorder.signals.size(), 1u);
    EXPECT_EQ(recorder.signals[0], std::make_pair(0, static_cast<void*>(&refusedConnection)));

    connection().getAvailableRevalidationMethods(lobbySignal(), lobbyParent(), "alice", 0);
    ASSERT_TRUE(waitFor("Headless dialog 134217819 (ACCOUNT_REVALIDATION) shown"));
    connection().getAvailableRevalidationMethods(lobbySignal(), lobbyParent(), "alice", 0);
    ASSERT_TRUE(waitFor("-> MSG_7183", 2));
    EXPECT_TRUE(waitFor("Headless dialog 134217819 (ACCOUNT_REVALIDATION) to front"));
    EXPECT_EQ(log->count("Headless dialog 134217819 (ACCOUNT_REVALIDATION) shown"), 1u);

    // Success logged out lets the lobby connect; logged in it thanks; code 79 is box 0x800005C.
    connection().revalidateAccount(lobbySignal(), lobbyParent(), conn, "alice", 2, "123456", "");
    ASSERT_TRUE(waitFor("-> MSG_7185"));
    EXPECT_TRUE(log->has("connectLobbyIfLoggedIn not available: 1"));
    module->confirmAuth(nullptr, 1, false);
    connection().revalidateAccount(lobbySignal(), lobbyParent(), conn, "alice", 2, "123456", "");
    connection().revalidateAccount(lobbySignal(), lobbyParent(), conn, "alice", 4, "4111", "");
    ASSERT_TRUE(waitFor("-> MSG_7185", 3));
    EXPECT_TRUE(shown(0, "MSGBOX", "TXTCLI_Thank_youX_additional_authenti_ELL"));
    EXPECT_TRUE(shown(0x800005C, "MSGBOX", "proof refused"));

    // A card list shorter than its count: logged, nothing opens.
    connection().revalidateAccountGetLastUsedCards(lobbySignal(), lobbyParent(), "alice");
    connection().enhancedResetPassword(lobbySignal(), lobbyParent(), "alice");
    connection().getChallengeQuestions(lobbySignal(), lobbyParent(), "alice", 4123, 3);
    module->setAuthUserName("pinuser", "");
    connection().recoverPin(lobbyParent());
    connection().recoverPin(lobbyParent());
    ASSERT_TRUE(waitFor("-> MSG_235", 2));
    EXPECT_EQ(log->count("in RevalidateAccountGetCardsSession::processMessage(0x1c17)"), 1u);
    EXPECT_EQ(AppModuleFacade::findDialogById(0x800005F), nullptr);
    auto* result = dynamic_cast<EnhancedPasswordResultDialog*>(AppModuleFacade::findDialogById(0x8000058));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->getError(), 2);
    auto* questions = dynamic_cast<ResetPasswordByQuestionsDialog*>(AppModuleFacade::findDialogById(4123));
    ASSERT_NE(questions, nullptr);
    EXPECT_EQ(questions->getMode(), 3);
    EXPECT_TRUE(shown(0, "MSGBOX", "pin sent to *12"));
    EXPECT_TRUE(shown(0, "MSGBOX", "pin sent"));
    EXPECT_EQ(log->text().find("98765"), std::string::npos);

    // The typed answers, codes and cards reach the farm and neither log.
    const std::string farmLog = farm->log();
    for (const char* secret : {"first", "second", "123456", "4111"}) {
        EXPECT_EQ(farmLog.find(secret), std::string::npos) << secret;
        EXPECT_EQ(log->text().find(secret), std::string::npos) << secret;
    }
    EXPECT_EQ(records()[3], "7144 " + WireBytes().str("alice").str("first").str("second").str("").hexText());
    EXPECT_EQ(records()[8], "7184 " + WireBytes().str("alice").locale().site().u32(2).str("123456").str("").u32(0).hexText());
}
} // namespace
