#include "tools/serverkit/loopbacksslservermanager.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <netinet/tcp.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "plib/pclock.h"
#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/pmultisocketrw.h"
#include "rovazuz2a/_commtmclient.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commssl.h"
#include "rovazuz2a/commsslbiocommunicator.h"
#include "rovazuz2a/stream0protocolhandler.h"
#include "tools/serverkit/serversslerror.h"

namespace
{
constexpr const char* logPrefix = "LoopbackSSLServerManager: ";
constexpr int listenBacklog = 16;
// How often a connection still in its handshakes looks at its deadline.
constexpr int handshakeTickMs = 1000;
// The link's isLocal value for the routing table: a socket link.
constexpr int socketLink = 0;

uint64_t nowMs()
{
    return PClock::monotonicUsec() / 1000;
}

PString peerAddress(const sockaddr_in& peer)
{
    char host[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &peer.sin_addr, host, sizeof host);
    return formatString("wyxssl0://%s:%d", host, static_cast<int>(ntohs(peer.sin_port)));
}
} // namespace

// Waits on the listening socket and its queue's vizu; each accepted socket gets its own thread.
class LoopbackSSLServerManager::AcceptThread : public _CommManageableThread
{
public:
    explicit AcceptThread(LoopbackSSLServerManager& manager_) : manager(manager_) {}

    void run() override
    {
        runWithLastHope(logPrefix, false, [this] {
            while (_waitForPeer()) {
                sockaddr_in peer{};
                socklen_t length = sizeof peer;
                const int sock = accept4(manager.listener, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
                if (sock < 0) {
                    // A peer that gave up before it was accepted costs nothing but a log line.
                    PLog("%saccept failed: errno %d", logPrefix, errno);
                    continue;
                }
                manager._startConnection(sock);
            }
        });
    }

private:
    // False once the queue is shut down.
    bool _waitForPeer()
    {
        for (;;) {
            pollfd fds[2] = {{manager.listener, POLLIN, 0}, {queue.getSocket(), POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                throw PSystemError("LoopbackSSLServerManager: poll", errno);
            }
            _CommMsg ignored;
            while (fds[1].revents) {
                const int got = queue.waitPop(ignored, 0);
                if (got == 1)
                    return false;
                if (got != 0)
                    break;
            }
            if (fds[0].revents)
                return true;
        }
    }

    LoopbackSSLServerManager& manager;
};

// One accepted link: TLS in the server role, the stream protocol above it, the routing table's
// messages to the peer and the peer's to the table, until either side closes.
class LoopbackSSLServerManager::ConnectionThread : public _CommManageableThread
{
public:
    // deadline: when both handshakes must be over (ms of the monotonic clock).
    ConnectionThread(LoopbackSSLServerManager& manager_, int threadNumber_, int sock_, PString address_, uint64_t deadline_)
        : manager(manager_), threadNumber(threadNumber_), sock(sock_), address(std::move(address_)), deadline(deadline_)
    {
    }
    ~ConnectionThread() override
    {
        if (sock >= 0)
            close(sock);
    }

    void run() override
    {
        runWithLastHope(logPrefix, false, [this] {
            CommRoutingTable& table = manager.routingTable;
            _CommPhysicalConnection* phys = table.createIncomingPhysConn(address.c_str(), &manager);
            try {
                _serve(phys);
            } catch (const PError& e) {
                PLog("%slink %s closed: %s", logPrefix, address.c_str(), e.message());
            } catch (const std::exception& e) {
                PLog("%slink %s closed: STD exception: %s", logPrefix, address.c_str(), e.what());
            }
            table.physicalConnDisconnected(phys, 0);
            markExited(false);
        });
        CommSSL::freeThreadErrorState();
    }

private:
    void _serve(_CommPhysicalConnection* phys)
    {
        PMultiSocketRW rw(queue.getSocket());
        rw.addSocket(sock);
        sock = -1; // the poller closes it
        _CommClientVCommunicator link(rw);
        _CommSSLServerHolder holder{manager.context};
        _CommSSLBIOCommunicator tls;
        tls.init(nullptr, &holder, &link);
        tls.start(true);
        Stream0ProtocolHandler<_CommSSLBIOCommunicator> handler(tls, &manager.routingTable, phys);
        handler.init(true);
        uint32_t channel = 0;
        for (;;) {
            if (channel == 0 && handler.isConnected()) {
                channel = manager.nextChannelId();
                manager.routingTable.physicalConnConnected(phys, threadNumber, 0, channel, socketLink);
                handler.startRead();
            }
            if (channel == 0 && nowMs() >= deadline)
                throw PInternalError("LoopbackSSLServerManager: handshake time-out");
            int slot = 0;
            switch (rw.wait(slot, channel ? -1 : handshakeTickMs)) {
            case PMultiSocketRW::waitWoken:
                if (!_deliverQueued(handler, channel))
                    return;
                break;
            case PMultiSocketRW::waitRecv:
                handler.asyncReadOk();
                break;
            case PMultiSocketRW::waitSend:
                handler.asyncWriteOk();
                break;
            case PMultiSocketRW::waitFailed:
                PLog("%slink %s closed by the peer", logPrefix, address.c_str());
                return;
            default:
                break;
            }
        }
    }

    // Writes what the table posted for this link; false on shut-down or a forced disconnect.
    bool _deliverQueued(Stream0ProtocolHandlerBase& handler, uint32_t channel)
    {
        _CommMsg msg;
        for (int got; (got = queue.waitPop(msg, 0)) != 2;) {
            if (got == 1)
                return false;
            // Messages for an earlier link of this thread number are stale.
            if (msg.channelId != channel)
                continue;
            if (msg.type == 0) {
                PLog("%slink %s disconnected by the routing table", logPrefix, address.c_str());
                return false;
            }
            if (msg.type == _COMM_MSGTYPE_SERVICEREQUEST) {
                if (!_serviceRequest(handler, msg))
                    return false;
                continue;
            }
            handler._writeMsg(msg.mux, msg.muxChannelId, msg);
        }
        return true;
    }

    // The table's requests to the link's stream protocol; false when the link is to close.
    bool _serviceRequest(Stream0ProtocolHandlerBase& handler, _CommMsg& msg)
    {
        int32_t id = 0;
        CommMsgParser(msg.body).parseINT32(id);
        switch (id) {
        case Stream0ProtocolHandlerBase::_SERVICE_REQUEST_QUALITY:
        case Stream0ProtocolHandlerBase::_SERVICE_REQUEST_FORCE_KEEP_ALIVE:
            return handler.serviceCall(id, nullptr);
        default:
            PLog("%slink %s: unknown service request ID %d - ignored", logPrefix, address.c_str(), id);
            return true;
        }
    }

    LoopbackSSLServerManager& manager;
    const int threadNumber;
    int sock;
    const PString address;
    const uint64_t deadline;
};

_LoopbackSSLServerContext::_LoopbackSSLServerContext(const std::string& certificateFile, const std::string& keyFile)
{
    constexpr const char* where = "LoopbackSSLServerManager";
    context = SSL_CTX_new(TLS_server_method());
    checkServerSSL(context != nullptr, where, "no TLS server context");
    try {
        checkServerSSL(SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) == 1, where, "TLS version refused");
        checkServerSSL(SSL_CTX_use_certificate_chain_file(context, certificateFile.c_str()) == 1, where,
                     "certificate refused");
        checkServerSSL(SSL_CTX_use_PrivateKey_file(context, keyFile.c_str(), SSL_FILETYPE_PEM) == 1, where,
                     "key refused");
        checkServerSSL(SSL_CTX_check_private_key(context) == 1, where, "key does not match the certificate");
    } catch (...) {
        SSL_CTX_free(context);
        throw;
    }
}

_LoopbackSSLServerContext::~_LoopbackSSLServerContext()
{
    SSL_CTX_free(context);
}

LoopbackSSLServerManager::LoopbackSSLServerManager(CommRoutingTable& table, const std::string& certificateFile,
                                           const std::string& keyFile)
    : _LoopbackSSLServerContext(certificateFile, keyFile), CommThreadManager(table, 0)
{
    setName("LoopbackSSLServerManager");
}

LoopbackSSLServerManager::~LoopbackSSLServerManager()
{
    std::vector<PThread*> all;
    {
        PLock lock(cs);
        for (const _ThreadEntry& entry : threads)
            if (entry.thread)
                all.push_back(entry.thread.get());
    }
    for (PThread* thread : all)
        thread->join();
    if (listener >= 0)
        close(listener);
}

void LoopbackSSLServerManager::listenPort(int port_)
{
    PASSERT(listener < 0);
    const int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0)
        throw PSystemError("Unable to create socket", errno);
    const int on = 1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port_));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    if (setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(sock, listenBacklog) != 0 ||
        getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
        const int err = errno;
        close(sock);
        throw PSystemError("Unable to bind socket", err);
    }
    listener = sock;
    port = ntohs(addr.sin_port);
}

void LoopbackSSLServerManager::setOption(const char* name, const char* value)
{
    if (strcmp(name, "intcpnodelay") == 0) {
        PLock lock(cs);
        inTcpNoDelay = atoi(value) != 0;
        return;
    }
    CommThreadManager::setOption(name, value);
}

void LoopbackSSLServerManager::start()
{
    PASSERT(listener >= 0);
    PLock lock(cs);
    const int n = allocThreadIndex();
    threads[n].thread = std::make_unique<AcceptThread>(*this);
    threads[n].thread->start();
    PLog("%slistening on 127.0.0.1:%d", logPrefix, port);
}

void LoopbackSSLServerManager::shutdown()
{
    PLock lock(cs);
    stopping = true;
    CommThreadManager::shutdown();
}

void LoopbackSSLServerManager::forceDisconnect(_CommPhysicalConnection& conn)
{
    _CommMsg msg(0, 15);
    postMessageLocked(conn, msg);
}

void LoopbackSSLServerManager::_startConnection(int sock)
{
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    getpeername(sock, reinterpret_cast<sockaddr*>(&peer), &length);
    PLock lock(cs);
    if (stopping) {
        close(sock);
        return;
    }
    const int on = 1;
    if (inTcpNoDelay && setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0)
        PLog("%sunable to disable TCP delay: errno %d", logPrefix, errno);
    _reapEnded();
    const uint64_t deadline = nowMs() + handshakeTimeoutMs;
    const PString address = peerAddress(peer);
    PLog("%saccepted %s", logPrefix, address.c_str());
    const int n = allocThreadIndex();
    threads[n].thread = std::make_unique<ConnectionThread>(*this, n, sock, address, deadline);
    try {
        threads[n].thread->start();
    } catch (const PError& e) {
        PLog("%sno thread for %s: %s", logPrefix, address.c_str(), e.message());
        threads[n].thread.reset(); // closes the socket
    }
}

void LoopbackSSLServerManager::_reapEnded()
{
    for (_ThreadEntry& entry : threads) {
        if (entry.thread && dynamic_cast<ConnectionThread*>(entry.thread.get()) && entry.thread->hasExited() &&
            entry.thread->isFinished()) {
            entry.thread->join();
            if (entry.thread->mustDropConnections())
                routingTable.dropThreadConnections(*this, static_cast<int>(&entry - threads.data()));
            entry.thread.reset();
        }
    }
}
