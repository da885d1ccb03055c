#include "rovazuz2a/commtmrw.h"

#include <cstdlib>
#include <cstring>

#include "plib/pcriticalsection.h"
#include "plib/perror.h"
#include "plib/pinifile.h"
#include "plib/plog.h"
#include "rovazuz2a/_commtmrw.h"
#include "rovazuz2a/commaddress.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commtmclientoptions.h"

// Options

struct CommRWThreadManagerBase::_OptionRow
{
    const char* name;
    // False when the option is not taken here after all (it then goes on to the base).
    bool (*apply)(CommRWThreadManagerBase& manager, const char* value);
};

namespace
{
bool flag(bool& field, const char* v)
{
    field = atoi(v) != 0;
    return true;
}

bool number(int32_t& field, const char* v)
{
    field = atoi(v);
    return true;
}

bool keepAlive(CommRWOptions& o, const char* v)
{
    const char* slash = strchr(v, '/');
    if (!slash) {
        PLog("CommRWThreadManagerBase: Invalid COMM_OPTION_KEEPALIVE option - no '/' found");
        return true;
    }
    o.keepAliveInterval = atoi(v);
    o.keepAliveTimeout = atoi(slash + 1);
    if (const char* third = strchr(slash + 1, '/'))
        o.keepAliveFlag = atoi(third + 1) != 0;
    return true;
}

bool protocol(CommRWOptions& o, const char* v)
{
    // Compared as unsigned: a negative number counts as larger and is then out of range.
    uint32_t value = static_cast<uint32_t>(atoi(v));
    if (value < o.minimumProtocol)
        value = o.minimumProtocol;
    if (value >= 3 && value <= 5)
        o.protocol = value;
    return true;
}

bool minimumProtocol(CommRWOptions& o, const char* v)
{
    const int value = atoi(v);
    if (value < 3 || value > 5)
        return true;
    o.minimumProtocol = static_cast<uint32_t>(value);
    if (o.protocol < o.minimumProtocol)
        o.protocol = o.minimumProtocol;
    return true;
}

bool blockEnforced(CommRWOptions& o, const char* v)
{
    const int a = atoi(v);
    const char* comma = strchr(v, ',');
    if (!comma) {
        o.blockEnforced[0] = o.blockEnforced[1] = a;
        o.blockEnforced[2] = 0;
        return true;
    }
    const char* comma2 = strchr(comma + 1, ',');
    o.blockEnforced[0] = a;
    o.blockEnforced[1] = atoi(comma + 1);
    o.blockEnforced[2] = comma2 ? atoi(comma2 + 1) : 0;
    return true;
}

bool serverEncryption(CommRWOptions& o, const char* v)
{
    o.serverEncryption = true;
    commScanServerEncryption(v, o.serverEncryptionValues);
    return true;
}
} // namespace

#define RW_OPTION(text, body) {text, [](CommRWThreadManagerBase& m, const char* v) { return body; }}

const CommRWThreadManagerBase::_OptionRow CommRWThreadManagerBase::_optionRows[] = {
    RW_OPTION("keepalive", keepAlive(m.opts, v)),
    RW_OPTION("islocal", flag(m.opts.local, v)),
    RW_OPTION("listenbacklog", number(m.opts.listenBacklog, v)),
    RW_OPTION("intcpnodelay", flag(m.opts.inTcpNoDelay, v)),
    RW_OPTION("outtcpnodelay", flag(m.opts.outTcpNoDelay, v)),
    RW_OPTION("intcpbuffer", number(m.opts.inTcpBufferRcv, v) && number(m.opts.inTcpBufferSnd, v)),
    RW_OPTION("intcpbufferrcv", number(m.opts.inTcpBufferRcv, v)),
    RW_OPTION("intcpbuffersnd", number(m.opts.inTcpBufferSnd, v)),
    RW_OPTION("outtcpbuffer", number(m.opts.outTcpBufferRcv, v) && number(m.opts.outTcpBufferSnd, v)),
    RW_OPTION("outtcpbufferrcv", number(m.opts.outTcpBufferRcv, v)),
    RW_OPTION("outtcpbuffersnd", number(m.opts.outTcpBufferSnd, v)),
    RW_OPTION("optimizepacket", flag(m.opts.optimizePacket, v)),
    RW_OPTION("framesize", number(m.opts.frameSize, v)),
    RW_OPTION("largeframesize", number(m.opts.largeFrameSize, v)),
    RW_OPTION("compressbits", number(m.opts.compressBits, v)),
    RW_OPTION("protocol", protocol(m.opts, v)),
    RW_OPTION("minimumprotocol", minimumProtocol(m.opts, v)),
    RW_OPTION("blockenforced", blockEnforced(m.opts, v)),
    RW_OPTION("clientencryption", flag(m.opts.clientEncryption, v)),
    RW_OPTION("maxmessagesize", number(m.opts.maxMessageSize, v)),
    RW_OPTION("maxmessagerate", number(m.opts.maxMessageRate, v)),
    RW_OPTION("maxmessagerateperiod", number(m.opts.maxMessageRatePeriod, v)),
    RW_OPTION("maxmessagesizedebug", flag(m.opts.maxMessageSizeDebug, v)),
    RW_OPTION("maxmessageratedebug", flag(m.opts.maxMessageRateDebug, v)),
    RW_OPTION("serverencryption", serverEncryption(m.opts, v)),
    // Only the first log file is taken; a second name goes on to the base as unknown.
    RW_OPTION("logfile", !m.logFile && (m.logFile = std::make_unique<CommRWLogFile>(v))),
    RW_OPTION("forceclientdisconnect", flag(m.forceClientDisconnect, v)),
    RW_OPTION("allowclientdisconnect", flag(m.allowClientDisconnect, v)),
    RW_OPTION("tcpconnect", number(m.opts.tcpConnect, v)),
};

#undef RW_OPTION

// CommRWThreadManagerBase

CommRWThreadManagerBase::CommRWThreadManagerBase(CommRoutingTable& table, bool muxEnabled_)
    : CommThreadManager(table, 0), muxEnabled(muxEnabled_)
{
}

CommRWThreadManagerBase::~CommRWThreadManagerBase()
{
    PLock lock(cs);
    connectThread.reset();
    acceptThreads.clear();
    logFile.reset();
}

void CommRWThreadManagerBase::setOption(const char* name, const char* value)
{
    for (const _OptionRow& option : _optionRows) {
        if (strcmp(option.name, name) == 0 && option.apply(*this, value))
            return;
    }
    CommThreadManager::setOption(name, value);
}

int CommRWThreadManagerBase::readOptions(const PIniFile& ini)
{
    if (const _PIniSections::Section* section = ini.getSection(shortName.c_str())) {
        if (const char* priority = section->getValue("acceptthreadpriority")) {
            PLock lock(cs);
            acceptThreadPriority.assign(priority);
        }
        if (const char* priority = section->getValue("connectthreadpriority")) {
            PLock lock(cs);
            connectThreadPriority.assign(priority);
        }
        opts.maxNumberOfConnections = section->getIntValue("maxnumberofconnections", 0);
    }
    return CommThreadManager::readOptions(ini);
}

void CommRWThreadManagerBase::start()
{
    PLock lock(cs);
    PASSERT(!started);
    if (connectThread)
        connectThread->start();
    for (std::unique_ptr<_CommRWAcceptThread>& thread : acceptThreads)
        thread->start();
    started = true;
}

void CommRWThreadManagerBase::connect(_CommPhysicalConnection& conn)
{
    if (!connectThread)
        throw PError("Thread manager does not support connection");
    connectThread->queue.push(&conn);
}

void CommRWThreadManagerBase::forceDisconnect(_CommPhysicalConnection& conn)
{
    PLock lock(cs);
    const int n = conn.thread;
    if (n < 0 || static_cast<size_t>(n) >= threads.size() || !threads[n].thread)
        return;
    static_cast<_CommRWThreadBase&>(*threads[n].thread).pushForceDisconnect(conn.slot, conn.channelId);
}

const char* CommRWThreadManagerBase::getName()
{
    return "CommRWThreadManagerBase";
}

void CommRWThreadManagerBase::getStatistics(CommMsgBody& body)
{
    PLock lock(cs);
    for (std::unique_ptr<_CommRWAcceptThread>& thread : acceptThreads)
        thread->getStatistics(body);
    body.composeBYTE(4).composeString(PString("Connections(").append(shortName).append(")").c_str());
    body.composeUINT32(static_cast<uint32_t>(connectionCount()));
}

void CommRWThreadManagerBase::shutdown()
{
    PLock lock(cs);
    if (connectThread)
        connectThread->queue.shutdown();
    for (std::unique_ptr<_CommRWAcceptThread>& thread : acceptThreads)
        thread->stop();
    CommThreadManager::shutdown();
}

bool CommRWThreadManagerBase::isTerminated()
{
    PLock lock(cs);
    if (!CommThreadManager::isTerminated())
        return false;
    if (connectThread && !connectThread->isFinished())
        return false;
    for (const std::unique_ptr<_CommRWAcceptThread>& thread : acceptThreads) {
        if (!thread->isFinished())
            return false;
    }
    return true;
}

void CommRWThreadManagerBase::pushSocket(const _CommRWNewSocket& record)
{
    PLock lock(cs);
    int i = findThreadWithFreeSlot();
    if (i >= 0) {
        static_cast<_CommRWThreadBase&>(*threads[i].thread).pushSocket(record);
        --threads[i].slotsLeft;
        PLog("Socket pushed to existing thread #%d; --slotsLeft=%d", i, static_cast<int>(threads[i].slotsLeft));
        return;
    }
    i = allocThreadIndex();
    std::unique_ptr<_CommManageableThread> created(createThread(i));
    auto& thread = static_cast<_CommRWThreadBase&>(*created);
    const int slots = thread.getMaxSlots();
    // Started before it enters the table: a thread that could not start never holds a number.
    thread.start();
    threads[i].thread = std::move(created);
    threads[i].maxSlots = threads[i].slotsLeft = static_cast<uint32_t>(slots);
    PLog("Started RW thread #%d", i);
    thread.pushSocket(record);
    --threads[i].slotsLeft;
    PLog("Socket pushed to thread #%d", i);
}

int32_t CommRWThreadManagerBase::connectionCount()
{
    PLock lock(cs);
    int32_t count = 0;
    for (const _ThreadEntry& entry : threads)
        count += static_cast<int32_t>(entry.maxSlots - entry.slotsLeft);
    return count;
}

void CommRWThreadManagerBase::_acceptCancel()
{
    PLock lock(cs);
    PLog("%s acceptCancel() - acceptState=%s", getName(), acceptCancelled ? "true" : "false");
    if (acceptCancelled)
        return;
    for (std::unique_ptr<_CommRWAcceptThread>& thread : acceptThreads)
        thread->stop();
    acceptCancelled = true;
}

bool CommRWThreadManagerBase::_acceptReinstate()
{
    PLock lock(cs);
    PLog("%s acceptReinstate() - acceptState=%s", getName(), acceptCancelled ? "true" : "false");
    if (!acceptCancelled)
        return true;
    for (size_t i = 0; i < _listenCount() && i < acceptThreads.size(); ++i) {
        if (!acceptThreads[i]->isFinished()) {
            PLog("%s acceptReinstate() - thread not terminated", getName());
            return false;
        }
    }
    acceptThreads.clear();
    // Before start() the new threads wait for it, which starts every accept thread.
    for (size_t i = 0; i < _listenCount(); ++i) {
        acceptThreads.push_back(_makeAcceptThread(i));
        if (started)
            acceptThreads.back()->start();
    }
    acceptCancelled = false;
    return true;
}

void CommRWThreadManagerBase::_addAcceptThread(std::unique_ptr<_CommRWAcceptThread> thread)
{
    acceptThreads.push_back(std::move(thread));
}

// CommRWThreadManagerBaseIP

void CommRWThreadManagerBaseIP::listenPort(int port)
{
    PLock lock(cs);
    _addAcceptThread(std::make_unique<_CommRWAcceptThreadIP>(*this, port));
    ports.push_back(port);
}

std::unique_ptr<_CommRWAcceptThread> CommRWThreadManagerBaseIP::_makeAcceptThread(size_t index)
{
    return std::make_unique<_CommRWAcceptThreadIP>(*this, ports[index]);
}

const char* CommRWThreadManagerBaseIP::getName()
{
    return "CommRWThreadManagerBaseIP";
}

int CommRWThreadManagerBaseIP::boundPort(size_t index)
{
    PLock lock(cs);
    if (index >= acceptThreads.size())
        return -1;
    return static_cast<_CommRWAcceptThreadIP&>(*acceptThreads[index]).boundPort();
}

// CommRWThreadManager

CommRWThreadManager::CommRWThreadManager(CommRoutingTable& table, bool muxEnabled_)
    : CommRWThreadManagerBaseIP(table, muxEnabled_)
{
    connectThread = std::make_unique<_CommRWConnectThreadIP>(*this);
}

void CommRWThreadManager::setName(const char* name)
{
    CommThreadManager::setName(name);
    fullName.assign("CommRWThreadManager:").append(name);
}

bool CommRWThreadManager::isMyAddress(const char* address)
{
    return commTcp0Scheme.isMyAddress(address);
}

void CommRWThreadManager::parseAddress(PString& host, int& port, const char* address)
{
    commTcp0Scheme.parseAddress(host, port, address);
}

void CommRWThreadManager::composeAddress(PString& address, const char* host, int port)
{
    commTcp0Scheme.composeAddress(address, host, port);
}

const char* CommRWThreadManager::getName()
{
    return fullName.isEmpty() ? "CommRWThreadManager" : fullName.c_str();
}

void CommRWThreadManager::getStatistics(CommMsgBody& body)
{
    PLock lock(cs);
    CommRWThreadManagerBase::getStatistics(body);
    auto entry = [&](const char* name, uint32_t& value) {
        body.composeBYTE(4).composeString(PString(name).append(shortName).append(")").c_str());
        body.composeUINT32(value);
        value = 0;
    };
    if (gatherStatistic != 0) {
        entry("Max queue size(", maxQueueSize);
        entry("Max time in queue (", maxTimeInQueue);
    }
    if (gatherStatistic >= 2) {
        entry("Max slot queue (", maxSlotQueue);
        entry("Max time in slot queue (", maxTimeInSlotQueue);
    }
}

_CommManageableThread* CommRWThreadManager::createThread(int threadNumber)
{
    return new _CommRWPlainThread(*this, threadNumber, muxEnabled);
}

// CommRWThreadManagerUnix

CommRWThreadManagerUnix::CommRWThreadManagerUnix(CommRoutingTable& table, bool muxEnabled_)
    : CommRWThreadManagerBase(table, muxEnabled_)
{
    connectThread = std::make_unique<_CommRWConnectThreadUnix>(*this);
}

void CommRWThreadManagerUnix::listenPath(const char* path)
{
    PLock lock(cs);
    _addAcceptThread(std::make_unique<_CommRWAcceptThreadUnix>(*this, path));
    paths.emplace_back(path);
}

std::unique_ptr<_CommRWAcceptThread> CommRWThreadManagerUnix::_makeAcceptThread(size_t index)
{
    return std::make_unique<_CommRWAcceptThreadUnix>(*this, paths[index].c_str());
}

bool CommRWThreadManagerUnix::isMyAddress(const char* address)
{
    return commUnixScheme.isMyAddress(address);
}

void CommRWThreadManagerUnix::parseAddress(PString& host, int& port, const char* address)
{
    commUnixScheme.parseAddress(host, address);
    port = 0;
}

void CommRWThreadManagerUnix::composeAddress(PString& address, const char* host, int)
{
    commUnixScheme.composeAddress(address, host);
}

const char* CommRWThreadManagerUnix::getName()
{
    return "CommRWThreadManagerUnix";
}

_CommManageableThread* CommRWThreadManagerUnix::createThread(int threadNumber)
{
    return new _CommRWPlainThread(*this, threadNumber, muxEnabled);
}
