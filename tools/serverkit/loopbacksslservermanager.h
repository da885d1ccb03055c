#ifndef tools_serverkit_loopbacksslservermanager_h_included
#define tools_serverkit_loopbacksslservermanager_h_included

#include <cstdint>
#include <string>

#include <openssl/ssl.h>

#include "rovazuz2a/commthreadmanager.h"

// The server's TLS context from its certificate chain and key (PEM files). A base of the manager
// that is built before it registers with the routing table, so a refused certificate leaves the
// table untouched.
struct _LoopbackSSLServerContext
{
    // PSSLError with the crypto library's text when the files can't be used.
    _LoopbackSSLServerContext(const std::string& certificateFile, const std::string& keyFile);
    ~_LoopbackSSLServerContext();
    _LoopbackSSLServerContext(const _LoopbackSSLServerContext&) = delete;
    _LoopbackSSLServerContext& operator=(const _LoopbackSSLServerContext&) = delete;

    SSL_CTX* context = nullptr;
};

// Serves incoming "wyxssl0://" links on 127.0.0.1: an accept thread and one thread per
// connection, each running TLS in the server role under the stream protocol's server role. Each
// link is an incoming physical connection of the routing table: what the peer sends is routed
// there, and what the table posts to the link is written to the peer. Configure with listenPort
// before the table starts; destroy only once isTerminated() is true (the destructor joins every
// thread).
class LoopbackSSLServerManager : private _LoopbackSSLServerContext, public CommThreadManager
{
public:
    // A TLS handshake and stream-protocol handshake must be over by then, or the link is closed.
    static constexpr uint32_t handshakeTimeoutMs = 10000;

    // The server's certificate chain and key (PEM files). PSSLError with the crypto library's
    // text when they can't be used; the table then never sees the manager.
    LoopbackSSLServerManager(CommRoutingTable& table, const std::string& certificateFile, const std::string& keyFile);
    ~LoopbackSSLServerManager() override;

    // Binds 127.0.0.1:port (0: any free port; a given one is bound with SO_REUSEADDR, so a server
    // restarted at once takes it again) and listens. One port per manager. PSystemError "Unable to
    // bind socket" and the like.
    void listenPort(int port) override;
    // The port bound by listenPort; 0 before.
    int boundPort() const { return port; }

    // "intcpnodelay" 1: accepted sockets send without delay (TCP_NODELAY); other options as the
    // base manager's.
    void setOption(const char* name, const char* value) override;
    void start() override;
    // Tells every thread to stop and returns at once; nothing accepted from now on is served.
    void shutdown() override;
    // Closes the link (when it is still the one of that channel).
    void forceDisconnect(_CommPhysicalConnection& conn) override;
    const char* getName() override { return "LoopbackSSLServerManager"; }

private:
    class AcceptThread;
    class ConnectionThread;
    friend class AcceptThread;
    friend class ConnectionThread;

    // Places a thread for an accepted socket (taken over); false when it could not be started.
    void _startConnection(int sock);
    // Joins and drops the connection threads that have ended; the caller holds the lock.
    void _reapEnded();

    int listener = -1;
    int port = 0;
    bool inTcpNoDelay = false; // under the lock
    bool stopping = false; // under the lock: no thread starts once the others were told to stop
};

#endif
