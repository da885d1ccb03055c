#ifndef tools_echoservice_echoclient_h_included
#define tools_echoservice_echoclient_h_included

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "rovazuz2a/commguard.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commtmmac.h"
#include "tools/echoservice/echoclientevents.h"

class CommClientConnectionPool;
class CommClientSubscriberPool;
class EchoClientConnection;
class EchoClientSubscriber;

// The messaging of an echo client process as the application builds it: a routing table whose
// rule "echo" leads to the server's address, the outgoing-link manager of that address's scheme,
// and a message-port transport that feeds the subscriber pool and then the connection pool on the
// client's own run-loop thread, where the one echo connection and the copies of the echo object's
// tree live. Every call below may come from any thread but the
// loop thread; it is carried to the loop thread and returns once it has run there (a PError of
// the pool is raised to the caller).
class EchoClient
{
public:
    static constexpr const char* serverName = "echo"; // the routing rule's name
    static constexpr const char* objectName = "echo";
    static constexpr const char* connectionType = "echo";

    struct Config
    {
        // "wyxtcp0://host:port" or "wyxssl0://host:port".
        std::string address;
        // The name of the loop thread's message port; unique in the process.
        std::string portName = CommMac10XThreadManager::mainTransportName;
        std::string connType = connectionType;
        // "PPWDSID" with the credentials below (offered on wyxssl0 links only), else "NULL".
        bool passwordGuard = false;
        std::string user;
        std::string password;
        std::string sessionId = "0";
        // wyxssl0 links: the PEM text of the certificate that issued the server's, and the
        // CommonName the server's certificate must bear (also sent as the server name).
        std::string trustedCertificate;
        std::string certificateName;
    };

    // Starts the routing table, its managers and the loop thread with its transport.
    // PError when the port name is taken or the address has no known scheme.
    explicit EchoClient(const Config& config);
    // Disconnects the connection and stops everything it started.
    ~EchoClient();
    EchoClient(const EchoClient&) = delete;
    EchoClient& operator=(const EchoClient&) = delete;

    // Registers the connection with the pool towards "echo"; PAssert when it is registered.
    void connect();
    // Posts a request (message id, body STRING text); true when the body was taken over without a
    // copy (left empty by the post), false when it was refused because the connection is not up.
    // PAssert while the connection is not registered (before connect, after disconnect).
    bool ask(uint32_t msgId, const char* text);
    void disconnect();
    // connect and disconnect in one turn of the loop thread: the connect request leaves and the
    // connection is gone before any answer can be handled.
    void connectAndLeave();

    // Subscribes one more copy of the echo object's tree; returns its index (0 for the first).
    int subscribe();
    // One copy at one moment on the loop thread: its state, root revision, the whole tree as
    // _composeNode writes it, and its callbacks since the last snapshot.
    struct TreeSnapshot
    {
        int state;
        uint32_t revision;
        std::string tree;
        std::vector<std::string> callbacks;
    };
    TreeSnapshot treeSnapshot(int index);

    // The next event, waiting at most timeoutMs: of the connection, and of the tree copies.
    std::optional<EchoEvent> nextEvent(int timeoutMs) { return events.next(timeoutMs); }
    std::optional<EchoEvent> nextSubscriptionEvent(int timeoutMs) { return subscriptionEvents.next(timeoutMs); }
    size_t pendingEvents() const { return events.pending(); }

    // The connection's negotiation state, none while not registered.
    std::optional<int> connectionState();
    // A "mark" event after delayMs through the same timers as the pool's reconnects: once it has
    // come, every reconnect that was due no later has been served.
    void markAfter(int delayMs);

private:
    class _LoopThread;
    friend class _LoopThread;

    // Runs on the loop thread.
    void _received(int32_t msgId, const uint8_t* data, size_t size);
    void _runCalls();
    void _tearDown();
    // Carries work to the loop thread and waits for it.
    void _call(std::function<void()> work);

    const std::string connType;
    EchoEventQueue events;
    EchoEventQueue subscriptionEvents;
    CommRoutingTable table;
    std::unique_ptr<CommThreadManager> linkManager;
    CommMac10XThreadManager transportManager{table};
    std::unique_ptr<CommClientGuardFactory> guardFactory;
    std::unique_ptr<EchoClientConnection> connection;
    CommMac10XInterface inter;
    std::unique_ptr<CommClientConnectionPool> pool;
    std::unique_ptr<CommClientSubscriberPool> subscriberPool;
    std::vector<std::unique_ptr<EchoClientSubscriber>> subscribers;
    std::unique_ptr<_LoopThread> loopThread;
    std::mutex callsMutex;
    std::deque<std::function<void()>> calls;
    bool loopRunning = false;
};

#endif
