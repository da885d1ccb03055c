// Throughput of a CommTCP0 handler pair over a socket pair, messages of 100 B to 1 MB, with and
// without compression, against the same bytes written raw with a length prefix. The sender and
// the receiver run on threads of their own over blocking sockets, so no transfer is ever pending.

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "plib/perror.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/stream0protocolhandler.h"

namespace
{
constexpr size_t batchBytes = 8 << 20;

// A blocking socket: every transfer completes at once with at least one byte.
class BlockingLink : public _CommVirtualCommunicator
{
public:
    explicit BlockingLink(int fd_) : fd(fd_) {}
    size_t writeIncomplete(const uint8_t* data, size_t n) override
    {
        const ssize_t k = send(fd, data, n, MSG_NOSIGNAL);
        if (k <= 0)
            throw PInternalError("send");
        return size_t(k);
    }
    size_t readIncomplete(uint8_t* buffer, size_t n) override
    {
        const ssize_t k = recv(fd, buffer, n, 0);
        if (k <= 0)
            throw PInternalError("Socket: connection closed");
        return size_t(k);
    }
    _CommCompletion asyncWriteOk() override { return {0, 0}; }
    _CommCompletion asyncReadOk() override { return {0, 0}; }

private:
    int fd;
};

// Counts what arrives instead of routing it.
class CountingHandler : public Stream0ProtocolHandler<BlockingLink>
{
public:
    explicit CountingHandler(BlockingLink& link) : Stream0ProtocolHandler<BlockingLink>(link, nullptr, nullptr) {}
    std::atomic<uint64_t> received{0};

protected:
    void _deliver(uint16_t, uint32_t, _CommMsg& msg) override { received += msg.body._size(); }
};

struct Sockets
{
    Sockets()
    {
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, fd) != 0)
            throw std::runtime_error("socketpair");
    }
    ~Sockets()
    {
        ::close(fd[0]);
        ::close(fd[1]);
    }
    int fd[2];
};

std::string body(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char("table raise fold 0123456789"[i % 27] + (i >> 12) % 3);
    return s;
}

size_t batchOf(size_t size)
{
    return std::max<size_t>(1, batchBytes / size);
}

void BM_Stream0Pair(benchmark::State& state)
{
    const size_t size = size_t(state.range(0));
    Sockets s;
    BlockingLink clientLink(s.fd[0]), serverLink(s.fd[1]);
    CountingHandler client(clientLink), server(serverLink);
    for (CountingHandler* h : {&client, &server}) {
        h->setProtocol(5);
        h->setCompression(uint32_t(state.range(1)));
    }
    std::thread reader([&] {
        try {
            server.init(true);
            server.startRead();
        } catch (const PError&) {
            // the sender closed its end
        }
    });
    client.init(false);
    const std::string payload = body(size);
    const size_t count = batchOf(size);
    uint64_t expected = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < count; ++i) {
            CommMsgBody b;
            b._composeFixedBlock(reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
            _CommMsg msg(0x20, 5, b);
            client._writeMsg(0, 0, msg);
        }
        client._flushMsg();
        expected += count * size;
        while (server.received.load() < expected)
            std::this_thread::yield();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * count * size));
    shutdown(s.fd[0], SHUT_RDWR);
    reader.join();
}

void BM_RawSocketPair(benchmark::State& state)
{
    const size_t size = size_t(state.range(0));
    Sockets s;
    std::atomic<uint64_t> received{0};
    std::thread reader([&] {
        std::string buf(1 << 16, '\0');
        for (;;) {
            const ssize_t k = recv(s.fd[1], buf.data(), buf.size(), 0);
            if (k <= 0)
                return;
            received += uint64_t(k);
        }
    });
    const std::string payload = std::string(4, '\0') + body(size);
    const size_t count = batchOf(size);
    uint64_t expected = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < count; ++i)
            for (size_t done = 0; done < payload.size();)
                done += size_t(send(s.fd[0], payload.data() + done, payload.size() - done, MSG_NOSIGNAL));
        expected += count * payload.size();
        while (received.load() < expected)
            std::this_thread::yield();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * count * size));
    shutdown(s.fd[0], SHUT_RDWR);
    reader.join();
}

// Arguments: message size, then the compression (0 off, 14 the 16 KB window).
BENCHMARK(BM_Stream0Pair)
    ->ArgsProduct({{100, 1000, 10000, 100000, 1000000}, {0, 14}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RawSocketPair)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
} // namespace
