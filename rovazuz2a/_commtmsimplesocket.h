#ifndef rovazuz2a__commtmsimplesocket_h_included
#define rovazuz2a__commtmsimplesocket_h_included

#include <cstddef>
#include <cstdint>

#include "plib/pblock.h"
#include "plib/pstring.h"
#include "plib/pthread.h"
#include "rovazuz2a/commqueue.h"
#include "rovazuz2a/commvirtualcommunicator.h"

class PBaseSocket;

// Where a socket thread reports to: its connection thread's queue and channel id.
struct _CommSimpleOwner
{
    CommMsgTimedQueue& queue;
    uint32_t channelId;

    // A message of the thread family (type 0, priority 15) with the kind in its slot field.
    void post(uint16_t kind, CommMsgBody& body) const;
    // Kind 1: the socket thread has ended with that code.
    void postFailure(int code) const;
};

// The byte channel beneath a simple link's TLS session, in its connection thread: writes go to the
// writer thread's queue whole; reads take what the reader thread has handed over, and a read that
// finds nothing waits (parked) until the next delivery.
class _CommSimpleVCommunicator : public _CommVirtualCommunicator
{
public:
    explicit _CommSimpleVCommunicator(CommMsgQueue& writerQueue_) : writerQueue(writerQueue_) {}

    size_t writeIncomplete(const uint8_t* data, size_t n) override;
    size_t readIncomplete(uint8_t* buffer, size_t n) override;
    _CommCompletion asyncWriteOk() override { return {0, 0}; }
    _CommCompletion asyncReadOk() override;

    // Bytes the reader received.
    void append(const uint8_t* data, size_t n);
    size_t unread() const { return received.size() - offset; }

    // Consumed bytes are dropped from the front once more than this many are.
    static constexpr size_t compactAfter = 256;

private:
    size_t _take(uint8_t* buffer, size_t n);

    CommMsgQueue& writerQueue;
    PBlock received;
    size_t offset = 0;
    uint8_t* parked = nullptr;
    size_t parkedSize = 0;
};

// Connects the socket (directly or through the HTTPS proxy tunnel) and then writes the blocks the
// connection thread queues, until its queue is shut down. Uses the socket, never closes it.
class _CommSimpleThreadWriter : public PThread
{
public:
    // proxyHost empty: connect directly.
    _CommSimpleThreadWriter(_CommSimpleOwner owner_, PBaseSocket& socket_, const char* host_, int port_,
                            const char* proxyHost_, int proxyPort_);

    void run() override;

    CommMsgQueue queue;

private:
    // False when the queue was shut down before the connect finished.
    bool _connect(const char* toHost, int toPort);
    bool _connectThroughProxy();
    void _writeLoop();

    _CommSimpleOwner owner;
    PBaseSocket& socket;
    PString host;
    int port;
    PString proxyHost;
    int proxyPort;
};

// Reads the socket (after the proxy's reply, through a proxy) and hands every chunk to the
// connection thread, until the socket fails or is shut down. Uses the socket, never closes it.
class _CommSimpleThreadReader : public PThread
{
public:
    _CommSimpleThreadReader(_CommSimpleOwner owner_, PBaseSocket& socket_, bool throughProxy_);

    void run() override;

    static constexpr size_t chunkSize = 256;

    // Proxy replies: status 403 and any other status than 200.
    static constexpr int proxyForbiddenCode = 50;
    static constexpr int proxyRefusedCode = 5;

private:
    void _readProxyReply();
    void _forward(const uint8_t* data, size_t n);

    _CommSimpleOwner owner;
    PBaseSocket& socket;
    bool throughProxy;
};

#endif
