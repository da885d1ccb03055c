#ifndef rovazuz2a_commtmrw_h_included
#define rovazuz2a_commtmrw_h_included

#include <sys/socket.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "plib/pcriticalsection.h"
#include "plib/plogfile.h"
#include "plib/pstring.h"
#include "rovazuz2a/commthreadmanager.h"

class _CommRWAcceptThread;
class _CommRWConnectThread;

// What an accept or connect thread hands to a read/write thread, copied byte for byte into the
// body of a queued message (in-process only). The descriptor belongs to whoever holds the record.
struct _CommRWNewSocket
{
    int32_t sock = -1;
    sockaddr_storage addr{}; // the peer as the system returned it: IPv4 or unix
    _CommPhysicalConnection* conn = nullptr;
};

// The manager's own log, shared by the handlers of every read/write thread; each line is written
// under the mutex.
struct CommRWLogFile
{
    // Time prefix and a dated file.
    static constexpr uint32_t flags = 0x410;

    explicit CommRWLogFile(const char* path) : file(path, flags) {}

    PCriticalSection mutex;
    PLogFile file;
};

// The values the manager's options set; the read/write threads copy them into every slot's stream
// protocol handler when they start, so a change reaches only threads created later.
struct CommRWOptions
{
    bool local = false;
    int32_t keepAliveInterval = 0; // ms, 0 = off
    int32_t keepAliveTimeout = 0;  // ms
    bool keepAliveFlag = false;
    int32_t listenBacklog = 25;
    bool outTcpNoDelay = false;
    bool inTcpNoDelay = false;
    bool optimizePacket = false;
    int32_t inTcpBufferRcv = -1; // -1: the system's size
    int32_t inTcpBufferSnd = -1;
    int32_t outTcpBufferRcv = -1;
    int32_t outTcpBufferSnd = -1;
    int32_t frameSize = 64000;
    int32_t largeFrameSize = 512000;
    int32_t compressBits = 14;
    uint32_t protocol = 3;        // always between minimumProtocol and 5
    uint32_t minimumProtocol = 3; // 3 to 5
    uint32_t serverEncryptionValues[10] = {};
    bool serverEncryption = false;
    int32_t blockEnforced[3] = {};
    int32_t maxMessageSize = 0;
    int32_t maxMessageRate = 0;
    int32_t maxMessageRatePeriod = 0;
    bool maxMessageSizeDebug = false;
    bool maxMessageRateDebug = true;
    bool clientEncryption = false;
    int32_t maxNumberOfConnections = 0; // 0 = no limit
    int32_t tcpConnect = 0;             // s, 0 = plain blocking connect
};

// The server-capable socket transport: accept threads on TCP ports or unix-socket paths, one
// connect thread for outgoing links, and a pool of read/write threads of 31 sockets each that run
// the stream protocol. Configure (setName, options, listenPort / listenPath) before start.
class CommRWThreadManagerBase : public CommThreadManager
{
public:
    // Deletes the connect and accept threads; call only once isTerminated() is true.
    ~CommRWThreadManagerBase() override;

    void setOption(const char* name, const char* value) override;
    int readOptions(const PIniFile& ini) override;
    void start() override;
    // Queues the link for the connect thread; PError "Thread manager does not support connection"
    // without one.
    void connect(_CommPhysicalConnection& conn) override;
    void forceDisconnect(_CommPhysicalConnection& conn) override;
    const char* getName() override;
    void getStatistics(CommMsgBody& body) override;
    void shutdown() override;
    bool isTerminated() override;

    // A read/write thread for this manager's table entry threadNumber.
    virtual _CommManageableThread* createThread(int threadNumber) = 0;

    // Gives a new socket to a read/write thread with a free slot, starting one when none has room.
    // The record's descriptor passes to the thread; on a failure it stays with the caller.
    void pushSocket(const _CommRWNewSocket& record);
    // Slots in use over all read/write threads.
    int32_t connectionCount();
    // A read/write thread has closed a slot; true when it has none left and must end.
    bool releaseSlot(int threadNumber) { return _freeSlot(threadNumber); }

    // For the threads: read without the lock, since options are set before start.
    const CommRWOptions& options() const { return opts; }
    bool isMuxEnabled() const { return muxEnabled; }
    CommRWLogFile* getLogFile() { return logFile.get(); }
    CommRoutingTable& getRoutingTable() { return routingTable; }
    int32_t getGatherStatistic() const { return gatherStatistic; }
    bool getExitOnFatalError() const { return exitOnFatalError; }
    const PString& getAcceptThreadPriority() const { return acceptThreadPriority; }
    const PString& getConnectThreadPriority() const { return connectThreadPriority; }

protected:
    CommRWThreadManagerBase(CommRoutingTable& table, bool muxEnabled_);

    // Accept control over the listen list (ports or paths): the concrete families call these.
    void _acceptCancel();
    bool _acceptReinstate();
    // Number of ports or paths listened on, and a new (bound, not started) accept thread for one.
    virtual size_t _listenCount() const = 0;
    virtual std::unique_ptr<_CommRWAcceptThread> _makeAcceptThread(size_t index) = 0;
    // Binds an accept thread for the last listen entry; the caller appends the entry after it.
    void _addAcceptThread(std::unique_ptr<_CommRWAcceptThread> thread);

    bool muxEnabled;
    CommRWOptions opts;
    std::unique_ptr<CommRWLogFile> logFile;
    std::unique_ptr<_CommRWConnectThread> connectThread;
    std::vector<std::unique_ptr<_CommRWAcceptThread>> acceptThreads;
    bool started = false;
    PString acceptThreadPriority;
    PString connectThreadPriority;

private:
    struct _OptionRow;
    static const _OptionRow _optionRows[];
};

// Listens on TCP ports (every local interface). Makes no connect thread of its own.
class CommRWThreadManagerBaseIP : public CommRWThreadManagerBase
{
public:
    // PSystemError "Unable to create socket", "Unable to create vizu" or "Unable to bind socket".
    void listenPort(int port) override;
    void acceptCancel() override { _acceptCancel(); }
    bool acceptReinstate() override { return _acceptReinstate(); }
    const char* getName() override;

    // The port the accept thread of the listen entry is bound to (the system's choice for port 0);
    // -1 when that entry has no accept thread.
    int boundPort(size_t index);

protected:
    using CommRWThreadManagerBase::CommRWThreadManagerBase;

    size_t _listenCount() const override { return ports.size(); }
    std::unique_ptr<_CommRWAcceptThread> _makeAcceptThread(size_t index) override;

    std::vector<int32_t> ports;
};

// The wyxtcp0:// transport: TCP links both ways.
class CommRWThreadManager : public CommRWThreadManagerBaseIP
{
public:
    CommRWThreadManager(CommRoutingTable& table, bool muxEnabled_);

    void setName(const char* name) override;
    bool isMyAddress(const char* address) override;
    void parseAddress(PString& host, int& port, const char* address) override;
    void composeAddress(PString& address, const char* host, int port) override;
    const char* getName() override;
    void getStatistics(CommMsgBody& body) override;
    _CommManageableThread* createThread(int threadNumber) override;
};

// The wyxunix:// transport: unix-socket links both ways. The listening paths must lie in a folder
// of this user closed to everybody else, and only peers of this user are accepted.
class CommRWThreadManagerUnix : public CommRWThreadManagerBase
{
public:
    CommRWThreadManagerUnix(CommRoutingTable& table, bool muxEnabled_);

    // PSystemError "Unable to create socket", "Unable to create vizu" or "Unable to bind Unix socket".
    void listenPath(const char* path) override;
    void acceptCancel() override { _acceptCancel(); }
    bool acceptReinstate() override { return _acceptReinstate(); }
    bool isMyAddress(const char* address) override;
    // The path goes to host; port is 0.
    void parseAddress(PString& host, int& port, const char* address) override;
    void composeAddress(PString& address, const char* host, int port) override;
    const char* getName() override;
    _CommManageableThread* createThread(int threadNumber) override;

protected:
    size_t _listenCount() const override { return paths.size(); }
    std::unique_ptr<_CommRWAcceptThread> _makeAcceptThread(size_t index) override;

    std::vector<PString> paths;
};

#endif
