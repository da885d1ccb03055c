#include "rovazuz2a/commthreadmanager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>

#include <unistd.h>

#include "plib/pcriticalsection.h"
#include "plib/perror.h"
#include "plib/pinifile.h"
#include "plib/plog.h"
#include "plib/ptime.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commrtable.h"

// _CommManageableThread

uint32_t _CommManageableThread::printCounters(int threadNumber, uint32_t&, uint32_t&, uint32_t&, uint32_t&)
{
    // This platform gives no per-thread CPU times (they read as 0), and PThread no numeric id.
    const uint64_t userTime = 0;
    const uint64_t kernelTime = 0;
    const int numericId = 0;
    uint32_t result = 0;
    if (prevUserTime == noReading || prevKernelTime == noReading) {
        PLog("Thread #%d (%d) initial values -- kernel = %u-%u,  user = %u-%u", threadNumber, numericId, 0u, 0u, 0u,
             0u);
    }
    else {
        const uint64_t kernel = kernelTime - prevKernelTime;
        const uint64_t user = userTime - prevUserTime;
        PLog("Thread #%d (%d) -- kernel=%u-%u, user=%u-%u, routingTable=%u, afterLock=%u, aReset=%u, mReset=%u, "
             "sEvent=%u, contentions=%u ",
             threadNumber, numericId, static_cast<uint32_t>(kernel >> 32), static_cast<uint32_t>(kernel),
             static_cast<uint32_t>(user >> 32), static_cast<uint32_t>(user), routingTableTime.load(),
             afterLockTime.load(), 0u, 0u, 0u, 0u);
        result = (static_cast<uint32_t>(user) + static_cast<uint32_t>(kernel)) / 10000;
    }
    prevUserTime = userTime;
    prevKernelTime = kernelTime;
    routingTableTime = 0;
    afterLockTime = 0;
    return result;
}

void _CommManageableThread::requestDump()
{
    if (hasExited()) {
        dump();
        return;
    }
    CommMsgBody body;
    body.composeINT32(serviceRequestDump);
    _CommMsg msg(_COMM_MSGTYPE_SERVICEREQUEST, 15, body);
    queue.push(msg);
}

void _CommManageableThread::dump()
{
    PLog("Dump=== size of queue = %d", static_cast<int>(queue.size()));
}

void _CommManageableThread::markExited(bool dropConnections_)
{
    dropConnections = dropConnections_;
    exited = true;
}

void _CommManageableThread::runWithLastHope(const char* prefix, bool exitOnFatalError,
                                            const std::function<void()>& loop)
{
    try {
        loop();
        return;
    }
    catch (const PFatalError& err) {
        PLogAndEcho("%slast hope catch: %s", prefix, err.message());
        if (exitOnFatalError)
            _exit(1);
    }
    catch (const PError& err) {
        PLogAndEcho("%slast hope catch: %s", prefix, err.message());
    }
    catch (const std::exception& err) {
        PLogAndEcho("%slast hope STD exception catch: %s", prefix, err.what());
    }
    catch (...) {
        PLogAndEcho("%slast hope ... catch", prefix);
    }
    markExited(true);
}

void _CommManageableThread::runStreamWithLastHope(const char* owner, const bool& exitOnFatalError,
                                                  bool dropConnections_, const std::function<void()>& work,
                                                  const std::function<void()>& reportEnd)
{
    try {
        work();
        return;
    }
    catch (const PFatalError& err) {
        PLog("Last hope catch in %s stream: %s", owner, err.message());
        if (exitOnFatalError)
            _exit(1);
        markExited(dropConnections_);
    }
    catch (const PError& err) {
        PLog("Last hope catch in %s stream: %s", owner, err.message());
    }
    catch (const std::exception& err) {
        PLog("Last hope catch in %s stream: %s", owner, err.what());
    }
    try {
        reportEnd();
    }
    catch (const PError& err) {
        PLog("Last hope catch in %s stream: %s", owner, err.message());
    }
}

void _CommManageableThread::queueNewLink(uint16_t newLinkSlot, const void* record, size_t size)
{
    CommMsgBody body;
    memcpy(body._append(size), record, size);
    _CommMsg msg(0, 6, body);
    msg.slot = newLinkSlot;
    queue.push(msg);
}

void _CommManageableThread::queueSlotDisconnect(uint16_t newLinkSlot, int slot, uint32_t channelId)
{
    PASSERT(slot != newLinkSlot);
    _CommMsg msg(0, 15);
    msg.slot = static_cast<uint16_t>(slot);
    msg.channelId = channelId;
    queue.push(msg);
}

void _CommManageableThread::addRoutingTableTimes(uint32_t total, uint32_t afterLock)
{
    routingTableTime.fetch_add(total, std::memory_order_relaxed);
    afterLockTime.fetch_add(afterLock, std::memory_order_relaxed);
}

// CommThreadManager

CommThreadManager::CommThreadManager(CommRoutingTable& table, int flags_)
    : flags(static_cast<uint8_t>(flags_)), routingTable(table), cs(table.getTableLock()),
      lastChannelId(currentTimeSec())
{
    routingTable.registerManager(this);
}

CommThreadManager::~CommThreadManager()
{
    PLock lock(cs);
    threads.clear();
    routingTable.unregisterManager(this);
}

void CommThreadManager::setName(const char* name)
{
    fullName.assign("CommThreadManager:").append(name);
    shortName.assign(name);
}

struct CommThreadManager::_OptionRow
{
    const char* name;
    void (*apply)(CommThreadManager& manager, int value);
};

const CommThreadManager::_OptionRow CommThreadManager::_optionRows[] = {
    {"exitonfatalerror", [](CommThreadManager& m, int v) { m.exitOnFatalError = v != 0; }},
    {"maxconnectionsperthread", [](CommThreadManager& m, int v) { m.maxConnectionsPerThread = v; }},
    {"gatherstatistic", [](CommThreadManager& m, int v) { m.gatherStatistic = v; }},
};

void CommThreadManager::setOption(const char* name, const char* value)
{
    for (const _OptionRow& option : _optionRows) {
        if (strcmp(option.name, name) == 0) {
            option.apply(*this, atoi(value));
            return;
        }
    }
    PLog("CommThreadManager: Unknown option '%s' - ignored", name);
}

int CommThreadManager::readOptions(const PIniFile& ini)
{
    const _PIniSections::Section* section = ini.getSection(shortName.c_str());
    if (!section)
        return 0;
    const char* gather = section->getValue("gatherstatistic");
    setOption("gatherstatistic", gather ? gather : "");
    if (const char* priority = section->getValue("basethreadpriority")) {
        PLock lock(cs);
        baseThreadPriority.assign(priority);
    }
    return 0;
}

void CommThreadManager::listenPort(int)
{
}

void CommThreadManager::listenPath(const char*)
{
}

void CommThreadManager::acceptCancel()
{
    PASSERT(false);
}

bool CommThreadManager::acceptReinstate()
{
    PASSERT(false);
    return false;
}

void CommThreadManager::dump()
{
    PLock lock(cs);
    PLog("Dump=== '%s' Number of threads = %d", getName(), static_cast<int>(threads.size()));
    for (size_t i = 0; i < threads.size(); ++i) {
        const _ThreadEntry& entry = threads[i];
        PLog("Dump=== Thread %d, maxSlots=%d,slotLeft=%d, thread=%p", static_cast<int>(i),
             static_cast<int>(entry.maxSlots), static_cast<int>(entry.slotsLeft),
             static_cast<void*>(entry.thread.get()));
        if (entry.thread)
            entry.thread->requestDump();
    }
}

void CommThreadManager::start()
{
}

void CommThreadManager::deliverMessage(_CommPhysicalConnection&, _CommMsg&)
{
    PASSERT(false);
}

void CommThreadManager::deliverMessageLocked(_CommPhysicalConnection&, _CommMsg&)
{
    PASSERT(false);
}

bool CommThreadManager::isMyAddress(const char*)
{
    return false;
}

void CommThreadManager::parseAddress(PString&, int&, const char*)
{
    PASSERT(false);
}

void CommThreadManager::composeAddress(PString&, const char*, int)
{
    PASSERT(false);
}

void CommThreadManager::connect(_CommPhysicalConnection&)
{
    PASSERT(false);
}

const char* CommThreadManager::getName()
{
    return fullName.isEmpty() ? "CommThreadManager" : fullName.c_str();
}

void CommThreadManager::getStatistics(CommMsgBody&)
{
}

void CommThreadManager::shutdown()
{
    PLock lock(cs);
    for (_ThreadEntry& entry : threads) {
        if (entry.thread)
            entry.thread->queue.shutdown();
    }
}

bool CommThreadManager::isTerminated()
{
    PLock lock(cs);
    for (const _ThreadEntry& entry : threads) {
        if (entry.thread && !entry.thread->isFinished())
            return false;
    }
    return true;
}

uint32_t CommThreadManager::printPerformanceCounters()
{
    PLock lock(cs);
    uint32_t result = 0;
    for (size_t i = 0; i < threads.size(); ++i) {
        _ThreadEntry& entry = threads[i];
        if (!entry.thread || entry.thread->hasExited())
            continue;
        uint32_t queueSize = 0, timeInQueue = 0, slotQueue = 0, timeInSlotQueue = 0;
        const uint32_t cpu =
            entry.thread->printCounters(static_cast<int>(i), queueSize, timeInQueue, slotQueue, timeInSlotQueue);
        maxQueueSize = std::max(maxQueueSize, queueSize);
        maxTimeInQueue = std::max(maxTimeInQueue, timeInQueue);
        maxSlotQueue = std::max(maxSlotQueue, slotQueue);
        maxTimeInSlotQueue = std::max(maxTimeInSlotQueue, timeInSlotQueue);
        result = std::max(result, cpu);
    }
    return result;
}

uint32_t CommThreadManager::nextChannelId()
{
    PLock lock(cs);
    // 0 is never handed out after a wrap.
    lastChannelId = lastChannelId == 0xFFFFFFFF ? 1 : lastChannelId + 1;
    return lastChannelId;
}

void CommThreadManager::postMessage(_CommPhysicalConnection& conn, _CommMsg& msg)
{
    _post(conn, msg, false, nullptr);
}

void CommThreadManager::postMessageLocked(_CommPhysicalConnection& conn, _CommMsg& msg)
{
    _post(conn, msg, true, nullptr);
}

void CommThreadManager::postMessageTimed(_CommPhysicalConnection& conn, _CommMsg& msg, uint32_t* stamps)
{
    _post(conn, msg, false, stamps);
}

void CommThreadManager::postMessageLockedTimed(_CommPhysicalConnection& conn, _CommMsg& msg, uint32_t* stamps)
{
    _post(conn, msg, true, stamps);
}

void CommThreadManager::_post(_CommPhysicalConnection& conn, _CommMsg& msg, bool locked, uint32_t* stamps)
{
    if (stamps)
        stamps[0] = getSystemTicksMs();
    if ((flags & flagPrivateBodies) && (msg.flags & _CommMsg::flagIdPatch)) {
        // The shared message stays with the caller; its receiver gets the copy.
        _CommMsg copy;
        makePrivateBody(copy, msg);
        _post(conn, copy, locked, stamps);
        return;
    }
    msg.slot = static_cast<uint16_t>(conn.slot);
    msg.channelId = conn.channelId;
    if (flags & flagOwnDelivery) {
        if (locked)
            deliverMessageLocked(conn, msg);
        else
            deliverMessage(conn, msg);
        return;
    }
    if (locked) {
        _pushToThread(conn, msg, stamps);
        return;
    }
    PLock lock(cs);
    _pushToThread(conn, msg, stamps);
}

void CommThreadManager::_pushToThread(_CommPhysicalConnection& conn, _CommMsg& msg, uint32_t* stamps)
{
    const int n = conn.thread;
    // A connection not (or no longer) placed in a thread is treated like one whose thread is gone.
    if (n < 0 || static_cast<size_t>(n) >= threads.size() || !threads[n].thread) {
        PLog("CommRoutingTable: Thread #%d is already deleted - msg ignored", n);
        return;
    }
    _CommManageableThread& thread = *threads[n].thread;
    if (!stamps) {
        thread.queue.push(msg);
        return;
    }
    stamps[1] = getSystemTicksMs();
    thread.queue.pushTimed(msg, stamps + 2);
}

void CommThreadManager::makePrivateBody(_CommMsg& copy, const _CommMsg& shared)
{
    PASSERT(shared.flags & _CommMsg::flagIdPatch);
    const size_t size = shared.body._size();
    PASSERT(size >= 8);
    CommMsgBody body;
    body.composeUINT32(shared.recvId).composeUINT32(shared.sendId);
    body._composeFixedBlock(shared.body._readPtr() + 8, size - 8);
    copy.initWithBody(shared.type, shared.priority, body);
    copy.flags = shared.flags & ~_CommMsg::flagIdPatch;
    copy.extFlags = shared.extFlags;
    copy.mux = shared.mux;
    copy.muxChannelId = shared.muxChannelId;
    copy.slot = shared.slot;
    copy.channelId = shared.channelId;
    copy.recvId = shared.recvId;
    copy.sendId = shared.sendId;
}

void CommThreadManager::addRoutingTableTimes(_CommPhysicalConnection& conn, int total, int afterLock)
{
    const int n = conn.thread;
    if (n < 0 || static_cast<size_t>(n) >= threads.size())
        return;
    _CommManageableThread* thread = threads[n].thread.get();
    if (thread && !thread->hasExited())
        thread->addRoutingTableTimes(static_cast<uint32_t>(total), static_cast<uint32_t>(afterLock));
}

int CommThreadManager::findThreadWithFreeSlot()
{
    for (size_t i = 0; i < threads.size(); ++i) {
        _ThreadEntry& entry = threads[i];
        if (!entry.thread || !entry.thread->hasExited() || !entry.thread->isFinished())
            continue;
        if (entry.thread->mustDropConnections())
            routingTable.dropThreadConnections(*this, static_cast<int>(i));
        entry.thread.reset();
    }
    for (size_t i = 0; i < threads.size(); ++i) {
        const _ThreadEntry& entry = threads[i];
        if (entry.thread && !entry.thread->hasExited() && _hasRoom(entry))
            return static_cast<int>(i);
    }
    return -1;
}

bool CommThreadManager::_hasRoom(const _ThreadEntry& entry) const
{
    // A free slot is needed whatever maxconnectionsperthread says.
    if (entry.slotsLeft == 0)
        return false;
    if (maxConnectionsPerThread == 0)
        return true;
    const int64_t used = static_cast<int64_t>(entry.maxSlots) - entry.slotsLeft;
    return used < maxConnectionsPerThread;
}

bool CommThreadManager::_freeSlot(int threadNumber)
{
    PLock lock(cs);
    _ThreadEntry& entry = threads[threadNumber];
    PASSERT(entry.thread && entry.slotsLeft < entry.maxSlots);
    if (++entry.slotsLeft < entry.maxSlots)
        return false;
    entry.thread->markExited(false);
    return true;
}

int CommThreadManager::allocThreadIndex()
{
    for (size_t i = 0; i < threads.size(); ++i) {
        if (!threads[i].thread)
            return static_cast<int>(i);
    }
    threads.emplace_back();
    return static_cast<int>(threads.size() - 1);
}
