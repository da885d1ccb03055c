// The client connection pool: messages the server sends through the routing table to a plain and
// an extended connection, and the pool's own timers fired in between.
#include "fuzz/connfuzz.h"
#include "plib/pclock.h"
#include "rovazuz2a/commcliconn.h"
#include "rovazuz2a/commguardnull.h"
#include "rovazuz2a/commguardpwd.h"
#include "rovazuz2a/commmsgtypes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    // Fixed clocks make the pool's connection and session ids the same for every run.
    PFakeClock clock;
    FuzzPoolInterface inter;
    CommClientConnectionPool pool(inter);
    CommClientPlainTextPasswordGuardFactory password("user", "password");
    CommClientGuardFactory& guards =
        in.byte() & 1 ? static_cast<CommClientGuardFactory&>(password) : CommClientNullGuardFactory::instance();
    CommClientConnection plain(guards);
    CommClientConnectionEx extended(guards);
    fuzzRun([&] {
        _CommMsg up(_COMM_MSGTYPE_PHYSICAL_CONNECT, 0);
        pool.processMessage(up);
        pool.connect(plain, "server", "object", "type");
        pool.connect(extended, "server", "object", "typeEx");
        fuzzPoolMessages(in, inter, [&](_CommMsg& msg) { pool.processMessage(msg); });
    });
    fuzzRun([&] {
        for (CommClientConnection* conn : {&plain, static_cast<CommClientConnection*>(&extended)})
            if (conn->isRegistered())
                pool.disconnect(*conn);
    });
    return 0;
}
