// The server connection pool: messages clients send through the routing table to a server object
// with a plain and an extended connection type, and the pool's own timers fired in between.
#include <memory>

#include "fuzz/connfuzz.h"
#include "plib/pclock.h"
#include "rovazuz2a/commguardnull.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commsrvconn.h"

namespace
{
template <class Conn>
class Factory : public CommServerConnectionFactory
{
public:
    Factory() : CommServerConnectionFactory(CommServerNullGuardFactory::instance()) {}
    std::unique_ptr<CommServerConnection> createConnection() override { return std::make_unique<Conn>(); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    PFakeClock clock;
    FuzzPoolInterface inter;
    Factory<CommServerConnection> plain;
    Factory<CommServerConnectionEx> extended;
    plain.acceptClientPriority = in.byte() & 1;
    CommServerConnectionPool pool(inter);
    pool.registerFactory("t", plain);
    pool.registerFactory("x", extended);
    fuzzRun([&] {
        _CommMsg up(_COMM_MSGTYPE_PHYSICAL_CONNECT, 0);
        pool._processMessage(up);
        fuzzPoolMessages(in, inter, [&](_CommMsg& msg) { pool._processMessage(msg); });
    });
    return 0;
}
