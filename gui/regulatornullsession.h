#ifndef gui_regulatornullsession_h_included
#define gui_regulatornullsession_h_included

#include <cstdint>
#include <memory>

#include "gui/regulatornullconnection.h"
#include "gui/sessionlog.h"
#include "html/htmlsignal.h"
#include "plib/pstring.h"

class CommMsgBody;
class CommMsgParser;
class Dialog;

// The shape of every request of the unauthenticated regulator connection: send composes the body,
// posts it under the request number and logs "<- MSG_n" and the request's own second line; the
// first message finishes the session: a message of another number is logged as unexpected, the
// reply is logged, an error code goes to onError (the server's text when it answers false), code 0
// to onSuccess; a reply that does not parse is logged and reported, nothing shown.
class RegulatorNullConnection::RequestSession : public ClientConnection::Session
{
public:
    // className names the session in its log lines; signal may be null (no signal interface).
    RequestSession(const char* className, uint32_t requestId, HtmlSignalInterface* signal,
                   const DialogParentReference& parent);
    ~RequestSession() override;

    bool send(ClientConnection& connection) override;
    bool processMessage(ClientConnection& connection, uint32_t msgId, const CommMsgBody& body) override;

protected:
    virtual void compose(CommMsgBody& body) = 0;
    // The second log line, after "<- MSG_n"; none by default.
    virtual void logRequest() {}
    virtual void onSuccess(CommMsgParser& parser) = 0;
    // True when the code is handled; the parser stands after the error text.
    virtual bool onError(int16_t code, const char* text, CommMsgParser& parser);
    // The server's text in a warning box with the application caption.
    virtual void showServerText(const char* text);

    // The common request fields.
    static void composeLocale(CommMsgBody& body);
    static void composeSite(CommMsgBody& body);
    static void composePlatform(CommMsgBody& body);
    static void composeInstanceParam(CommMsgBody& body);

    // Reads the site identifier after the error text and moves the client to that site.
    void switchSite(CommMsgParser& parser);
    // The help section in a box with the application caption (kind 0 information, 1 warning,
    // other values error).
    void showHelp(const char* section, int32_t kind);
    // The help section in a box with that caption.
    void showHelp(const char* section, const char* caption, int32_t kind);
    // Opens the dialog modally at the default placement under the parent; deleted when refused.
    void openDialog(std::unique_ptr<Dialog> dialog);
    // The signal interface (the null signal without one).
    HtmlSignalInterface& signal() { return *signalRef; }
    const DialogParentReference& parentRef() const { return parent; }

    const SessionLog log;
    const uint32_t requestId;

private:
    HtmlSignalReference signalRef = nullptr;
    DialogParentReference parent;
};

#endif
