// User messages through the client connection pool: post, the server's echo turned around in
// place, delivery to the connection. Counts messages per second and the bytes of user body copied
// on the way (0 when the body travels in its own buffer).

#include <cstdint>
#include <deque>

#include <benchmark/benchmark.h>

#include "rovazuz2a/commcliconn.h"
#include "rovazuz2a/commguardnull.h"
#include "rovazuz2a/comminterface.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commqueue.h"

namespace
{
constexpr uint32_t serverPeer = 0x5000;

// Plays the server: a user message comes back as the server's, its two ids swapped in place.
class LoopInterface : public _CommClientOnlyInterface
{
public:
    void _post(_CommMsg& msg) override
    {
        if (msg.type == _COMM_MSGTYPE_CONNECT_CLIENT_USERMSG) {
            const uint32_t peer = read_u32_be(msg.body._readPtr());
            const uint32_t self = read_u32_be(msg.body._readPtr() + 4);
            msg.body._skipPrefix(8);
            uint8_t* p = msg.body._createPrefix(8);
            write_u32_be(p, self);
            write_u32_be(p + 4, peer);
            msg.type = _COMM_MSGTYPE_CONNECT_SERVER_USERMSG;
        }
        last = std::move(msg);
    }
    uint32_t _postTimer(_CommMsg&, int) override { return 0; }

    _CommMsg last;
};

class EchoConnection : public CommClientConnection
{
public:
    using CommClientConnection::CommClientConnection;
    void processMessage(uint32_t, const CommMsgBody& body) override { received = body._readPtr(); }
    const uint8_t* received = nullptr;
};

void feed(CommClientConnectionPool& pool, uint8_t type, CommMsgBody& body)
{
    _CommMsg msg(type, 6, body);
    pool.processMessage(msg);
}

void BM_CliConnPostReceive(benchmark::State& state)
{
    LoopInterface inter;
    CommClientConnectionPool pool(inter);
    CommClientNullGuardFactory guards;
    EchoConnection conn(guards);
    CommMsgBody up;
    feed(pool, _COMM_MSGTYPE_PHYSICAL_CONNECT, up);
    pool.connect(conn, "srv", "obj", "bench");
    CommMsgBody granted;
    granted.composeUINT32(conn.getThisId()).composeUINT32(serverPeer).composeBYTE(6).composeString("NULL");
    feed(pool, _COMM_MSGTYPE_CONNECT_REQUEST_GRANTED, granted);
    CommMsgBody guardGranted;
    guardGranted.composeUINT32(conn.getThisId()).composeUINT32(serverPeer).composeUINT32(conn.getSessionId());
    guardGranted.composeBYTE(6);
    feed(pool, _COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED, guardGranted);
    if (!conn.isConnected()) {
        state.SkipWithError("connection not granted");
        return;
    }

    const size_t size = static_cast<size_t>(state.range(0));
    uint64_t copied = 0;
    for (auto _ : state) {
        CommMsgBody body;
        uint8_t* content = body._append(size);
        content[0] = 1;
        conn.post(1, body);
        pool.processMessage(inter.last);
        if (conn.received != content)
            copied += size;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
    state.counters["bytes_copied_per_msg"] =
        benchmark::Counter(static_cast<double>(copied) / static_cast<double>(state.iterations()));
    pool.disconnect(conn);
}
BENCHMARK(BM_CliConnPostReceive)->Arg(64)->Arg(1024)->Arg(64 * 1024);
} // namespace
