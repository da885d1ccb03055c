// Loopback ping-pong through the connection pools, as two processes of the system talk: a client pool
// (on a Mac transport of the client's routing table, served by the benchmark thread's run loop), the
// client thread manager, the stream protocol over TCP, a listening read/write manager and the server
// object's pool on a local thread of the server's routing table. Against a raw TCP ping-pong of the
// same sizes; both take TCP_NODELAY on both ends. The routed link runs once with the managers' default
// compression and once with compression off. Each iteration is one round trip whose payload is
// checked on both sides; p50 and p99 of the round trips are counters, and the bytes moved both ways
// give the throughput. Sizes 64 bytes to 64 KB.

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/benchechopeers.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commrtablerules.h"
#include "rovazuz2a/commtmclient.h"
#include "rovazuz2a/commtmlocal.h"
#include "rovazuz2a/commtmmac.h"
#include "rovazuz2a/commtmrw.h"
#include "rovazuz2a/tests/commtmrwtestutil.h"

namespace
{
void reportLatencies(benchmark::State& state, std::vector<double>& micros, size_t size)
{
    if (micros.empty())
        return;
    std::sort(micros.begin(), micros.end());
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(2 * size));
}

// The server's routing table with the echo object behind the listener, and the client's with its
// outgoing manager and the Mac manager of the client pool; built once for the whole run.
struct PooledLink
{
    explicit PooledLink(bool compression)
    {
        listener.setOption("intcpnodelay", "1");
        outgoing.setOption("tcpnodelay", "1");
        if (!compression) {
            listener.setOption("compressbits", "0");
            outgoing.setOption("compressbits", "0");
        }
        listener.listenPort(0);
        server.start();
        up = BenchEcho::startServerObject(server, local, objects);
        CommRule rule;
        rule.name = BenchEcho::serverName;
        rule.targets.push_back({formatString("wyxtcp0://127.0.0.1:%d", listener.boundPort(0)), 1, PString()});
        client.addRule(rule);
        client.start();
    }
    ~PooledLink()
    {
        client.shutdown();
        server.shutdown();
        client.waitUntilTerminated(60);
        server.waitUntilTerminated(60);
    }

    CommRoutingTable server;
    CommRWThreadManager listener{server, false};
    CommLocalThreadManager local{server};
    BenchEcho::ServerObjectFactory objects;
    CommRoutingTable client;
    CommClientThreadManager outgoing{client};
    CommMac10XThreadManager mac{client};
    bool up = false;
};

PooledLink& pooledLink(bool compression)
{
    static PooledLink compressed(true);
    static PooledLink plain(false);
    return compression ? compressed : plain;
}

void BM_RoutedPingPong(benchmark::State& state)
{
    static int transports = 0;
    PooledLink& link = pooledLink(state.range(1) != 0);
    if (!link.up) {
        state.SkipWithError("echo object not registered");
        return;
    }
    const size_t size = static_cast<size_t>(state.range(0));
    BenchEcho::PortClient client(link.mac, "bench-rw-" + std::to_string(transports++));
    CommClientNullGuardFactory guards;
    BenchEcho::ClientConnection conn(guards, size);
    if (!client.open(conn)) {
        state.SkipWithError("connection not granted");
        return;
    }
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        conn.send();
        if (!client.runUntil([&] { return conn.answered == conn.sent; }) || conn.wrong != 0) {
            state.SkipWithError("answer lost or changed");
            break;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    client.pool.disconnect(conn);
    reportLatencies(state, micros, size);
}

bool readFull(int fd, uint8_t* p, size_t n)
{
    while (n) {
        const ssize_t got = recv(fd, p, n, 0);
        if (got <= 0)
            return false;
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

bool writeFull(int fd, const uint8_t* p, size_t n)
{
    while (n) {
        const ssize_t put = send(fd, p, n, MSG_NOSIGNAL);
        if (put <= 0)
            return false;
        p += put;
        n -= static_cast<size_t>(put);
    }
    return true;
}

// The same round trip over a bare loopback TCP connection with an echoing thread.
void BM_RawTcpPingPong(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof at;
    if (bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&at), &len) != 0) {
        close(listener);
        state.SkipWithError("no listener");
        return;
    }
    const int on = 1;
    std::thread echo([&] {
        const int fd = accept(listener, nullptr, nullptr);
        if (fd >= 0)
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        std::vector<uint8_t> buf(size);
        while (fd >= 0 && readFull(fd, buf.data(), size) && writeFull(fd, buf.data(), size)) {
        }
        if (fd >= 0)
            close(fd);
    });
    const int fd = rawLoopbackConnect(ntohs(at.sin_port));
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    std::vector<uint8_t> out(size), in(size);
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<uint8_t>(i * 131 + 7);
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!writeFull(fd, out.data(), size) || !readFull(fd, in.data(), size) || in != out) {
            state.SkipWithError("raw link broken or answer changed");
            break;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    close(fd);
    echo.join();
    close(listener);
    reportLatencies(state, micros, size);
}

// Arguments: payload size, then compression (1 the managers' default, 0 off).
BENCHMARK(BM_RoutedPingPong)->ArgsProduct({{64, 1024, 8192, 65536}, {1, 0}})->UseRealTime();
BENCHMARK(BM_RawTcpPingPong)->Arg(64)->Arg(1024)->Arg(8192)->Arg(65536)->UseRealTime();
} // namespace
