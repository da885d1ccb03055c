#include "rovazuz2a/_commtmsimple.h"

#include <cstdlib>
#include <cstring>

#include "plib/pcriticalsection.h"
#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/_commtmsimplethread.h"
#include "rovazuz2a/commaddress.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commsslclient.h"
#include "rovazuz2a/commtmclientoptions.h"

namespace
{
constexpr CommHostPortScheme sslScheme("wyxssl0://");
constexpr int32_t lowestProtocol = 3;
constexpr int32_t highestProtocol = 5;
constexpr uint8_t familyPriority = 15;

bool protocolInRange(int32_t n)
{
    return n >= lowestProtocol && n <= highestProtocol;
}
} // namespace

// CommSimpleThreadManagerBase

CommSimpleThreadManagerBase::CommSimpleThreadManagerBase(CommRoutingTable& table, const char* className_)
    : CommThreadManager(table, 0), className(className_)
{
}

CommSimpleThreadManagerBase::~CommSimpleThreadManagerBase() = default;

void CommSimpleThreadManagerBase::setName(const char* name)
{
    commClientManagerSetName(fullName, shortName, className, name);
}

const char* CommSimpleThreadManagerBase::getName()
{
    return commClientManagerName(fullName, className);
}

struct CommSimpleThreadManagerBase::_OptionRow
{
    const char* name;
    bool (*apply)(CommSimpleThreadManagerBase& manager, const char* value);
};

template <int32_t CommSimpleThreadOptions::*field>
bool CommSimpleThreadManagerBase::_setNumber(CommSimpleThreadManagerBase& m, const char* value)
{
    m.settings.*field = atoi(value);
    return true;
}

template <bool CommSimpleThreadOptions::*field>
bool CommSimpleThreadManagerBase::_setFlag(CommSimpleThreadManagerBase& m, const char* value)
{
    m.settings.*field = atoi(value) != 0;
    return true;
}

bool CommSimpleThreadManagerBase::_setProtocol(CommSimpleThreadManagerBase& m, const char* value)
{
    int32_t n = atoi(value);
    if (n < m.settings.minimumProtocol)
        n = m.settings.minimumProtocol;
    if (protocolInRange(n))
        m.settings.protocol = n;
    return true;
}

bool CommSimpleThreadManagerBase::_setMinimumProtocol(CommSimpleThreadManagerBase& m, const char* value)
{
    const int32_t n = atoi(value);
    if (!protocolInRange(n))
        return true;
    m.settings.minimumProtocol = n;
    if (m.settings.protocol < n)
        m.settings.protocol = n;
    return true;
}

bool CommSimpleThreadManagerBase::_setServerEncryption(CommSimpleThreadManagerBase& m, const char* value)
{
    m.settings.serverEncryption = true;
    commScanServerEncryption(value, m.settings.serverEncryptionWords);
    return true;
}

// The options of these links beyond those every outgoing-link manager takes.
const CommSimpleThreadManagerBase::_OptionRow CommSimpleThreadManagerBase::_optionRows[] = {
    {"protocol", &_setProtocol},
    {"minimumprotocol", &_setMinimumProtocol},
    {"maxmessagesize", &_setNumber<&CommSimpleThreadOptions::maxMessageSize>},
    {"maxmessagerate", &_setNumber<&CommSimpleThreadOptions::maxMessageRate>},
    {"maxmessagerateperiod", &_setNumber<&CommSimpleThreadOptions::maxMessageRatePeriod>},
    {"maxmessagesizedebug", &_setFlag<&CommSimpleThreadOptions::maxMessageSizeDebug>},
    {"maxmessageratedebug", &_setFlag<&CommSimpleThreadOptions::maxMessageRateDebug>},
    {"serverencryption", &_setServerEncryption},
};

void CommSimpleThreadManagerBase::setOption(const char* name, const char* value)
{
    PLock lock(cs);
    for (const _OptionRow& option : _optionRows) {
        if (strcmp(option.name, name) == 0) {
            option.apply(*this, value);
            return;
        }
    }
    CommClientOptions<CommSimpleThreadOptions> options("CommSimpleThreadManagerBase", settings, threadPriority,
                                                       trafficLog);
    if (!options.apply(name, value))
        CommThreadManager::setOption(name, value);
}

CommSimpleThreadOptions CommSimpleThreadManagerBase::threadOptions()
{
    PLock lock(cs);
    CommSimpleThreadOptions o = settings;
    o.trafficLog = trafficLog.get();
    o.exitOnFatalError = exitOnFatalError;
    return o;
}

_CommSimpleThreadBase& CommSimpleThreadManagerBase::_startThread(_CommPhysicalConnection* conn, const char* address,
                                                                 int masterThread, uint32_t masterChannelId,
                                                                 int& threadNumber)
{
    const int n = allocThreadIndex();
    std::unique_ptr<_CommSimpleThreadBase> created = createThread(n, conn);
    _CommSimpleThreadBase& thread = *created;
    thread.setAddress(address);
    thread.setMaster(masterThread, masterChannelId);
    _ThreadEntry& entry = threads[n];
    entry.thread = std::move(created);
    entry.maxSlots = 1;
    entry.slotsLeft = 0;
    if (shuttingDown)
        thread.queue.shutdown();
    try {
        thread.start();
    } catch (...) {
        // A thread that never ran must not hold its number.
        entry.thread.reset();
        throw;
    }
    threadNumber = n;
    return thread;
}

void CommSimpleThreadManagerBase::connect(_CommPhysicalConnection& conn)
{
    PLock lock(cs);
    int n = -1;
    _startThread(&conn, conn.address.c_str(), -1, 0, n);
    // The link can be asked to close before it is up.
    conn.thread = n;
    PLog("Started Simple thread #%d", n);
}

void CommSimpleThreadManagerBase::createSlaveThread(const char* address, int masterThread, uint32_t masterChannelId,
                                                    int& slaveThread, uint32_t& slaveChannelId)
{
    PLock lock(cs);
    int n = -1;
    _CommSimpleThreadBase& thread = _startThread(nullptr, address, masterThread, masterChannelId, n);
    slaveThread = n;
    slaveChannelId = thread.getChannelId();
    PLog("Started Slave Simple thread #%d (master=%d)", n, masterThread);
}

void CommSimpleThreadManagerBase::shutdown()
{
    PLock lock(cs);
    shuttingDown = true;
    CommThreadManager::shutdown();
}

void CommSimpleThreadManagerBase::postToThread(int threadNumber, _CommMsg& msg)
{
    PLock lock(cs);
    if (threadNumber < 0 || static_cast<size_t>(threadNumber) >= threads.size() || !threads[threadNumber].thread)
        return;
    msg.priority = familyPriority;
    threads[threadNumber].thread->queue.push(msg);
}

void CommSimpleThreadManagerBase::_postKind(_CommSimpleThreadBase& thread, uint16_t kind)
{
    _CommMsg msg(0, familyPriority);
    msg.slot = kind;
    msg.channelId = thread.getChannelId();
    thread.queue.push(msg);
}

void CommSimpleThreadManagerBase::forceDisconnect(_CommPhysicalConnection& conn)
{
    PLock lock(cs);
    const int n = conn.thread;
    if (n < 0 || static_cast<size_t>(n) >= threads.size() || !threads[n].thread)
        return;
    auto& thread = static_cast<_CommSimpleThreadBase&>(*threads[n].thread);
    // The number may have been given to another connection's thread since this link ended.
    if (thread.physicalConnection() != &conn)
        return;
    _postKind(thread, kindForceDisconnect);
}

void CommSimpleThreadManagerBase::debugEmulateNetworkFailure()
{
    PLock lock(cs);
    for (_ThreadEntry& entry : threads) {
        if (entry.thread)
            _postKind(static_cast<_CommSimpleThreadBase&>(*entry.thread), kindNetworkFailure);
    }
}

void CommSimpleThreadManagerBase::threadEnded(int threadNumber)
{
    PLock lock(cs);
    PASSERT(threadNumber >= 0 && static_cast<size_t>(threadNumber) < threads.size());
    threads[threadNumber].thread.reset();
}

// CommSimpleThreadManagerSSL

CommSimpleThreadManagerSSL::CommSimpleThreadManagerSSL(CommRoutingTable& table)
    : CommSimpleThreadManagerBase(table, "CommSimpleThreadManagerSSL")
{
}

CommSimpleThreadManagerSSL::~CommSimpleThreadManagerSSL() = default;

bool CommSimpleThreadManagerSSL::isMyAddress(const char* address)
{
    return sslScheme.isMyAddress(address);
}

void CommSimpleThreadManagerSSL::parseAddress(PString& host, int& port, const char* address)
{
    sslScheme.parseAddress(host, port, address);
}

void CommSimpleThreadManagerSSL::composeAddress(PString& address, const char* host, int port)
{
    sslScheme.composeAddress(address, host, port);
}

_CommSSLClient& CommSimpleThreadManagerSSL::_sslClient()
{
    if (!client)
        client = std::make_unique<_CommSSLClient>();
    return *client;
}

void CommSimpleThreadManagerSSL::addTrustedCertificate(const char* pem, size_t length)
{
    _sslClient().addTrustedCertificate(pem, length);
}

void CommSimpleThreadManagerSSL::addEncryptedTrustedCertificate(const uint8_t* data, uint32_t keyParameter)
{
    _sslClient().addEncryptedTrustedCertificate(data, keyParameter);
}

void CommSimpleThreadManagerSSL::requireServerName(const char* name)
{
    _sslClient().requireServerName(name);
}

void CommSimpleThreadManagerSSL::requireEncryptedServerName(const char* base64, uint32_t keyParameter)
{
    _sslClient().requireEncryptedServerName(base64, keyParameter);
}

CommSimpleThreadOptions CommSimpleThreadManagerSSL::threadOptions()
{
    CommSimpleThreadOptions o = CommSimpleThreadManagerBase::threadOptions();
    PLock lock(cs);
    o.sslClient = client.get();
    return o;
}

std::unique_ptr<_CommSimpleThreadBase> CommSimpleThreadManagerSSL::createThread(int threadNumber,
                                                                                _CommPhysicalConnection* conn)
{
    _sslClient();
    return std::make_unique<_CommSimpleSSLThread<_CommSimpleSSL>>(*this, threadNumber, conn, nextChannelId());
}
