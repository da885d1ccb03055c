#ifndef rovazuz2a_comminterface_h_included
#define rovazuz2a_comminterface_h_included

#include <cstdint>

#include "plib/perror.h"

struct _CommMsg;
class CommMsgBody;

// The interface through which client objects and server objects of the messaging library post.
// Every operation is thread-safe. Posting takes the message's body over (the message is left with
// an empty body).
class _CommInterface
{
public:
    virtual ~_CommInterface() = default;

    // Hands the message to the routing table, which routes it by its type and ids.
    virtual void _post(_CommMsg& msg) = 0;
    // Delivers the message back to the same receiver after msec milliseconds; returns the handle.
    virtual uint32_t _postTimer(_CommMsg& msg, int msec) = 0;
    // A server object's timer: after msec a type 0 message carrying msgId and the body (taken
    // over) reaches its processTimerMessage; returns the handle.
    virtual uint32_t _addServerTimer(uint32_t msgId, CommMsgBody& body, int msec) = 0;
    // Cancels a server-object timer; false when it was no longer pending.
    virtual bool _delServerTimer(uint32_t handle) = 0;
    virtual const char* name() const = 0;
    // Messages waiting in the owning thread's queue; -1 for interfaces without one.
    virtual int queueSize() const { return -1; }
    // A query no caller gives a meaning to; answers -1.
    virtual int reservedQuery() const { return -1; }
    // Posts the message into the owning thread's own queue; nothing by default.
    virtual void postToApplication(_CommMsg&) {}
};

// The interface of users that own no server objects: server-object timers are programming errors.
class _CommClientOnlyInterface : public _CommInterface
{
public:
    uint32_t _addServerTimer(uint32_t, CommMsgBody&, int) override
    {
        PASSERT(false);
        return 0;
    }
    bool _delServerTimer(uint32_t) override
    {
        PASSERT(false);
        return false;
    }
    const char* name() const override { return ""; }
};

#endif
