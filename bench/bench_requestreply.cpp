// Request/reply round trips in one process: a request id in front of each body, the reply routed
// back to its request. Through CommClientGConnection and through CommExtCliConnPool over 2, 8 and
// 32 connections, against what a user would write instead: a plain CommClientConnection posting the
// same bodies and taking the echo. Counts round trips per second and heap allocations per request.

#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/benchallocations.h"
#include "bench/benchcligrant.h"
#include "bench/benchloopinterface.h"
#include "commextlib/commextcliconn.h"
#include "rovazuz2a/commcligconn.h"
#include "rovazuz2a/commcliconn.h"
#include "rovazuz2a/commguardnull.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commmsgtypes.h"

namespace
{
constexpr size_t payload = 64;
using BenchCliGrant::feed;
using BenchCliGrant::grant;

struct Loop
{
    Loop() { feed(pool, _COMM_MSGTYPE_PHYSICAL_CONNECT, up); }
    CommMsgBody up;
    BenchLoopInterface inter{_COMM_MSGTYPE_CONNECT_CLIENT_USERMSG, _COMM_MSGTYPE_CONNECT_SERVER_USERMSG};
    CommClientConnectionPool pool{inter};
    CommClientNullGuardFactory guards;
};

CommMsgBody requestBody(uint32_t requestId)
{
    CommMsgBody body;
    body.composeUINT32(requestId);
    body._append(payload);
    return body;
}

void report(benchmark::State& state, uint64_t allocations, uint64_t answered)
{
    state.SetItemsProcessed(state.iterations());
    state.counters["allocations_per_request"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    if (answered != static_cast<uint64_t>(state.iterations()))
        state.SkipWithError("not every request was answered");
}

// The plain connection: the caller writes the request id itself and reads it back.
class EchoConnection : public CommClientConnection
{
public:
    using CommClientConnection::CommClientConnection;
    void processMessage(uint32_t, const CommMsgBody& body) override
    {
        uint32_t id;
        CommMsgParser(body).parseUINT32(id);
        answered += id == expected;
    }
    uint32_t expected = 0;
    uint64_t answered = 0;
};

void BM_PlainConnection(benchmark::State& state)
{
    Loop loop;
    EchoConnection conn(loop.guards);
    loop.pool.connect(conn, "srv", "obj", "bench");
    if (!grant(loop.pool, conn)) {
        state.SkipWithError("connection not granted");
        return;
    }
    uint32_t id = 0;
    const uint64_t before = benchAllocations.load();
    for (auto _ : state) {
        conn.expected = ++id;
        CommMsgBody body = requestBody(id);
        conn.post(1, body);
        loop.pool.processMessage(loop.inter.last);
    }
    report(state, benchAllocations.load() - before, conn.answered);
    loop.pool.disconnect(conn);
}
BENCHMARK(BM_PlainConnection);

class CountingGConnection : public CommClientGConnection
{
public:
    using CommClientGConnection::CommClientGConnection;
    void processGMessage(uint32_t requestId, uint32_t, const CommMsgBody&, RequestCallback*) override
    {
        answered += requestId != 0;
    }
    uint64_t answered = 0;
};

void BM_GConnection(benchmark::State& state)
{
    Loop loop;
    CountingGConnection gconn(loop.guards);
    loop.pool.connect(gconn.connection(), "srv", "obj", "bench");
    if (!grant(loop.pool, gconn.connection())) {
        state.SkipWithError("connection not granted");
        return;
    }
    const uint64_t before = benchAllocations.load();
    for (auto _ : state) {
        CommMsgBody body;
        body._append(payload);
        gconn.postRequest(1, body, nullptr);
        loop.pool.processMessage(loop.inter.last);
    }
    report(state, benchAllocations.load() - before, gconn.answered);
    if (gconn.pendingCount() != 0)
        state.SkipWithError("requests left pending");
    loop.pool.disconnect(gconn.connection());
}
BENCHMARK(BM_GConnection);

class BenchPool : public CommExtCliConnPool
{
public:
    using CommExtCliConnPool::CommExtCliConnPool;
    const char* name() const override { return "bench"; }
};

class CountingRequest : public CommExtCliRequest
{
public:
    CountingRequest(uint64_t& answered_, CommMsgBody& body) : CommExtCliRequest(1, body), answered(answered_) {}
    void processReply(uint32_t, const CommMsgBody&) override { ++answered; }

private:
    uint64_t& answered;
};

void BM_ProxyPool(benchmark::State& state)
{
    Loop loop;
    BenchPool proxies(loop.pool, loop.guards);
    for (int64_t i = 0; i < state.range(0); ++i) {
        proxies.addConnection("srv", "obj", "bench", 0);
        CommExtProxyCliConn& conn = proxies.connectionAt(static_cast<int>(i));
        if (!grant(loop.pool, conn)) {
            state.SkipWithError("connection not granted");
            return;
        }
    }
    uint64_t answered = 0;
    const uint64_t before = benchAllocations.load();
    for (auto _ : state) {
        CommMsgBody body;
        body._append(payload);
        proxies.sendRequest(new CountingRequest(answered, body));
        loop.pool.processMessage(loop.inter.last);
    }
    report(state, benchAllocations.load() - before, answered);
    for (int i = 0; i < proxies.connectionCount(); ++i)
        loop.pool.disconnect(proxies.connectionAt(i));
}
BENCHMARK(BM_ProxyPool)->Arg(2)->Arg(8)->Arg(32);
} // namespace
