// Request sessions on one connection: 10,000 sessions posted, then completed one reply after
// another (the far end of the pool turns each request around in place), keyless and keyed over
// 100 keys with replace. Compared with a std::deque of the same session objects driven the same
// way (the keyed case finds and erases the session of the same key). Time and allocations per
// session; the counts of sent, answered and destroyed sessions are checked.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>

#include <benchmark/benchmark.h>

#include "bench/benchallocations.h"
#include "bench/benchappmodule.h"
#include "bench/benchcligrant.h"
#include "bench/benchloopinterface.h"
#include "gui/cliconn.h"
#include "gui/commclientprocessor.h"
#include "rovazuz2a/commguardnull.h"
#include "rovazuz2a/commmsgtypes.h"

namespace
{
constexpr int sessionsPerRun = 10000;
constexpr uintptr_t keyCount = 100;
constexpr uint32_t requestId = 1;

struct Counts
{
    int sent = 0;
    int answered = 0;
    int destroyed = 0;
};

class BenchSession : public ClientConnection::Session
{
public:
    BenchSession(Counts& counts_, uintptr_t key_) : counts(counts_), keyValue(key_) {}
    ~BenchSession() override { ++counts.destroyed; }

    uintptr_t key() const override { return keyValue; }
    bool send(ClientConnection& connection) override
    {
        CommMsgBody body;
        body.composeUINT32(static_cast<uint32_t>(keyValue));
        connection.postSessionMessage(*this, requestId, body);
        ++counts.sent;
        return true;
    }
    bool processMessage(ClientConnection&, uint32_t msgId, const CommMsgBody&) override
    {
        counts.answered += msgId == requestId;
        return false;
    }

private:
    Counts& counts;
    uintptr_t keyValue;
};

// Held open between the runs, so that every run uses the one connection.
class BenchConnection : public ClientConnection
{
public:
    explicit BenchConnection(CommClientGuardFactory& guards) : ClientConnection(guards) {}

protected:
    const char* name() const override { return "BenchConnection"; }
    const char* serverAddress() override { return "srv"; }
    const char* serverObject() override { return "obj"; }
    const char* connectionType() override { return "bench"; }
    bool keepWhenIdle() override { return true; }
};

// The application's processor on a loop that plays the server, and one connection granted on it.
class SessionBench
{
public:
    SessionBench() : processor(app.module.createConnectionPoolHolder(loop)), conn(guards)
    {
        feed(_COMM_MSGTYPE_PHYSICAL_CONNECT, CommMsgBody());
        std::unique_ptr<ClientConnection::Session> first = std::make_unique<BenchSession>(counts, 0);
        conn.post(first);
        grant();
        completeAll();
    }
    ~SessionBench() { app.module.destroyConnectionPoolHolder(); }

    bool connected() const { return conn.isConnected() && counts.answered == 1; }

    void post(uintptr_t key, bool replace)
    {
        std::unique_ptr<ClientConnection::Session> session = std::make_unique<BenchSession>(counts, key);
        conn.post(session, replace);
    }
    // Hands the connection the turned-around request of its front session until the queue drains.
    void completeAll()
    {
        while (conn.sessionCount() != 0) {
            _CommMsg reply = std::move(loop.last);
            processor.processMessage(reply);
        }
    }

    Counts counts;

private:
    void feed(uint8_t type, CommMsgBody body)
    {
        _CommMsg msg(type, 6, body);
        processor.processMessage(msg);
    }
    void grant()
    {
        BenchCliGrant::grantPosted([this](uint8_t type, CommMsgBody& body) { feed(type, std::move(body)); },
                                   [this]() -> const CommMsgBody& { return loop.last.body; });
    }

    BenchAppModule app;
    BenchLoopInterface loop{_COMM_MSGTYPE_CONNECT_CLIENT_USERMSG, _COMM_MSGTYPE_CONNECT_SERVER_USERMSG};
    _CommClientProcessor& processor;
    CommClientNullGuardFactory guards;
    BenchConnection conn;
};

// The keyed runs post key i % 100 with replace; the keyless ones key 0.
uintptr_t keyOf(bool keyed, int i)
{
    return keyed ? 1 + static_cast<uintptr_t>(i) % keyCount : 0;
}

// What one run must leave: every session destroyed; answered are the front and, keyed, one per key.
bool runChecks(const Counts& before, const Counts& after, bool keyed)
{
    const int answered = keyed ? 1 + static_cast<int>(keyCount) : sessionsPerRun;
    return after.destroyed - before.destroyed == sessionsPerRun && after.answered - before.answered == answered &&
           after.sent - before.sent == answered;
}

void report(benchmark::State& state, uint64_t allocations)
{
    const double sessions = static_cast<double>(state.iterations()) * sessionsPerRun;
    state.SetItemsProcessed(static_cast<int64_t>(sessions));
    state.counters["ns_per_session"] = benchmark::Counter(sessions, benchmark::Counter::kIsRate |
                                                                        benchmark::Counter::kInvert);
    state.counters["allocs_per_session"] = benchmark::Counter(static_cast<double>(allocations) / sessions);
}

void BM_ClientConnectionSessions(benchmark::State& state)
{
    const bool keyed = state.range(0) != 0;
    SessionBench bench;
    if (!bench.connected()) {
        state.SkipWithError("connection not granted");
        return;
    }
    const uint64_t allocationsBefore = benchAllocations.load();
    for (auto _ : state) {
        const Counts before = bench.counts;
        for (int i = 0; i < sessionsPerRun; ++i)
            bench.post(keyOf(keyed, i), keyed);
        bench.completeAll();
        if (!runChecks(before, bench.counts, keyed)) {
            state.SkipWithError("sessions lost or answered twice");
            return;
        }
    }
    report(state, benchAllocations.load() - allocationsBefore);
}
BENCHMARK(BM_ClientConnectionSessions)->ArgName("keyed")->Arg(0)->Arg(1);

// What a user would write instead: a plain library connection that keeps the same session objects
// in a std::deque, sends the front when it reaches the head and, for a keyed post with replace,
// erases the queued session of its key (never the front). The sessions send through a connection
// that forwards their requests to it, so both queues go the same message path.
class DequeConnection : public CommClientConnection
{
public:
    DequeConnection(CommClientGuardFactory& guards, ClientConnection& sender_)
        : CommClientConnection(guards), sender(sender_)
    {
    }

    void postSession(std::unique_ptr<ClientConnection::Session> session, bool replace)
    {
        if (replace && queue.size() > 1) {
            const uintptr_t key = session->key();
            auto same = std::find_if(queue.begin() + 1, queue.end(), [key](const auto& s) { return s->key() == key; });
            if (same != queue.end())
                queue.erase(same);
        }
        queue.push_back(std::move(session));
        if (queue.size() == 1)
            queue.front()->send(sender);
    }
    void processMessage(uint32_t msgId, const CommMsgBody& body) override
    {
        if (queue.empty() || queue.front()->processMessage(sender, msgId, body))
            return;
        queue.pop_front();
        if (!queue.empty())
            queue.front()->send(sender);
    }
    size_t size() const { return queue.size(); }

private:
    ClientConnection& sender;
    std::deque<std::unique_ptr<ClientConnection::Session>> queue;
};

class ForwardingConnection : public BenchConnection
{
public:
    using BenchConnection::BenchConnection;
    void postSessionMessage(Session&, uint32_t msgId, CommMsgBody& body) override { target->post(msgId, body); }
    ::CommClientConnection* target = nullptr;
};

void BM_DequeSessions(benchmark::State& state)
{
    const bool keyed = state.range(0) != 0;
    BenchLoopInterface loop{_COMM_MSGTYPE_CONNECT_CLIENT_USERMSG, _COMM_MSGTYPE_CONNECT_SERVER_USERMSG};
    CommClientConnectionPool pool(loop);
    CommClientNullGuardFactory guards;
    ForwardingConnection sender(guards);
    DequeConnection conn(guards, sender);
    sender.target = &conn;
    if (!BenchCliGrant::connectAndGrant(pool, conn)) {
        state.SkipWithError("connection not granted");
        return;
    }
    Counts counts;
    const uint64_t allocationsBefore = benchAllocations.load();
    for (auto _ : state) {
        const Counts before = counts;
        for (int i = 0; i < sessionsPerRun; ++i)
            conn.postSession(std::make_unique<BenchSession>(counts, keyOf(keyed, i)), keyed);
        while (conn.size() != 0) {
            _CommMsg reply = std::move(loop.last);
            pool.processMessage(reply);
        }
        if (!runChecks(before, counts, keyed)) {
            state.SkipWithError("sessions lost or answered twice");
            return;
        }
    }
    report(state, benchAllocations.load() - allocationsBefore);
    pool.disconnect(conn);
}
BENCHMARK(BM_DequeSessions)->ArgName("keyed")->Arg(0)->Arg(1);
} // namespace
