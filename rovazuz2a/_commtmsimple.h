#ifndef rovazuz2a__commtmsimple_h_included
#define rovazuz2a__commtmsimple_h_included

#include <cstdint>
#include <memory>

#include "plib/perror.h"
#include "plib/pstring.h"
#include "rovazuz2a/commthreadmanager.h"
#include "rovazuz2a/commtmclient.h"

class _CommSSLClient;
class _CommSimpleThreadBase;

// A socket or connection failure with the code the routing table is told.
class _CommSimpleThreadCodedError : public _CommSimpleThreadError
{
public:
    _CommSimpleThreadCodedError(const char* text, int code_) : _CommSimpleThreadError(text), code(code_) {}

    int code;
};

// What a simple connection thread reads of its manager's options, taken under the manager's lock
// when the thread starts.
struct CommSimpleThreadOptions
{
    PString httpsProxyHost; // empty: connect directly
    int32_t httpsProxyPort = 0;
    int32_t freezeReconnect = 0; // seconds of silence beyond the keep-alive period; 0: off
    int32_t tcpConnect = 0;      // seconds; 0: no limit
    int32_t sslConnect = 0;      // seconds; 0: no limit
    bool tcpNoDelay = false;
    int32_t tcpBufferRcv = -1; // -1 leaves the system's
    int32_t tcpBufferSnd = -1;
    int32_t frameSize = 64000;
    int32_t compressBits = 14;
    int32_t protocol = 3;
    int32_t minimumProtocol = 3;
    bool clientEncryption = false;
    int32_t maxMessageSize = 0;
    int32_t maxMessageRate = 0;
    int32_t maxMessageRatePeriod = 0;
    bool maxMessageSizeDebug = false;
    bool maxMessageRateDebug = true;
    bool serverEncryption = false;
    uint32_t serverEncryptionWords[10] = {};
    CommClientTrafficLog* trafficLog = nullptr; // owned by the manager, which outlives its threads
    _CommSSLClient* sslClient = nullptr;        // the manager's TLS context
    bool exitOnFatalError = false;
};

// The manager of outgoing links whose blocking socket work runs on a reader and a writer thread
// of each link, so that the link's own connection thread only ever waits on its queue. A link that
// stays silent too long gets a standby link to the same address (freeze reconnect); whichever comes
// back first keeps the physical connection. A connection thread deletes itself through threadEnded.
class CommSimpleThreadManagerBase : public CommThreadManager
{
public:
    ~CommSimpleThreadManagerBase() override;

    void setName(const char* name) override;
    void setOption(const char* name, const char* value) override;
    void connect(_CommPhysicalConnection& conn) override;
    void forceDisconnect(_CommPhysicalConnection& conn) override;
    const char* getName() override;
    // Also stops the threads started from now on (standby links of threads that are ending).
    void shutdown() override;

    // A debugging aid: every thread closes its link as if the network had failed.
    void debugEmulateNetworkFailure();

    // Starts a standby thread for a master's address; the new thread's number and channel id.
    void createSlaveThread(const char* address, int masterThread, uint32_t masterChannelId, int& slaveThread,
                           uint32_t& slaveChannelId);
    // Sets the priority to 15 and queues the message for that thread; an empty entry drops it.
    void postToThread(int threadNumber, _CommMsg& msg);
    // The last act of a connection thread: deletes the thread object and frees its number. Virtual
    // so that an owner can learn when a thread has gone.
    virtual void threadEnded(int threadNumber);

    // Taken under the manager's lock.
    virtual CommSimpleThreadOptions threadOptions();
    CommRoutingTable& getRoutingTable() { return routingTable; }

    // The kinds carried in the slot field of the messages of a connection thread's queue.
    enum : uint16_t
    {
        kindSend = 0,
        kindSocketFailure = 1,
        kindNetworkFailure = 2,
        kindForceDisconnect = 3,
        kindReceived = 4,
        kindSlaveEnd = 5,
        kindSlaveEnded = 6,
        kindSlaveConnected = 7,
        kindTakeOver = 8,
        kindConnected = 9,
        kindLast = kindConnected,
    };

protected:
    CommSimpleThreadManagerBase(CommRoutingTable& table, const char* className_);

    virtual std::unique_ptr<_CommSimpleThreadBase> createThread(int threadNumber, _CommPhysicalConnection* conn) = 0;

private:
    struct _OptionRow;
    static const _OptionRow _optionRows[];
    template <int32_t CommSimpleThreadOptions::*field>
    static bool _setNumber(CommSimpleThreadManagerBase& m, const char* value);
    template <bool CommSimpleThreadOptions::*field>
    static bool _setFlag(CommSimpleThreadManagerBase& m, const char* value);
    static bool _setProtocol(CommSimpleThreadManagerBase& m, const char* value);
    static bool _setMinimumProtocol(CommSimpleThreadManagerBase& m, const char* value);
    static bool _setServerEncryption(CommSimpleThreadManagerBase& m, const char* value);

    // Enters a new thread in the table and starts it; the caller holds the lock.
    _CommSimpleThreadBase& _startThread(_CommPhysicalConnection* conn, const char* address, int masterThread,
                                        uint32_t masterChannelId, int& threadNumber);
    void _postKind(_CommSimpleThreadBase& thread, uint16_t kind);

    const char* className;
    bool shuttingDown = false;

    // The options as set; the traffic log and TLS context in it are filled in per thread.
    CommSimpleThreadOptions settings;
    PString threadPriority; // kept for the option; no thread priority is applied
    std::unique_ptr<CommClientTrafficLog> trafficLog;
};

// "wyxssl0://host:port": TLS links over one TLS client context shared by all its threads, created
// when first needed and owned by the manager.
class CommSimpleThreadManagerSSL : public CommSimpleThreadManagerBase
{
public:
    explicit CommSimpleThreadManagerSSL(CommRoutingTable& table);
    ~CommSimpleThreadManagerSSL() override;

    bool isMyAddress(const char* address) override;
    void parseAddress(PString& host, int& port, const char* address) override;
    void composeAddress(PString& address, const char* host, int port) override;

    // Add to the TLS context before connecting; not locked.
    void addTrustedCertificate(const char* pem, size_t length);
    void addEncryptedTrustedCertificate(const uint8_t* data, uint32_t keyParameter);
    void requireServerName(const char* name);
    void requireEncryptedServerName(const char* base64, uint32_t keyParameter);

    CommSimpleThreadOptions threadOptions() override;

protected:
    std::unique_ptr<_CommSimpleThreadBase> createThread(int threadNumber, _CommPhysicalConnection* conn) override;

private:
    _CommSSLClient& _sslClient();

    std::unique_ptr<_CommSSLClient> client;
};

#endif
