#ifndef rovazuz2a_commtmlocal_h_included
#define rovazuz2a_commtmlocal_h_included

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plib/pstring.h"
#include "rovazuz2a/comminterface.h"
#include "rovazuz2a/commqueue.h"
#include "rovazuz2a/commthreadmanager.h"

class CommRoutingTable;
class CommServerObject;
class CommServerObjectFactory;
class CommLocalThreadManager;

// The interface of one object slot of a local thread. Used only from that thread: its timers go
// into the thread's unlocked timer queue. While no physical connection is attached (the object is
// being destroyed or reconnected) posts are dropped and timers are not filed (handle 0).
class _CommLocalThreadInterface : public _CommInterface
{
public:
    _CommLocalThreadInterface(CommRoutingTable& table_, CommMsgTimerQueue& timers_, CommMsgTimedQueue& ownQueue_)
        : table(table_), timers(timers_), ownQueue(ownQueue_)
    {
    }

    void attach(_CommPhysicalConnection* phys_, uint16_t slot_, uint32_t channelId_);
    void detach() { phys = nullptr; }

    void _post(_CommMsg& msg) override;
    // Only the delayed message types the local thread hands back to processMessage, and type 0
    // (handed to processTimerMessage with recvId as the timer id), are accepted (PAssert otherwise).
    uint32_t _postTimer(_CommMsg& msg, int msec) override;
    uint32_t _addServerTimer(uint32_t msgId, CommMsgBody& body, int msec) override;
    bool _delServerTimer(uint32_t handle) override;
    const char* name() const override { return ""; }
    int queueSize() const override;
    void postToApplication(_CommMsg& msg) override;

private:
    uint32_t _file(_CommMsg& msg, int msec);

    CommRoutingTable& table;
    CommMsgTimerQueue& timers;
    CommMsgTimedQueue& ownQueue;
    _CommPhysicalConnection* phys = nullptr;
    uint16_t slot = 0;
    uint32_t channelId = 0;
};

// A worker thread of the local manager: runs up to 32 server objects made by one factory, each on
// its own "wyxlocal://" physical connection, and drives them only through their guarded calls.
class _CommLocalThread : public _CommManageableThread
{
public:
    static constexpr int numSlots = 32;
    // Delayed-message types of the objects' own pools, handed back to processMessage when due.
    static bool isPoolTimerType(uint8_t type);

    _CommLocalThread(CommLocalThreadManager& manager_, CommServerObjectFactory& factory_, int threadNumber_);
    ~_CommLocalThread() override;

    void run() override;
    CommServerObjectFactory& getFactory() const { return factory; }

private:
    struct _Slot
    {
        PString name;
        bool registered = false;
        _CommPhysicalConnection* phys = nullptr; // null: the slot is free
        std::unique_ptr<_CommLocalThreadInterface> inter;
        std::unique_ptr<CommServerObject> object;
        uint32_t channelId = 0;
    };
    struct _MsgRow;
    static const _MsgRow _msgRows[];

    // Returns at shut-down or once the last object was destroyed; each handler returns true in
    // the latter case.
    void _loop();
    bool _onDueTimer();
    bool _onForceDisconnect(_CommMsg& msg);
    bool _onCreateServer(_CommMsg& msg);
    bool _onRegisterReply(_CommMsg& msg);
    bool _onServiceRequest(_CommMsg& msg);
    bool _onObjectMsg(_CommMsg& msg);
    bool _giveObject(int slot, _CommMsg& msg);
    void _shutdownObjects();
    void _openConnection(int slot);
    void _closeConnection(int slot);
    void _registerName(int slot);
    bool _destroyObject(int slot);
    // Deletes the objects still present, closing their connections, and drops every timer.
    void _end();

    CommLocalThreadManager& manager;
    CommRoutingTable& table;
    CommServerObjectFactory& factory;
    const int threadNumber;
    CommMsgTimerQueue timers;
    _Slot slots[numSlots];
};

// Runs server objects inside the process. Types are registered with a factory and a capacity; a
// local thread serves objects of one factory, up to that capacity. An object registers its name
// with the routing table over its own "wyxlocal://" link and is then reached like a remote one.
class CommLocalThreadManager : public CommThreadManager
{
public:
    // The object slots of one local thread, and so the largest capacity a type can have.
    static constexpr int maxObjectsPerThread = _CommLocalThread::numSlots;
    // Pause between two checks of the objects' termination at shut-down.
    static constexpr int terminationCheckMs = 100;

    explicit CommLocalThreadManager(CommRoutingTable& table);
    ~CommLocalThreadManager() override;

    // The factory is not owned and must outlive the manager. The first registration of a type
    // name stays; objectsPerThread must be at least 1 (PAssert) and is capped at 32.
    void registerFactory(const char* typeName, CommServerObjectFactory& factory, int objectsPerThread);
    // Sends the create request (with the init body, or an empty one) to a thread of the type with
    // room, starting one when none has; false when the type is not registered.
    bool createObject(const char* typeName, const char* objectName, const CommMsgBody* initBody = nullptr);

    void forceDisconnect(_CommPhysicalConnection& conn) override;
    const char* getName() override { return "CommLocalThreadManager"; }
    bool isTerminated() override;

    // Called by a local thread that destroyed one of its objects. True when the thread holds none
    // any more: its entry is emptied (the number is free again) and the thread must end.
    virtual bool releaseObjectSlot(int threadNumber);

protected:
    friend class _CommLocalThread;

    // The wait between two termination checks of a thread's objects at shut-down.
    virtual void pauseBeforeTerminationCheck(int ms);
    CommRoutingTable& getRoutingTable() { return routingTable; }

    // Threads whose last object is gone; they leave their loop on their own and are deleted
    // once finished.
    std::vector<std::unique_ptr<_CommManageableThread>> retiredThreads;

private:
    struct _Registration
    {
        CommServerObjectFactory* factory;
        int objectsPerThread;
    };

    // Deletes the threads that ended on an error and the retired ones that have finished.
    void _reapEndedThreads();
    int _findThreadWithRoom(const CommServerObjectFactory* factory);

    std::map<std::string, _Registration> types; // byte-wise order of the type names
};

#endif
