// The HTTP client instance over loopback against the library's HTTP server instance with 1, 31
// and 64 connections, each sending its next GET when the last answer arrived; against a plain
// client loop over blocking sockets to the same server. Each iteration is one request and its
// answer; the counters give requests per second and the p50 and p99 round trips. Every answer's
// body is checked.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "commextlib/_commexthttp.h"
#include "rovazuz2a/comminterface.h"
#include "rovazuz2a/commqueue.h"

namespace
{
using Clock = std::chrono::steady_clock;

const char* const answer = "pong";

class QueueInterface : public _CommClientOnlyInterface
{
public:
    void _post(_CommMsg&) override {}
    uint32_t _postTimer(_CommMsg&, int) override { return 0; }
    void postToApplication(_CommMsg& msg) override { queue.push(msg); }
    CommMsgQueue queue;
};

// Answers every request from the communicator thread.
class PongConnection : public CommExtHttpServerConnection
{
public:
    bool processMessageInThread(PBlock& reply) override
    {
        static const std::string bytes = std::string("HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\n") + answer;
        std::memcpy(reply.alloc(bytes.size()), bytes.data(), bytes.size());
        return false;
    }
};

class PongFactory : public CommExtHttpServerConnectionFactory
{
public:
    CommExtHttpServerConnection* createConnection() override { return new PongConnection; }
};

struct PongServer
{
    PongServer()
    {
        port = server.listen(0);
        server.start();
    }
    QueueInterface inter;
    PongFactory factory;
    CommExtHttpServerInstance server{inter, factory};
    int port = 0;
};

PongServer& pongServer()
{
    static PongServer s;
    return s;
}

std::string request()
{
    return "GET /ping HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n";
}

class BenchConnection : public CommExtHttpClientConnection
{
public:
    void send()
    {
        static const std::string bytes = request();
        std::memcpy(requestBlock.alloc(bytes.size()), bytes.data(), bytes.size());
        requestState = requestPosted;
        sentAt = Clock::now();
        mgr->postToThread(*this);
    }
    void connected() override { ready = true; }
    void processMessage() override
    {
        ok = body.size() == 4 && std::memcmp(body.ptr(), answer, 4) == 0;
        done = true;
    }
    void closed(int32_t, const char*) override { failed = true; }

    bool ready = false;
    bool done = false;
    bool ok = false;
    bool failed = false;
    Clock::time_point sentAt;
};

void report(benchmark::State& state, std::vector<double>& micros)
{
    if (micros.empty())
        return;
    std::sort(micros.begin(), micros.end());
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    state.counters["requests"] = benchmark::Counter(static_cast<double>(micros.size()), benchmark::Counter::kIsRate);
}

// Takes the next application message to the instance; false after ten seconds without one.
bool dispatchOne(QueueInterface& inter, CommExtHttpClientInstance& client)
{
    _CommMsg msg;
    if (inter.queue.waitPop(msg, 10000) != 0)
        return false;
    client.processMessage(msg);
    return true;
}

void BM_ClientInstance(benchmark::State& state)
{
    PongServer& server = pongServer();
    QueueInterface inter;
    CommExtHttpClientInstance client(inter);
    std::vector<std::unique_ptr<BenchConnection>> conns;
    const std::string address = "127.0.0.1:" + std::to_string(server.port);
    for (int64_t i = 0; i < state.range(0); ++i) {
        conns.push_back(std::make_unique<BenchConnection>());
        client.addConnection(*conns.back());
        client.connect(*conns.back(), address.c_str());
    }
    for (auto& c : conns)
        while (!c->ready)
            if (!dispatchOne(inter, client) || c->failed) {
                state.SkipWithError("connection failed");
                return;
            }
    for (auto& c : conns)
        c->send();
    std::vector<double> micros;
    for (auto _ : state) {
        // One answer: that connection asks again at once.
        BenchConnection* answered = nullptr;
        while (!answered) {
            if (!dispatchOne(inter, client)) {
                state.SkipWithError("answer lost");
                return;
            }
            for (auto& c : conns)
                if (c->done) {
                    answered = c.get();
                    break;
                }
        }
        if (!answered->ok) {
            state.SkipWithError("wrong answer");
            return;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - answered->sentAt).count());
        answered->done = false;
        answered->send();
    }
    report(state, micros);
    for (auto& c : conns)
        client.forceDisconnect(*c);
}

bool readAnswer(int fd)
{
    char buf[256];
    size_t have = 0;
    const size_t want = std::strlen("HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\n") + 4;
    while (have < want) {
        const ssize_t n = recv(fd, buf + have, sizeof buf - have, 0);
        if (n <= 0)
            return false;
        have += static_cast<size_t>(n);
    }
    return have == want && std::memcmp(buf + want - 4, answer, 4) == 0;
}

// The same requests from one loop over blocking sockets: each connection in turn sends and waits.
void BM_BlockingSockets(benchmark::State& state)
{
    PongServer& server = pongServer();
    std::vector<int> fds;
    for (int64_t i = 0; i < state.range(0); ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        at.sin_port = htons(static_cast<uint16_t>(server.port));
        if (connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
            close(fd);
            state.SkipWithError("connect failed");
            return;
        }
        fds.push_back(fd);
    }
    const std::string bytes = request();
    std::vector<double> micros;
    size_t next = 0;
    for (auto _ : state) {
        const int fd = fds[next++ % fds.size()];
        const auto start = Clock::now();
        if (::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != ssize_t(bytes.size()) || !readAnswer(fd)) {
            state.SkipWithError("exchange failed");
            break;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    report(state, micros);
    for (int fd : fds)
        close(fd);
}
}

BENCHMARK(BM_ClientInstance)->Arg(1)->Arg(31)->Arg(64)->UseRealTime();
BENCHMARK(BM_BlockingSockets)->Arg(1)->Arg(31)->Arg(64)->UseRealTime();
