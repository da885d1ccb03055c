#ifndef commextlib__commextthreadmanager_h_included
#define commextlib__commextthreadmanager_h_included

#include <atomic>
#include <cstdint>
#include <memory>
#include <sys/socket.h>
#include <vector>

#include "commextlib/_commextconnidqueue.h"
#include "plib/pcriticalsection.h"
#include "plib/plisteningsocket.h"
#include "plib/pstring.h"
#include "plib/pthread.h"
#include "rovazuz2a/commqueue.h"
#include "rovazuz2a/plibidmap.h"

class CommExtThreadManager;
class _CommExtPhysConnection;

// What a connection shares with the threads that hold it: a thread touches the connection only
// under the lock and only while conn is set; the connection clears it before its memory goes.
struct _CommExtConnShare
{
    PCriticalSection lock;
    _CommExtPhysConnection* conn;
};

// One TCP connection of a thread manager: its socket, its id and its place on a managed thread
// (thread index, slot, channel id), which only the manager writes, under its thread-table mutex.
class _CommExtPhysConnection
{
public:
    _CommExtPhysConnection();
    // Leaves the manager (see leaveManager) and closes a socket that no thread took over.
    virtual ~_CommExtPhysConnection();
    _CommExtPhysConnection(const _CommExtPhysConnection&) = delete;
    _CommExtPhysConnection& operator=(const _CommExtPhysConnection&) = delete;

    // Disconnects a registered connection, removes it from its manager's id map and waits until no
    // thread touches it any more; afterwards no event about it reaches the application. A class
    // whose members a thread touches calls it first thing in its destructor.
    void leaveManager();

    uint32_t getConnId() const { return connId; }
    const PString& getAddress() const { return address; }

    int sock = -1;
    sockaddr_storage addr{};
    uint32_t channelId = 0;
    uint32_t connId = 0; // 0: not registered
    CommExtThreadManager* mgr = nullptr; // null: not registered
    PString address; // host:port, or the peer's dotted address and port
    int slot = -1;
    int thread = -1;
    const std::shared_ptr<_CommExtConnShare> share;
};

// A worker thread of a manager with its message queue; the communicator threads derive from it.
class _CommExtManagableThread : public PThread
{
public:
    _CommExtManagableThread(CommExtThreadManager& mgr_, int threadIndex_) : mgr(mgr_), threadIndex(threadIndex_) {}

    std::atomic<bool> exiting{false}; // the thread has ended or is about to
    CommExtThreadManager& mgr;
    CommMsgQueue queue;
    const int threadIndex;
};

// Opens the outgoing sockets of a client-mode manager, one connection id at a time.
class _CommExtConnectThread : public PThread
{
public:
    explicit _CommExtConnectThread(CommExtThreadManager& mgr_) : mgr(mgr_) {}
    void run() override;

    CommExtThreadManager& mgr;
    _CommExtConnIdQueue queue;

private:
    void _connect(uint32_t connId);
};

// Takes the incoming sockets of one listening port of a server-mode manager.
class _CommExtAcceptThread : public PThread
{
public:
    // Binds the socket to the port on every interface (0: the system chooses) and listens.
    _CommExtAcceptThread(CommExtThreadManager& mgr_, int port);
    void run() override;
    void stop();
    int boundPort() const;

    CommExtThreadManager& mgr;
    PListeningSocket socket;
    std::atomic<bool> stopping{false};
    std::atomic<bool> exited{false};
};

// Runs plain TCP connections of the messaging extensions on worker threads of its own: a connect
// thread (client mode) or accept threads (server mode) hand each socket to a managed thread with
// room for it, up to 31 sockets a thread. In client mode the application owns the connections;
// in server mode the manager creates them and deletes them.
class CommExtThreadManager
{
public:
    static constexpr int threadCapacity = 31;
    static constexpr uint8_t threadMsgPriority = 6;
    static constexpr uint8_t forceDisconnectPriority = 15;
    static constexpr uint16_t newConnectionSlot = 0xFFFF;
    static constexpr uint8_t writeRequestType = 0x82;
    // The application has handled the message stored in the connection: the thread may read on.
    static constexpr uint8_t messageHandledType = 0x83;

    explicit CommExtThreadManager(bool server);
    // Stops every thread and waits for them; a server-mode manager then deletes its connections,
    // a client-mode one leaves them to their owner, unregistered.
    virtual ~CommExtThreadManager();
    CommExtThreadManager(const CommExtThreadManager&) = delete;
    CommExtThreadManager& operator=(const CommExtThreadManager&) = delete;

    // Server mode only: an accept thread bound to the port, started by start(). Returns the port
    // bound (the system's choice for 0).
    int listen(int port);
    void start();
    uint32_t _registerConnection(_CommExtPhysConnection& conn);
    // address is host, ':' and the decimal port.
    void connect(_CommExtPhysConnection& conn, const char* address);
    _CommExtPhysConnection* _findConnection(uint32_t connId);
    _CommExtPhysConnection* _removeConnection(uint32_t connId);
    // The share of a registered connection, or null.
    std::shared_ptr<_CommExtConnShare> _findShare(uint32_t connId);
    void _assignToThread(_CommExtPhysConnection& conn);
    void _setConnectionPlace(_CommExtPhysConnection& conn, int threadIndex, int slot, uint32_t channelId);
    uint32_t _nextChannelId();
    // True when the thread is idle and not thread 0: it ends.
    bool _slotReleased(int threadIndex);
    // The connection's request block is filled: its thread writes it.
    void postToThread(_CommExtPhysConnection& conn);
    void forceDisconnect(_CommExtPhysConnection& conn);
    // Tells the connection's thread that the application has handled its stored message.
    void _postMessageHandled(_CommExtPhysConnection& conn);
    bool _allFinished();
    void _stopAll();
    // Stops every thread, waits for them and deletes them. A subclass whose event slots the
    // threads call runs it first in its own destructor.
    void _endThreads();

    // Settings; 0 means none (connect and handshake time-outs in seconds).
    uint32_t connectTimeout = 0;
    uint32_t connectionsPerThread = 0;
    uint32_t handshakeTimeout = 0;

    bool isServer() const { return server; }
    // Threads in the table that exist and have not ended; for diagnostics and tests.
    int _runningThreads();

    virtual _CommExtManagableThread* createThread(int threadIndex);
    virtual _CommExtPhysConnection* createConnection();
    virtual void postMessageReceived(uint32_t /*connId*/) {}
    virtual void postWritten(uint32_t /*connId*/) {}
    virtual void postConnected(uint32_t /*connId*/) {}
    virtual void postClosed(uint32_t /*connId*/, int32_t /*errCode*/, const char* /*errText*/) {}

protected:
    struct _ThreadEntry
    {
        std::unique_ptr<_CommExtManagableThread> thread;
        int capacity = threadCapacity;
        int freeSlots = 0;
    };

    // Under the thread-table mutex.
    int _findThread();
    void _pushToThread(_CommExtPhysConnection& conn, uint8_t type, uint8_t priority, bool disconnect);
    void _waitAllFinished();

    PCriticalSection threadLock;
    PCriticalSection mapLock;
    std::vector<_ThreadEntry> threads;
    uint32_t channelCounter;
    PlibIdMap<_CommExtPhysConnection*> connections;
    std::unique_ptr<_CommExtConnectThread> connectThread;
    std::vector<std::unique_ptr<_CommExtAcceptThread>> acceptThreads;
    const bool server;
};

#endif
