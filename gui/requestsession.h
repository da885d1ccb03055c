#ifndef gui_requestsession_h_included
#define gui_requestsession_h_included

#include <cstdint>
#include <type_traits>
#include <utility>

#include "gui/sessionlog.h"
#include "rovazuz2a/commguard.h"
#include "rovazuz2a/commmsgbody.h"

// The request shape the regulator's sessions share, on either connection base (Connection::Session):
// send composes the body, hands it to the connection under the request number and, once the
// connection took it, logs "<- MSG_n" and the request's own second line; the first message that
// reaches the session ends it: a message of another number is logged as unexpected, the reply
// (request number + 1) is logged, an error code goes to onError (the server's text when it answers
// false), code 0 to onSuccess; a reply that does not parse is logged and reported.
template <class Connection>
class RequestSessionShape : public Connection::Session
{
public:
    template <class... BaseArgs>
    RequestSessionShape(const char* className, uint32_t requestId_, BaseArgs&&... baseArgs)
        : Connection::Session(std::forward<BaseArgs>(baseArgs)...), log(className), requestId(requestId_)
    {
    }

    bool send(Connection& connection) override
    {
        CommMsgBody body;
        compose(body);
        // A connection whose post answers refuses a message in the limited log-in state.
        bool posted = true;
        if constexpr (std::is_void_v<decltype(connection.postSessionMessage(*this, requestId, body))>)
            connection.postSessionMessage(*this, requestId, body);
        else
            posted = connection.postSessionMessage(*this, requestId, body);
        // The body may hold what the user typed (answers, a new password): the connection has its copy.
        commGuardWipe(body);
        if (!posted)
            return false;
        log.sent(requestId);
        logRequest();
        return true;
    }

    bool processMessage(Connection&, uint32_t msgId, const CommMsgBody& body) override
    {
        log.processReply(requestId + 1, msgId, body, [this](const ErrorReply& reply, CommMsgParser& parser) {
            if (!reply.failed())
                onSuccess(parser);
            else if (!onError(reply.code, reply.text.c_str(), parser))
                showServerText(reply.text.c_str());
        });
        return false;
    }

protected:
    virtual void compose(CommMsgBody& body) = 0;
    // The second log line, after "<- MSG_n"; none by default.
    virtual void logRequest() {}
    // The parser stands after the error code.
    virtual void onSuccess(CommMsgParser&) {}
    // True when the code is handled; the parser stands after the error text.
    virtual bool onError(int16_t, const char*, CommMsgParser&) { return false; }
    virtual void showServerText(const char* text) = 0;

    const SessionLog log;
    const uint32_t requestId;
};

#endif
