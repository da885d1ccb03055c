// The log-in server's replies and the answers of the log-in dialogs that an authenticated
// connection receives as its own signal target.
#include "gui/accountrevalidationdialogs.h"
#include "gui/authserverconn.h"
#include "gui/authserverconn_targets.h"
#include "gui/i18n/i18n_enc.h"
#include "gui/logindialog.h"
#include "gui/msgbox.h"
#include "gui/pindialog.h"
#include "gui/resetpassworddialogs.h"
#include "gui/secondfactordialogs.h"
#include "gui/wyxpoker.h"

namespace
{
constexpr int32_t challengeQuestionsDialogId = 4123;
constexpr int32_t accessRefusedBoxId = 4124;
constexpr int32_t challengeRetryBoxId = 4217;
constexpr int32_t transferQuestionDialogId = 4129;
constexpr int32_t revalidationDialogId = 0x800005B;
constexpr int32_t revalidationRefusedBoxId = 0x800005C;
constexpr int32_t revalidationQuestionsDialogId = 0x800005D;
constexpr int32_t revalidationSmsDialogId = 0x800005E;
constexpr int32_t revalidationCardDialogId = 0x800005F;
constexpr int32_t revalidationQuestionsPopupType = 4;
constexpr int32_t answerConfirm = 1;
constexpr int32_t methodQuestions = 1;
constexpr int32_t methodSms = 2;
constexpr int32_t methodLastCard = 4;

// The log-in server's reply ids.
enum : int32_t
{
    replyTokenLogIn = 1,
    replyPassCode = 2,
    replyNextPassCode = 3,
    replyOneTimePass = 4,
    replyOneTimePassAgain = 5,
    replyLimited = 6,
};

const char* answerText(std::vector<ChallengeAnswer>& answers, size_t index)
{
    return index < answers.size() ? answers[index].answer.c_str() : "";
}
}

bool AuthClientConnectionImpl::ProcessSignal(int32_t id, void* data)
{
    if (id == 0) {
        connect();
        return true;
    }
    if (id < replyTokenLogIn || id > replyLimited)
        return processSignal(id, data);
    std::unique_ptr<AuthServerReply> reply(static_cast<AuthServerReply*>(data));
    Dialog* waitDialog = findTransferWaitDialog();
    if (reply)
        onLogInReply(id, *reply, waitDialog);
    else
        onLogInServerConnected(id);
    destroyDialog(waitDialog);
    return true;
}

void AuthClientConnectionImpl::onLogInServerConnected(int32_t id)
{
    bool opened = false;
    switch (id) {
    case replyTokenLogIn: opened = showPassCodeDialog(0); break;
    case replyNextPassCode: opened = showPassCodeDialog(1); break;
    case replyOneTimePassAgain: opened = showOneTimePassDialog(1); break;
    default: break;
    }
    if (!opened)
        OnClosed(0, nullptr);
}

void AuthClientConnectionImpl::onLogInReply(int32_t id, AuthServerReply& reply, Dialog*& waitDialog)
{
    AppModule& module = AppModule::instance();
    const char* text = reply.text.c_str();
    if (id == replyTokenLogIn || id == replyNextPassCode || id == replyOneTimePassAgain) {
        if (id == replyTokenLogIn && reply.code == 3841) {
            const PString hint = correctedUserNameHint(reply.body.get());
            module.setRsaUserName(signalPart(), replyTokenLogIn, text, hint.isEmpty() ? nullptr : hint.c_str());
        } else if (!reportCloseCode(dialogParent(), reply.code, text, reply.body.get(), waitDialog)) {
            OnClosed(reply.code, text);
        }
        return;
    }
    if (reply.code == 5) {
        // The token is given up: the password log-in is used again.
        module.setTokenLogIn(false, nullptr);
        module.useAuth();
        connect();
        return;
    }
    if (id == replyPassCode && reply.code == 0) {
        connect();
    } else if (id == replyPassCode && reply.code == 1) {
        if (!showPassCodeDialog(2))
            OnClosed(0, nullptr);
    } else if (id == replyPassCode && reply.code == 2) {
        module.reuseRsaAuth(signalPart(), replyNextPassCode);
    } else if (id == replyPassCode && reply.code == 3) {
        module.reportWithAppCaption("TXTCLI_Your_RSA_Token_has_been_blocke_ELL", dialogParent(), 3, 0);
        OnClosed(0, nullptr);
    } else if (id == replyOneTimePass && reply.code == 0) {
        confirmLogIn(2, true);
        connect();
    } else if (id == replyOneTimePass && reply.code == 2) {
        module.reuseRsaAuth(signalPart(), replyOneTimePassAgain);
    } else if (id == replyLimited && reply.code == 0) {
        confirmLogIn(3, true);
        module.reportWithAppCaption("TXTCLI_You_are_now_logged_in_with_XbX_ELL", dialogParent(), 1, 0);
        connect();
    } else {
        if (!reply.text.isEmpty()) {
            PString utf8;
            i18nToUtf8(utf8, text);
            module.reportWithAppCaption(CliMsgIdOrString::literal(utf8.c_str()), dialogParent(), 2, 0);
        }
        OnClosed(0, nullptr);
    }
}

bool AuthClientConnectionImpl::ProcessDialogSignal(Dialog* dialog, int32_t answer)
{
    AppModule& module = AppModule::instance();
    if (!module.isDialogAlive(dialog))
        return true;
    const int32_t id = dialog->getDialogId();
    switch (id) {
    case transferWaitDialogId:
        return true;
    case revalidationDialogId:
        // Giving up may first ask for a confirmation over the dialog, which then stays.
        if (answer != answerConfirm && !static_cast<AccountRevalidationDialog*>(dialog)->confirmCancel())
            return true;
        break;
    case logInPromptDialogId:
    case PassCodeDialog::dialogIdValue:
    case OneTimePassDialog::dialogIdValue:
    case PinDialog::dialogIdValue:
    case DateOfBirthDialog::dialogIdValue:
    case AuthErrorDialog::dialogIdValue:
    case challengeQuestionsDialogId:
    case accessRefusedBoxId:
    case installValidationDialogId:
    case transferQuestionDialogId:
    case challengeRetryBoxId:
    case revalidationRefusedBoxId:
    case revalidationQuestionsDialogId:
    case revalidationSmsDialogId:
    case revalidationCardDialogId:
        break;
    default:
        return processDialogSignal(dialog, answer);
    }
    module.destroyDialog(dialog);
    std::unique_ptr<Dialog> owned(dialog);
    if (id == transferQuestionDialogId)
        owned.reset(); // gone before its answer reconnects
    onDialogAnswer(id, owned.get(), answer);
    return true;
}

void AuthClientConnectionImpl::onDialogAnswer(int32_t id, Dialog* dialog, int32_t answer)
{
    AppModule& module = AppModule::instance();
    const PString userName = module.getUserName();
    switch (id) {
    case logInPromptDialogId: onLogInPromptAnswer(static_cast<LogInDialog&>(*dialog), answer); return;
    case PassCodeDialog::dialogIdValue: {
        auto& passCode = static_cast<PassCodeDialog&>(*dialog);
        if (answer == 256) {
            closeUnless(showOneTimePassDialog(0));
        } else if (answer == answerConfirm) {
            module.setRsaPassCode(signalPart(), replyPassCode, passCode.getTokenPin().c_str(),
                                  passCode.getTokenCode().c_str());
        } else {
            module.clearAuth(this, 0);
            OnClosed(0, nullptr);
        }
        return;
    }
    case OneTimePassDialog::dialogIdValue: {
        auto& oneTimePass = static_cast<OneTimePassDialog&>(*dialog);
        if (answer == 257) {
            module.setRsaLimited(signalPart(), replyLimited);
        } else if (answer == 256) {
            module.rqRsaOneTimePass();
            OnClosed(0, nullptr);
        } else if (answer == answerConfirm) {
            module.setRsaOneTimePass(signalPart(), replyOneTimePass, oneTimePass.getPin().c_str(),
                                     oneTimePass.getPassword().c_str());
        } else {
            module.clearAuth(this, 0);
            OnClosed(0, nullptr);
        }
        return;
    }
    case PinDialog::dialogIdValue:
        if (answer == answerConfirm) {
            module.setAuthPin(static_cast<PinDialog&>(*dialog).getPin().c_str());
            connect();
            return;
        }
        OnClosed(0, nullptr);
        if (answer == 256)
            module.recoverPin(dialogParent());
        return;
    case DateOfBirthDialog::dialogIdValue:
        if (answer == answerConfirm) {
            module.useAuthWithDateOfBirth(static_cast<DateOfBirthDialog&>(*dialog).getPackedDate());
            connect();
        } else {
            OnClosed(0, nullptr);
        }
        return;
    case AuthErrorDialog::dialogIdValue:
        if (answer == answerConfirm) {
            closeUnless(showLogInPrompt());
            return;
        }
        OnClosed(0, nullptr);
        if (answer == 256)
            AppModule::instance().openForgotPassword(dialogParent(), nullptr);
        return;
    case challengeQuestionsDialogId:
        if (answer == answerConfirm) {
            auto& questions = static_cast<ResetPasswordByQuestionsDialog&>(*dialog);
            module.clearStrongAuth(signalPart(), *this, questions.getUserId().c_str(),
                                   answerText(questions.getAnswers(), 0), answerText(questions.getAnswers(), 1),
                                   questions.getNote().c_str());
            return;
        }
        openOwnDialog(accessRefusedBoxId, [this] {
            return std::make_unique<MsgBox>(&signalPart(), "TXTCLI_Account_access_is_not_possible_ELL",
                                            "TXTCLI_Kestrune", MsgBoxButtonsOk, msgBoxIconWarning,
                                            accessRefusedBoxId, 1);
        });
        return;
    case accessRefusedBoxId: closeUnless(showLogInPrompt()); return;
    case challengeRetryBoxId: showChallengeQuestions(userName.c_str()); return;
    case revalidationDialogId: {
        auto& choice = static_cast<AccountRevalidationDialog&>(*dialog);
        const char* user = choice.getUserId().c_str();
        if (answer != answerConfirm) {
            module.revalidateAccountCancelled(signalPart(), dialogParent(), user);
            module.reportWithAppCaption("TXTCLI_Account_access_is_not_possible_ELL_1", dialogParent(), 1, 0);
        } else if (choice.getChosenMethod() == methodLastCard) {
            module.revalidateAccountGetLastUsedCards(signalPart(), dialogParent(), user);
        } else if (choice.getChosenMethod() == methodSms) {
            module.revalidateAccountSendSMS(signalPart(), dialogParent(), user);
        } else if (choice.getChosenMethod() == methodQuestions) {
            module.getChallengeQuestions(signalPart(), dialogParent(), user, revalidationQuestionsDialogId,
                                         revalidationQuestionsPopupType);
        }
        return;
    }
    case revalidationRefusedBoxId: showRevalidation(userName.c_str()); return;
    case revalidationQuestionsDialogId:
    case revalidationSmsDialogId:
    case revalidationCardDialogId:
        if (answer == answerConfirm)
            onRevalidationProof(id, *dialog);
        else
            showRevalidation(userName.c_str());
        return;
    default: // the installation validation and the transfer question
        if (id == transferQuestionDialogId) {
            if (answer == 256) {
                module.setInstanceModeFlag(true);
                requestReconnect();
            } else {
                OnClosed(0, nullptr);
            }
        }
        return;
    }
}

void AuthClientConnectionImpl::onRevalidationProof(int32_t id, Dialog& dialog)
{
    AppModule& module = AppModule::instance();
    if (id == revalidationQuestionsDialogId) {
        auto& questions = static_cast<ResetPasswordByQuestionsDialog&>(dialog);
        module.revalidateAccount(signalPart(), *this, questions.getUserId().c_str(), methodQuestions,
                                 answerText(questions.getAnswers(), 0), answerText(questions.getAnswers(), 1));
    } else if (id == revalidationSmsDialogId) {
        auto& sms = static_cast<AccountRevalidationSMSDialog&>(dialog);
        module.revalidateAccount(signalPart(), *this, sms.getUserId().c_str(), methodSms, sms.getCode().c_str(), "");
    } else {
        auto& card = static_cast<AccountRevalidationFIDialog&>(dialog);
        module.revalidateAccount(signalPart(), *this, card.getUserId().c_str(), methodLastCard,
                                 card.getCardNumber().c_str(), "");
    }
}

void AuthClientConnectionImpl::onLogInPromptAnswer(LogInDialog& prompt, int32_t answer)
{
    AppModule& module = AppModule::instance();
    if (answer == answerConfirm || answer == 258) {
        module.logOut(this, false, false);
        disconnect(true);
        AppModule::AuthCredentials credentials;
        credentials.userName.assign(prompt.getUserName().c_str());
        credentials.password.assign(prompt.getPassword().c_str());
        credentials.storePassword = prompt.isRemember();
        module.setAuth(credentials);
        pendingLogInMark = answer == 258;
        connect();
        return;
    }
    OnClosed(0, nullptr);
    DialogParentReference parent = dialogParent();
    if (answer == 256) {
        module.setCreateAccountPlayMoney(prompt.getMoneyMode() != 0);
        AppModule::instance().tryCreateNewAccount(parent);
    } else if (answer == 257) {
        AppModule::instance().openForgotPassword(parent, prompt.getUserName().c_str());
    } else if (answer == 259) {
        AppModule::instance().openSocialPasswordReset(parent);
    }
}

void AuthClientConnectionImpl::closeUnless(bool opened)
{
    if (!opened)
        OnClosed(0, nullptr);
}
