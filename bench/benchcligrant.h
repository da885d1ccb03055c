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

// The grant exchange as the server answers a pool that posts through an interface: the ids are read
// from the last message the pool posted (lastBody(): its connect request, then its guard request);
// feed(type, body) hands each answer to the pool's owner. info: the grant's connection info, or none.
template<class Feed, class LastBody>
inline void grantPosted(Feed feed, LastBody lastBody, const CommMsgBody* info = nullptr)
{
    uint32_t thisId;
    CommMsgParser(lastBody()).parseUINT32(thisId);
    CommMsgBody granted;
    granted.composeUINT32(thisId).composeUINT32(serverPeer).composeBYTE(6).composeString("NULL");
    feed(_COMM_MSGTYPE_CONNECT_REQUEST_GRANTED, granted);
    uint32_t peer;
    uint32_t self;
    uint32_t sessionId;
    CommMsgParser(lastBody()).parseUINT32(peer).parseUINT32(self).parseUINT32(sessionId);
    CommMsgBody guardGranted;
    guardGranted.composeUINT32(thisId).composeUINT32(serverPeer).composeUINT32(sessionId).composeBYTE(6);
    if (info)
        guardGranted.composeMsgBody(*info);
    feed(_COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED, guardGranted);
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
