#include "gui/reporterconnection.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "gui/sessionlog.h"
#include "gui/wyxpoker.h"
#include "plib/plog.h"
#include "rovazuz2a/commguardnull.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
// The report numbers the reporting server knows; any other is still sent, with a warning line.
const uint32_t knownReports[] = {1112, 1113, 1114, 5000, 5004, 5008, 5012, 5016, 5550};

void logReport(const char* connectionName, uint32_t messageId)
{
    if (std::find(std::begin(knownReports), std::end(knownReports), messageId) != std::end(knownReports))
        SessionLog("MessagesNoReplySession").sent(messageId);
    else
        PLog("unknown %s post message no reply, message 0x%x", connectionName, messageId);
}

// The shape of both connections' report: the number and the body taken from the caller; sent with
// its log line, no reply awaited, so it is destroyed at once and the next report goes out.
template <class Base, class Connection>
class NoReplyReport : public Base
{
public:
    template <class... BaseArgs>
    NoReplyReport(const char* connectionName_, CommMsgBody& body_, uint32_t messageId_, const BaseArgs&... base)
        : Base(base...), connectionName(connectionName_), messageId(messageId_)
    {
        body.moveFrom(body_);
    }
    bool send(Connection& connection) override
    {
        connection.postSessionMessage(*this, messageId, body);
        logReport(connectionName, messageId);
        return false;
    }

private:
    const char* connectionName;
    uint32_t messageId;
    CommMsgBody body;
};
} // namespace

ReporterConnection::ReporterConnection(CommClientGuardFactory* guardFactory) : AuthClientConnection(guardFactory) {}

ReporterConnection::~ReporterConnection() = default;

void ReporterConnection::postMessagesNoReply(DialogParentReference parent, CommMsgBody& body, unsigned int messageId)
{
    class MessagesNoReplySession : public NoReplyReport<Session, AuthClientConnection>
    {
    public:
        using NoReplyReport::NoReplyReport;
    };
    std::unique_ptr<Session> session =
        std::make_unique<MessagesNoReplySession>("ReporterConnection", body, messageId, parent);
    post(session, ConnectionCredentials::connectIfLoggedIn, false);
}

void ReporterConnection::postMessage1112(DialogParentReference parent, CommMsgBody& body)
{
    postMessagesNoReply(std::move(parent), body, 1112);
}

void ReporterConnection::postMessage1113(DialogParentReference parent, CommMsgBody& body)
{
    postMessagesNoReply(std::move(parent), body, 1113);
}

void ReporterConnection::postMessage1114(DialogParentReference parent, CommMsgBody& body)
{
    postMessagesNoReply(std::move(parent), body, 1114);
}

void ReporterConnection::postMessage(DialogParentReference parent, unsigned int messageId, CommMsgBody& body)
{
    postMessagesNoReply(std::move(parent), body, messageId);
}

const char* ReporterConnection::serverAddress()
{
    return AppModule::instance().getReporterServer();
}

const char* ReporterConnection::serverObject()
{
    return AppModule::instance().getReporterObject();
}

bool ReporterConnection::handleCloseCode(int32_t, const char*)
{
    dropSessions();
    onIdle();
    disconnect(true);
    return true;
}

ReporterNullConnection::ReporterNullConnection()
    : ReporterNullConnection(std::make_unique<CommClientNullGuardFactory>())
{
}

ReporterNullConnection::ReporterNullConnection(std::unique_ptr<CommClientNullGuardFactory> guards)
    : ClientConnection(*guards), guardFactory(std::move(guards))
{
}

ReporterNullConnection::~ReporterNullConnection() = default;

void ReporterNullConnection::postMessagesNoReply(CommMsgBody& body, unsigned int messageId)
{
    class MessagesNoReplySession : public NoReplyReport<Session, ClientConnection>
    {
    public:
        using NoReplyReport::NoReplyReport;
    };
    std::unique_ptr<Session> session =
        std::make_unique<MessagesNoReplySession>("ReporterNullConnection", body, messageId);
    post(session);
}

const char* ReporterNullConnection::serverAddress()
{
    return AppModule::instance().getReporterServer();
}

const char* ReporterNullConnection::serverObject()
{
    return AppModule::instance().getReporterObject();
}
