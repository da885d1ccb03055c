#ifndef gui_reporterconnection_h_included
#define gui_reporterconnection_h_included

#include <cstdint>
#include <memory>

#include "gui/authserverconn.h"
#include "gui/cliconn.h"
#include "gui/dialogparent.h"

class CommClientNullGuardFactory;
class CommMsgBody;

// The logged-in user's one-way reports to the reporting server ("CLI.bumpkin"): each report is one
// message that expects no reply. Posted only while someone is logged in (else the queue is dropped);
// its log-in never confirms the application's, and no close of it is reported to the user. Owned by
// the lobby module. Main thread only.
class ReporterConnection : public AuthClientConnection
{
public:
    // guardFactory: not owned; null takes the application module's.
    explicit ReporterConnection(CommClientGuardFactory* guardFactory = nullptr);
    ~ReporterConnection() override;

    // Takes the body over (the caller is left with an empty one) and posts it with
    // connectIfLoggedIn, no replace.
    void postMessagesNoReply(DialogParentReference parent, CommMsgBody& body, unsigned int messageId);
    void postMessage1112(DialogParentReference parent, CommMsgBody& body);
    void postMessage1113(DialogParentReference parent, CommMsgBody& body);
    void postMessage1114(DialogParentReference parent, CommMsgBody& body);
    void postMessage(DialogParentReference parent, unsigned int messageId, CommMsgBody& body);

    // The log name, also its signal part's name.
    const char* className() const override { return "BumpkinConnection"; }
    // The lobby module's reporter entry of its server directory ("" while unknown).
    const char* serverAddress() override;
    const char* serverObject() override;
    const char* connectionType() override { return "CLI.bumpkin"; }
    bool ownerFlag() override { return false; }
    // Every close drops the queued reports and disconnects, without a word to the user.
    bool handleCloseCode(int32_t code, const char* message) override;
    // The reporter's log-in leaves the application's log-in state alone.
    void confirmLogIn(uint32_t, bool) override {}
};

// The one-way reports that need no log-in ("CLI.bumpkin_null", under the null guard). Owned by
// the lobby module. Main thread only.
class ReporterNullConnection : public ClientConnection
{
public:
    ReporterNullConnection();
    // The guard factory goes first, then the queued sessions with the connection base.
    ~ReporterNullConnection() override;

    // Takes the body over (the caller is left with an empty one) and posts it, no replace.
    void postMessagesNoReply(CommMsgBody& body, unsigned int messageId);
    void postMessagesNoReply(unsigned int messageId, CommMsgBody& body) { postMessagesNoReply(body, messageId); }

protected:
    const char* name() const override { return "BumpkinNullConnection"; }
    const char* serverAddress() override;
    const char* serverObject() override;
    const char* connectionType() override { return "CLI.bumpkin_null"; }

private:
    explicit ReporterNullConnection(std::unique_ptr<CommClientNullGuardFactory> guards);

    std::unique_ptr<CommClientNullGuardFactory> guardFactory;
};

#endif
