#ifndef rovazuz2a__commtmclient_h_included
#define rovazuz2a__commtmclient_h_included

#include <cstdint>
#include <memory>

#include "plib/perror.h"
#include "plib/pstring.h"
#include "rovazuz2a/commssl.h"
#include "rovazuz2a/commthreadmanager.h"
#include "rovazuz2a/commtmclient.h"
#include "rovazuz2a/commvirtualcommunicator.h"

class CommMsgBody;
class PBaseSocket;
class PMultiSocketRW;
class Stream0ProtocolHandlerBase;
class _CommClientStack;

// The byte channel of a client thread's socket: slot 1 of the thread's poller. Sends and receives
// complete with whatever progress the socket allows.
class _CommClientVCommunicator : public _CommVirtualCommunicator
{
public:
    explicit _CommClientVCommunicator(PMultiSocketRW& rw_) : rw(rw_) {}

    size_t writeIncomplete(const uint8_t* data, size_t n) override;
    size_t readIncomplete(uint8_t* buffer, size_t n) override;
    _CommCompletion asyncWriteOk() override;
    _CommCompletion asyncReadOk() override;

private:
    PMultiSocketRW& rw;
};

// A failure of the attempt that is reported with its own weight.
class _CommClientThreadWeightedError : public _CommClientThreadError
{
public:
    _CommClientThreadWeightedError(const char* text, int weight_);

    int weight;
};

// The queue figures of a client thread while statistics are gathered: the per-second maxima of its
// own queue summed over the seconds since the last report, and (from level 2) the handler's send
// queue. Written by the thread and read by the report under the manager's lock without further
// locking: a lost update only blurs a figure.
class _CommClientQueueStatistics
{
public:
    // Raise the current second's maxima.
    void noteQueueLength(uint32_t length);
    void noteTimeInQueue(uint32_t ms);
    // The end of one second of the established link.
    void endSecond(int gatherStatistic);
    // From level 2, once a second: the handler's send queue.
    void noteSendQueue(uint32_t length, uint32_t ms);
    // Logs the figures since the previous report and hands out their maxima (the four out values
    // of printCounters), then starts again from 0.
    void report(int gatherStatistic, uint32_t& maxQueueSize, uint32_t& maxTimeInQueue, uint32_t& maxSlotQueue,
                uint32_t& maxTimeInSlotQueue);
    void clear();

private:
    struct SumMax
    {
        uint32_t sum = 0;
        uint32_t max = 0;
        void add(uint32_t v);
        // sum / samples (0 without samples) and the maximum; both start again from 0.
        void take(uint32_t samples, uint32_t& average, uint32_t& maximum);
    };

    SumMax queueLength;
    SumMax timeInQueue;
    SumMax sendQueueLength;
    SumMax sendQueueTime;
    uint32_t samples = 0;
    bool cleared = false;
    uint32_t secondQueueLength = 0;
    uint32_t secondTimeInQueue = 0;
};

// One connection attempt of a client manager, on a thread of its own: connect (directly or through
// the HTTPS proxy), run the stream protocol, carry messages both ways, report the link's life to
// the routing table, then hand itself back to the manager (releaseThread deletes the object).
class _CommClientThreadBase : public _CommManageableThread
{
public:
    // States of the attempt.
    enum
    {
        stateNotConnected = 0,
        stateHandshake = 1,
        stateEstablished = 2,
    };

    // conn may be null: the thread then runs without reporting anything.
    _CommClientThreadBase(CommClientThreadManagerBase& manager_, int threadNumber_, _CommPhysicalConnection* conn_,
                          uint32_t channelId_);

    uint32_t printCounters(int threadNumber, uint32_t& maxQueueSize, uint32_t& maxTimeInQueue, uint32_t& maxSlotQueue,
                           uint32_t& maxTimeInSlotQueue) override;

    void setAddress(const char* address_) { address.assign(address_); }
    _CommPhysicalConnection* physicalConnection() const { return conn; }
    uint32_t getChannelId() const { return channelId; }

    // The code reported with a certificate that failed the checks; the routing table does not retry.
    static constexpr uint32_t certificateErrorCode = 0xF004;

protected:
    virtual std::unique_ptr<_CommClientStack> _createStack(PMultiSocketRW& rw, const CommClientThreadOptions& options,
                                                           CommRoutingTable& table, _CommPhysicalConnection* conn_,
                                                           const char* host_) = 0;

    // The whole attempt: the loop, the report, and releaseThread (after which the object is gone).
    void _runAttempt();

private:
    // How an attempt that never came up ended: the weight and code reported to the routing table.
    struct _Failure
    {
        int weight;
        uint32_t code;
    };
    // Thrown to end the attempt from inside the loop.
    struct _Close
    {
        _Failure failure;
    };

    void _attempt(PMultiSocketRW& rw);
    void _setSocketOptions(PBaseSocket& socket, const CommClientThreadOptions& options);
    void _connect(PBaseSocket& socket, const CommClientThreadOptions& options);
    void _connectThroughProxy(PBaseSocket& socket, const CommClientThreadOptions& options);
    void _run(PMultiSocketRW& rw, Stream0ProtocolHandlerBase& handler, const CommClientThreadOptions& options);
    // Runs one piece of socket or message work; an error in it logs the line and closes the link.
    template <class Work>
    void _guard(const char* format, Work&& work);
    // Once the handler's handshake is complete: the link is reported up.
    void _checkHandshake(Stream0ProtocolHandlerBase& handler);
    void _tick(Stream0ProtocolHandlerBase& handler);
    void _handleMessage(Stream0ProtocolHandlerBase& handler);
    void _serviceRequest(Stream0ProtocolHandlerBase& handler, CommMsgBody& body);
    // Once per attempt: a failure before the link was up, a close after it.
    void _report(const _Failure& failure);
    [[noreturn]] void _close(int weight = 0, uint32_t code = 0);

    CommClientThreadManagerBase& manager;
    _CommPhysicalConnection* conn;
    PString address;
    uint32_t channelId;
    int threadNumber;
    int state = stateNotConnected;
    bool reported = false;
    bool exitOnFatalError = false;
    PString host;
    int port = 0;
    _CommClientQueueStatistics statistics;
};

// The communicator stack over socket slot 1 for one attempt: the handler, and for TLS the session
// between it and the socket.
class _CommClientStack
{
public:
    virtual ~_CommClientStack() = default;
    virtual Stream0ProtocolHandlerBase& handler() = 0;
};

// A plain TCP link: the handler reads and writes the socket slot.
struct _CommClientPlain
{
    static std::unique_ptr<_CommClientStack> create(PMultiSocketRW& rw, const CommClientThreadOptions& options,
                                                    CommRoutingTable& table, _CommPhysicalConnection* conn,
                                                    const char* host);
};

// A TLS link: the handler reads and writes a TLS session over the socket slot; the server's
// certificate must be issued for the host connected to.
struct _CommClientSSL
{
    static std::unique_ptr<_CommClientStack> create(PMultiSocketRW& rw, const CommClientThreadOptions& options,
                                                    CommRoutingTable& table, _CommPhysicalConnection* conn,
                                                    const char* host);
};

template <class Kind>
class _CommClientThread : public _CommClientThreadBase
{
public:
    using _CommClientThreadBase::_CommClientThreadBase;
    void run() override { _runAttempt(); }

protected:
    std::unique_ptr<_CommClientStack> _createStack(PMultiSocketRW& rw, const CommClientThreadOptions& options,
                                                   CommRoutingTable& table, _CommPhysicalConnection* conn_,
                                                   const char* host_) override
    {
        return Kind::create(rw, options, table, conn_, host_);
    }
};

// The TLS thread also frees the crypto library's state of its system thread as it ends.
template <class Kind>
class _CommClientSSLThread : public _CommClientThread<Kind>
{
public:
    using _CommClientThread<Kind>::_CommClientThread;
    void run() override
    {
        // The object is gone after the attempt; only the system thread's own state is left.
        _CommClientThread<Kind>::run();
        CommSSL::freeThreadErrorState();
    }
};

#endif
