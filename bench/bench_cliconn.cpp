// User messages through the client connection pool: post, the server's echo turned around in
// place, delivery to the connection. Counts messages per second and the bytes of user body copied
// on the way (0 when the body travels in its own buffer).

#include <cstdint>

#include <benchmark/benchmark.h>

#include "bench/benchcligrant.h"
#include "bench/benchloopinterface.h"
#include "rovazuz2a/commcliconn.h"
#include "rovazuz2a/commguardnull.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commmsgtypes.h"

namespace
{
class EchoConnection : public CommClientConnection
{
public:
    using CommClientConnection::CommClientConnection;
    void processMessage(uint32_t, const CommMsgBody& body) override { received = BenchLoopInterface::receivedAt(body); }
    const uint8_t* received = nullptr;
};

void BM_CliConnPostReceive(benchmark::State& state)
{
    BenchLoopInterface inter(_COMM_MSGTYPE_CONNECT_CLIENT_USERMSG, _COMM_MSGTYPE_CONNECT_SERVER_USERMSG);
    CommClientConnectionPool pool(inter);
    CommClientNullGuardFactory guards;
    EchoConnection conn(guards);
    if (!BenchCliGrant::connectAndGrant(pool, conn)) {
        state.SkipWithError("connection not granted");
        return;
    }

    BenchLoopInterface::measure(state, [&](CommMsgBody& body) {
        conn.received = nullptr;
        conn.post(1, body);
        pool.processMessage(inter.last);
        return conn.received;
    });
    pool.disconnect(conn);
}
BENCHMARK(BM_CliConnPostReceive)->Arg(64)->Arg(1024)->Arg(64 * 1024);
} // namespace
