#ifndef rovazuz2a_tests_stream0testserver_h_included
#define rovazuz2a_tests_stream0testserver_h_included

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include <openssl/ssl.h>

#include "rovazuz2a/commthreadmanager.h"
#include "rovazuz2a/tests/loopbacklistener.h"

// The server end of the transport tests: accepts TCP connections on 127.0.0.1 and serves them one
// after another on its own thread with the stream protocol in the server role, plain or inside
// TLS. Each connection is an incoming physical connection of the server's routing table: what the
// peer sends is routed there, and what the table posts to the connection is written to the peer.
// It can also stand in for an HTTPS proxy: it then first reads the CONNECT request head and
// answers it with a given reply.
class Stream0TestServer : public CommThreadManager
{
public:
    struct Config
    {
        // PEM files of the TLS server's certificate (chain) and key; empty: plain TCP.
        std::string certificateFile;
        std::string keyFile;
        uint32_t compression = 14;
        uint32_t keepAliveInterval = 0;
        uint32_t keepAliveTimeout = 0;
        // Proxy stand-in: the whole reply head to send after the CONNECT head ("" for none: the
        // connection then stays silent). Only a reply with status 200 goes on with the protocol.
        bool proxy = false;
        std::string proxyReply;
    };

    Stream0TestServer(CommRoutingTable& table, Config config_);
    // Stops the thread and waits for it.
    ~Stream0TestServer() override;

    int port() const { return listener.port(); }
    void forceDisconnect(_CommPhysicalConnection& conn) override;

    // The CONNECT heads received in proxy mode, in order.
    std::vector<std::string> proxyRequests();
    // Waits (at most a generous test limit) until pred() holds; pred runs under the server's lock.
    bool waitFor(const std::function<bool()>& pred);
    // Connections accepted so far.
    int accepted();

private:
    class ServerThread;
    friend class ServerThread;

    void _changed(const std::function<void()>& change);

    Config config;
    LoopbackListener listener;
    SSL_CTX* tlsContext = nullptr;
    std::mutex lock;
    std::condition_variable cv;
    std::vector<std::string> requests;
    int acceptedCount = 0;
};

#endif
