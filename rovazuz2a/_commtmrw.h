#ifndef rovazuz2a__commtmrw_h_included
#define rovazuz2a__commtmrw_h_included

#include <atomic>
#include <cstdint>

#include "plib/plisteningsocket.h"
#include "plib/pmultisocketrw.h"
#include "plib/pstring.h"
#include "plib/pthread.h"
#include "rovazuz2a/commpointerqueue.h"
#include "rovazuz2a/commthreadmanager.h"
#include "rovazuz2a/commtmrw.h"
#include "rovazuz2a/commvirtualcommunicator.h"

class CommMsgBody;
class PBaseSocket;

// Waits for peers on one listening socket and hands each to a read/write thread. The socket is
// bound on construction (so a bad port or path fails at once) and listens once the thread runs.
class _CommRWAcceptThread : public PThread
{
public:
    // The thread's log texts.
    struct Texts
    {
        const char* listen;    // "%d": the backlog
        const char* overLimit;
        const char* incoming;  // "%s": the peer's address
        const char* shutdown;
        const char* exception; // "%s": the error text
    };

    ~_CommRWAcceptThread() override;
    void run() override;
    // Any thread: wakes the accept and closes the listening socket; the thread then ends.
    virtual void stop();
    // (kind 1, the port or path, whether the thread has finished).
    virtual void getStatistics(CommMsgBody& body);
    bool hasFinished() const { return finished.load(); }

protected:
    _CommRWAcceptThread(CommRWThreadManagerBase& manager_, const Texts& texts_);

    virtual void _listen(int backlog) = 0;
    virtual void _accept(PAcceptedSocket& out) = 0;
    virtual void _stopSocket() = 0;
    // Settings of an accepted socket (and of the listening one) before it is handed over.
    virtual void _prepare(int /*acceptedSock*/) {}
    // The name of the listen entry and the address of an accepted peer.
    virtual PString _entryName() const = 0;
    virtual PString _peerAddress(const PAcceptedSocket& accepted) = 0;

    CommRWThreadManagerBase& manager;

private:
    void _serve();

    const Texts& texts;
    std::atomic<bool> stopFlag{false};
    std::atomic<bool> finished{false};
};

class _CommRWAcceptThreadIP : public _CommRWAcceptThread
{
public:
    // Binds on every local interface; port 0 lets the system choose.
    _CommRWAcceptThreadIP(CommRWThreadManagerBase& manager_, int port_);
    // The port bound (the system's choice when 0 was asked for).
    int boundPort() const;

protected:
    void _listen(int backlog) override;
    void _accept(PAcceptedSocket& out) override;
    void _stopSocket() override { socket.stop(); }
    void _prepare(int acceptedSock) override;
    PString _entryName() const override;
    PString _peerAddress(const PAcceptedSocket& accepted) override;

private:
    void _setBuffers();

    PListeningSocket socket;
    int port;
};

class _CommRWAcceptThreadUnix : public _CommRWAcceptThread
{
public:
    // Replaces an old socket at the path; the folder must be the user's own and private.
    _CommRWAcceptThreadUnix(CommRWThreadManagerBase& manager_, const char* path_);

protected:
    void _listen(int backlog) override;
    void _accept(PAcceptedSocket& out) override;
    void _stopSocket() override { socket.stop(); }
    PString _entryName() const override { return path; }
    PString _peerAddress(const PAcceptedSocket& accepted) override;

private:
    PUnixListeningSocket socket;
    PString path;
};

// Opens the outgoing links one at a time, in the order connect was called, and hands each socket
// to a read/write thread. Every failed attempt is reported to the routing table.
class _CommRWConnectThread : public PThread
{
public:
    void run() override;

    CommPointerQueue<_CommPhysicalConnection> queue;

protected:
    explicit _CommRWConnectThread(CommRWThreadManagerBase& manager_) : manager(manager_) {}

    // Connects to the record's address; the record's descriptor is the connected socket.
    virtual void _connect(_CommPhysicalConnection& conn, _CommRWNewSocket& record) = 0;
    // "%s failed: %s" (address, error) and "%s" (error) texts.
    virtual const char* _failedFormat() const = 0;
    virtual const char* _exceptionFormat() const = 0;

    CommRWThreadManagerBase& manager;

private:
    void _attempt(_CommPhysicalConnection& conn);
};

class _CommRWConnectThreadIP : public _CommRWConnectThread
{
public:
    explicit _CommRWConnectThreadIP(CommRWThreadManagerBase& manager_) : _CommRWConnectThread(manager_) {}

protected:
    void _connect(_CommPhysicalConnection& conn, _CommRWNewSocket& record) override;
    const char* _failedFormat() const override { return "RWConnect to '%s' failed: %s"; }
    const char* _exceptionFormat() const override { return "RWConnectThread exception: %s"; }

private:
    void _setOptions(PBaseSocket& socket);
};

class _CommRWConnectThreadUnix : public _CommRWConnectThread
{
public:
    explicit _CommRWConnectThreadUnix(CommRWThreadManagerBase& manager_) : _CommRWConnectThread(manager_) {}

protected:
    void _connect(_CommPhysicalConnection& conn, _CommRWNewSocket& record) override;
    const char* _failedFormat() const override { return "_CommRWConnectThreadUnix to '%s' failed: %s"; }
    const char* _exceptionFormat() const override { return "_CommRWConnectThreadUnix exception: %s"; }
};

// The byte channel of one slot of a read/write thread's multi-socket.
template <class RW>
class _CommRWPlain : public _CommVirtualCommunicator
{
public:
    void init(RW& rw_, int slot_)
    {
        rw = &rw_;
        slot = slot_;
    }

    size_t writeIncomplete(const uint8_t* data, size_t n) override { return rw->send(slot, data, n, true); }
    size_t readIncomplete(uint8_t* buffer, size_t n) override { return rw->recv(slot, buffer, n, true); }
    _CommCompletion asyncWriteOk() override { return {0, rw->bytesSent(slot)}; }
    _CommCompletion asyncReadOk() override { return {rw->bytesReceived(slot), 0}; }

private:
    RW* rw = nullptr;
    int slot = 0;
};

// What reaches a read/write thread from other threads: new sockets and disconnect orders, besides
// the routing table's messages and service requests.
class _CommRWThreadBase : public _CommManageableThread
{
public:
    static constexpr uint16_t newSocketSlot = 0xFFFF;

    // Any thread: a new socket for the lowest free slot.
    void pushSocket(const _CommRWNewSocket& record);
    // Any thread: closes the slot when the channel id is still its own.
    void pushForceDisconnect(int slot, uint32_t channelId);
    // Slots a thread serves.
    virtual int getMaxSlots() const = 0;

protected:
    _CommRWThreadBase(CommRWThreadManagerBase& manager_, int threadNumber_, bool muxEnabled_)
        : manager(manager_), threadNumber(threadNumber_), muxEnabled(muxEnabled_)
    {
    }

    CommRWThreadManagerBase& manager;
    int threadNumber;
    bool muxEnabled;
};

// The thread's state and statistics over its multi-socket; slot 0 is the queue's wake-up vizu.
template <class RW>
class _CommRWThreadBaseRW : public _CommRWThreadBase
{
public:
    static constexpr int slotCount = RW::maxSlots; // 32, slot 0 unused

    int getMaxSlots() const override { return slotCount - 1; }
    uint32_t printCounters(int threadNumber_, uint32_t& maxQueueSize, uint32_t& maxTimeInQueue,
                           uint32_t& maxSlotQueue, uint32_t& maxTimeInSlotQueue) override;

protected:
    struct SlotStatistics
    {
        uint32_t queueSum = 0;
        uint32_t queueMax = 0;
        uint32_t time = 0;
        uint32_t timeInQueueSum = 0;
        uint32_t timeInQueueMax = 0;
    };
    struct ThreadStatistics
    {
        uint32_t timeInQueueSum = 0;
        uint32_t timeInQueueMax = 0;
        uint32_t queueSizeSum = 0;
        uint32_t queueSizeMax = 0;
        uint32_t timeInWait = 0;
        uint32_t samples = 0;
        uint32_t periodStart = 0;
        uint32_t readTime = 0;
        uint32_t writeTime = 0;
    };

    _CommRWThreadBaseRW(CommRWThreadManagerBase& manager_, int threadNumber_, bool muxEnabled_);

    void _clearStatistics();

    RW rw;
    bool connectedFlags[slotCount] = {};
    SlotStatistics slotStats[slotCount];
    ThreadStatistics stats;
    bool statisticsCleared = true;
};

// A read/write thread: serves up to 31 sockets with the stream protocol, Comm being the per-slot
// communicator. It ends when its last slot closes or when its queue is shut down.
template <class Comm, class RW>
class _CommRWThread : public _CommRWThreadBaseRW<RW>
{
public:
    _CommRWThread(CommRWThreadManagerBase& manager_, int threadNumber_, bool muxEnabled_)
        : _CommRWThreadBaseRW<RW>(manager_, threadNumber_, muxEnabled_)
    {
    }

    void run() override;

private:
    // The slot records and the loop; they live in the frame of run.
    class _Loop;
};

using _CommRWPlainThread = _CommRWThread<_CommRWPlain<PMultiSocketRW>, PMultiSocketRW>;

#endif
