// User messages through the server connection pool: the connection's post, the client's message
// turned around in place, delivery to the connection. Counts messages per second and the bytes
// of user body copied on the way (0 when the body travels in its own buffer).

#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>

#include "bench/benchloopinterface.h"
#include "rovazuz2a/commguardnull.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commsrvconn.h"

namespace
{
constexpr uint32_t clientPeer = 0xC000;
constexpr uint32_t session = 7;

class EchoConnection : public CommServerConnection
{
public:
    void processMessage(uint32_t, const CommMsgBody& body) override { received = BenchLoopInterface::receivedAt(body); }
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
    BenchLoopInterface inter(_COMM_MSGTYPE_CONNECT_SERVER_USERMSG, _COMM_MSGTYPE_CONNECT_CLIENT_USERMSG);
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

    BenchLoopInterface::measure(state, [&](CommMsgBody& body) {
        conn->received = nullptr;
        conn->post(1, body);
        pool._processMessage(inter.last);
        return conn->received;
    });
}
BENCHMARK(BM_SrvConnPostReceive)->Arg(64)->Arg(1024)->Arg(64 * 1024);
} // namespace
