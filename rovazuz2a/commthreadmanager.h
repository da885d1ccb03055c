#ifndef rovazuz2a_commthreadmanager_h_included
#define rovazuz2a_commthreadmanager_h_included

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "plib/pstring.h"
#include "plib/pthread.h"
#include "rovazuz2a/commqueue.h"

class CommMsgBody;
class CommRoutingTable;
class PCriticalSection;
class PIniFile;
struct _CommPhysicalConnection;

// A transport worker thread: serves one or more physical connections (slots) of its manager and
// takes its work from its own queue, whose vizu it waits on together with its sockets or events.
class _CommManageableThread : public PThread
{
public:
    // Service request id (INT32 at the start of a _COMM_MSGTYPE_SERVICEREQUEST body) asking the
    // thread to dump itself.
    static constexpr int32_t serviceRequestDump = 10;

    _CommManageableThread() = default;

    // Logs the thread's counters since the previous call and returns its CPU milliseconds; the
    // four maxima are raised by families that keep queue statistics.
    virtual uint32_t printCounters(int threadNumber, uint32_t& maxQueueSize, uint32_t& maxTimeInQueue,
                                   uint32_t& maxSlotQueue, uint32_t& maxTimeInSlotQueue);
    // Dumps at once on the caller's thread when the thread has exited, else asks the thread to
    // dump itself through its queue.
    virtual void requestDump();
    virtual void dump();

    // Set by the thread itself just before it leaves its loop; dropConnections tells the reaping
    // manager that the routing table must still be told that its connections are gone.
    void markExited(bool dropConnections_);
    bool hasExited() const { return exited.load(); }
    bool mustDropConnections() const { return dropConnections.load(); }
    // Time the routing table spent on this thread's messages; added without a lock.
    void addRoutingTableTimes(uint32_t total, uint32_t afterLock);

    CommMsgTimedQueue queue;

protected:
    static constexpr uint64_t noReading = ~uint64_t(0);

    // Runs a family's thread loop under the last-hope catches: whatever escapes it is logged with
    // the family's prefix ("<prefix>last hope catch: %s", "<prefix>last hope STD exception catch:
    // %s", "<prefix>last hope ... catch") and the thread is marked exited with its connections to
    // drop. A PFatalError ends the process at once with exit code 1 when exitOnFatalError is set.
    void runWithLastHope(const char* prefix, bool exitOnFatalError, const std::function<void()>& loop);
    // The same for a thread of one outgoing link: whatever escapes work is logged as "Last hope catch
    // in <owner> stream: <text>" and reportEnd then tells the routing table that the link is over (a
    // PError from it is logged the same way). A PFatalError ends the process with exit code 1 when
    // exitOnFatalError is set by then, else marks the thread exited with dropConnections_ first.
    void runStreamWithLastHope(const char* owner, const bool& exitOnFatalError, bool dropConnections_,
                               const std::function<void()>& work, const std::function<void()>& reportEnd);
    // The manager's orders to a thread that serves many slots: a new link's record (its bytes
    // copied) for the pseudo-slot that takes new links, and the close of one slot's channel.
    void queueNewLink(uint16_t newLinkSlot, const void* record, size_t size);
    void queueSlotDisconnect(uint16_t newLinkSlot, int slot, uint32_t channelId);

    std::atomic<bool> exited{false};
    std::atomic<bool> dropConnections{false};
    uint64_t prevUserTime = noReading;   // 100-nanosecond units
    uint64_t prevKernelTime = noReading; // 100-nanosecond units
    std::atomic<uint32_t> routingTableTime{0};
    std::atomic<uint32_t> afterLockTime{0};
};

// The base of every transport. A manager belongs to one routing table for its whole life and
// registers itself with it on construction; it is owned by its creator, who destroys it only once
// isTerminated() is true. Its lock is the routing table's own recursive table lock: the thread
// table, slot counts, accept state and channel ids are guarded by it.
//
// connect, forceDisconnect, the posting operations, acceptCancel and acceptReinstate are called
// by the routing table with its table lock held. None of them ever calls the routing table (or,
// through it, a manager) back on the caller's thread: a link coming up, failing or closing, and
// every received message, are reported later from the manager's own threads, so the routing
// table's records are never changed under its feet while it is inside one of these calls.
class CommThreadManager
{
public:
    enum : uint8_t
    {
        flagPrivateBodies = 0x01, // a shared body is copied per receiver, its ids written in
        flagOwnDelivery = 0x02,   // messages go to deliverMessage / deliverMessageLocked
    };

    // Registers with the routing table at once (managers are seen in construction order).
    CommThreadManager(CommRoutingTable& table, int flags_);
    // Deletes every thread object still in the table; call only once isTerminated() is true.
    virtual ~CommThreadManager();
    CommThreadManager(const CommThreadManager&) = delete;
    CommThreadManager& operator=(const CommThreadManager&) = delete;

    virtual void setName(const char* name);
    // Options are (name, text value); a family handles its own names and passes the rest here.
    virtual void setOption(const char* name, const char* value);
    // Reads the section named after the short name; returns 0.
    virtual int readOptions(const PIniFile& ini);
    virtual void listenPort(int port);
    virtual void listenPath(const char* path);
    virtual void acceptCancel();
    virtual bool acceptReinstate();
    virtual void dump();
    virtual void start();
    virtual void deliverMessage(_CommPhysicalConnection& conn, _CommMsg& msg);
    virtual void deliverMessageLocked(_CommPhysicalConnection& conn, _CommMsg& msg);
    virtual bool isMyAddress(const char* address);
    virtual void parseAddress(PString& host, int& port, const char* address);
    virtual void composeAddress(PString& address, const char* host, int port);
    // Starts opening the outgoing connection named by the record's address.
    virtual void connect(_CommPhysicalConnection& conn);
    virtual void forceDisconnect(_CommPhysicalConnection& conn) = 0;
    virtual const char* getName();
    virtual void getStatistics(CommMsgBody& body);
    // Tells every thread to stop and returns at once.
    virtual void shutdown();
    // True when every thread object in the table has finished (and for an empty table).
    virtual bool isTerminated();
    // Logs every running thread's counters and returns the largest CPU figure.
    virtual uint32_t printPerformanceCounters();

    uint32_t nextChannelId();

    // Hand a message (its body moved) to the thread that serves the connection. The Locked forms
    // are for a caller that already holds the table lock; the Timed forms write six tick stamps:
    // on entry, once the connection's thread is found under the lock, then the queue's four.
    void postMessage(_CommPhysicalConnection& conn, _CommMsg& msg);
    void postMessageLocked(_CommPhysicalConnection& conn, _CommMsg& msg);
    void postMessageTimed(_CommPhysicalConnection& conn, _CommMsg& msg, uint32_t* stamps);
    void postMessageLockedTimed(_CommPhysicalConnection& conn, _CommMsg& msg, uint32_t* stamps);

    void addRoutingTableTimes(_CommPhysicalConnection& conn, int total, int afterLock);

    // Reaps the threads that have ended, then returns the first running thread with room for one
    // more connection, or -1. The caller holds the table lock.
    int findThreadWithFreeSlot();
    // The lowest empty thread number; the table grows by one entry when none is empty.
    int allocThreadIndex();

    // A private copy of a message whose shared body still needs its receiver's two ids: the copy's
    // first 8 bytes are recvId and sendId, big-endian, and its id-patch flag is cleared.
    static void makePrivateBody(_CommMsg& copy, const _CommMsg& shared);

    uint8_t getFlags() const { return flags; }

    // Written by the read/write family, read by the routing table under the table lock.
    bool forceClientDisconnect = false;
    bool allowClientDisconnect = false;
    bool acceptCancelled = false;

protected:
    struct _ThreadEntry
    {
        std::unique_ptr<_CommManageableThread> thread; // null when the number is free
        uint32_t maxSlots = 0;
        uint32_t slotsLeft = 0;
    };

    // Whether a running thread may take one more connection; the caller holds the table lock.
    bool _hasRoom(const _ThreadEntry& entry) const;
    // A thread has freed one of its slots; when none is in use any more the thread is marked
    // exited under the same lock (so no new connection reaches it) and true is returned: the
    // thread must then leave its loop.
    bool _freeSlot(int threadNumber);

    uint8_t flags;
    CommRoutingTable& routingTable;
    PCriticalSection& cs;
    std::vector<_ThreadEntry> threads;
    uint32_t lastChannelId;
    int32_t maxConnectionsPerThread = 0; // 0: a thread takes connections until its slots run out
    PString fullName;
    PString shortName;
    int32_t gatherStatistic = 0;
    bool exitOnFatalError = false;
    PString baseThreadPriority;
    uint32_t maxQueueSize = 0;
    uint32_t maxTimeInQueue = 0;
    uint32_t maxSlotQueue = 0;
    uint32_t maxTimeInSlotQueue = 0;

private:
    struct _OptionRow;
    static const _OptionRow _optionRows[];

    void _post(_CommPhysicalConnection& conn, _CommMsg& msg, bool locked, uint32_t* stamps);
    void _pushToThread(_CommPhysicalConnection& conn, _CommMsg& msg, uint32_t* stamps);
};

#endif
