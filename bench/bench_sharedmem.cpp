// The looped shared-memory channel against a unix stream socket carrying the same messages
// (length-prefixed), one writer thread and one reader thread each: messages per second one way,
// and the one-way latency as half a ping-pong round trip. Sizes 64 bytes to 16 KB.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "plib/pstring.h"
#include "rovazuz2a/commsharedmemloop.h"

namespace
{
constexpr int batch = 2000;

void waitReadableFd(int fd)
{
    pollfd p = {fd, POLLIN, 0};
    poll(&p, 1, -1);
}

_CommMsg makeMsg(size_t size)
{
    _CommMsg msg(0x1E, 6);
    if (size)
        memset(msg.body._append(size), 0x5A, size);
    return msg;
}

PString benchName()
{
    static std::atomic<int> counter{0};
    return formatString("bench%d_%d", static_cast<int>(getpid()), counter++);
}

// Both ends of a loop in this process.
struct LoopPair
{
    LoopPair()
    {
        const PString name = benchName();
        a.create(name.c_str());
        b.open(name.c_str());
    }
    CommSharedMemoryLoop a;
    CommSharedMemoryLoop b;
};

void send(CommSharedMemoryLoop& loop, size_t size)
{
    _CommMsg msg = makeMsg(size);
    loop.pushMessage(msg);
}

// Goes on writing, driven by the peer's write events, until sentPackets reaches target.
void writeUntil(CommSharedMemoryLoop& loop, uint32_t target)
{
    while (loop.getSentPackets() < target) {
        waitReadableFd(loop.getWriteHandle());
        loop.resetWriteEvent();
        loop.peerReadData();
    }
}

int receive(CommSharedMemoryLoop& loop, int wanted)
{
    int got = 0;
    while (got < wanted) {
        waitReadableFd(loop.getReadHandle());
        loop.resetReadEvent();
        _CommMsg msg;
        while (loop.getMessage(msg) == 1)
            ++got;
    }
    return got;
}

void BM_LoopThroughput(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    LoopPair pair;
    for (auto _ : state) {
        std::thread writer([&] {
            const uint32_t start = pair.a.getSentPackets();
            for (int i = 0; i < batch; ++i) {
                send(pair.a, size);
                writeUntil(pair.a, start + i + 1 > 64 ? start + i + 1 - 64 : 0);
            }
            writeUntil(pair.a, start + batch);
        });
        benchmark::DoNotOptimize(receive(pair.b, batch));
        writer.join();
    }
    state.SetItemsProcessed(state.iterations() * batch);
    state.SetBytesProcessed(state.iterations() * batch * static_cast<int64_t>(size));
}

void BM_LoopLatency(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    LoopPair pair;
    std::atomic<bool> stop{false};
    std::thread echo([&] {
        while (!stop) {
            pollfd p[2] = {{pair.b.getReadHandle(), POLLIN, 0}, {pair.b.getWriteHandle(), POLLIN, 0}};
            if (poll(p, 2, 100) <= 0)
                continue;
            pair.b.resetReadEvent();
            pair.b.resetWriteEvent();
            _CommMsg msg;
            while (pair.b.getMessage(msg) == 1)
                pair.b.pushMessage(msg);
            pair.b.peerReadData();
        }
    });
    for (auto _ : state) {
        const uint32_t target = pair.a.getSentPackets() + 1;
        send(pair.a, size);
        writeUntil(pair.a, target);
        receive(pair.a, 1);
    }
    stop = true;
    echo.join();
    state.counters["one-way latency"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 2, benchmark::Counter::kIsRate |
                                                                            benchmark::Counter::kInvert);
}

// A unix stream socket with a 4-byte length in front of each message.
struct SocketPair
{
    SocketPair() { socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds); }
    ~SocketPair()
    {
        close(fds[0]);
        close(fds[1]);
    }
    int fds[2];
};

void writeAll(int fd, const uint8_t* p, size_t n)
{
    while (n) {
        const ssize_t done = ::send(fd, p, n, MSG_NOSIGNAL);
        if (done <= 0)
            return;
        p += done;
        n -= static_cast<size_t>(done);
    }
}

bool readAll(int fd, uint8_t* p, size_t n)
{
    while (n) {
        const ssize_t done = read(fd, p, n);
        if (done <= 0)
            return false;
        p += done;
        n -= static_cast<size_t>(done);
    }
    return true;
}

void sendFramed(int fd, const std::vector<uint8_t>& frame)
{
    writeAll(fd, frame.data(), frame.size());
}

bool receiveFramed(int fd, std::vector<uint8_t>& body)
{
    uint8_t length[4];
    if (!readAll(fd, length, 4))
        return false;
    uint32_t n;
    memcpy(&n, length, 4);
    body.resize(n);
    return readAll(fd, body.data(), n);
}

std::vector<uint8_t> frameOf(size_t size)
{
    std::vector<uint8_t> frame(4 + size, 0x5A);
    const uint32_t n = static_cast<uint32_t>(size);
    memcpy(frame.data(), &n, 4);
    return frame;
}

void BM_SocketThroughput(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    SocketPair pair;
    const std::vector<uint8_t> frame = frameOf(size);
    for (auto _ : state) {
        std::thread writer([&] {
            for (int i = 0; i < batch; ++i)
                sendFramed(pair.fds[0], frame);
        });
        std::vector<uint8_t> body;
        for (int i = 0; i < batch; ++i)
            receiveFramed(pair.fds[1], body);
        writer.join();
    }
    state.SetItemsProcessed(state.iterations() * batch);
    state.SetBytesProcessed(state.iterations() * batch * static_cast<int64_t>(size));
}

void BM_SocketLatency(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    SocketPair pair;
    const std::vector<uint8_t> frame = frameOf(size);
    std::thread echo([&] {
        std::vector<uint8_t> body;
        while (receiveFramed(pair.fds[1], body)) {
            const std::vector<uint8_t> reply = frameOf(body.size());
            sendFramed(pair.fds[1], reply);
        }
    });
    std::vector<uint8_t> body;
    for (auto _ : state) {
        sendFramed(pair.fds[0], frame);
        receiveFramed(pair.fds[0], body);
    }
    shutdown(pair.fds[0], SHUT_RDWR);
    echo.join();
    state.counters["one-way latency"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 2, benchmark::Counter::kIsRate |
                                                                            benchmark::Counter::kInvert);
}
}

BENCHMARK(BM_LoopThroughput)->RangeMultiplier(4)->Range(64, 16384)->UseRealTime();
BENCHMARK(BM_SocketThroughput)->RangeMultiplier(4)->Range(64, 16384)->UseRealTime();
BENCHMARK(BM_LoopLatency)->RangeMultiplier(4)->Range(64, 16384)->UseRealTime();
BENCHMARK(BM_SocketLatency)->RangeMultiplier(4)->Range(64, 16384)->UseRealTime();
