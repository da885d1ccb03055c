#include <memory>

#include "gui/climsgidorstring.h"
#include "gui/consentstruct.h"
#include "gui/i18n/i18n_str.h"
#include "gui/lobbymodule.h"
#include "gui/regulatorconnection.h"
#include "gui/regulatorrequest.h"
#include "gui/secrettext.h"
#include "gui/useraccount.h"
#include "gui/wyxpoker.h"

namespace
{
// Tells the lobby that the offer flags of the current user account are new.
constexpr int32_t lobbySignalOfferFlags = 26;
} // namespace

void RegulatorConnection::requestSaveConsent(DialogParentReference parent, const ConsentStruct& item)
{
    // Sent without a parent of its own: the caller's parent is kept for the error alone.
    class SaveConsentSession : public RequestSession
    {
    public:
        SaveConsentSession(const DialogParentReference& parent_, const ConsentStruct& item_)
            : RequestSession("SaveConsentSession", 1109, DialogParentReference()), callerParent(parent_), item(item_)
        {
        }

    private:
        void compose(CommMsgBody& body) override
        {
            body.composeString(AppModule::instance().getUserName().c_str())
                .composeINT32(item.itemCode)
                .composeINT32(item.state);
        }

        void showServerText(const char* text) override
        {
            AppModule::instance().reportWithAppCaption(CliMsgIdOrString::literal(text), callerParent, 0, 0);
        }

        DialogParentReference callerParent;
        ConsentStruct item;
    };

    std::unique_ptr<Session> session = std::make_unique<SaveConsentSession>(parent, item);
    post(session, ConnectionCredentials::connectIfLoggedIn, false);
}

void RegulatorConnection::rqSetPromoCode(::HtmlSignalInterface&, DialogParentReference parent, const PString& code)
{
    // The code travels in the request body only; the session's copy is wiped when it goes.
    class SetPromoCodeSession : public RequestSession
    {
    public:
        SetPromoCodeSession(const DialogParentReference& parent_, const PString& code_)
            : RequestSession("SetPromoCodeSession", 7162, parent_)
        {
            code = code_.c_str();
        }

    private:
        void compose(CommMsgBody& body) override { body.composeString(code.c_str()); }

        void onSuccess(CommMsgParser&) override
        {
            currentUserAccount.promoCodeOffered = false;
            AppModule::getLobbyModule().postSignal(lobbySignalOfferFlags, nullptr);
            PString confirmation;
            i18nFormat(confirmation, i18nCurrentLocale, CliMsgId("TXTCLI_You_are_now_registered_under_m_ELL"),
                       code.c_str());
            AppModule::instance().reportWithAppCaption(CliMsgIdOrString::literal(confirmation.c_str()), getParent(),
                                                       0, 0);
            commGuardWipe(confirmation);
        }

        SecretText code;
    };

    std::unique_ptr<Session> session = std::make_unique<SetPromoCodeSession>(parent, code);
    post(session, ConnectionCredentials::connectAskLogIn, false);
}

void RegulatorConnection::getFacebookLinkCode(::HtmlSignalInterface&, DialogParentReference parent)
{
    // The link code goes to the lobby; an error is shown over the top-most window.
    class FacebookLinkCodeSession : public RequestSession
    {
    public:
        explicit FacebookLinkCodeSession(const DialogParentReference& parent_)
            : RequestSession("FacebookLinkCodeSession", 7114, parent_)
        {
        }

    private:
        void compose(CommMsgBody&) override {}

        void onSuccess(CommMsgParser& parser) override
        {
            uint32_t linkCode = 0;
            parser.parseUINT32(linkCode);
            AppModule::instance().showViewLinkCode(linkCode);
        }

        void showServerText(const char* text) override
        {
            AppModule::instance().reportToTopMostWithAppCaption(CliMsgIdOrString::literal(text), 0, 0, 0);
        }
    };

    std::unique_ptr<Session> session = std::make_unique<FacebookLinkCodeSession>(parent);
    post(session, ConnectionCredentials::connectAskLogIn, false);
}
