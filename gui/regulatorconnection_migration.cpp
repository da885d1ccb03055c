#include <memory>

#include "gui/migration.h"
#include "gui/regulatorconnection.h"
#include "gui/regulatorrequest.h"

void RegulatorConnection::performMigration(::HtmlSignalInterface&, DialogParentReference parent, Migration* migration,
                                           unsigned int step, Sites site, bool connectAlways)
{
    // The reply is handed to the migration object, which decides what the user sees.
    class MigrationSession : public RequestSession
    {
    public:
        MigrationSession(const DialogParentReference& parent_, Migration* migration_, uint32_t step_, Sites site_)
            : RequestSession("MigrationSession", 7104, parent_), migration(migration_), step(step_), site(site_)
        {
        }

        bool processMessage(AuthClientConnection&, uint32_t msgId, const CommMsgBody& body) override
        {
            if (msgId != requestId + 1) {
                log.unexpected(msgId);
                return false;
            }
            log.received(msgId);
            try {
                CommMsgParser parser(body);
                int16_t code = 0;
                parser.parseINT16(code);
                // The text travels only when the reply goes on after the code.
                const char* text = nullptr;
                if (!parser.parseEnded())
                    parser.parseString(text);
                log.error(msgId, code, text);
                if (step == 0)
                    migration->onDeclineReply(parser, code, text);
                else if (step == 1)
                    migration->onPerformReply(parser, code, text);
            } catch (const PError& err) {
                log.caught(err, msgId);
            }
            return false;
        }

    private:
        void compose(CommMsgBody& body) override
        {
            body.composeINT32(static_cast<int32_t>(step)).composeINT32(static_cast<int32_t>(site));
        }

        Migration* migration;
        uint32_t step;
        Sites site;
    };

    std::unique_ptr<Session> session = std::make_unique<MigrationSession>(parent, migration, step, site);
    post(session, connectAlways ? ConnectionCredentials::connectAlways : ConnectionCredentials::connectAskLogIn,
         false);
}
