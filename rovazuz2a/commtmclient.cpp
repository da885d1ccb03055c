#include "rovazuz2a/commtmclient.h"

#include <cstdlib>
#include <cstring>

#include "plib/pcriticalsection.h"
#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/_commtmclient.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commsslclient.h"
#include "rovazuz2a/commtmclientoptions.h"

namespace
{
constexpr CommHostPortScheme sslScheme("wyxssl0://");
} // namespace

// CommClientThreadManagerBase

CommClientThreadManagerBase::CommClientThreadManagerBase(CommRoutingTable& table, const CommHostPortScheme* scheme_,
                                                         const char* className_)
    : CommThreadManager(table, 0), scheme(scheme_), className(className_)
{
}

CommClientThreadManagerBase::~CommClientThreadManagerBase() = default;

void CommClientThreadManagerBase::setName(const char* name)
{
    commClientManagerSetName(fullName, shortName, className, name);
}

const char* CommClientThreadManagerBase::getName()
{
    return commClientManagerName(fullName, className);
}

void CommClientThreadManagerBase::setOption(const char* name, const char* value)
{
    PLock lock(cs);
    if (strcmp(name, "protocol") == 0) {
        const int n = atoi(value);
        if (n >= 3 && n <= 5)
            settings.protocol = n;
        return;
    }
    CommClientOptions<CommClientThreadOptions> options("CommClientThreadManagerBase", settings, threadPriority,
                                                       trafficLog);
    if (!options.apply(name, value))
        CommThreadManager::setOption(name, value);
}

bool CommClientThreadManagerBase::isMyAddress(const char* address)
{
    return scheme && scheme->isMyAddress(address);
}

void CommClientThreadManagerBase::parseAddress(PString& host, int& port, const char* address)
{
    PASSERT(scheme);
    scheme->parseAddress(host, port, address);
}

void CommClientThreadManagerBase::composeAddress(PString& address, const char* host, int port)
{
    PASSERT(scheme);
    scheme->composeAddress(address, host, port);
}

CommClientThreadOptions CommClientThreadManagerBase::threadOptions()
{
    PLock lock(cs);
    CommClientThreadOptions options = settings;
    options.trafficLog = trafficLog.get();
    options.exitOnFatalError = exitOnFatalError;
    return options;
}

void CommClientThreadManagerBase::connect(_CommPhysicalConnection& conn)
{
    PLock lock(cs);
    const int n = allocThreadIndex();
    std::unique_ptr<_CommClientThreadBase> created = createThread(n, conn);
    _CommClientThreadBase& thread = *created;
    thread.setAddress(conn.address.c_str());
    _ThreadEntry& entry = threads[n];
    entry.thread = std::move(created);
    entry.maxSlots = 1;
    entry.slotsLeft = 0;
    // The link can be asked to close before it is up.
    conn.thread = n;
    try {
        thread.start();
    } catch (...) {
        // A thread that never ran must not hold its number.
        entry.thread.reset();
        throw;
    }
    PLog("Started Client thread #%d", n);
}

void CommClientThreadManagerBase::_postControl(_CommClientThreadBase& thread, uint16_t code)
{
    _CommMsg msg(0, 15);
    msg.slot = code;
    msg.channelId = thread.getChannelId();
    thread.queue.push(msg);
}

void CommClientThreadManagerBase::forceDisconnect(_CommPhysicalConnection& conn)
{
    PLock lock(cs);
    const int n = conn.thread;
    if (n < 0 || static_cast<size_t>(n) >= threads.size() || !threads[n].thread)
        return;
    auto& thread = static_cast<_CommClientThreadBase&>(*threads[n].thread);
    // The number may have been given to another connection's thread since this link ended.
    if (thread.physicalConnection() != &conn)
        return;
    _postControl(thread, controlForceDisconnect);
}

void CommClientThreadManagerBase::emulateNetworkFailure()
{
    PLock lock(cs);
    for (_ThreadEntry& entry : threads) {
        if (entry.thread)
            _postControl(static_cast<_CommClientThreadBase&>(*entry.thread), controlEmulateNetworkFailure);
    }
}

void CommClientThreadManagerBase::releaseThread(int threadNumber)
{
    PLock lock(cs);
    PASSERT(threadNumber >= 0 && static_cast<size_t>(threadNumber) < threads.size());
    threads[threadNumber].thread.reset();
}

// CommClientThreadManager

CommClientThreadManager::CommClientThreadManager(CommRoutingTable& table)
    : CommClientThreadManagerBase(table, &commTcp0Scheme, "CommClientThreadManager")
{
}

std::unique_ptr<_CommClientThreadBase> CommClientThreadManager::createThread(int threadNumber,
                                                                             _CommPhysicalConnection& conn)
{
    return std::make_unique<_CommClientThread<_CommClientPlain>>(*this, threadNumber, &conn, nextChannelId());
}

// CommClientThreadManagerSSL

CommClientThreadManagerSSL::CommClientThreadManagerSSL(CommRoutingTable& table)
    : CommClientThreadManagerBase(table, &sslScheme, "CommClientThreadManagerSSL")
{
}

CommClientThreadManagerSSL::~CommClientThreadManagerSSL() = default;

_CommSSLClient& CommClientThreadManagerSSL::sslClient()
{
    if (!client)
        client = std::make_unique<_CommSSLClient>();
    return *client;
}

void CommClientThreadManagerSSL::addEncryptedTrustedCertificate(const uint8_t* data, uint32_t keyParameter)
{
    sslClient().addEncryptedTrustedCertificate(data, keyParameter);
}

void CommClientThreadManagerSSL::setSniHost(const char* name)
{
    sslClient().sniHost.assign(name);
}

CommClientThreadOptions CommClientThreadManagerSSL::threadOptions()
{
    CommClientThreadOptions options = CommClientThreadManagerBase::threadOptions();
    options.sslClient = client.get();
    return options;
}

std::unique_ptr<_CommClientThreadBase> CommClientThreadManagerSSL::createThread(int threadNumber,
                                                                                _CommPhysicalConnection& conn)
{
    sslClient();
    return std::make_unique<_CommClientSSLThread<_CommClientSSL>>(*this, threadNumber, &conn, nextChannelId());
}
