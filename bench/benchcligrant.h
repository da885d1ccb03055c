#ifndef bench_benchcligrant_h_included
#define bench_benchcligrant_h_included

#include <cstdint>

#include "rovazuz2a/commcliconn.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commqueue.h"

// The server's side of a client connection pool, played in place: messages fed straight to the pool.
namespace BenchCliGrant
{
constexpr uint32_t serverPeer = 0x5000;

inline void feed(CommClientConnectionPool& pool, uint8_t type, CommMsgBody& body)
{
    _CommMsg msg(type, 6, body);
    pool.processMessage(msg);
}

// Runs the grant exchange of a registered connection as the server would (NULL guard).
inline bool grant(CommClientConnectionPool& pool, CommClientConnection& conn)
{
    CommMsgBody granted;
    granted.composeUINT32(conn.getThisId()).composeUINT32(serverPeer).composeBYTE(6).composeString("NULL");
    feed(pool, _COMM_MSGTYPE_CONNECT_REQUEST_GRANTED, granted);
    CommMsgBody guardGranted;
    guardGranted.composeUINT32(conn.getThisId()).composeUINT32(serverPeer).composeUINT32(conn.getSessionId());
    guardGranted.composeBYTE(6);
    feed(pool, _COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED, guardGranted);
    return conn.isConnected();
}

// Brings the pool's link up, registers the connection and grants it.
inline bool connectAndGrant(CommClientConnectionPool& pool, CommClientConnection& conn)
{
    CommMsgBody up;
    feed(pool, _COMM_MSGTYPE_PHYSICAL_CONNECT, up);
    pool.connect(conn, "srv", "obj", "bench");
    return grant(pool, conn);
}
}

#endif
