#include <string>
#include <vector>

#include "gui/msgbox.h"
#include "gui/tests/appmoduletestutil.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
// A receiver of message-box answers that keeps the box (answers true) or leaves it to be
// destroyed (false).
class AnswerRecorder : public SimpleSignal
{
public:
    const char* className() const override { return "AnswerRecorder"; }
    bool ProcessDialogSignal(Dialog* child, int32_t code) override
    {
        answers.push_back(code);
        last = child;
        return keep;
    }

    std::vector<int32_t> answers;
    Dialog* last = nullptr;
    bool keep = false;
};

struct KindCase
{
    int32_t kind;
    uint32_t icon;
};

class ReportKind : public AppModuleTest, public testing::WithParamInterface<KindCase>
{
};
}

TEST_P(ReportKind, ReportShowsTheIconOfItsKind)
{
    start();
    module->setCaption("Kestrune");
    module->reportWithAppCaption("TXTCLI_Something_failed", DialogParentReference(), GetParam().kind, 77);
    EXPECT_TRUE(log.has("Headless dialog 77 (MSGBOX) shown: text 'TXTCLI_Something_failed', caption 'Kestrune', "
                        "buttons 1:TXTCLI_OK, icon " +
                        std::to_string(GetParam().icon)));
}

INSTANTIATE_TEST_SUITE_P(, ReportKind,
                         testing::Values(KindCase{0, 64}, KindCase{1, 48}, KindCase{2, 16}, KindCase{3, 16}));

TEST_F(AppModuleTest, InternalErrorTextWaitsForTheTemplateServerAndAKeyNeverDoes)
{
    start();
    const size_t before = openDialogs();
    module->report(CliMsgIdOrString::literal("Login failed: Internal Error (15)"), "TXTCLI_Error",
                   DialogParentReference(), 2, 0);
    EXPECT_EQ(openDialogs(), before);
    EXPECT_TRUE(log.has("template server not available: Login failed: Internal Error (15)"));
    module->report("TXTCLI_Internal_Error_", "TXTCLI_Error", DialogParentReference(), 2, 0);
    EXPECT_EQ(openDialogs(), before + 1);
    module->report(CliMsgIdOrString::literal("internal error 15"), "TXTCLI_Error", DialogParentReference(), 2, 0);
    EXPECT_EQ(openDialogs(), before + 2);
}

TEST_F(AppModuleTest, RegistrationSuccessIsShownOnlyWhenForcedOrWithTheSecondButtons)
{
    start();
    const size_t before = openDialogs();
    module->showTournRegResult("TXTCLI_Registered", DialogParentReference(), 42, 0, PString("Sunday"), false, false);
    EXPECT_EQ(openDialogs(), before);
    module->showTournRegResult("TXTCLI_Registered", DialogParentReference(), 42, 0, PString("Sunday"), false, true);
    EXPECT_TRUE(log.has("Headless dialog 4328 (MSGBOX) shown: text 'TXTCLI_Registered', caption "
                        "'TXTCLI_Tournament_Registration', buttons 1:TXTCLI_OK, icon 64"));
    auto* box = dynamic_cast<TournRegMsgBox*>(module->findDialogById(4328));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getTournamentId(), 42u);
    module->showTournRegResultTopMost("TXTCLI_Full", 43, 0, false);
    EXPECT_EQ(openDialogs(), before + 1);
    module->showTournRegResultTopMost("TXTCLI_Full", 43, 1, false);
    EXPECT_EQ(openDialogs(), before + 2);
}

TEST_F(AppModuleTest, RememberedAnswerIsDeliveredWithoutShowingTheBox)
{
    start("[DontShowDialog]\nAskAgain=256\n");
    AnswerRecorder owner;
    owner.keep = true;
    auto box = std::make_unique<MsgBoxEx>("AskAgain", &owner, "TXTCLI_Sure", "TXTCLI_Title", MsgBoxButtonsYesNo,
                                          msgBoxIconQuestion, 900, 256, CliMsgId("TXTCLI_DonXt_show_this_again"));
    Dialog* address = box.get();
    ASSERT_TRUE(module->initAndOpenDialog(box.release(), DialogParentReference(), 1, 0, nullptr,
                                          HtmlDialogCreateParam::defaultPlacement));
    htmltest::pumpMainLoop();
    EXPECT_EQ(log.count("Headless dialog 900"), 0u);
    EXPECT_EQ(owner.answers, std::vector<int32_t>{256});
    EXPECT_TRUE(module->isDialogHeldBack(address));
    EXPECT_TRUE(module->destroyDialog(address));
    EXPECT_FALSE(module->isDialogAlive(address));
    delete address;
}

TEST_F(AppModuleTest, ReportWithDontShowRemembersATickedAnswerAndForgetsAnUntickedOne)
{
    start();
    module->reportWithDontShow("Reminder", "TXTCLI_Note", "TXTCLI_Title", DialogParentReference(), 0, 901);
    EXPECT_TRUE(log.has("Headless dialog 901 (MSGBOX) shown: text 'TXTCLI_Note', caption 'TXTCLI_Title', buttons "
                        "1:TXTCLI_OK, icon 64"));
    ASSERT_TRUE(engine().press(901, 1, true));
    htmltest::pumpMainLoop();
    EXPECT_EQ(module->getDontShowDialog("Reminder", 0), 1);
    EXPECT_EQ(module->findDialogById(901), nullptr);

    module->reportWithDontShow("Reminder", "TXTCLI_Note", "TXTCLI_Title", DialogParentReference(), 0, 901);
    htmltest::pumpMainLoop();
    EXPECT_EQ(log.count("Headless dialog 901 (MSGBOX) shown"), 1u);

    module->setDontShowDialog("Reminder", 7);
    module->reportWithDontShow("Reminder", "TXTCLI_Note", "TXTCLI_Title", DialogParentReference(), 0, 901);
    EXPECT_EQ(log.count("Headless dialog 901 (MSGBOX) shown"), 2u);
    ASSERT_TRUE(engine().press(901, 1, false));
    htmltest::pumpMainLoop();
    EXPECT_EQ(module->getDontShowDialog("Reminder", -1), -1);
}

TEST_F(AppModuleTest, SecondFunctionalityBlockedReportBringsTheFirstToTheFront)
{
    start();
    module->reportFunctionalityBlocked(DialogParentReference(), nullptr);
    module->reportFunctionalityBlocked(DialogParentReference(), "other text");
    EXPECT_EQ(log.count("Headless dialog 134217828 (MSGBOX) shown: text "
                        "'TXTCLI_This_functionality_is_blocked__ELL'"),
              1u);
    EXPECT_TRUE(log.has("Headless dialog 134217828 (MSGBOX) to front"));
}

TEST_F(AppModuleTest, ServerErrorCodesGoToTheTemplateServerWithCategoryOneByDefault)
{
    start();
    CommMsgBody codeOnly;
    codeOnly.composeUINT32(5);
    module->reportServerError(DialogParentReference(), "ignored", &codeOnly);
    EXPECT_TRUE(log.has("template server not available: error 5 of category 1"));
    CommMsgBody withCategory;
    withCategory.composeUINT32(6).composeUINT32(3);
    module->reportServerError(DialogParentReference(), "ignored", &withCategory);
    EXPECT_TRUE(log.has("template server not available: error 6 of category 3"));
    module->setCaption("Kestrune");
    module->reportServerError(DialogParentReference(), "Table closed", nullptr);
    EXPECT_TRUE(log.has("Headless dialog 0 (MSGBOX) shown: text 'Table closed', caption 'Kestrune', buttons "
                        "1:TXTCLI_OK, icon 16"));
}

TEST_F(AppModuleTest, OwnerAnswersDecideWhetherABoxStays)
{
    start();
    AnswerRecorder owner;
    module->reportMsgBox(owner, "TXTCLI_Q", "TXTCLI_T", DialogParentReference(), MsgBoxButtonsYesNo,
                         msgBoxIconQuestion, 902, 257);
    ASSERT_TRUE(engine().press(902, 256, false));
    htmltest::pumpMainLoop();
    EXPECT_EQ(owner.answers, std::vector<int32_t>{256});
    EXPECT_EQ(module->findDialogById(902), nullptr);
    EXPECT_TRUE(log.has("Headless dialog 902 (MSGBOX) destroyed"));

    owner.keep = true;
    module->reportMsgBox(owner, "TXTCLI_Q", "TXTCLI_T", DialogParentReference(), MsgBoxButtonsYesNo,
                         msgBoxIconQuestion, 903, 257);
    engine().press(903, 257, false);
    htmltest::pumpMainLoop();
    EXPECT_NE(module->findDialogById(903), nullptr);
}

TEST_F(AppModuleTest, BoxWhoseOwnerIsGoneIsDestroyedByTheModule)
{
    start();
    auto owner = std::make_unique<AnswerRecorder>();
    module->reportMsgBox(*owner, "TXTCLI_Q", "TXTCLI_T", DialogParentReference(), MsgBoxButtonsOk,
                         msgBoxIconInformation, 904, 1);
    owner.reset();
    engine().press(904, 1, false);
    EXPECT_NE(module->findDialogById(904), nullptr);
    htmltest::pumpMainLoop();
    EXPECT_EQ(module->findDialogById(904), nullptr);
}

TEST_F(AppModuleTest, DestroyingADialogDestroysTheDialogsOpenedUnderIt)
{
    start();
    AnswerRecorder owner;
    owner.keep = true;
    module->reportMsgBox(owner, "TXTCLI_Parent", "TXTCLI_T", DialogParentReference(), MsgBoxButtonsOk, 0, 905, 1);
    Dialog* parent = module->findDialogById(905);
    ASSERT_NE(parent, nullptr);
    module->reportMsgBox(owner, "TXTCLI_Child", "TXTCLI_T", parent->getParentReference(), MsgBoxButtonsOk, 0, 906, 1);
    ASSERT_NE(module->findDialogById(906), nullptr);
    const DialogParentReference taken = parent->getParentReference();
    EXPECT_TRUE(module->destroyDialog(parent));
    delete parent;
    EXPECT_EQ(module->findDialogById(906), nullptr);
    EXPECT_TRUE(log.has("Headless dialog 906 (MSGBOX) destroyed"));
    EXPECT_FALSE(taken.isAlive());
    EXPECT_FALSE(module->destroyDialog(parent));
}

TEST_F(AppModuleTest, DeadParentReferenceOpensOverTheLobby)
{
    start();
    DialogParentReference dead;
    {
        AnswerRecorder owner;
        auto gone = std::make_unique<MsgBox>(&owner, "TXTCLI_A", "TXTCLI_B", MsgBoxButtonsOk, 0, 1, 1);
        dead = gone->getParentReference();
    }
    EXPECT_FALSE(dead.isAlive());
    AnswerRecorder owner;
    module->reportMsgBox(owner, "TXTCLI_Q", "TXTCLI_T", dead, MsgBoxButtonsOk, 0, 907, 1);
    EXPECT_NE(module->findDialogById(907), nullptr);
}

TEST_F(AppModuleTest, ConfirmBoxNeedsItsTickBeforeAnyButtonAnswers)
{
    start();
    AnswerRecorder owner;
    auto box = std::make_unique<MsgBoxWithConfirm>("TXTCLI_Please_tick", &owner, "TXTCLI_Terms", "TXTCLI_T",
                                                   MsgBoxButtonsOkCancel, 0, 908, 1);
    ASSERT_TRUE(openOverLobby(box.get()));
    box.release();
    engine().press(908, 0, false);
    htmltest::pumpMainLoop();
    EXPECT_TRUE(owner.answers.empty());
    EXPECT_TRUE(log.has("Headless dialog 0 (MSGBOX) shown: text 'TXTCLI_Please_tick', caption '', buttons "
                        "1:TXTCLI_OK, icon 64"));
    engine().press(908, 1, true);
    htmltest::pumpMainLoop();
    EXPECT_EQ(owner.answers, std::vector<int32_t>{1});
}

TEST(MsgBox, TemplateAndButtonIdsFollowTheMessageAndTheElementName)
{
    EXPECT_EQ(msgBoxParseButtonId("100"), 256);
    EXPECT_EQ(msgBoxParseButtonId("1ok"), 1);
    EXPECT_EQ(msgBoxParseButtonId("cancel"), 0xca);
    EXPECT_EQ(msgBoxParseButtonId("ok"), 0);
    const std::string exact(128, 'x');
    const std::string longer(129, 'x');
    MsgBox shortBox(nullSignal(), CliMsgIdOrString::literal(exact.c_str()), "TXTCLI_T", MsgBoxButtonsOk, 0, 1, 1);
    MsgBox longBox(nullSignal(), CliMsgIdOrString::literal(longer.c_str()), "TXTCLI_T", MsgBoxButtonsOk, 0, 1, 1);
    EXPECT_STREQ(shortBox.getTemplateId(), "MSGBOX");
    EXPECT_STREQ(longBox.getTemplateId(), "MSGBOX-L");
    HomeMsgBox home(nullSignal(), "TXTCLI_A", "TXTCLI_B", MsgBoxButtonsOk, msgBoxIconWarning | msgBoxSilent, 1, 1);
    EXPECT_STREQ(home.getTemplateId(), "HOME-MSGBOX");
    EXPECT_EQ(home.getIcon(), 48);
    EXPECT_TRUE(home.isSilent());
    const MsgBoxOpt none[] = {{-1, {}}};
    MsgBox empty(nullSignal(), "TXTCLI_A", "TXTCLI_B", none, 0, 1, 1);
    EXPECT_TRUE(empty.buttons().empty());
    EXPECT_THROW(MsgBoxEx("", nullSignal(), "TXTCLI_A", "TXTCLI_B", MsgBoxButtonsOk, 0, 1, 1, CliMsgId()), PAssert);
}

TEST(CliMsgIdOrString, InternalErrorIsALiteralWithTheExactWords)
{
    EXPECT_TRUE(CliMsgIdOrString::literal("Sorry: Internal Error 15").isInternalError());
    EXPECT_FALSE(CliMsgIdOrString::literal("Sorry: internal error 15").isInternalError());
    EXPECT_FALSE(CliMsgIdOrString::literal("Internal Error").isInternalError());
    EXPECT_FALSE(CliMsgIdOrString("Internal Error 15").isInternalError());
    EXPECT_FALSE(CliMsgIdOrString().isInternalError());
    CliMsgIdOrString unknown("TXTCLI_Not_a_key");
    PString out;
    EXPECT_FALSE(unknown.getText(out));
    EXPECT_STREQ(out.c_str(), "");
    PString described;
    unknown.describe(described);
    EXPECT_STREQ(described.c_str(), "TXTCLI_Not_a_key");
}

TEST_F(AppModuleTest, DialogsWithOneIdAreFoundByAddressOrByTheirParent)
{
    start();
    AnswerRecorder owner;
    owner.keep = true;
    module->reportMsgBox(owner, "TXTCLI_P", "TXTCLI_T", DialogParentReference(), MsgBoxButtonsOk, 0, 960, 1);
    Dialog* parent = module->findDialogById(960);
    module->reportMsgBox(owner, "TXTCLI_A", "TXTCLI_T", DialogParentReference(), MsgBoxButtonsOk, 0, 961, 1);
    module->reportMsgBox(owner, "TXTCLI_B", "TXTCLI_T", parent->getParentReference(), MsgBoxButtonsOk, 0, 961, 1);
    std::vector<Dialog*> both;
    ASSERT_EQ(module->collectDialogsById(961, both), 2u);
    EXPECT_EQ(module->findDialogById(961), std::min(both[0], both[1]));
    Dialog* underParent = module->findDialog(parent->getParentReference(), 961);
    ASSERT_NE(underParent, nullptr);
    EXPECT_EQ(module->getDialogParent(underParent).getTarget(), parent);
    Dialog* overLobby = module->findDialog(DialogParentReference(), 961);
    ASSERT_NE(overLobby, nullptr);
    EXPECT_NE(overLobby, underParent);
    EXPECT_EQ(module->getDialogParent(overLobby).getTarget(), AppModule::getLobbyModule().getLobbyFrame());
}

TEST_F(AppModuleTest, RememberedAnswersFollowTheNumberRuleAndCanBeForgottenTogether)
{
    start("[DontShowDialog]\nA=x10\nB=2\n");
    EXPECT_EQ(module->getDontShowDialog("A", 0), 16);
    module->clearDontShowDialog(nullptr);
    EXPECT_EQ(module->findUserIniSection("DontShowDialog"), nullptr);
    EXPECT_EQ(module->getDontShowDialog("B", 0), 0);
}
