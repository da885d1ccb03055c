#ifndef rovazuz2a_commsrvobject_h_included
#define rovazuz2a_commsrvobject_h_included

#include <cstdint>
#include <memory>

#include "rovazuz2a/comminterface.h"

struct _CommMsg;
class CommMsgBody;

// A named message handler that runs on a local thread of the process and is reached through the
// routing table exactly like a remote server object. Every operation runs on its one local thread;
// the thread calls them only through the guarded _safe forms below, which turn every exception
// into a log line. A concrete object keeps its connection and publisher pools on inter.
class CommServerObject
{
public:
    // inter is not owned and outlives the object.
    explicit CommServerObject(_CommInterface& inter_) : inter(&inter_) {}
    virtual ~CommServerObject() = default;
    CommServerObject(const CommServerObject&) = delete;
    CommServerObject& operator=(const CommServerObject&) = delete;

    virtual void init(CommMsgBody& initMsg);
    virtual void processTimerMessage(uint32_t handle, uint32_t msgId, CommMsgBody& body);
    virtual void processMessage(_CommMsg& msg) = 0;
    virtual void shutdown();
    // True once the object may be deleted after shutdown().
    virtual bool terminated();

    // The local thread's calls: each returns true when the object is to be destroyed now (init
    // also after any exception; the processing calls when exit() was asked, thrown or not).
    bool _safeInit(CommMsgBody& initMsg);
    bool _safeProcessMessage(_CommMsg& msg);
    bool _safeProcessTimerMessage(uint32_t handle, uint32_t msgId, CommMsgBody& body);
    void _safeShutdown();
    // True also when terminated() throws.
    bool _safeTerminated();

protected:
    // Asks the local thread to destroy the object once the current call returns.
    void exit() { exitRequested = true; }
    // After msec, processTimerMessage receives the handle, msgId and the body (taken over).
    uint32_t postTimerMessage(uint32_t msgId, CommMsgBody& body, int msec);
    // True when the timer was still pending; it is then never delivered.
    bool cancelTimerMessage(uint32_t handle);
    // Messages waiting for the object on its thread; -1 when the interface keeps no queue.
    int getInQueueSize() const { return inter->queueSize(); }
    // Answered with -1 by every interface of this system.
    int getReservedQuery() const { return inter->reservedQuery(); }

    _CommInterface* inter;
    bool exitRequested = false;
};

// Creates the server objects of one type for the local thread manager, which owns what it returns.
class CommServerObjectFactory
{
public:
    virtual ~CommServerObjectFactory() = default;
    virtual std::unique_ptr<CommServerObject> createCommServerObject(_CommInterface& inter) = 0;
};

#endif
