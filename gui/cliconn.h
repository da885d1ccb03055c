#ifndef gui_cliconn_h_included
#define gui_cliconn_h_included

#include <cstdint>
#include <list>
#include <memory>

#include "plib/pblock.h"
#include "plib/pstring.h"
#include "rovazuz2a/commcliconn.h"
#include "rovazuz2a/commmsgbody.h"

class _CommClientConnectionPool;

// The base of the application's connections that need no log-in: a queue of request sessions on
// one logical connection that connects on demand, keeps one request in flight, sends the front
// session again after every reconnection and disconnects when the queue drains. Connect and
// disconnect go through the application processor's connection pool, deferred while it dispatches.
// Main thread only; nothing is locked.
class ClientConnection : private CommClientConnection
{
public:
    // One request: composes its message in send and handles the replies that reach it at the head
    // of the queue. Owned by the connection from its post on.
    class Session
    {
    public:
        Session() = default;
        virtual ~Session() = default;
        Session(const Session&) = delete;
        Session& operator=(const Session&) = delete;

        // 0: no key. Sessions of one non-zero key stay together in the queue's keyed tail.
        virtual uintptr_t key() const { return 0; }
        // Composes the request and sends it through connection.postSessionMessage; true when a
        // reply is awaited (the session stays at the head), false when it is done at once. What it
        // throws leaves the session at the head, to be sent again on the next connected.
        virtual bool send(ClientConnection& connection) = 0;
        // Every message arriving while the session is at the head; true keeps it there.
        virtual bool processMessage(ClientConnection& connection, uint32_t msgId, const CommMsgBody& body);
    };

    // guardFactory is not owned and outlives the connection.
    explicit ClientConnection(CommClientGuardFactory& guardFactory);
    // Destroys the queued sessions and leaves the pool (at once, with the pool's queued operations
    // for this connection dropped).
    ~ClientConnection() override;

    // Takes the session over (the pointer is left empty; an empty one is PAssert) and queues it:
    // keyless sessions in posting order ahead of the keyed ones; a keyed session brings the queued
    // sessions of its key (never the front) just ahead of itself, or with replace destroys them.
    // An idle connection connects; an active one with only this session sends it at once.
    void post(std::unique_ptr<Session>& session, bool replace = false);
    // Sends the front sessions until one awaits a reply; a drained queue lets the connection go
    // unless keepWhenIdle holds it.
    void sendNext();
    // Moves the queued sessions of that key to the head of the keyed tail.
    void promote(uintptr_t key);
    // Registers with the pool, or drops the queue when there is no server address or object.
    void connect();
    // Leaves the pool when registered.
    void disconnect();

    // The session's way to send its request; the default posts the message.
    virtual void postSessionMessage(Session& session, uint32_t msgId, CommMsgBody& body);

    // Fields protected with the connection's current guard (PAssert when it has none).
    void composeEncryptedBlock(CommMsgBody& body, const PBlock& plain);
    void composeEncryptedString(CommMsgBody& body, const char* text);
    void parseEncryptedBlock(CommMsgParser& parser, PBlock& plain);
    void parseEncryptedString(CommMsgParser& parser, PString& text);

    size_t sessionCount() const { return sessions.size(); }
    bool isActive() const { return active; }

    using CommClientConnection::getConnType;
    using CommClientConnection::getServer;
    using CommClientConnection::getServerObject;
    using CommClientConnection::isConnected;
    using CommClientConnection::isRegistered;

protected:
    // The library's send of one user message.
    using CommClientConnection::post;

    // The class name in the log lines.
    virtual const char* name() const = 0;
    // The application processor's pool; PAssert without the module or its processor.
    virtual _CommClientConnectionPool& connectionPool();
    virtual const char* serverAddress() = 0;
    virtual const char* serverObject() = 0;
    virtual const char* connectionType() = 0;
    // Asked when a retryable code closes the link: true keeps the queue for the reconnection.
    virtual bool keepOnError() { return true; }
    // True keeps the connection registered and active with an empty queue.
    virtual bool keepWhenIdle() { return false; }
    // After the queue was dropped or drained, just before the disconnect.
    virtual void onIdle() {}

private:
    using SessionList = std::list<std::unique_ptr<Session>>;

    void processMessage(uint32_t msgId, const CommMsgBody& body) override;
    void connected() override;
    bool closedOrDisconnected(int errCode, const char* errMsg) override;
    // The error decision: false keeps the queue and lets the library reconnect.
    bool closed(int errCode, const char* errMsg, const CommMsgBody* errBody) override;

    // Clears active, destroys the queue, calls onIdle and disconnects.
    void dropAll();
    void destroyFront();
    void destroySessions();
    // The first queued session after the front with a non-zero key, or the end (the queue is not
    // empty).
    SessionList::iterator insertionPoint();
    // Brings the run of key's sessions found from `from` on to just before `before`, or destroys it.
    void gatherKey(uintptr_t key, SessionList::iterator from, SessionList::iterator before, bool replace);

    SessionList sessions;
    bool active = false;
    bool destroying = false; // a finished session is being destroyed by the send or reply step
};

#endif
