// Loopback ping-pong through the client thread manager and a listening read/write manager (two
// routing tables in this process, one logical connection), against a raw TCP ping-pong of the
// same sizes with TCP_NODELAY on both ends. The routed link runs with the managers' default options,
// once with their default compression and once with compression off. Each iteration is one round
// trip whose payload is checked on both sides; p50 and p99 of the round trips are counters, and the
// bytes moved both ways give the throughput. Sizes 64 bytes to 64 KB.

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
    explicit RoutedLink(bool compression)
    {
        if (!compression) {
            server.manager->setOption("compressbits", "0");
            client.manager->setOption("compressbits", "0");
        }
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

RoutedLink& routedLink(bool compression)
{
    static RoutedLink compressed(true);
    static RoutedLink plain(false);
    return compression ? compressed : plain;
}

// The user body of a routed message (after the two ids and the session) is the payload.
bool carries(const RecordedMsg& got, const std::vector<uint8_t>& payload)
{
    return got.body.size() == 12 + payload.size() &&
           std::equal(payload.begin(), payload.end(), got.body.begin() + 12);
}

void BM_RoutedPingPong(benchmark::State& state)
{
    RoutedLink& link = routedLink(state.range(1) != 0);
    if (!link.cliThisId || !link.srvThisId) {
        state.SkipWithError("logical connection not up");
        return;
    }
    const size_t size = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> payload(size);
    for (size_t i = 0; i < size; ++i)
        payload[i] = static_cast<uint8_t>(i * 131 + 7);
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        CommMsgBody out = RwSide::ids(link.cliThisId, cliId);
        out.composeUINT32(session);
        out._composeFixedBlock(payload.data(), payload.size());
        link.client.send(_COMM_MSGTYPE_CONNECT_CLIENT_USERMSG, out);
        RecordedMsg got;
        if (!link.server.recorder.waitFor(_COMM_MSGTYPE_CONNECT_CLIENT_USERMSG, got) || !carries(got, payload)) {
            state.SkipWithError("request lost or changed");
            return;
        }
        CommMsgBody back = RwSide::ids(link.srvThisId, srvId);
        back.composeUINT32(session);
        back._composeFixedBlock(got.body.data() + 12, got.body.size() - 12);
        link.server.send(_COMM_MSGTYPE_CONNECT_SERVER_USERMSG, back);
        if (!link.client.recorder.waitFor(_COMM_MSGTYPE_CONNECT_SERVER_USERMSG, got) || !carries(got, payload)) {
            state.SkipWithError("answer lost or changed");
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
