// Loopback ping-pong through the client thread manager and a listening read/write manager (two
// routing tables in this process, one logical connection), against a raw TCP ping-pong of the
// same sizes. Each iteration is one round trip; p50 and p99 of the round trips are counters, and
// the bytes moved both ways give the throughput. Sizes 100 bytes to 64 KB.

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "rovazuz2a/commtmclient.h"
#include "rovazuz2a/commtmrw.h"
#include "rovazuz2a/tests/commtmrwtestutil.h"

namespace
{
constexpr uint32_t cliId = 0x91;
constexpr uint32_t srvId = 0xA1;
constexpr uint32_t session = 0x5E55;

void reportLatencies(benchmark::State& state, std::vector<double>& micros, size_t size)
{
    if (micros.empty())
        return;
    std::sort(micros.begin(), micros.end());
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(2 * size));
}

// The two sides, built once for the whole run.
struct RoutedLink
{
    RoutedLink()
    {
        server.serve();
        auto& rw = static_cast<CommRWThreadManager&>(*server.manager);
        rw.listenPort(0);
        server.table.start();
        client.route(formatString("wyxtcp0://127.0.0.1:%d", rw.boundPort(0)));
        client.table.start();
        std::thread accepting([&] { srvThisId = server.accept(srvId, session); });
        cliThisId = client.open(cliId, session);
        accepting.join();
    }

    RwSide server{"loc://obj", [](CommRoutingTable& t) { return std::make_unique<CommRWThreadManager>(t, false); }};
    RwSide client{"loc://cli", [](CommRoutingTable& t) { return std::make_unique<CommClientThreadManager>(t); }};
    uint32_t cliThisId = 0;
    uint32_t srvThisId = 0;
};

RoutedLink& routedLink()
{
    static RoutedLink link;
    return link;
}

void BM_RoutedPingPong(benchmark::State& state)
{
    RoutedLink& link = routedLink();
    if (!link.cliThisId || !link.srvThisId) {
        state.SkipWithError("logical connection not up");
        return;
    }
    const size_t size = static_cast<size_t>(state.range(0));
    const std::vector<uint8_t> payload(size, 0x5A);
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        CommMsgBody out = RwSide::ids(link.cliThisId, cliId);
        out.composeUINT32(session);
        out._composeFixedBlock(payload.data(), payload.size());
        link.client.send(_COMM_MSGTYPE_CONNECT_CLIENT_USERMSG, out);
        RecordedMsg got;
        if (!link.server.recorder.waitFor(_COMM_MSGTYPE_CONNECT_CLIENT_USERMSG, got)) {
            state.SkipWithError("request lost");
            return;
        }
        CommMsgBody back = RwSide::ids(link.srvThisId, srvId);
        back.composeUINT32(session);
        back._composeFixedBlock(got.body.data() + 12, got.body.size() - 12);
        link.server.send(_COMM_MSGTYPE_CONNECT_SERVER_USERMSG, back);
        if (!link.client.recorder.waitFor(_COMM_MSGTYPE_CONNECT_SERVER_USERMSG, got)) {
            state.SkipWithError("answer lost");
            return;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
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
    std::thread echo([&] {
        const int fd = accept(listener, nullptr, nullptr);
        std::vector<uint8_t> buf(size);
        while (fd >= 0 && readFull(fd, buf.data(), size) && writeFull(fd, buf.data(), size)) {
        }
        if (fd >= 0)
            close(fd);
    });
    const int fd = rawLoopbackConnect(ntohs(at.sin_port));
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    std::vector<uint8_t> out(size, 0x5A), in(size);
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!writeFull(fd, out.data(), size) || !readFull(fd, in.data(), size)) {
            state.SkipWithError("raw link broken");
            break;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    close(fd);
    echo.join();
    close(listener);
    reportLatencies(state, micros, size);
}

BENCHMARK(BM_RoutedPingPong)->Arg(100)->Arg(1024)->Arg(8192)->Arg(65536)->UseRealTime();
BENCHMARK(BM_RawTcpPingPong)->Arg(100)->Arg(1024)->Arg(8192)->Arg(65536)->UseRealTime();
} // namespace
