#include "gui/authserverconn.h"

#include <algorithm>

#include "plib/perror.h"

namespace
{
// Signal 0 of a connection's own signal part: connect from the main loop.
constexpr int32_t reconnectSignal = 0;
}

bool AuthClientConnection::Session::processMessage(AuthClientConnection&, uint32_t, const CommMsgBody&)
{
    return false;
}

AuthClientConnection::AuthClientConnection(CommClientGuardFactory* guardFactory)
    : AuthClientConnectionImpl(guardFactory)
{
}

AuthClientConnection::~AuthClientConnection()
{
    destroySessions();
}

void AuthClientConnection::post(std::unique_ptr<Session>& session, ConnectionCredentials mode, bool replace)
{
    PASSERT(session);
    const bool wasEmpty = sessions.empty();
    const uintptr_t key = session->key();
    if (replace && sessions.size() >= 2 && key != 0) {
        SessionList replaced; // destroyed out of the queue
        for (auto it = std::next(sessions.begin()); it != sessions.end();) {
            const auto next = std::next(it);
            if ((*it)->key() == key)
                replaced.splice(replaced.end(), sessions, it);
            it = next;
        }
    }
    sessions.push_back(std::move(session));
    if (active) {
        if (wasEmpty && !destroying)
            sendNext();
    } else if (!isRegistered()) {
        connectIfLoggedIn(mode);
    }
}

void AuthClientConnection::kick(ConnectionCredentials mode)
{
    if (active) {
        if (sessions.size() == 1)
            sendNext();
    } else if (!isRegistered()) {
        connectIfLoggedIn(mode);
    }
}

void AuthClientConnection::postConnecting(std::unique_ptr<Session>& session)
{
    PASSERT(session);
    sessions.push_back(std::move(session));
    simpleSignal().postSignal(reconnectSignal, nullptr);
}

void AuthClientConnection::postAsync(std::unique_ptr<Session>& session, ConnectionCredentials mode, bool replace)
{
    PASSERT(session);
    HtmlSignalMessage* message = new AsyncScheduleMessage(std::move(session), mode, replace);
    simpleSignal().postMessage(&message); // a message not taken is deleted with its session
}

bool AuthClientConnection::ProcessMessage(HtmlSignalMessage* msg)
{
    auto* scheduled = dynamic_cast<AsyncScheduleMessage*>(msg);
    if (!scheduled || scheduled->id != AsyncScheduleMessage::messageKind)
        return false;
    std::unique_ptr<Session> session = std::move(scheduled->session);
    post(session, static_cast<ConnectionCredentials>(scheduled->mode), scheduled->replace != 0);
    return true;
}

void AuthClientConnection::sendNext()
{
    active = true;
    while (!sessions.empty()) {
        if (sessions.front()->send(*this))
            return;
        destroyFront();
    }
    if (keepWhenIdle() || !sessions.empty())
        return;
    active = false;
    destroySessions();
    onIdle();
    disconnect(true);
}

bool AuthClientConnection::postSessionMessage(Session&, uint32_t msgId, CommMsgBody& body)
{
    // While the link is down the front session is sent again by OnConnected; a pending copy as
    // well would go out twice and hand its second reply to the next session.
    if (!isEstablished() && !isLimited(msgId))
        return true;
    return postMessage(msgId, body);
}

void AuthClientConnection::processMessage(uint32_t msgId, const CommMsgBody& body)
{
    processFrontReply(sessions.begin(), msgId, body);
}

void AuthClientConnection::processFrontReply(SessionList::iterator front, uint32_t msgId, const CommMsgBody& body)
{
    if (!sessions.empty() && front == sessions.begin() && !(*front)->processMessage(*this, msgId, body))
        destroyFront();
    sendNext();
}

// A session is destroyed only once it is out of the queue, so its destructor finds the queue whole;
// what the destructor posts is sent by the step that destroyed it, never twice.
void AuthClientConnection::destroyFront()
{
    std::unique_ptr<Session> done = std::move(sessions.front());
    sessions.pop_front();
    destroying = true;
    done.reset();
    destroying = false;
}

void AuthClientConnection::destroySessions()
{
    SessionList doomed;
    doomed.swap(sessions);
}

DialogParentReference AuthClientConnection::dialogParent()
{
    return sessions.empty() ? DialogParentReference() : sessions.front()->getParent();
}

void AuthClientConnection::OnConnected()
{
    onReadyToSend();
    sendNext();
}

void AuthClientConnection::dropSessions()
{
    active = false;
    destroySessions();
}

void AuthClientConnection::OnClosed(int32_t code, const char* message)
{
    dropSessions();
    if (code != 1 || (message && *message))
        onIdle();
}

void AuthClientConnection::addListener(cocos2d::WeakReferencable* listener)
{
    if (!listener)
        return;
    // An entry left by a dead object at the same address does not count.
    const bool listed = std::any_of(listeners.begin(), listeners.end(),
                                    [listener](const WeakPtr<cocos2d::WeakReferencable>& entry) {
                                        return entry.get() == listener;
                                    });
    if (!listed)
        listeners.emplace_back(listener);
}

bool AuthClientConnection::pruneListeners()
{
    std::erase_if(listeners, [](const WeakPtr<cocos2d::WeakReferencable>& entry) { return !entry.isAlive(); });
    return !listeners.empty();
}
