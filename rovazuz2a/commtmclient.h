#ifndef rovazuz2a_commtmclient_h_included
#define rovazuz2a_commtmclient_h_included

#include <cstdint>
#include <memory>

#include "plib/pcriticalsection.h"
#include "plib/plogfile.h"
#include "plib/pstring.h"
#include "rovazuz2a/commaddress.h"
#include "rovazuz2a/commthreadmanager.h"

class _CommClientThreadBase;
class _CommSSLClient;

// The traffic log of a manager's connections: one file, its lines serialised by the mutex.
struct CommClientTrafficLog
{
    explicit CommClientTrafficLog(const char* path) : file(path, PLogFile::flagGenerations) {}

    PCriticalSection mutex;
    PLogFile file;
};

// What a client connection thread reads of its manager's options, taken under the manager's lock
// when the thread starts, so that a change made meanwhile is seen whole or not at all.
struct CommClientThreadOptions
{
    PString httpsProxyHost; // empty: connect directly
    int32_t httpsProxyPort = 0;
    int32_t freezeReconnect = 0; // kept for the option; nothing reads it
    int32_t tcpConnect = 0; // seconds; 0: no time-out
    int32_t sslConnect = 0; // seconds; 0: no limit
    bool tcpNoDelay = false;
    int32_t tcpBufferRcv = -1; // -1 leaves the system's
    int32_t tcpBufferSnd = -1;
    int32_t frameSize = 64000;
    int32_t compressBits = 14;
    int32_t protocol = 3;
    bool clientEncryption = false;
    CommClientTrafficLog* trafficLog = nullptr; // owned by the manager, which outlives its threads
    _CommSSLClient* sslClient = nullptr;        // TLS links: the manager's context
    bool exitOnFatalError = false;
};

// The managers through which the client reaches its servers: one connection thread per outgoing
// physical connection and attempt. A thread is never reused: a reconnect is a new connect, a new
// thread and a new channel id. The thread deletes itself through releaseThread as its last act.
class CommClientThreadManagerBase : public CommThreadManager
{
public:
    ~CommClientThreadManagerBase() override;

    void setName(const char* name) override;
    void setOption(const char* name, const char* value) override;
    // An address of the manager's scheme without a port is refused with PInternalError.
    void parseAddress(PString& host, int& port, const char* address) override;
    void composeAddress(PString& address, const char* host, int port) override;
    bool isMyAddress(const char* address) override;
    void connect(_CommPhysicalConnection& conn) override;
    void forceDisconnect(_CommPhysicalConnection& conn) override;
    const char* getName() override;

    // A debugging aid: every thread closes its link as if the network had failed.
    void emulateNetworkFailure();
    // The last act of a client thread: destroys the thread object and frees its number. Virtual so
    // that an owner can learn when a thread has gone.
    virtual void releaseThread(int threadNumber);

    // Taken under the manager's lock.
    virtual CommClientThreadOptions threadOptions();
    int32_t gatherStatistics() const { return gatherStatistic; }
    CommRoutingTable& getRoutingTable() { return routingTable; }

    // Control codes carried in the slot field of a type-0 message to a client thread.
    enum : uint16_t
    {
        controlEmulateNetworkFailure = 2,
        controlForceDisconnect = 3,
    };

    // Option values a thread falls back to when the configured ones are out of range.
    static constexpr int32_t defaultFrameSize = 64000;
    static constexpr int32_t defaultCompressBits = 14;

protected:
    // The scheme of the concrete manager; null for the common base (it owns no addresses).
    explicit CommClientThreadManagerBase(CommRoutingTable& table, const CommHostPortScheme* scheme_,
                                         const char* className_);

    virtual std::unique_ptr<_CommClientThreadBase> createThread(int threadNumber, _CommPhysicalConnection& conn) = 0;

private:
    void _postControl(_CommClientThreadBase& thread, uint16_t code);

    const CommHostPortScheme* scheme;
    const char* className;

    // The options as set; the traffic log and TLS context in it are filled in per thread.
    CommClientThreadOptions settings;
    PString threadPriority; // kept for the option; no thread priority is applied
    std::unique_ptr<CommClientTrafficLog> trafficLog;
};

// "wyxtcp0://host:port": plain TCP links.
class CommClientThreadManager : public CommClientThreadManagerBase
{
public:
    explicit CommClientThreadManager(CommRoutingTable& table);

protected:
    std::unique_ptr<_CommClientThreadBase> createThread(int threadNumber, _CommPhysicalConnection& conn) override;
};

// "wyxssl0://host:port": TLS links over one TLS client context shared by all its threads, created
// when first needed and owned by the manager.
class CommClientThreadManagerSSL : public CommClientThreadManagerBase
{
public:
    explicit CommClientThreadManagerSSL(CommRoutingTable& table);
    ~CommClientThreadManagerSSL() override;

    // A trusted certificate in the stored form: a 4-byte big-endian length and the ciphertext.
    void addEncryptedTrustedCertificate(const uint8_t* data, uint32_t keyParameter);
    // The server name indication; empty sends none.
    void setSniHost(const char* name);

    // The TLS context, created on first use.
    _CommSSLClient& sslClient();
    CommClientThreadOptions threadOptions() override;

protected:
    std::unique_ptr<_CommClientThreadBase> createThread(int threadNumber, _CommPhysicalConnection& conn) override;

private:
    std::unique_ptr<_CommSSLClient> client;
};

#endif
