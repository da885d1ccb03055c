#include "rovazuz2a/tests/stream0testlink.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>
#include <openssl/bn.h>

#include "plib/perror.h"
#include "rovazuz2a/commmsgbody.h"

Stream0TestSocket::Stream0TestSocket(int fd_) : fd(fd_)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

Stream0TestSocket::~Stream0TestSocket()
{
    ::close(fd);
}

size_t Stream0TestSocket::writeIncomplete(const uint8_t* data, size_t n)
{
    const ssize_t k = send(fd, data, n, MSG_NOSIGNAL);
    if (k > 0) {
        sent.append(reinterpret_cast<const char*>(data), size_t(k));
        ++writes;
        return size_t(k);
    }
    if (errno != EAGAIN)
        throw PSystemError("Error writing to socket", errno);
    pendingWrite = data;
    pendingWriteSize = n;
    return 0;
}

size_t Stream0TestSocket::readIncomplete(uint8_t* buffer, size_t n)
{
    const ssize_t k = recv(fd, buffer, n, 0);
    if (k > 0)
        return size_t(k);
    if (k == 0)
        throw PInternalError("Socket: connection closed");
    if (errno != EAGAIN)
        throw PSystemError("Error reading from socket", errno);
    pendingRead = buffer;
    pendingReadSize = n;
    return 0;
}

short Stream0TestSocket::events() const
{
    return short((pendingRead ? POLLIN : 0) | (pendingWrite ? POLLOUT : 0));
}

int Stream0TestSocket::transfer(short revents)
{
    if (pendingWrite && (revents & (POLLOUT | POLLERR | POLLHUP))) {
        const ssize_t k = send(fd, pendingWrite, pendingWriteSize, MSG_NOSIGNAL);
        if (k <= 0)
            throw PSystemError("Error writing to socket", errno);
        sent.append(reinterpret_cast<const char*>(pendingWrite), size_t(k));
        ++writes;
        written = uint64_t(k);
        pendingWrite = nullptr;
        return 2;
    }
    if (pendingRead && (revents & (POLLIN | POLLERR | POLLHUP))) {
        const ssize_t k = recv(fd, pendingRead, pendingReadSize, 0);
        if (k <= 0)
            throw PInternalError("Socket: connection closed");
        readCount = uint64_t(k);
        pendingRead = nullptr;
        return 1;
    }
    return 0;
}

template <class Comm>
void Stream0RecordingHandler<Comm>::_deliver(uint16_t mux, uint32_t muxChannelId, _CommMsg& msg)
{
    Stream0Delivered d;
    d.mux = mux;
    d.muxChannelId = muxChannelId;
    d.type = msg.type;
    d.priority = msg.priority;
    d.flags = msg.flags;
    d.body.assign(reinterpret_cast<const char*>(msg.body._readPtr()), msg.body._size());
    record.messages.push_back(std::move(d));
}

template <class Comm>
void Stream0RecordingHandler<Comm>::_serviceRequest(uint32_t type, CommMsgBody* body)
{
    int32_t value = -1;
    if (body)
        CommMsgParser(*body).parseINT32(value);
    record.services.emplace_back(type, value);
}

template class Stream0RecordingHandler<Stream0TestSocket>;
template class Stream0RecordingHandler<_CommSSLBIOCommunicator>;

namespace
{
struct BNFree
{
    void operator()(BIGNUM* p) const { BN_free(p); }
};
using BNPtr = std::unique_ptr<BIGNUM, BNFree>;

void toWords(const BIGNUM* n, uint32_t* words)
{
    uint8_t be[20];
    BN_bn2binpad(n, be, sizeof(be));
    for (int w = 0; w < 5; ++w)
        words[w] = uint32_t(be[16 - 4 * w]) << 24 | uint32_t(be[17 - 4 * w]) << 16 | uint32_t(be[18 - 4 * w]) << 8 |
                   be[19 - 4 * w];
}
} // namespace

const Stream0TestKey& Stream0TestKey::get()
{
    // Primes p = 2 mod 3 make cubing invertible: the exponent is 3^-1 mod (p-1)(q-1).
    static const Stream0TestKey key = [] {
        Stream0TestKey k;
        BN_CTX* ctx = BN_CTX_new();
        BNPtr p(BN_new()), q(BN_new()), n(BN_new()), phi(BN_new()), d(BN_new()), three(BN_new()), two(BN_new());
        BN_set_word(three.get(), 3);
        BN_set_word(two.get(), 2);
        do {
            BN_generate_prime_ex(p.get(), 80, 0, three.get(), two.get(), nullptr);
            BN_generate_prime_ex(q.get(), 80, 0, three.get(), two.get(), nullptr);
            BN_mul(n.get(), p.get(), q.get(), ctx);
        } while (BN_num_bits(n.get()) != 160 || BN_cmp(p.get(), q.get()) == 0);
        BN_sub_word(p.get(), 1);
        BN_sub_word(q.get(), 1);
        BN_mul(phi.get(), p.get(), q.get(), ctx);
        BN_mod_inverse(d.get(), three.get(), phi.get(), ctx);
        toWords(n.get(), k.modulus);
        toWords(d.get(), k.exponent);
        BN_CTX_free(ctx);
        return k;
    }();
    return key;
}

Stream0TestTLS& Stream0TestTLS::get()
{
    static Stream0TestTLS tls;
    return tls;
}

Stream0TestTLS::Stream0TestTLS()
{
    tool.run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
              tool.path("key.pem"), "-out", tool.path("cert.pem"), "-subj", "/CN=localhost", "-addext",
              "subjectAltName=DNS:localhost", "-days", "2"});
    const std::string cert = tool.read("cert.pem");
    client.addTrustedCertificate(cert.data(), cert.size());
    server.context = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate_file(server.context, tool.path("cert.pem").c_str(), SSL_FILETYPE_PEM);
    SSL_CTX_use_PrivateKey_file(server.context, tool.path("key.pem").c_str(), SSL_FILETYPE_PEM);
}

Stream0TestEnd::Stream0TestEnd(int fd, bool tls, bool serverRole_) : serverRole(serverRole_), socket(fd)
{
    if (!tls) {
        handler = std::make_unique<Stream0RecordingHandler<Stream0TestSocket>>(socket, record);
        return;
    }
    Stream0TestTLS& certs = Stream0TestTLS::get();
    ssl = std::make_unique<_CommSSLBIOCommunicator>();
    ssl->init(serverRole ? nullptr : &certs.client, serverRole ? &certs.server : nullptr, &socket);
    ssl->start(serverRole, serverRole ? "" : "localhost");
    handler = std::make_unique<Stream0RecordingHandler<_CommSSLBIOCommunicator>>(*ssl, record);
}

Stream0TestPair::Stream0TestPair(bool tls)
{
    int fds[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    client = std::make_unique<Stream0TestEnd>(fds[0], tls, false);
    server = std::make_unique<Stream0TestEnd>(fds[1], tls, true);
}

bool Stream0TestPair::connect()
{
    init();
    return stream0Drive({client.get(), server.get()}, [this] { return client->started && server->started; });
}

bool stream0Drive(const std::vector<Stream0TestEnd*>& ends, const std::function<bool()>& until)
{
    for (;;) {
        for (Stream0TestEnd* e : ends)
            if (!e->started && e->handler->isInitialized() && e->handler->isConnected()) {
                e->started = true;
                e->handler->startRead();
            }
        if (until())
            return true;
        std::vector<pollfd> fds;
        for (Stream0TestEnd* e : ends)
            fds.push_back({e->socket.fd, e->socket.events(), 0});
        if (poll(fds.data(), fds.size(), 10000) <= 0)
            return false;
        for (size_t k = 0; k < ends.size(); ++k) {
            if (!fds[k].revents)
                continue;
            const int done = ends[k]->socket.transfer(fds[k].revents);
            if (done == 1)
                ends[k]->handler->asyncReadOk();
            else if (done == 2)
                ends[k]->handler->asyncWriteOk();
        }
    }
}

_CommMsg stream0Msg(uint8_t priority, uint8_t type, const std::string& body)
{
    CommMsgBody b;
    b._composeFixedBlock(reinterpret_cast<const uint8_t*>(body.data()), body.size());
    return _CommMsg(type, priority, b);
}

std::string stream0Body(size_t n, uint8_t seed)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char(uint8_t(seed + i * 7 + (i >> 8)));
    return s;
}

Stream0RawPeer::~Stream0RawPeer()
{
    ::close(fd);
}

void Stream0RawPeer::write(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t k = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        ASSERT_GT(k, 0) << "raw peer send";
        done += size_t(k);
    }
}

std::string Stream0RawPeer::read(size_t n)
{
    std::string out(n, '\0');
    size_t done = 0;
    while (done < n) {
        pollfd pfd = {fd, POLLIN, 0};
        if (poll(&pfd, 1, 10000) <= 0)
            break;
        const ssize_t k = recv(fd, out.data() + done, n - done, 0);
        if (k <= 0)
            break;
        done += size_t(k);
    }
    out.resize(done);
    return out;
}

Stream0RawPair::Stream0RawPair(bool handlerIsServer)
{
    int fds[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    end = std::make_unique<Stream0TestEnd>(fds[0], false, handlerIsServer);
    peer = std::make_unique<Stream0RawPeer>(fds[1]);
}

bool Stream0RawPair::connectClient(uint8_t protocol, uint32_t block, uint32_t interval, uint32_t timeout, bool mux)
{
    Stream0ProtocolHandlerBase& h = *end->handler;
    h.setProtocol(protocol);
    h.setCompression(0);
    h.setMultiplexing(mux);
    end->init();
    const std::string proposal = peer->read(42);
    if (proposal.size() != 42)
        return false;
    std::string answer(protocol == 3 ? 42 : 48, '\0');
    const size_t at = protocol == 3 ? 2 : 1; // keep-alive values, block size, compression, multiplexing
    answer[0] = char(protocol);
    stream0PutU32(answer, at, interval);
    stream0PutU32(answer, at + 4, timeout);
    stream0PutU32(answer, at + 8, block);
    stream0PutU32(answer, at + 12, 0);
    answer[at + 16] = mux ? 1 : 0;
    if (protocol != 3) {
        uint32_t state = stream0GetU32(proposal, 1);
        std::string skipped = proposal;
        stream0Scramble(state, reinterpret_cast<uint8_t*>(skipped.data()) + 5, 37);
        stream0PutU32(answer, 44, stream0CheckValue(reinterpret_cast<const uint8_t*>(answer.data()), 44));
        stream0Scramble(state, reinterpret_cast<uint8_t*>(answer.data()) + 1, 47);
    }
    peer->write(answer);
    return drive([&] { return end->started; });
}

std::string Stream0RawPair::collect(size_t n)
{
    std::string got;
    char buf[65536];
    while (got.size() < n) {
        pollfd fds[2] = {{end->socket.fd, end->socket.events(), 0}, {peer->fd, POLLIN, 0}};
        if (poll(fds, 2, 10000) <= 0)
            break;
        if (fds[0].revents) {
            const int done = end->socket.transfer(fds[0].revents);
            if (done == 1)
                end->handler->asyncReadOk();
            else if (done == 2)
                end->handler->asyncWriteOk();
        }
        ssize_t k;
        while ((k = recv(peer->fd, buf, sizeof(buf), MSG_DONTWAIT)) > 0)
            got.append(buf, size_t(k));
    }
    return got;
}

uint32_t stream0CheckValue(const uint8_t* bytes, size_t n)
{
    uint32_t v = 0;
    for (size_t i = 0; i < n; i += 2) {
        v ^= bytes[i] | uint32_t(bytes[i + 1]) << 8;
        v = v << 16 | v >> 16;
    }
    return v;
}

void stream0Scramble(uint32_t& state, uint8_t* bytes, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        state = state * Stream0ProtocolHandlerBase::scramblerMultiplier + Stream0ProtocolHandlerBase::scramblerIncrement;
        bytes[i] ^= uint8_t((state ^ (state >> 8)) & 0xFF);
    }
}

void stream0PutU32(std::string& s, size_t at, uint32_t v)
{
    for (int b = 0; b < 4; ++b)
        s[at + b] = char(uint8_t(v >> (24 - 8 * b)));
}

uint32_t stream0GetU32(const std::string& s, size_t at)
{
    uint32_t v = 0;
    for (int b = 0; b < 4; ++b)
        v = v << 8 | uint8_t(s[at + b]);
    return v;
}
