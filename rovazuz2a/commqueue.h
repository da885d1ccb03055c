#ifndef rovazuz2a_commqueue_h_included
#define rovazuz2a_commqueue_h_included

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "plib/pcriticalsection.h"
#include "rovazuz2a/commmsgbody.h"

// The queued message of the messaging library. Move-only: moving copies the header and takes the
// body over, leaving the source body empty; a body is never deep-copied here.
struct _CommMsg
{
    enum { flagIdPatch = 0x0001 }; // bytes 0..7 of the body get recvId and sendId on delivery
    static constexpr uint8_t priorityNotSet = 255;
    static constexpr int numPriorities = 16;

    uint16_t flags = 0;
    uint16_t mux = 0;
    uint32_t muxChannelId = 0;
    uint16_t slot = 0;
    uint32_t channelId = 0;
    uint32_t recvId = 0;
    uint32_t sendId = 0; // in a message posted to a timer thread: the delay in milliseconds
    uint8_t priority = priorityNotSet;
    uint16_t extFlags = 0;
    uint8_t type = 0;
    CommMsgBody body;

    _CommMsg() = default;
    _CommMsg(uint8_t type_, uint8_t priority_) { init(type_, priority_); }
    // Takes over the caller's body (left empty).
    _CommMsg(uint8_t type_, uint8_t priority_, CommMsgBody& body_) { initWithBody(type_, priority_, body_); }
    _CommMsg(_CommMsg&& other) noexcept;
    _CommMsg& operator=(_CommMsg&& other);
    _CommMsg(const _CommMsg&) = delete;
    _CommMsg& operator=(const _CommMsg&) = delete;

    // The init forms reset flags and extFlags, set type and priority and replace the body.
    void init(uint8_t type_, uint8_t priority_);
    void initWithBody(uint8_t type_, uint8_t priority_, CommMsgBody& body_);
    // A further reference to a shared read-only body; asserts that the body is shared.
    void initShared(uint8_t type_, uint8_t priority_, const CommMsgBody& sharedBody);
    // Header copied, body taken over (a shared reference moves as it is); this message's own body
    // is released first.
    void moveConstruct(_CommMsg& other);
    // Header copied, body moved; asserts when this body is shared.
    void moveAssign(_CommMsg& other);

private:
    void _setHeader(uint8_t type_, uint8_t priority_);
    void _copyHeader(const _CommMsg& other);
};

// A message stamped with the tick (getSystemTicksMs) at which it entered a timed queue.
struct _CommTimedMsg : _CommMsg
{
    uint32_t pushTick;

    explicit _CommTimedMsg(_CommMsg&& msg);
};

// Entries of the timed containers carry their push tick.
template <class Entry>
concept _CommTimedEntry = requires(const Entry& e) { e.pushTick; };

// Sixteen FIFO levels served highest first; no ageing, so a busy high level starves the lower ones.
// No lock of its own: the owning queue guards it.
template <class Entry>
class CommMsgPriorityQueue
{
public:
    CommMsgPriorityQueue() = default;
    CommMsgPriorityQueue(const CommMsgPriorityQueue&) = delete;
    CommMsgPriorityQueue& operator=(const CommMsgPriorityQueue&) = delete;

    // Moves the message in (the timed form stamps it); asserts 0 <= priority <= 15 and leaves
    // the message untouched when the assertion fails.
    void push(_CommMsg& msg);
    // Moves an entry in as it is (a timed entry keeps its stamp); the same priority check as push.
    void _insert(Entry& entry);
    // Front entry of the highest non-empty level; asserts that the queue is not empty.
    Entry& peek();
    void pop();
    void dropFront()
        requires(!_CommTimedEntry<Entry>);
    // Returns the ticks the dropped message waited.
    uint32_t dropFront()
        requires(_CommTimedEntry<Entry>);
    void clear();
    uint64_t size() const { return count; }
    bool empty() const { return count == 0; }

private:
    std::deque<Entry>& _frontLevel();

    uint64_t count = 0;
    int topLevel = -1; // a hint: raised on insertion, lowered while searching
    std::deque<Entry> levels[_CommMsg::numPriorities];
};

// A thread's input queue: any thread pushes, one consumer pops. The wake-up vizu holds one zero
// byte exactly while the queue is non-empty (plus one 0xFF once shut down), so a consumer may
// poll getSocket() together with its sockets. Only the queue's pops read the vizu.
template <class Entry>
class PQueue
{
public:
    PQueue();
    ~PQueue();
    PQueue(const PQueue&) = delete;
    PQueue& operator=(const PQueue&) = delete;

    // Moves the message's body in; after shutdown the message is left to the caller to destroy.
    void push(_CommMsg& msg);
    // As push, writing getSystemTicksMs into stamps[0..3]: before locking, lock held, after
    // insertion, after unlocking. A shut-down queue writes only stamps[0] and stamps[1].
    void pushTimed(_CommMsg& msg, uint32_t* stamps);
    // Takes the next message without waiting; false when empty.
    bool pop(_CommMsg& msg);
    // As pop, and reports the ticks the message waited in the queue.
    bool popWithWait(_CommMsg& msg, uint32_t& waited)
        requires(_CommTimedEntry<Entry>);
    // 0 a message was taken, 1 the queue is shut down, 2 the time-out (ms, -1 = none) expired.
    int waitPop(_CommMsg& msg, int timeout);
    // Discards later pushes and makes waits return 1; queued messages can still be popped.
    void shutdown();
    uint64_t size();
    int getSocket() const { return readFd; }

private:
    void _insert(_CommMsg& msg, uint32_t* insertedStamp);
    void _popFront(_CommMsg& msg, uint32_t* waited);
    void _readWakeUp();

    int readFd = -1;
    int writeFd = -1;
    PCriticalSection lock;
    CommMsgPriorityQueue<Entry> queue;
    bool shutDown = false;
};

class CommMsgQueue : public PQueue<_CommMsg>
{
};

class CommMsgTimedQueue : public PQueue<_CommTimedMsg>
{
};

// A timer thread's delayed messages, due times on the monotonic clock. No lock: it belongs to one
// timer thread.
class CommMsgTimerQueue
{
public:
    static constexpr int maxMsecToNext = 86400000;

    CommMsgTimerQueue() = default;
    CommMsgTimerQueue(const CommMsgTimerQueue&) = delete;
    CommMsgTimerQueue& operator=(const CommMsgTimerQueue&) = delete;

    // Files the message (body moved) to be due after msec >= 0; returns its id, never 0.
    uint32_t push(_CommMsg& msg, int msec);
    // Cancels the entry and destroys its message; false when no entry has the id.
    bool remove(uint32_t id);
    void removeBySlot(uint16_t slot);
    // -1 when empty, else the milliseconds until the next entry is due, within 0..maxMsecToNext.
    int msecToNext() const;
    // The smaller of the time-out (negative = no limit) and msecToNext; -1 only when both are open.
    int msecToNextCapped(int timeout) const;
    // Moves out the earliest due message and returns its id; asserts that the queue is not empty.
    uint32_t pop(_CommMsg& msg);

private:
    struct _Entry
    {
        uint32_t id;
        int64_t due; // monotonic milliseconds
        _CommMsg msg;
    };

    uint32_t nextId = 0;
    // Latest due first: the next due entry is last. Entries are held by pointer so that reordering
    // never move-assigns over a message that still holds a shared body.
    std::vector<std::unique_ptr<_Entry>> entries;
};

#endif
