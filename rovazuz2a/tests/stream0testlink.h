#ifndef rovazuz2a_tests_stream0testlink_h_included
#define rovazuz2a_tests_stream0testlink_h_included

#include <poll.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <openssl/ssl.h>

#include "rovazuz2a/commsslbiocommunicator.h"
#include "rovazuz2a/commsslclient.h"
#include "rovazuz2a/stream0protocolhandler.h"
#include "rovazuz2a/tests/openssltool.h"

// A non-blocking stream socket as a handler's link, completing the way a connection thread's
// multi-socket does: a transfer that cannot finish at once stays pending until poll reports the
// socket ready; the event then hands its count on. Every byte written is kept in sent.
class Stream0TestSocket : public _CommVirtualCommunicator
{
public:
    explicit Stream0TestSocket(int fd_);
    ~Stream0TestSocket() override;

    size_t writeIncomplete(const uint8_t* data, size_t n) override;
    size_t readIncomplete(uint8_t* buffer, size_t n) override;
    _CommCompletion asyncWriteOk() override { return {0, std::exchange(written, 0)}; }
    _CommCompletion asyncReadOk() override { return {std::exchange(readCount, 0), 0}; }

    short events() const;
    // Finishes the pending transfer the socket is ready for: 1 a read, 2 a write, 0 none.
    int transfer(short revents);

    int fd;
    std::string sent;
    int writes = 0; // calls that handed bytes to the socket

private:
    const uint8_t* pendingWrite = nullptr;
    size_t pendingWriteSize = 0;
    uint8_t* pendingRead = nullptr;
    size_t pendingReadSize = 0;
    uint64_t written = 0;
    uint64_t readCount = 0;
};

// What a handler hands the routing table.
struct Stream0Delivered
{
    uint16_t mux = 0;
    uint32_t muxChannelId = 0;
    uint8_t type = 0;
    uint8_t priority = 0;
    uint16_t flags = 0;
    std::string body;
};

struct Stream0Record
{
    std::vector<Stream0Delivered> messages;
    std::vector<std::pair<uint32_t, int>> services; // type, INT32 of the body or -1 without one
};

// A handler whose routing-table calls are recorded.
template <class Comm>
class Stream0RecordingHandler : public Stream0ProtocolHandler<Comm>
{
public:
    Stream0RecordingHandler(Comm& link, Stream0Record& record_)
        : Stream0ProtocolHandler<Comm>(link, nullptr, nullptr), record(record_)
    {
    }

protected:
    void _deliver(uint16_t mux, uint32_t muxChannelId, _CommMsg& msg) override;
    void _serviceRequest(uint32_t type, CommMsgBody* body) override;

private:
    Stream0Record& record;
};

// A server key for the stream encryption: a 160-bit modulus with cube roots, and its exponent.
struct Stream0TestKey
{
    uint32_t modulus[5];
    uint32_t exponent[5];
    static const Stream0TestKey& get();
};

// A self-signed "localhost" certificate made with the openssl tool, a client context trusting it
// and a server context using it.
class Stream0TestTLS
{
public:
    static Stream0TestTLS& get();
    _CommSSLClient client;
    _CommSSLServerHolder server;

private:
    Stream0TestTLS();
    OpenSSLTool tool;
};

// One end of a connection driven as a connection thread drives it: events to the handler, and
// startRead once the handshake is complete.
struct Stream0TestEnd
{
    // tls: the handler runs over a TLS session (client or server by serverRole) on the socket.
    Stream0TestEnd(int fd, bool tls, bool serverRole);
    void init() { handler->init(serverRole); }

    bool serverRole;
    Stream0TestSocket socket;
    std::unique_ptr<_CommSSLBIOCommunicator> ssl;
    Stream0Record record;
    std::unique_ptr<Stream0ProtocolHandlerBase> handler;
    bool started = false;
};

// Two ends over a socket pair, the client first.
struct Stream0TestPair
{
    explicit Stream0TestPair(bool tls = false);
    std::unique_ptr<Stream0TestEnd> client;
    std::unique_ptr<Stream0TestEnd> server;
    void init()
    {
        server->init();
        client->init();
    }
    bool connect();
};

// Runs the ends' link events until `until` holds; false when nothing moves for 10 s. A handler's
// error is thrown to the caller.
bool stream0Drive(const std::vector<Stream0TestEnd*>& ends, const std::function<bool()>& until);

// Makes a message of the given priority, type and body.
_CommMsg stream0Msg(uint8_t priority, uint8_t type, const std::string& body);
// A body of n bytes whose content shows where each byte came from.
std::string stream0Body(size_t n, uint8_t seed);

// A socket end read and written by the test directly (blocking).
struct Stream0RawPeer
{
    explicit Stream0RawPeer(int fd_) : fd(fd_) {}
    ~Stream0RawPeer();
    void write(const std::string& bytes);
    std::string read(size_t n);
    int fd;
};

// A handler end and a raw peer over a socket pair.
struct Stream0RawPair
{
    explicit Stream0RawPair(bool handlerIsServer);
    std::unique_ptr<Stream0TestEnd> end;
    std::unique_ptr<Stream0RawPeer> peer;
    bool drive(const std::function<bool()>& until) { return stream0Drive({end.get()}, until); }
    // A client handler of the protocol, without compression, connected by the peer's answer with
    // the block size, keep-alive values and multiplexing given; false when it does not connect.
    bool connectClient(uint8_t protocol, uint32_t block, uint32_t interval = 0, uint32_t timeout = 0,
                       bool mux = false);
    // Drives the handler while the peer takes what it writes, until n bytes have arrived.
    std::string collect(size_t n);
};

// Test-side forms of the handshake's protections, written from their definitions.
uint32_t stream0CheckValue(const uint8_t* bytes, size_t n);
void stream0Scramble(uint32_t& state, uint8_t* bytes, size_t n);
void stream0PutU32(std::string& s, size_t at, uint32_t v);
uint32_t stream0GetU32(const std::string& s, size_t at);

#endif
