#include "gui/regulatorconnection.h"

#include "gui/climsgidorstring.h"
#include "gui/regulatorrequest.h"
#include "gui/wyxpoker.h"

RegulatorConnection::RequestSession::RequestSession(const char* className, uint32_t requestId,
                                                    const DialogParentReference& parent)
    : RequestSessionShape<AuthClientConnection>(className, requestId, parent)
{
}

void RegulatorConnection::RequestSession::showServerText(const char* text)
{
    AppModule::instance().reportWithAppCaption(CliMsgIdOrString::literal(text), getParent(), 0, 0);
}

void RegulatorConnection::rqSetShowCasinoGames(DialogParentReference parent, bool show)
{
    class SetShowCasinoGamesSession : public RequestSession
    {
    public:
        SetShowCasinoGamesSession(const DialogParentReference& parent_, bool show_)
            : RequestSession("SetShowCasinoGamesSession", 7206, parent_), show(show_)
        {
        }

    private:
        void compose(CommMsgBody& body) override { body.composeBOOL(show).composeString("").composeString(""); }

        bool show;
    };

    std::unique_ptr<Session> session = std::make_unique<SetShowCasinoGamesSession>(parent, show);
    post(session, ConnectionCredentials::connectAskLogIn, false);
}
