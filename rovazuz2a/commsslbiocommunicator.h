#ifndef rovazuz2a_commsslbiocommunicator_h_included
#define rovazuz2a_commsslbiocommunicator_h_included

#include <cstddef>
#include <cstdint>
#include <memory>

#include <openssl/ssl.h>

#include "plib/pstring.h"
#include "rovazuz2a/commvirtualcommunicator.h"

class _CommSSLClient;

// The TLS context of a server role, supplied by whoever runs a server over the communicator (not owned).
struct _CommSSLServerHolder
{
    SSL_CTX* context = nullptr;
};

// One TLS connection over an asynchronous byte channel: it never touches a socket, its encrypted bytes
// go through the underlying communicator by way of a memory BIO, in the library's own buffers. Owned
// and driven by one connection thread; contexts and the underlying communicator are not owned.
class _CommSSLBIOCommunicator : public _CommVirtualCommunicator
{
public:
    _CommSSLBIOCommunicator();
    ~_CommSSLBIOCommunicator() override;
    _CommSSLBIOCommunicator(const _CommSSLBIOCommunicator&) = delete;
    _CommSSLBIOCommunicator& operator=(const _CommSSLBIOCommunicator&) = delete;

    // Binds the contexts and the transport; each may be set once (null leaves it unset).
    void init(_CommSSLClient* client, _CommSSLServerHolder* server, _CommVirtualCommunicator* underlying);
    // A new TLS connection, closing any previous one. peerHost is the host a client connects to: its
    // certificate must be issued for it (empty skips the host check; the connection threads pass it).
    void start(bool serverRole, const char* peerHost = "");
    // Advances the handshake with the SSL checksum on; true once it is complete, with the checksum of
    // the bytes the client sent during it (written by the client, read by the server).
    bool handshakeWithChecksum(uint32_t& checksum);

    // 0: the request is stored and finishes in a completion call; its buffer must stay as it is.
    size_t writeIncomplete(const uint8_t* data, size_t n) override;
    size_t readIncomplete(uint8_t* buffer, size_t n) override;
    // Called when the underlying write / read has completed: (bytes read, bytes written) of the stored
    // requests that completed by it.
    _CommCompletion asyncWriteOk() override;
    _CommCompletion asyncReadOk() override;

    bool generateRandom(uint32_t* words, int count);
    bool isConnected();
    _CommCompletion retryPending();
    void close();

    bool handshakeDone() const { return done != 0; }

    // The record shared with the BIO: transport, checksums, the transport's outstanding buffers.
    struct BIOState;

private:
    struct Stored
    {
        void* buffer = nullptr;
        size_t length = 0;
        int code = 0;
        size_t written = 0; // a write the library took whose records are still leaving
    };

    bool handshake();
    size_t request(Stored& stored, bool write, void* buffer, size_t n);
    size_t retry(Stored& stored, bool write);
    _CommCompletion retryStored();
    _CommCompletion complete(int code);
    size_t ioResult(int result, Stored& stored);
    bool _sendGathered(bool resumed);

    _CommSSLClient* client;
    _CommSSLServerHolder* server;
    _CommVirtualCommunicator* underlying;
    std::unique_ptr<BIOState> state;
    bool serverRole;
    PString peerHost;
    int done;
    int handshakePending;
    Stored storedRead;
    Stored storedWrite;
    SSL* ssl;
};

#endif
