#ifndef rovazuz2a__commtmsimplethread_h_included
#define rovazuz2a__commtmsimplethread_h_included

#include <atomic>
#include <cstdint>
#include <memory>

#include "plib/pstring.h"
#include "rovazuz2a/_commtmsimple.h"
#include "rovazuz2a/_commtmsimplesocket.h"
#include "rovazuz2a/commssl.h"
#include "rovazuz2a/commthreadmanager.h"

class CommMsgBody;
class PBaseSocket;
class Stream0ProtocolHandlerBase;

// The TLS session and the stream protocol of one simple link, over its communicator.
class _CommSimpleStack
{
public:
    virtual ~_CommSimpleStack() = default;
    virtual Stream0ProtocolHandlerBase& handler() = 0;
    // The routing table's record the handler delivers to; null while the link is a standby link,
    // whose incoming messages are then dropped.
    virtual void setPhysConn(_CommPhysicalConnection* conn) = 0;

    // The manager's protocol settings, where they lie in range, and the client role.
    static void configure(Stream0ProtocolHandlerBase& handler, const CommSimpleThreadOptions& options);
};

// A TLS link: the server's certificate must be issued for the host connected to.
struct _CommSimpleSSL
{
    static std::unique_ptr<_CommSimpleStack> create(_CommSimpleVCommunicator& link,
                                                    const CommSimpleThreadOptions& options, CommRoutingTable& table,
                                                    _CommPhysicalConnection* conn, const char* host);
};

// The connection thread of one link (a master), or of a standby link to the same address (a slave,
// which holds no physical connection until it takes over). It only waits on its own queue: the
// socket work is done by its writer and reader threads, which it starts, stops and joins. Its last
// act is threadEnded, which deletes the object.
class _CommSimpleThreadBase : public _CommManageableThread
{
public:
    enum
    {
        stateConnecting = 0,
        stateHandshaking = 1,
        stateStandby = 2,
        stateConnected = 3,
    };

    _CommSimpleThreadBase(CommSimpleThreadManagerBase& manager_, int threadNumber_, _CommPhysicalConnection* conn_,
                          uint32_t channelId_);
    ~_CommSimpleThreadBase() override;

    // Before start.
    void setAddress(const char* address_) { address.assign(address_); }
    void setMaster(int threadNumber_, uint32_t channelId_);

    uint32_t getChannelId() const { return channelId; }
    // Read by the manager under its lock while the thread may hand the connection over.
    _CommPhysicalConnection* physicalConnection() const { return conn.load(); }

    // The code reported with a TLS failure; the routing table does not retry.
    static constexpr int certificateErrorDetail = 0xF004;

protected:
    virtual std::unique_ptr<_CommSimpleStack> _createStack(_CommSimpleVCommunicator& link,
                                                           const CommSimpleThreadOptions& options,
                                                           CommRoutingTable& table, const char* host_) = 0;

    // The whole life of the thread, ending with threadEnded (after which the object is gone).
    void _runThread();

private:
    void _work();
    void _setSocketOptions();
    void _loop();
    // Once a second in standby and connected: statistics, keep-alive and freeze reconnect.
    bool _tick();
    // False when the loop is to end.
    bool _handle(_CommMsg& msg);
    void _serviceRequest(CommMsgBody& body);
    bool _received(CommMsgBody& body);
    void _linkUp();
    void _takeOver(CommMsgBody& body);
    void _startSlave();
    void _postKind(int thread, uint32_t threadChannelId, uint16_t kind, CommMsgBody& body);
    void _startLink();
    void _standbyWait();
    // Shuts the socket down, stops and joins the socket threads, then closes the descriptor.
    void _stopSocket();
    // Tells the master or the slave that this thread ends, then the routing table; once each.
    void _finish();
    void _report();
    void _reportLastHope();
    bool _isSlave() const { return masterThread >= 0; }
    void _leave(int code, int detail = 0);

    CommSimpleThreadManagerBase& manager;
    int threadNumber;
    std::atomic<_CommPhysicalConnection*> conn;
    PString address;
    uint32_t channelId;
    int masterThread = -1;
    uint32_t masterChannelId = 0;
    int slaveThread = -1;
    uint32_t slaveChannelId = 0;

    CommSimpleThreadOptions options;
    PString host;
    int port = 0;
    int state = stateConnecting;
    uint32_t startTick = 0;
    int errorCode = 0;
    int errorDetail = 0;
    bool reported = false;
    bool peersTold = false;

    std::unique_ptr<PBaseSocket> socket;
    std::unique_ptr<_CommSimpleThreadWriter> writer;
    std::unique_ptr<_CommSimpleThreadReader> reader;
    std::unique_ptr<_CommSimpleVCommunicator> link;
    std::unique_ptr<_CommSimpleStack> stack;
};

template <class Kind>
class _CommSimpleThread : public _CommSimpleThreadBase
{
public:
    using _CommSimpleThreadBase::_CommSimpleThreadBase;
    void run() override { _runThread(); }

protected:
    std::unique_ptr<_CommSimpleStack> _createStack(_CommSimpleVCommunicator& link_,
                                                   const CommSimpleThreadOptions& options_, CommRoutingTable& table,
                                                   const char* host_) override
    {
        return Kind::create(link_, options_, table, physicalConnection(), host_);
    }
};

// The TLS thread also frees the crypto library's state of its system thread as it ends.
template <class Kind>
class _CommSimpleSSLThread : public _CommSimpleThread<Kind>
{
public:
    using _CommSimpleThread<Kind>::_CommSimpleThread;
    void run() override
    {
        // The object is gone after the thread's work; only the system thread's own state is left.
        _CommSimpleThread<Kind>::run();
        CommSSL::freeThreadErrorState();
    }
};

#endif
