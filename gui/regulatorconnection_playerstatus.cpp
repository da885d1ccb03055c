#include "gui/regulatorconnection.h"

#include <memory>

#include "gui/errorreply.h"
#include "gui/sessionlog.h"
#include "gui/wyxpoker.h"

void RegulatorConnection::postPlayerStatusCheck(DialogParentReference parent, ConnectionCredentials mode)
{
    // Asks for the player's status; a success reply confirms it.
    class CheckPlayerStatusSession : public AuthClientConnection::Session
    {
    public:
        CheckPlayerStatusSession(const DialogParentReference& parent_, RegulatorConnection& regulator_)
            : AuthClientConnection::Session(parent_), regulator(regulator_)
        {
        }
        ~CheckPlayerStatusSession() override { regulator.endStatusCheck(); }

        bool send(AuthClientConnection& connection) override
        {
            PString tag("[");
            tag.appendUint(AppModule::instance().getVersionNumber());
            CommMsgBody body;
            body.composeString(tag.c_str());
            connection.postSessionMessage(*this, 7100, body);
            log.sent(7100);
            return true;
        }
        bool processMessage(AuthClientConnection&, uint32_t msgId, const CommMsgBody& body) override
        {
            log.processReply(7101, msgId, body, [this](const ErrorReply& reply, CommMsgParser&) {
                if (!reply.failed())
                    regulator.onPlayerStatusConfirmed();
            });
            return false;
        }

    private:
        const SessionLog log{"CheckPlayerStatusSession"};
        RegulatorConnection& regulator;
    };

    std::unique_ptr<Session> session = std::make_unique<CheckPlayerStatusSession>(parent, *this);
    statusCheckPending = true;
    post(session, mode, false);
}

void RegulatorConnection::signEulaTerms(DialogParentReference)
{
}
