#include "rovazuz2a/commtmclient.h"

#include <cstdlib>
#include <cstring>

#include "plib/pcriticalsection.h"
#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/_commtmclient.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commsslclient.h"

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
    fullName.assign(className).appendChar(':').append(name);
    shortName.assign(name);
}

const char* CommClientThreadManagerBase::getName()
{
    return fullName.isEmpty() ? className : fullName.c_str();
}

struct CommClientThreadManagerBase::_OptionRow
{
    const char* name;
    // False passes the option on to the base.
    bool (*apply)(CommClientThreadManagerBase& manager, const char* value);
};

template <int32_t CommClientThreadManagerBase::*field>
bool CommClientThreadManagerBase::_setNumber(CommClientThreadManagerBase& m, const char* value)
{
    m.*field = atoi(value);
    return true;
}

template <bool CommClientThreadManagerBase::*field>
bool CommClientThreadManagerBase::_setFlag(CommClientThreadManagerBase& m, const char* value)
{
    m.*field = atoi(value) != 0;
    return true;
}

bool CommClientThreadManagerBase::_setHttpsProxy(CommClientThreadManagerBase& m, const char* value)
{
    const char* colon = strchr(value, ':');
    if (!colon) {
        PLog("CommClientThreadManagerBase: Invalid COMM_OPTION_HTTPS_PROXY option - no ':' found");
        return true;
    }
    m.httpsProxyHost.assign(PString(value, colon));
    m.httpsProxyPort = atoi(colon + 1);
    return true;
}

bool CommClientThreadManagerBase::_setThreadPriority(CommClientThreadManagerBase& m, const char* value)
{
    m.threadPriority.assign(value);
    return true;
}

bool CommClientThreadManagerBase::_setTcpBuffer(CommClientThreadManagerBase& m, const char* value)
{
    m.tcpBufferRcv = m.tcpBufferSnd = atoi(value);
    return true;
}

bool CommClientThreadManagerBase::_setProtocol(CommClientThreadManagerBase& m, const char* value)
{
    const int n = atoi(value);
    if (n >= 3 && n <= 5)
        m.protocol = n;
    return true;
}

bool CommClientThreadManagerBase::_setLogFile(CommClientThreadManagerBase& m, const char* value)
{
    // Only the first one counts; a later one is an option nobody handles.
    if (m.trafficLog)
        return false;
    m.trafficLog = std::make_unique<CommClientTrafficLog>(value);
    return true;
}

const CommClientThreadManagerBase::_OptionRow CommClientThreadManagerBase::_optionRows[] = {
    {"httpsproxy", &_setHttpsProxy},
    {"freezereconnect", &_setNumber<&CommClientThreadManagerBase::freezeReconnect>},
    {"tcpconnect", &_setNumber<&CommClientThreadManagerBase::tcpConnect>},
    {"sslconnect", &_setNumber<&CommClientThreadManagerBase::sslConnect>},
    {"threadpriority", &_setThreadPriority},
    {"tcpnodelay", &_setFlag<&CommClientThreadManagerBase::tcpNoDelay>},
    {"tcpbuffer", &_setTcpBuffer},
    {"tcpbufferrcv", &_setNumber<&CommClientThreadManagerBase::tcpBufferRcv>},
    {"tcpbuffersnd", &_setNumber<&CommClientThreadManagerBase::tcpBufferSnd>},
    {"framesize", &_setNumber<&CommClientThreadManagerBase::frameSize>},
    {"compressbits", &_setNumber<&CommClientThreadManagerBase::compressBits>},
    {"protocol", &_setProtocol},
    {"logfile", &_setLogFile},
    {"clientencryption", &_setFlag<&CommClientThreadManagerBase::clientEncryption>},
};

void CommClientThreadManagerBase::setOption(const char* name, const char* value)
{
    PLock lock(cs);
    for (const _OptionRow& option : _optionRows) {
        if (strcmp(option.name, name) == 0) {
            if (!option.apply(*this, value))
                break;
            return;
        }
    }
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
    CommClientThreadOptions options;
    options.httpsProxyHost.assign(httpsProxyHost);
    options.httpsProxyPort = httpsProxyPort;
    options.tcpConnect = tcpConnect;
    options.sslConnect = sslConnect;
    options.tcpNoDelay = tcpNoDelay;
    options.tcpBufferRcv = tcpBufferRcv;
    options.tcpBufferSnd = tcpBufferSnd;
    options.frameSize = frameSize;
    options.compressBits = compressBits;
    options.protocol = protocol;
    options.clientEncryption = clientEncryption;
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
