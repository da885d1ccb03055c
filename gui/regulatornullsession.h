#ifndef gui_regulatornullsession_h_included
#define gui_regulatornullsession_h_included

#include <cstdint>
#include <memory>

#include "gui/regulatornullconnection.h"
#include "gui/requestsession.h"
#include "html/htmlsignal.h"
#include "plib/pstring.h"

class CommMsgBody;
class CommMsgParser;
class Dialog;

// The shape of every request of the unauthenticated regulator connection (gui/requestsession.h),
// with the server's text shown as a warning box under the session's parent.
class RegulatorNullConnection::RequestSession : public RequestSessionShape<ClientConnection>
{
public:
    // className names the session in its log lines; signal may be null (no signal interface).
    RequestSession(const char* className, uint32_t requestId, HtmlSignalInterface* signal,
                   const DialogParentReference& parent);
    ~RequestSession() override;

protected:
    void onSuccess(CommMsgParser& parser) override = 0;
    // The server's text in a warning box with the application caption.
    void showServerText(const char* text) override;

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

private:
    HtmlSignalReference signalRef = nullptr;
    DialogParentReference parent;
};

#endif
