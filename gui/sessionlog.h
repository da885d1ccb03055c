#ifndef gui_sessionlog_h_included
#define gui_sessionlog_h_included

#include <cstdint>

#include "gui/errorreply.h"
#include "plib/perror.h"
#include "rovazuz2a/commmsgbody.h"

// The log lines of one request-session class, each with the class's own name and the message
// numbers it is given:
//   "<- MSG_7140", "-> MSG_7141", "MSG_7141 error %i '%s'",
//   "unexpected <Session> message 0x%x", "catch '%s' in <Session>::processMessage(0x%x)".
// A session keeps one as a member (sessions are local classes, which have no static members):
//   const SessionLog log{"ValidateEmailSession"};
class SessionLog
{
public:
    constexpr explicit SessionLog(const char* className_) : className(className_) {}

    const char* name() const { return className; }

    void sent(uint32_t msgId) const;
    void received(uint32_t msgId) const;
    void error(uint32_t msgId, int code, const char* text) const;
    void unexpected(uint32_t msgId) const;
    // Logged and recorded as the lobby's last error to report (the application's error report).
    void caught(const PError& err, uint32_t msgId) const;

    // The reply step the request sessions share. A message other than replyId is logged as
    // unexpected and handle is not called. Otherwise the reply is logged, its head read (an error
    // code logged with the server's text) and handle(const ErrorReply&, CommMsgParser&) runs with the
    // parser after the head; a PError from the reading or from handle is caught and logged.
    // Returns true when the message was the reply.
    template <class Handle>
    bool processReply(uint32_t replyId, uint32_t msgId, const CommMsgBody& body, Handle&& handle) const
    {
        if (msgId != replyId) {
            unexpected(msgId);
            return false;
        }
        received(msgId);
        try {
            CommMsgParser parser(body);
            const ErrorReply reply = readErrorReply(msgId, parser);
            handle(reply, parser);
        }
        catch (const PError& err) {
            caught(err, msgId);
        }
        return true;
    }

    // Reads the reply's head and logs an error code with the server's text.
    ErrorReply readErrorReply(uint32_t msgId, CommMsgParser& parser) const;

private:
    const char* className;
};

#endif
