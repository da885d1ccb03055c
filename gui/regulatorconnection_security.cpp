// The log-in options, the password reminder and the security questions of the regulator connection.
#include "gui/regulatorconnection.h"

#include <cstring>

#include "gui/challengequestionsdialogs.h"
#include "gui/climsgidorstring.h"
#include "gui/helptemplate.h"
#include "gui/i18n/htmlescape.h"
#include "gui/i18n/i18n_str.h"
#include "gui/msgbox.h"
#include "gui/regulatorrequest.h"
#include "gui/secrettext.h"
#include "gui/signalreference.h"
#include "gui/useraccount.h"
#include "gui/wyxpoker.h"
#include "plib/plog.h"
#include "rovazuz2a/commguard.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
constexpr uint32_t installOption = 0x1;
constexpr uint32_t passwordOption = 0x2;
constexpr uint64_t passwordOptionFlag = 0x800000000ull; // bit 35 of W2
constexpr int32_t accountDetailsDialogId = 0x8000035;
constexpr int32_t accountDetailsRefreshSignal = 8;

// The report of a log-in options change: the sections of the options asked for, each saved or with
// the error.
class LoginOptionsReportTemplate : public HelpTemplate
{
public:
    LoginOptionsReportTemplate(uint32_t sectionMask_, uint32_t resultFlags_, uint32_t errorKind_, const char* error)
        : sectionMask(sectionMask_), resultFlags(resultFlags_), errorKind(errorKind_), errorText(error)
    {
    }

    void processVariable(PString& out, const char* name, const char* defaultValue) override
    {
        struct Part
        {
            const char* name;
            uint32_t bit;
            const char* section;
        };
        static const Part parts[] = {{"INSTALL", installOption, "ACCOUNT.LOGIN-OPTIONS.REPORT.INSTALL"},
                                     {"PASSWORD", passwordOption, "ACCOUNT.LOGIN-OPTIONS.REPORT.PASSWORD"}};
        for (uint32_t i = 0; i < 2; ++i) {
            const Part& part = parts[i];
            const size_t length = strlen(part.name);
            if (PString::compareIgnoreCaseN(name, part.name, length) != 0)
                continue;
            const char* rest = name + length;
            if (!*rest) {
                if (sectionMask & part.bit)
                    sections.expandSection(this, out, part.section);
                return;
            }
            if (PString::compareIgnoreCase(rest, ".RESULT") == 0) {
                if (resultFlags & part.bit)
                    formatMessageHtml(out, CliMsgId("TXTCLI_Saved"));
                return;
            }
            if (PString::compareIgnoreCase(rest, ".ERROR") == 0) {
                if (errorKind == i + 1)
                    htmlEscapeMultiline(out, errorText);
                return;
            }
        }
        HelpTemplate::processVariable(out, name, defaultValue);
    }

private:
    const uint32_t sectionMask;
    const uint32_t resultFlags;
    const uint32_t errorKind;
    const char* const errorText;
};
} // namespace

void RegulatorConnection::setLoginOptions(DialogParentReference parent, uint32_t options, uint32_t mask)
{
    class SetLoginOptionsSession : public RequestSession
    {
    public:
        SetLoginOptionsSession(const DialogParentReference& parent_, uint32_t options_, uint32_t mask_)
            : RequestSession("SetLoginOptionsSession", userInfoUpdateMsgId, parent_), options(options_), mask(mask_)
        {
        }

        bool processMessage(AuthClientConnection&, uint32_t msgId, const CommMsgBody& body) override
        {
            log.processReply(userInfoUpdateReplyId, msgId, body, [this](const ErrorReply& reply, CommMsgParser& parser) {
                switch (reply.code) {
                case 0:
                    storeUserFlag(passwordOptionFlag, (options & passwordOption) != 0);
                    reportResult(0, "");
                    break;
                case 344: {
                    const char* phone;
                    parser.parseString(phone);
                    currentUserAccount.mobilePhone.setFreeText(phone);
                    reportResult(reply.code, reply.text.c_str());
                    break;
                }
                case 429:
                    destroyRealMoneyDialogs();
                    return;
                case 461:
                    AppModule::instance().showBrandMessage(reply.text.c_str());
                    return;
                default:
                    reportResult(reply.code, reply.text.c_str());
                    return;
                }
                if (readAcceptedUpdateTail(parser))
                    AppModule::instance().postReconnectAll(nullptr);
            });
            return false;
        }

    private:
        void compose(CommMsgBody& body) override
        {
            CommMsgBody items;
            CommMsgBody item;
            item.composeBOOL((options & passwordOption) == 0);
            int32_t count = 0;
            appendUserInfoItem(items, userInfoLoginOptions, item, count);
            composeUserInfoUpdate(body, count, items);
        }

        void reportResult(int16_t code, const char* text)
        {
            const bool saved = code == 0;
            LoginOptionsReportTemplate report(mask, saved ? 3 : 1, saved ? 0 : 2, text);
            PString page;
            report.appendSection(page, "ACCOUNT.LOGIN-OPTIONS.REPORT");
            AppModule::instance().report(CliMsgIdOrString::literal(page.c_str()), "TXTCLI_Login_Security_Options",
                                         getParent(), saved ? 0 : 3, 0);
        }

        const uint32_t options;
        const uint32_t mask;
    };

    if (!(mask & passwordOption))
        return;
    std::unique_ptr<Session> session = std::make_unique<SetLoginOptionsSession>(parent, options, mask);
    post(session, ConnectionCredentials::connectAskLogIn, false);
}

void RegulatorConnection::rqTurnOffPwdReminder(::HtmlSignalInterface& dialog, DialogParentReference parent, bool flag)
{
    class TurnOffPwdReminderSession : public RequestSession
    {
    public:
        TurnOffPwdReminderSession(const DialogParentReference& parent_, ::HtmlSignalInterface& dialog_, bool flag_)
            : RequestSession("TurnOffPwdReminderSession", 7168, parent_), dialog(dialog_), flag(flag_)
        {
        }

    private:
        void compose(CommMsgBody& body) override { body.composeBOOL(flag); }

        SignalReference dialog;
        const bool flag;
    };

    std::unique_ptr<Session> session = std::make_unique<TurnOffPwdReminderSession>(parent, dialog, flag);
    post(session, ConnectionCredentials::connectAskLogIn, false);
}

void RegulatorConnection::rqSetupOrEditChallengeQuestions(::HtmlSignalInterface& dialog, DialogParentReference parent)
{
    class ChallengeQuestionsSession : public RequestSession
    {
    public:
        ChallengeQuestionsSession(const DialogParentReference& parent_, RegulatorConnection& regulator_,
                                  ::HtmlSignalInterface& dialog_)
            : RequestSession("ChallengeQuestionsSession", 7138, parent_), regulator(regulator_), dialog(dialog_)
        {
        }

    private:
        void compose(CommMsgBody& body) override
        {
            locale = i18nCurrentLocale;
            body.composeINT32(static_cast<int32_t>(locale));
        }
        void logRequest() override { PLog("<- MSG_7138 - %u", locale); }

        void onSuccess(CommMsgParser& parser) override
        {
            SecurityQuestions questions;
            readSecurityQuestions(parser, questions);
            std::unique_ptr<Dialog> opened;
            if (hasSecurityQuestions(currentUserAccount))
                opened = std::make_unique<AnswerChallengeQuestionsDialog>(
                    regulator, &dialog.get(), std::move(questions), AnswerChallengeQuestionsDialog::dialogIdValue);
            else
                opened = std::make_unique<ChallengeQuestionsDialog>(&dialog.get(), std::move(questions), 1,
                                                                    ChallengeQuestionsDialog::dialogIdValue);
            AppModuleFacade::openDialog(opened, getParent(), 1, false, nullptr, 1,
                                        HtmlDialogCreateParam::defaultPlacement);
        }

        RegulatorConnection& regulator;
        SignalReference dialog;
        uint32_t locale = 0;
    };

    std::unique_ptr<Session> session = std::make_unique<ChallengeQuestionsSession>(parent, *this, dialog);
    post(session, ConnectionCredentials::connectAskLogIn, false);
}

void RegulatorConnection::rqValidateChallengeAnswers(DialogParentReference parent, ::HtmlSignalInterface& dialog,
                                                     const std::vector<PString>& answers)
{
    class ValidateChallengeAnswers : public RequestSession
    {
    public:
        ValidateChallengeAnswers(const DialogParentReference& parent_, ::HtmlSignalInterface& dialog_,
                                 const std::vector<PString>& answers_)
            : RequestSession("ValidateChallengeAnswers", 7170, parent_), dialog(dialog_), answers(answers_.size())
        {
            for (size_t i = 0; i < answers_.size(); ++i)
                answers[i] = answers_[i].c_str();
        }

    private:
        void compose(CommMsgBody& body) override
        {
            body.composeINT32(static_cast<int32_t>(answers.size()));
            for (const SecretText& answer : answers)
                body.composeString(answer.c_str());
        }

        void onSuccess(CommMsgParser& parser) override
        {
            bool correct = false;
            bool second = false;
            parser.parseBOOL(correct).parseBOOL(second);
            dialog.post(correct ? 1 : second ? 2 : 3, 0);
        }

        SignalReference dialog;
        std::vector<SecretText> answers;
    };

    std::unique_ptr<Session> session = std::make_unique<ValidateChallengeAnswers>(parent, dialog, answers);
    post(session, ConnectionCredentials::connectAskLogIn, false);
}

void RegulatorConnection::rqRemoveChallengeQuestions(DialogParentReference parent)
{
    class RemoveChallengeQuestionsSession : public RequestSession
    {
    public:
        explicit RemoveChallengeQuestionsSession(const DialogParentReference& parent_)
            : RequestSession("RemoveChallengeQuestionsSession", 7172, parent_)
        {
        }

    private:
        void compose(CommMsgBody&) override {}

        void onSuccess(CommMsgParser&) override
        {
            currentUserAccount.details.challengeQuestion1 = 0;
            currentUserAccount.details.challengeQuestion2 = 0;
            AppModule& module = AppModule::instance();
            module.reportWithAppCaption("TXTCLI_Your_security_questions_have_b_ELL", getParent(), 0, 0);
            if (Dialog* details = module.findDialogById(accountDetailsDialogId))
                details->postSignal(accountDetailsRefreshSignal, reinterpret_cast<void*>(1));
        }
    };

    std::unique_ptr<Session> session = std::make_unique<RemoveChallengeQuestionsSession>(parent);
    post(session, ConnectionCredentials::connectAskLogIn, false);
}

void RegulatorConnection::rqStopChallengeQuestionsPrompt(DialogParentReference parent)
{
    CommMsgBody body;
    body.composeBOOL(false);
    genericModifyAccount(parent, 7174, 7175, body);
}

void RegulatorConnection::rqCancelChallengeQuestionsPrompt(DialogParentReference parent)
{
    CommMsgBody body;
    genericModifyAccount(parent, 7176, 7177, body);
}
