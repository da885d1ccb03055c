// Password reset and user-id recovery over the unauthenticated regulator connection.
#include "gui/climsgidorstring.h"
#include "gui/i18n/i18n_str.h"
#include "gui/msgboxt.h"
#include "gui/passwordresetparam.h"
#include "gui/regulatornullsession.h"
#include "gui/regulatorreplies.h"
#include "gui/resetpassworddialogs.h"
#include "gui/wyxpoker.h"
#include "plib/plog.h"
#include "rovazuz2a/commguard.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
enum ReportKind : int32_t
{
    information = 0,
    warning = 1,
    error = 2,
};

bool isOneOf(int16_t code, std::initializer_list<int16_t> codes)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}
} // namespace

void RegulatorNullConnection::getTmpPwdForSocialMediaUser(HtmlSignalInterface& signal_, DialogParentReference parent,
                                                          const char* userId, const char* email)
{
    class TmpPwdSession : public RequestSession
    {
    public:
        TmpPwdSession(HtmlSignalInterface& s, const DialogParentReference& p, const char* userId_, const char* email_)
            : RequestSession("TmpPwdSession", 7118, &s, p), userId(userId_), email(email_)
        {
        }

    private:
        void compose(CommMsgBody& body) override
        {
            body.composeString(userId.c_str()).composeString(email.c_str()).composeString("");
            composeLocale(body);
            composeSite(body);
            composePlatform(body);
            composeInstanceParam(body);
        }
        void onSuccess(CommMsgParser&) override { showHelp("RESETPASSWORD.MSG", information); }
        void showServerText(const char* text) override
        {
            AppModule::instance().reportToTopMostWithAppCaption(CliMsgIdOrString::literal(text), information, 1, 0);
        }

        const PString userId, email;
    };
    std::unique_ptr<Session> session = std::make_unique<TmpPwdSession>(signal_, parent, userId, email);
    post(session);
}

void RegulatorNullConnection::enhancedResetPassword(HtmlSignalInterface& signal_, DialogParentReference parent,
                                                    const char* userIdOrEmail)
{
    class EnhancedResetPasswordSession : public RequestSession
    {
    public:
        EnhancedResetPasswordSession(HtmlSignalInterface& s, const DialogParentReference& p, const char* text)
            : RequestSession("EnhancedResetPasswordSession", 7232, &s, p), userIdOrEmail(text)
        {
        }

    private:
        void compose(CommMsgBody& body) override
        {
            body.composeString(userIdOrEmail.c_str());
            composeLocale(body);
            composeSite(body);
            body.composeString("").composeUINT32(1);
            composeInstanceParam(body);
        }
        void onSuccess(CommMsgParser& parser) override
        {
            EnhancedResetReply reply;
            reply.parse(parser);
            showResult(reply.resultKind, reply.emailShown.c_str(), 0);
        }
        bool onError(int16_t code, const char*, CommMsgParser&) override
        {
            if (!isOneOf(code, {2, 21, 403}))
                return false;
            showResult(0, "", code);
            return true;
        }
        void showResult(uint32_t kind, const char* email, int32_t code)
        {
            openDialog(std::make_unique<EnhancedPasswordResultDialog>(parentRef(), &signal(), enhancedResultDialogId,
                                                                      kind, email, code));
        }

        const PString userIdOrEmail;
    };
    std::unique_ptr<Session> session = std::make_unique<EnhancedResetPasswordSession>(signal_, parent, userIdOrEmail);
    post(session);
}

void RegulatorNullConnection::resetPassword(HtmlSignalInterface& signal_, DialogParentReference parent,
                                            const PasswordResetParam& param)
{
    class ResetPasswordSession : public RequestSession
    {
    public:
        ResetPasswordSession(HtmlSignalInterface& s, const DialogParentReference& p, const PasswordResetParam& param_)
            : RequestSession("ResetPasswordSession", param_.mode == 3 ? 7136 : 7134, &s, p), param(param_)
        {
        }

        bool send(ClientConnection& connection) override
        {
            return param.mode >= 0 && param.mode <= 3 && RequestSession::send(connection);
        }

    private:
        void compose(CommMsgBody& body) override
        {
            if (param.mode == 3) {
                body.composeString(param.userId.c_str()).composeString(param.email.c_str());
                body.composeString(param.phone.c_str());
                return;
            }
            PString answer1, answer2;
            placeChallengeAnswers(param.questions, answer1, answer2);
            body.composeString(param.userId.c_str()).composeString(param.postalCode.c_str());
            body.composeString(param.address.c_str()).composeString(param.email.c_str());
            body.composeBOOL(param.mode == 2).composeString(answer1.c_str()).composeString(answer2.c_str());
            body.composeString(param.extra.c_str());
            commGuardWipe(answer1);
            commGuardWipe(answer2);
        }
        void logRequest() override { PLog("'%s'", param.userId.c_str()); }
        void onSuccess(CommMsgParser&) override
        {
            showHelp(param.mode == 3 ? "RESETPASSWORD-SMS.MSG" : "RESETPASSWORD.MSG", information);
        }
        bool onError(int16_t code, const char* text, CommMsgParser& parser) override
        {
            if (param.mode == 3) {
                if (code == 140)
                    showHelp("RESETPASSWORD.FAIL", warning);
                else if (code == 405)
                    showHelp("RESETPASSWORD-SMS.FAIL", warning);
                else
                    return false;
                return true;
            }
            if (isOneOf(code, {93, 140}))
                showHelp("RESETPASSWORD.FAIL", warning);
            else if (isOneOf(code, {291, 457}))
                openDialog(std::make_unique<MsgBoxT<PasswordResetParam>>(
                    &signal(), CliMsgIdOrString::literal(text), "TXTCLI_Reset_Password", MsgBoxButtonsOk,
                    msgBoxIconWarning, resetRefusedBoxId, 1, param));
            else if (isOneOf(code, {464, 504}))
                switchSite(parser);
            else
                return false;
            return true;
        }

        const PasswordResetParam param;
    };
    std::unique_ptr<Session> session = std::make_unique<ResetPasswordSession>(signal_, parent, param);
    post(session);
}

void RegulatorNullConnection::rqPasswordResetQuestions(HtmlSignalInterface& signal_, DialogParentReference parent,
                                                       const char* userId, const char* email)
{
    class PasswordResetQuestionsSession : public RequestSession
    {
    public:
        PasswordResetQuestionsSession(RegulatorNullConnection& c, HtmlSignalInterface& s,
                                      const DialogParentReference& p, const char* userId_, const char* email_)
            : RequestSession("PasswordResetQuestionsSession", 7140, &s, p), connection(c), userId(userId_),
              email(email_)
        {
        }

    private:
        void compose(CommMsgBody& body) override
        {
            body.composeString(userId.c_str()).composeString(email.c_str());
            composeLocale(body);
        }
        void logRequest() override { PLog("'%s', %u", userId.c_str(), i18nCurrentLocale); }
        void onSuccess(CommMsgParser& parser) override
        {
            PasswordResetQuestionsReply reply;
            reply.parse(parser);
            if (!reply.questions.empty())
                openDialog(std::make_unique<ResetPasswordByQuestionsDialog>(
                    &signal(), userId.c_str(), email.c_str(), reply.questions, resetByQuestionsDialogId, 0, 0));
            else if (reply.addressRequired)
                openDialog(std::make_unique<ResetPasswordByAddrDialog>(&signal(), userId.c_str(), email.c_str(),
                                                                       reply.smsOffered, resetByAddrDialogId));
            else
                connection.resetPassword(signal(), parentRef(),
                                         PasswordResetParam::noProof(userId.c_str(), email.c_str()));
        }
        bool onError(int16_t code, const char*, CommMsgParser& parser) override
        {
            if (code == 140)
                showHelp("RESETPASSWORD.FAIL", warning);
            else if (code == 464)
                switchSite(parser);
            else
                return false;
            return true;
        }

        RegulatorNullConnection& connection;
        const PString userId, email;
    };
    std::unique_ptr<Session> session =
        std::make_unique<PasswordResetQuestionsSession>(*this, signal_, parent, userId, email);
    post(session);
}

void RegulatorNullConnection::forgotUserId(HtmlSignalInterface& signal_, DialogParentReference parent,
                                           const char* email)
{
    class ForgotUserIdSession : public RequestSession
    {
    public:
        ForgotUserIdSession(HtmlSignalInterface& s, const DialogParentReference& p, const char* email_)
            : RequestSession("ForgotUserIdSession", 455, &s, p), email(email_)
        {
        }

    private:
        void compose(CommMsgBody& body) override
        {
            body.composeString(email.c_str());
            composeLocale(body);
            composeSite(body);
        }
        void logRequest() override { PLog("%u", i18nCurrentLocale); }
        void onSuccess(CommMsgParser&) override { showHelp("GET_USERID_ERR_MSG", "TXTCLI_Kestrune", information); }
        bool onError(int16_t code, const char*, CommMsgParser& parser) override
        {
            if (isOneOf(code, {140, 149}))
                showHelp("GET_USERID_ERR_MSG", "TXTCLI_Kestrune", error);
            else if (code == 464)
                switchSite(parser);
            else if (code != 468)
                return false;
            return true;
        }

        const PString email;
    };
    std::unique_ptr<Session> session = std::make_unique<ForgotUserIdSession>(signal_, parent, email);
    post(session);
}

void RegulatorNullConnection::forgotUserId2(HtmlSignalInterface& signal_, DialogParentReference parent,
                                            const PasswordResetParam& param)
{
    class ForgotUserId2Session : public RequestSession
    {
    public:
        ForgotUserId2Session(HtmlSignalInterface& s, const DialogParentReference& p, const PasswordResetParam& param_)
            : RequestSession("ForgotUserId2Session", 7150, &s, p), param(param_)
        {
        }

    private:
        void compose(CommMsgBody& body) override
        {
            PString answer1, answer2;
            placeChallengeAnswers(param.questions, answer1, answer2);
            body.composeString(param.email.c_str()).composeString(answer1.c_str()).composeString(answer2.c_str());
            body.composeString(param.extra.c_str());
            composeLocale(body);
            composeSite(body);
            commGuardWipe(answer1);
            commGuardWipe(answer2);
        }
        void onSuccess(CommMsgParser&) override { showHelp("GET_USERID_ERR_MSG", "TXTCLI_Kestrune", information); }
        bool onError(int16_t code, const char* text, CommMsgParser& parser) override
        {
            if (isOneOf(code, {140, 149}))
                showHelp("GET_USERID_ERR_MSG", "TXTCLI_Kestrune", error);
            else if (isOneOf(code, {291, 457}))
                openDialog(std::make_unique<MsgBoxT<PasswordResetParam>>(
                    &signal(), CliMsgIdOrString::literal(text), "TXTCLI_Reset_Password", MsgBoxButtonsOk,
                    msgBoxIconWarning, userIdRefusedBoxId, 1, param));
            else if (code == 464)
                switchSite(parser);
            else
                return false;
            return true;
        }

        const PasswordResetParam param;
    };
    std::unique_ptr<Session> session = std::make_unique<ForgotUserId2Session>(signal_, parent, param);
    post(session);
}
