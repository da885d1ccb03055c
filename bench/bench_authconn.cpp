// The authenticated connection base on the send path. (1) post while the log-in is limited: every
// post looks its id up in the lobby connection's 12 refused ids and, unlisted, goes out at once;
// compared with the library's own post of the same bodies on the same connection (no test). (2)
// Direct posts made while the connection is connecting (1, 100, 10,000 messages) kept and sent at
// the grant; compared with a plain library connection that keeps the same bodies in a
// std::vector of {id, body} and sends them from its connected callback. Time and allocations per
// message; the messages sent are counted and checked.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/benchallocations.h"
#include "bench/benchappmodule.h"
#include "bench/benchcligrant.h"
#include "bench/benchloopinterface.h"
#include "gui/authserverconn.h"
#include "gui/commclientprocessor.h"
#include "rovazuz2a/commguardnull.h"
#include "rovazuz2a/commmsgtypes.h"

namespace
{
// The lobby's main connection refuses these while the log-in is limited.
constexpr uint32_t lobbyLimitedIds[] = {36, 50, 171, 221, 223, 241, 335, 357, 359, 1115, 1176, 1192};
// Ids that pass: around and between the refused ones.
constexpr uint32_t passingIds[] = {1, 37, 172, 222, 240, 336, 358, 1116, 1191, 1193, 2000, 35};
constexpr int postsPerRun = 10000;
// Greeting code 1001: the server keeps the log-in limited.
constexpr uint32_t limitedGreetingCode = 1001;

// Counts what the pool handed to the far end.
class CountingLoop : public BenchLoopInterface
{
public:
    CountingLoop() : BenchLoopInterface(_COMM_MSGTYPE_CONNECT_CLIENT_USERMSG, _COMM_MSGTYPE_CONNECT_SERVER_USERMSG) {}
    void _post(_CommMsg& msg) override
    {
        userMessages += msg.type == _COMM_MSGTYPE_CONNECT_CLIENT_USERMSG;
        BenchLoopInterface::_post(msg);
    }
    uint64_t userMessages = 0;
};

class BenchAuthConnection : public AuthClientConnection
{
public:
    explicit BenchAuthConnection(CommClientGuardFactory& guards) : AuthClientConnection(&guards) {}

    const char* className() const override { return "BenchAuthConnection"; }
    const char* serverAddress() override { return "srv"; }
    const char* serverObject() override { return "obj"; }
    const char* connectionType() override { return "bench"; }
    bool ownerFlag() override { return false; }
    // The regulator connection has admitted it.
    bool admitLogInPrompt(ConnectionCredentials) override { return true; }
    bool limitedMessageIds(const uint32_t*& begin, const uint32_t*& end) override
    {
        begin = std::begin(lobbyLimitedIds);
        end = std::end(lobbyLimitedIds);
        return true;
    }

protected:
    bool keepWhenIdle() override { return true; }
};

// What a user would write instead: the library's connection with a vector of kept messages.
class VectorConnection : public CommClientConnection
{
public:
    explicit VectorConnection(CommClientGuardFactory& guards) : CommClientConnection(guards) {}

    void postOrKeep(uint32_t msgId, CommMsgBody& body)
    {
        if (isConnected()) {
            CommClientConnection::post(msgId, body);
            return;
        }
        kept.emplace_back(msgId, std::move(body));
    }
    void connected(const CommMsgBody*) override
    {
        std::vector<std::pair<uint32_t, CommMsgBody>> sending;
        sending.swap(kept);
        for (auto& [msgId, body] : sending)
            CommClientConnection::post(msgId, body);
    }

private:
    std::vector<std::pair<uint32_t, CommMsgBody>> kept;
};

// A started module (the log-in state is announced to the lobby) with the application's processor on
// a loop that plays the server.
class AuthBench : public BenchAppModule
{
public:
    AuthBench() : processor(module.createConnectionPoolHolder(loop))
    {
        module.createSignalEngine();
        module.createDialogEngine();
        module.readUserIni();
        if (!module.startLobbyModule())
            abort();
        feed(_COMM_MSGTYPE_PHYSICAL_CONNECT, CommMsgBody());
    }
    ~AuthBench() { module.destroyConnectionPoolHolder(); }

    void feed(uint8_t type, CommMsgBody body)
    {
        _CommMsg msg(type, 6, body);
        processor.processMessage(msg);
    }
    void grant(const CommMsgBody* greeting)
    {
        BenchCliGrant::grantPosted([this](uint8_t type, CommMsgBody& body) { feed(type, std::move(body)); },
                                   [this]() -> const CommMsgBody& { return loop.last.body; }, greeting);
    }
    static CommMsgBody limitedGreeting()
    {
        CommMsgBody nested;
        nested.composeUINT32(limitedGreetingCode);
        CommMsgBody greeting;
        greeting.composeUINT32(0).composeMsgBody(nested);
        return greeting;
    }

    CountingLoop loop;
    _CommClientProcessor& processor;
    CommClientNullGuardFactory guards;
};

void composeRequest(CommMsgBody& body, int i)
{
    body.composeUINT32(static_cast<uint32_t>(i)).composeString("bench request");
}

void reportPerMessage(benchmark::State& state, double messages, uint64_t allocations)
{
    state.SetItemsProcessed(static_cast<int64_t>(messages));
    state.counters["ns_per_message"] =
        benchmark::Counter(messages, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_message"] = benchmark::Counter(static_cast<double>(allocations) / messages);
}

// 0: through the limited-list test; 1: the library's post alone.
void BM_AuthPostWhileLimited(benchmark::State& state)
{
    const bool libraryOnly = state.range(0) != 0;
    AuthBench bench;
    BenchAuthConnection conn(bench.guards);
    conn.connect();
    const CommMsgBody greeting = AuthBench::limitedGreeting();
    bench.grant(&greeting);
    if (!conn.isEstablished() || bench.module.getAuthLevel() != 3) {
        state.SkipWithError("connection not granted in the limited state");
        return;
    }
    const uint64_t sentBefore = bench.loop.userMessages;
    const uint64_t allocationsBefore = benchAllocations.load();
    int64_t posts = 0;
    for (auto _ : state) {
        for (int i = 0; i < postsPerRun; ++i) {
            CommMsgBody body;
            composeRequest(body, i);
            const uint32_t msgId = passingIds[i % std::size(passingIds)];
            if (libraryOnly)
                conn.CommClientConnection::post(msgId, body);
            else if (!conn.postMessage(msgId, body)) {
                state.SkipWithError("a passing id was refused");
                return;
            }
        }
        posts += postsPerRun;
    }
    if (bench.loop.userMessages - sentBefore != static_cast<uint64_t>(posts) || conn.pendingMessageCount() != 0) {
        state.SkipWithError("messages kept or lost");
        return;
    }
    reportPerMessage(state, static_cast<double>(posts), benchAllocations.load() - allocationsBefore);
}
BENCHMARK(BM_AuthPostWhileLimited)->ArgName("libraryOnly")->Arg(0)->Arg(1);

// Posts n messages while connecting, then grants: the kept messages go out at the grant.
template<class Connection, class Post, class Disconnect>
void runKeptUntilGranted(benchmark::State& state, AuthBench& bench, Connection& conn, Post post,
                         Disconnect disconnect)
{
    const int n = static_cast<int>(state.range(0));
    const uint64_t allocationsBefore = benchAllocations.load();
    int64_t messages = 0;
    for (auto _ : state) {
        const uint64_t sentBefore = bench.loop.userMessages;
        bench.processor.getConnectionPool().connect(conn, "srv", "obj", "bench");
        for (int i = 0; i < n; ++i) {
            CommMsgBody body;
            composeRequest(body, i);
            post(i, body);
        }
        bench.grant(nullptr);
        if (bench.loop.userMessages - sentBefore != static_cast<uint64_t>(n)) {
            state.SkipWithError("kept messages lost");
            return;
        }
        disconnect();
        messages += n;
    }
    reportPerMessage(state, static_cast<double>(messages), benchAllocations.load() - allocationsBefore);
}

void BM_AuthPostsKeptWhileConnecting(benchmark::State& state)
{
    AuthBench bench;
    BenchAuthConnection conn(bench.guards);
    runKeptUntilGranted(
        state, bench, conn, [&](int i, CommMsgBody& body) { conn.postMessage(passingIds[i % 12], body); },
        [&] { conn.disconnect(false); });
}
BENCHMARK(BM_AuthPostsKeptWhileConnecting)->ArgName("messages")->Arg(1)->Arg(100)->Arg(10000);

void BM_VectorPostsKeptWhileConnecting(benchmark::State& state)
{
    AuthBench bench;
    VectorConnection conn(bench.guards);
    runKeptUntilGranted(
        state, bench, conn, [&](int i, CommMsgBody& body) { conn.postOrKeep(passingIds[i % 12], body); },
        [&] { bench.processor.getConnectionPool().disconnect(conn); });
}
BENCHMARK(BM_VectorPostsKeptWhileConnecting)->ArgName("messages")->Arg(1)->Arg(100)->Arg(10000);
}
