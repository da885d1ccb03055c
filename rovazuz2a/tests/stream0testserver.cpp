#include "rovazuz2a/tests/stream0testserver.h"

#include <chrono>
#include <memory>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/pmultisocketrw.h"
#include "rovazuz2a/_commtmclient.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commsslbiocommunicator.h"
#include "rovazuz2a/stream0protocolhandler.h"

namespace
{
// How long a test waits for the server at most before it fails.
constexpr auto waitLimit = std::chrono::seconds(30);
constexpr size_t proxyHeadLimit = 8192;

// Whether the descriptor became readable before the other one did; false when other did first.
bool readableBefore(int fd, int other)
{
    pollfd fds[2] = {{fd, POLLIN, 0}, {other, POLLIN, 0}};
    while (poll(fds, 2, -1) < 0) {
        if (errno != EINTR)
            throw PSystemError("poll", errno);
    }
    return fds[1].revents == 0;
}
} // namespace

// Serves the accepted connections one at a time.
class Stream0TestServer::ServerThread : public _CommManageableThread
{
public:
    explicit ServerThread(Stream0TestServer& server_) : server(server_) {}

    void run() override
    {
        runWithLastHope("Stream0TestServer: ", false, [this] {
            for (int fd; _accept(fd);) {
                server._changed([this] { ++server.acceptedCount; });
                if (!server.config.proxy || _proxyHead(fd))
                    _serve(fd);
                close(fd);
            }
        });
    }

private:
    // False once the queue is shut down.
    bool _waitReadable(int fd)
    {
        for (;;) {
            if (readableBefore(fd, queue.getSocket()))
                return true;
            _CommMsg stale;
            if (queue.waitPop(stale, 0) == 1)
                return false;
        }
    }

    bool _accept(int& fd)
    {
        if (!_waitReadable(server.listener.fd()))
            return false;
        fd = accept4(server.listener.fd(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            throw PSystemError("accept", errno);
        return true;
    }

    // Reads the CONNECT head and answers it; true when the stream protocol follows.
    bool _proxyHead(int fd)
    {
        std::string head;
        while (head.size() < proxyHeadLimit && head.find("\r\n\r\n") == std::string::npos) {
            char c;
            if (!_waitReadable(fd) || recv(fd, &c, 1, 0) != 1)
                return false;
            head.push_back(c);
        }
        server._changed([&] { server.requests.push_back(head); });
        const std::string& reply = server.config.proxyReply;
        if (reply.empty()) {
            _waitReadable(-1);
            return false;
        }
        if (send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(reply.size()))
            return false;
        return reply.find(" 200 ") != std::string::npos;
    }

    void _serve(int fd)
    {
        PMultiSocketRW rw(queue.getSocket());
        rw.addSocket(dup(fd));
        CommRoutingTable& table = server.routingTable;
        _CommPhysicalConnection* phys = table.createIncomingPhysConn("wyxtcp0://127.0.0.1", &server);
        _CommClientVCommunicator link(rw);
        _CommSSLBIOCommunicator tls;
        _CommSSLServerHolder holder{server.tlsContext};
        std::unique_ptr<Stream0ProtocolHandlerBase> handler;
        if (server.tlsContext) {
            tls.init(nullptr, &holder, &link);
            tls.start(true);
            handler = std::make_unique<Stream0ProtocolHandler<_CommSSLBIOCommunicator>>(tls, &table, phys);
        }
        else {
            handler = std::make_unique<Stream0ProtocolHandler<_CommClientVCommunicator>>(link, &table, phys);
        }
        handler->setCompression(server.config.compression);
        handler->setKeepAlive(server.config.keepAliveInterval, server.config.keepAliveTimeout);
        uint32_t channel = 0;
        try {
            handler->init(true);
            _loop(rw, *handler, phys, channel);
        } catch (const PError& e) {
            PLog("Stream0TestServer: %s", e.message());
        }
        table.physicalConnDisconnected(phys, 0);
    }

    void _loop(PMultiSocketRW& rw, Stream0ProtocolHandlerBase& handler, _CommPhysicalConnection* phys,
               uint32_t& channel)
    {
        for (;;) {
            if (channel == 0 && handler.isConnected()) {
                channel = server.nextChannelId();
                server.routingTable.physicalConnConnected(phys, 0, 0, channel, 0);
                handler.startRead();
            }
            int slot = 0;
            switch (rw.wait(slot, -1)) {
            case PMultiSocketRW::waitWoken: {
                _CommMsg msg;
                if (queue.waitPop(msg, 0) == 1)
                    return;
                if (msg.type == 0 && msg.channelId == channel)
                    return;
                if (channel != 0 && msg.channelId == channel)
                    handler._writeMsg(msg.mux, msg.muxChannelId, msg);
                break;
            }
            case PMultiSocketRW::waitRecv:
                handler.asyncReadOk();
                break;
            case PMultiSocketRW::waitSend:
                handler.asyncWriteOk();
                break;
            case PMultiSocketRW::waitFailed:
                return;
            default:
                break;
            }
        }
    }

    Stream0TestServer& server;
};

Stream0TestServer::Stream0TestServer(CommRoutingTable& table, Config config_)
    : CommThreadManager(table, 0), config(std::move(config_))
{
    setName("Stream0TestServer");
    if (!config.certificateFile.empty()) {
        tlsContext = SSL_CTX_new(TLS_server_method());
        if (!tlsContext || SSL_CTX_use_certificate_chain_file(tlsContext, config.certificateFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(tlsContext, config.keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
            ADD_FAILURE() << "TLS server context";
    }
    PLock guard(cs);
    const int n = allocThreadIndex();
    threads[n].thread = std::make_unique<ServerThread>(*this);
    threads[n].maxSlots = 1;
    threads[n].thread->start();
}

Stream0TestServer::~Stream0TestServer()
{
    shutdown();
    PThread* thread = nullptr;
    {
        PLock guard(cs);
        thread = threads.at(0).thread.get();
    }
    thread->join();
    if (tlsContext)
        SSL_CTX_free(tlsContext);
}

void Stream0TestServer::forceDisconnect(_CommPhysicalConnection& conn)
{
    _CommMsg msg(0, 15);
    postMessageLocked(conn, msg);
}

void Stream0TestServer::_changed(const std::function<void()>& change)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        change();
    }
    cv.notify_all();
}

bool Stream0TestServer::waitFor(const std::function<bool()>& pred)
{
    std::unique_lock<std::mutex> guard(lock);
    return cv.wait_for(guard, waitLimit, pred);
}

std::vector<std::string> Stream0TestServer::proxyRequests()
{
    std::lock_guard<std::mutex> guard(lock);
    return requests;
}

int Stream0TestServer::accepted()
{
    std::lock_guard<std::mutex> guard(lock);
    return acceptedCount;
}
