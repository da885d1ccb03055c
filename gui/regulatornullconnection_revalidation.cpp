// Account revalidation and clearing of strong authentication over the unauthenticated regulator
// connection.
#include "gui/accountrevalidationdialogs.h"
#include "gui/climsgidorstring.h"
#include "gui/i18n/i18n_str.h"
#include "gui/msgbox.h"
#include "gui/passwordresetparam.h"
#include "gui/regulatornullsession.h"
#include "gui/resetpassworddialogs.h"
#include "gui/wyxpoker.h"
#include "plib/plog.h"
#include "rovazuz2a/commguard.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
void logUserId(const PString& userId)
{
    PLog("'%s'", userId.c_str());
}

// The head of the revalidation requests: the user id, the locale and the site.
void composeUserLocaleSite(CommMsgBody& body, const PString& userId)
{
    body.composeString(userId.c_str()).composeUINT32(i18nCurrentLocale).composeUINT32(RegulatorNullConnection::siteId);
}

// A refused proof or answer: the server's text in an error box titled with the brand.
std::unique_ptr<Dialog> refusalBox(HtmlSignalInterface& owner, const char* text, int32_t dialogId)
{
    return std::make_unique<MsgBox>(&owner, CliMsgIdOrString::literal(text), "TXTCLI_Kestrune", MsgBoxButtonsOk,
                                    msgBoxIconError, dialogId, 1);
}
} // namespace

void RegulatorNullConnection::getChallengeQuestions(HtmlSignalInterface& signal_, DialogParentReference parent,
                                                    const char* userId, int32_t dialogId, int32_t popupType)
{
    class getChallengeQuestionsSession : public RequestSession
    {
    public:
        getChallengeQuestionsSession(HtmlSignalInterface& s, const DialogParentReference& p, const char* userId_,
                                     int32_t dialogId_, int32_t popupType_)
            : RequestSession("getChallengeQuestionsSession", 7142, &s, p), userId(userId_), dialogId(dialogId_),
              popupType(popupType_)
        {
        }

    private:
        void compose(CommMsgBody& body) override
        {
            body.composeString(userId.c_str());
            composeLocale(body);
            body.composeUINT32(0);
        }
        void logRequest() override { PLog("'%s', %u", userId.c_str(), i18nCurrentLocale); }
        void onSuccess(CommMsgParser& parser) override
        {
            std::vector<ChallengeAnswer> questions;
            parseChallengeQuestions(parser, questions);
            if (!questions.empty())
                openDialog(std::make_unique<ResetPasswordByQuestionsDialog>(&signal(), userId.c_str(), "", questions,
                                                                            dialogId, popupType, 0));
        }
        bool onError(int16_t code, const char*, CommMsgParser& parser) override
        {
            if (code != 464)
                return false;
            switchSite(parser);
            return true;
        }

        const PString userId;
        const int32_t dialogId, popupType;
    };
    std::unique_ptr<Session> session =
        std::make_unique<getChallengeQuestionsSession>(signal_, parent, userId, dialogId, popupType);
    post(session);
}

void RegulatorNullConnection::clearStrongAuth(HtmlSignalInterface& signal_, DialogParentReference parent,
                                              AuthClientConnectionImpl& conn, const char* userId,
                                              const char* answer1, const char* answer2, const char* extra)
{
    class ClearStrongAuthSession : public RequestSession
    {
    public:
        ClearStrongAuthSession(HtmlSignalInterface& s, const DialogParentReference& p, AuthClientConnectionImpl& c,
                               const char* userId_, const char* answer1_, const char* answer2_, const char* extra_)
            : RequestSession("ClearStrongAuthSession", 7144, &s, p), conn(c), userId(userId_), answer1(answer1_),
              answer2(answer2_), extra(extra_)
        {
        }
        ~ClearStrongAuthSession() override
        {
            commGuardWipe(answer1);
            commGuardWipe(answer2);
        }

    private:
        void compose(CommMsgBody& body) override
        {
            body.composeString(userId.c_str()).composeString(answer1.c_str()).composeString(answer2.c_str());
            body.composeString(extra.c_str());
        }
        void logRequest() override { logUserId(userId); }
        void onSuccess(CommMsgParser&) override { signal().postSignal(0, &conn); }
        bool onError(int16_t code, const char* text, CommMsgParser&) override
        {
            if (code != 457)
                return false;
            openDialog(refusalBox(signal(), text, clearStrongAuthRefusedBoxId));
            return true;
        }

        AuthClientConnectionImpl& conn;
        const PString userId;
        PString answer1, answer2;
        const PString extra;
    };
    std::unique_ptr<Session> session =
        std::make_unique<ClearStrongAuthSession>(signal_, parent, conn, userId, answer1, answer2, extra);
    post(session);
}

void RegulatorNullConnection::getAvailableRevalidationMethods(HtmlSignalInterface& signal_,
                                                              DialogParentReference parent, const char* userId,
                                                              int32_t dlgType)
{
    class GetAvailableRevalMethodsSession : public RequestSession
    {
    public:
        GetAvailableRevalMethodsSession(HtmlSignalInterface& s, const DialogParentReference& p, const char* userId_,
                                        int32_t dlgType_)
            : RequestSession("GetAvailableRevalMethodsSession", 7182, &s, p), userId(userId_), dlgType(dlgType_)
        {
        }

    private:
        void compose(CommMsgBody& body) override
        {
            composeUserLocaleSite(body, userId);
            body.composeUINT32(0);
        }
        void logRequest() override { logUserId(userId); }
        void onSuccess(CommMsgParser& parser) override
        {
            RevalidationMethodsReply reply;
            reply.parse(parser);
            if (AppModuleFacade::activateDialogById(revalidationDialogId))
                return;
            openDialog(std::make_unique<AccountRevalidationDialog>(&signal(), revalidationDialogId, userId.c_str(),
                                                                   static_cast<int32_t>(reply.methods),
                                                                   reply.phoneMask.c_str(), dlgType));
        }

        const PString userId;
        const int32_t dlgType;
    };
    std::unique_ptr<Session> session =
        std::make_unique<GetAvailableRevalMethodsSession>(signal_, parent, userId, dlgType);
    post(session);
}

void RegulatorNullConnection::revalidateAccount(HtmlSignalInterface& signal_, DialogParentReference parent,
                                                AuthClientConnectionImpl& conn, const char* userId, int32_t method,
                                                const char* text1, const char* text2)
{
    class RevalidateAccountSession : public RequestSession
    {
    public:
        RevalidateAccountSession(HtmlSignalInterface& s, const DialogParentReference& p, AuthClientConnectionImpl& c,
                                 const char* userId_, int32_t method_, const char* text1_, const char* text2_)
            : RequestSession("RevalidateAccountSession", 7184, &s, p), conn(c), userId(userId_), method(method_),
              text1(text1_), text2(text2_)
        {
        }
        ~RevalidateAccountSession() override
        {
            commGuardWipe(text1);
            commGuardWipe(text2);
        }

    private:
        void compose(CommMsgBody& body) override
        {
            composeUserLocaleSite(body, userId);
            body.composeUINT32(static_cast<uint32_t>(method)).composeString(text1.c_str());
            body.composeString(text2.c_str()).composeUINT32(0);
        }
        void logRequest() override { logUserId(userId); }
        void onSuccess(CommMsgParser&) override
        {
            AppModule& module = AppModule::instance();
            if (module.getAuthLevel() > 0)
                module.reportWithAppCaption("TXTCLI_Thank_youX_additional_authenti_ELL", parentRef(), 1, 0);
            else
                module.connectLobbyIfLoggedIn(true);
        }
        bool onError(int16_t code, const char* text, CommMsgParser&) override
        {
            if (code != 79 && code != 291 && code != 405)
                return false;
            openDialog(refusalBox(signal(), text, revalidationRefusedBoxId));
            return true;
        }

        AuthClientConnectionImpl& conn; // held for the session's life, not used
        const PString userId;
        const int32_t method;
        PString text1, text2;
    };
    std::unique_ptr<Session> session =
        std::make_unique<RevalidateAccountSession>(signal_, parent, conn, userId, method, text1, text2);
    post(session);
}

void RegulatorNullConnection::revalidateAccountCancelled(HtmlSignalInterface& signal_, DialogParentReference parent,
                                                         const char* userId)
{
    class RevalidateAcctCancelledSession : public RequestSession
    {
    public:
        RevalidateAcctCancelledSession(HtmlSignalInterface& s, const DialogParentReference& p, const char* userId_)
            : RequestSession("RevalidateAcctCancelledSession", 7186, &s, p), userId(userId_)
        {
        }

    private:
        void compose(CommMsgBody& body) override
        {
            composeUserLocaleSite(body, userId);
        }
        void logRequest() override { logUserId(userId); }
        void onSuccess(CommMsgParser&) override {}

        const PString userId;
    };
    std::unique_ptr<Session> session = std::make_unique<RevalidateAcctCancelledSession>(signal_, parent, userId);
    post(session);
}

void RegulatorNullConnection::revalidateAccountSendSMS(HtmlSignalInterface& signal_, DialogParentReference parent,
                                                       const char* userId)
{
    class RevalidateAccountSendSMSSession : public RequestSession
    {
    public:
        RevalidateAccountSendSMSSession(HtmlSignalInterface& s, const DialogParentReference& p, const char* userId_)
            : RequestSession("RevalidateAccountSendSMSSession", 7188, &s, p), userId(userId_)
        {
        }

    private:
        void compose(CommMsgBody& body) override
        {
            composeUserLocaleSite(body, userId);
        }
        void logRequest() override { logUserId(userId); }
        void onSuccess(CommMsgParser&) override
        {
            openDialog(std::make_unique<AccountRevalidationSMSDialog>(&signal(), userId.c_str(),
                                                                      revalidationSmsDialogId));
        }

        const PString userId;
    };
    std::unique_ptr<Session> session = std::make_unique<RevalidateAccountSendSMSSession>(signal_, parent, userId);
    post(session);
}

void RegulatorNullConnection::revalidateAccountGetLastUsedCards(HtmlSignalInterface& signal_,
                                                                DialogParentReference parent, const char* userId)
{
    class RevalidateAccountGetCardsSession : public RequestSession
    {
    public:
        RevalidateAccountGetCardsSession(HtmlSignalInterface& s, const DialogParentReference& p, const char* userId_)
            : RequestSession("RevalidateAccountGetCardsSession", 7190, &s, p), userId(userId_)
        {
        }

    private:
        void compose(CommMsgBody& body) override
        {
            composeUserLocaleSite(body, userId);
            body.composeUINT32(0);
        }
        void logRequest() override { logUserId(userId); }
        void onSuccess(CommMsgParser& parser) override
        {
            LastUsedCardsReply reply;
            reply.parse(parser);
            openDialog(std::make_unique<AccountRevalidationFIDialog>(&signal(), userId.c_str(),
                                                                     revalidationCardDialogId, reply.cards));
        }

        const PString userId;
    };
    std::unique_ptr<Session> session = std::make_unique<RevalidateAccountGetCardsSession>(signal_, parent, userId);
    post(session);
}
