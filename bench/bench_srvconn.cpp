// User messages through the server connection pool: the connection's post, the client's message
// turned around in place, delivery to the connection. Counts messages per second and the bytes
// of user body copied on the way (0 when the body travels in its own buffer).

#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>

#include "rovazuz2a/commguardnull.h"
#include "rovazuz2a/comminterface.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commqueue.h"
#include "rovazuz2a/commsrvconn.h"

namespace
{
constexpr uint32_t clientPeer = 0xC000;
constexpr uint32_t session = 7;

// Plays the client: a server user message comes back as the client's, its two ids swapped in place.
class LoopInterface : public _CommInterface
{
public:
    void _post(_CommMsg& msg) override
    {
        if (msg.type == _COMM_MSGTYPE_CONNECT_SERVER_USERMSG) {
            const uint32_t peer = read_u32_be(msg.body._readPtr());
            const uint32_t self = read_u32_be(msg.body._readPtr() + 4);
            msg.body._skipPrefix(8);
            uint8_t* p = msg.body._createPrefix(8);
            write_u32_be(p, self);
            write_u32_be(p + 4, peer);
            msg.type = _COMM_MSGTYPE_CONNECT_CLIENT_USERMSG;
        }
        last = std::move(msg);
    }
    uint32_t _postTimer(_CommMsg&, int) override { return 0; }
    uint32_t _addServerTimer(uint32_t, CommMsgBody&, int) override { return 0; }
    bool _delServerTimer(uint32_t) override { return false; }
    const char* name() const override { return "bench"; }

    _CommMsg last;
};

class EchoConnection : public CommServerConnection
{
public:
    void processMessage(uint32_t, const CommMsgBody& body) override { received = body._readPtr(); }
    const uint8_t* received = nullptr;
};

class EchoFactory : public CommServerConnectionFactory
{
public:
    EchoFactory() : CommServerConnectionFactory(CommServerNullGuardFactory::instance()) {}
    std::unique_ptr<CommServerConnection> createConnection() override { return std::make_unique<EchoConnection>(); }
};

void feed(CommServerConnectionPool& pool, uint8_t type, CommMsgBody& body)
{
    _CommMsg msg(type, 6, body);
    pool._processMessage(msg);
}

void BM_SrvConnPostReceive(benchmark::State& state)
{
    LoopInterface inter;
    EchoFactory factory;
    CommServerConnectionPool pool(inter);
    pool.registerFactory("bench", factory);
    CommMsgBody up;
    feed(pool, _COMM_MSGTYPE_PHYSICAL_CONNECT, up);
    CommMsgBody request;
    request.composeUINT32(clientPeer).composeString("srv").composeString("obj").composeString("bench");
    request.composeString("NULL").composeString("").composeString("");
    feed(pool, _COMM_MSGTYPE_CONNECT_REQUEST, request);
    int index;
    auto* conn = static_cast<EchoConnection*>(pool.firstConnection(index));
    if (!conn) {
        state.SkipWithError("connection not accepted");
        return;
    }
    CommMsgBody guardRequest;
    guardRequest.composeUINT32(conn->thisId()).composeUINT32(clientPeer).composeUINT32(session);
    feed(pool, _COMM_MSGTYPE_CONNECT_GUARD_REQUEST, guardRequest);
    if (conn->getState() != CommServerConnection::_StateConnected) {
        state.SkipWithError("connection not granted");
        return;
    }

    const size_t size = static_cast<size_t>(state.range(0));
    uint64_t copied = 0;
    for (auto _ : state) {
        CommMsgBody body;
        uint8_t* content = body._append(size);
        content[0] = 1;
        conn->post(1, body);
        pool._processMessage(inter.last);
        if (conn->received != content)
            copied += size;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
    state.counters["bytes_copied_per_msg"] =
        benchmark::Counter(static_cast<double>(copied) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_SrvConnPostReceive)->Arg(64)->Arg(1024)->Arg(64 * 1024);
} // namespace
