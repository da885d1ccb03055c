#ifndef rovazuz2a__commtmlm_h_included
#define rovazuz2a__commtmlm_h_included

#include <atomic>
#include <cstdint>
#include <memory>

#include "plib/pstring.h"
#include "plib/pnamedeventset.h"
#include "plib/pthread.h"
#include "rovazuz2a/commpointerqueue.h"
#include "rovazuz2a/commsharedmem.h"
#include "rovazuz2a/commsharedmemloop.h"
#include "rovazuz2a/commthreadmanager.h"
#include "rovazuz2a/commtmlm.h"

// Receives connection requests on one accept point and hands each peer's loop to a worker thread.
class _CommLMAcceptThread : public PThread
{
public:
    _CommLMAcceptThread(CommLMThreadManager& manager_, const PString& name_);
    ~_CommLMAcceptThread() override;

    void run() override;
    // Any thread: ends the thread's wait; the accept point then closes.
    void stop();
    const PString& getName() const { return name; }
    bool hasEnded() const { return ended.load(); }

private:
    CommLMThreadManager& manager;
    PString name;
    CommSharedMemory acceptPoint;
    std::atomic<bool> stopFlag{false};
    std::atomic<bool> ended{false};
    int stopReadFd = -1; // a vizu that wakes the wait on stop
    int stopWriteFd = -1;
};

// Turns outgoing connection requests into points for the worker threads.
class _CommLMConnectThread : public PThread
{
public:
    explicit _CommLMConnectThread(CommLMThreadManager& manager_) : manager(manager_) {}

    void run() override;

    CommPointerQueue<_CommPhysicalConnection> queue;

private:
    CommLMThreadManager& manager;
};

// A worker thread: serves up to 31 loops and moves messages between them and the routing table.
class _CommLMThreadBase : public _CommManageableThread
{
public:
    _CommLMThreadBase(CommLMThreadManager& manager_, int threadNumber_, bool muxEnabled_);
    ~_CommLMThreadBase() override;

    void run() override;
    uint32_t printCounters(int threadNumber, uint32_t& maxQueueSize, uint32_t& maxTimeInQueue, uint32_t& maxSlotQueue,
                           uint32_t& maxTimeInSlotQueue) override;

    // Any thread: a new connection for a free slot.
    void queuePoint(const _CommLMPoint& point);
    // Any thread: closes the slot when the channel id is still its own.
    void queueDisconnect(int slot, uint32_t channelId);

private:
    static constexpr int slotCount = CommLMThreadManager::slotsPerThread;

    struct _Slot
    {
        _CommLMPoint point;
        uint32_t channelId = 0;
        CommSharedMemoryLoop loop;
        bool active = false;
        bool inUse = false;
        uint32_t queueSum = 0;
        uint32_t queueMax = 0;
        uint32_t time = 0;
        uint32_t timeInQueueSum = 0;
        uint32_t timeInQueueMax = 0;
        uint32_t trafficStart = 0; // 0 until the first statistics tick starts the clock
    };

    void _loop();
    // One pass of the loop; false when the thread must leave.
    bool _pass();
    bool _waitAndServe(uint32_t sinceTick);
    bool _serveQueue();
    bool _serveRead(int slot);
    void _serveWrite(int slot);
    bool _placePoint(_CommMsg& msg);
    // Logs and drops a message for an obsolete channel id or a slot beyond the active ones.
    bool _slotIsCurrent(const _CommMsg& msg, const char* obsoleteFormat, const char* beyondFormat);
    void _serviceRequest(_CommMsg& msg);
    // True when the thread has no slot left and must end.
    bool _closeSlot(int slot, const char* reason);
    void _statisticsTick();
    void _clearCounters();
    void _clearSlotCounters(_Slot& slot);

    CommLMThreadManager& manager;
    int threadNumber;
    bool muxEnabled;
    std::unique_ptr<_Slot[]> slots; // the loops are closed when the thread leaves
    std::unique_ptr<PNamedEventSet> waitSet;
    int maxActiveSlots = 0;
    int firstWaitSlot = 0;
    uint32_t lastTick = 0;
    bool countersCleared = true;
    uint32_t longestQueue = 0;     // since the last tick
    uint32_t longestQueueWait = 0; // since the last tick

    uint32_t timeInQueueSum = 0;
    uint32_t timeInQueueMax = 0;
    uint32_t queueSizeSum = 0;
    uint32_t queueSizeMax = 0;
    uint32_t timeInWait = 0;
    uint32_t ticksCounted = 0;
    uint32_t periodStart = 0;
    uint32_t readTime = 0;
    uint32_t writeTime = 0;
};

#endif
