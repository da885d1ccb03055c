#include "rovazuz2a/_commtmlm.h"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/pnamedeventset.h"
#include "plib/ppoll.h"
#include "plib/pposix.h"
#include "plib/ptime.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commrtable.h"

namespace
{
const uint16_t newPointSlot = 0xFFFF;
const uint32_t tickMs = 1000;
const uint32_t trafficLineMs = 60000;
const uint32_t quietTimeInQueue = 32;

uint32_t average(uint32_t sum, uint32_t count)
{
    return count ? sum / count : 0;
}
}

// _CommLMAcceptThread

_CommLMAcceptThread::_CommLMAcceptThread(CommLMThreadManager& manager_, const PString& name_)
    : manager(manager_), name(name_)
{
    createVizu(stopReadFd, stopWriteFd);
}

_CommLMAcceptThread::~_CommLMAcceptThread()
{
    close(stopReadFd);
    close(stopWriteFd);
}

void _CommLMAcceptThread::stop()
{
    if (stopFlag.exchange(true))
        return;
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = write(stopWriteFd, &byte, 1);
    acceptPoint.forceDisconnectSharedMem();
}

void _CommLMAcceptThread::run()
{
    PLog("CommLMAcceptThread: create accepting communication point (%s)", name.c_str());
    try {
        acceptPoint.createAccept(name.c_str());
        for (;;) {
            pollfd fds[2] = {{stopReadFd, POLLIN, 0}, {acceptPoint.getReadHandle(), POLLIN, 0}};
            // Without an accept point only the stop can end the wait.
            const int rc = pollRestarting(fds, fds[1].fd > 0 ? 2 : 1, -1);
            if (stopFlag)
                break;
            PASSERT(rc > 0);
            acceptPoint.resetReadEvent();
            char peerName[_CommLMPoint::nameSize];
            while (acceptPoint.acceptMessage(peerName, sizeof peerName) > 0) {
                PString address;
                manager.composeAddress(address, peerName, 0);
                PLog("Incoming connection from '%s'", address.c_str());
                _CommLMPoint point;
                point.setName(peerName);
                point.accepted = true;
                point.conn = manager.getRoutingTable().createIncomingPhysConn(address.c_str(), &manager);
                manager.pushPoint(point);
            }
        }
        PLog("CommLMAccept shutdown %s", acceptPoint.getName().c_str());
    } catch (const PError& err) {
        PLog("CommLMAcceptThread exception: %s", err.message());
    }
    acceptPoint.forceDisconnectSharedMem();
    ended = true;
}

// _CommLMConnectThread

void _CommLMConnectThread::run()
{
    try {
        for (;;) {
            _CommPhysicalConnection* conn = nullptr;
            const int rc = queue.wait(conn, -1);
            if (rc == 1) {
                PLog("CommLMConnect shutdown");
                return;
            }
            PASSERT(rc == 0);
            try {
                PString host;
                int port = 0;
                manager.parseAddress(host, port, conn->address.c_str());
                _CommLMPoint point;
                point.setName(CommLMThreadManager::acceptPointName(port).c_str());
                point.accepted = false;
                point.conn = conn;
                manager.pushPoint(point);
            } catch (const PError& err) {
                PLog("LMConnect to '%s' failed: %s", conn->address.c_str(), err.message());
                manager.getRoutingTable().physicalConnFailure(conn, 1, 0);
            }
        }
    } catch (const PError& err) {
        PLog("LMConnectThread exception: %s", err.message());
    }
}

// _CommLMThreadBase

_CommLMThreadBase::_CommLMThreadBase(CommLMThreadManager& manager_, int threadNumber_, bool muxEnabled_)
    : manager(manager_), threadNumber(threadNumber_), muxEnabled(muxEnabled_),
      slots(std::make_unique<_Slot[]>(slotCount))
{
}

_CommLMThreadBase::~_CommLMThreadBase() = default;

void _CommLMThreadBase::queuePoint(const _CommLMPoint& point)
{
    queueNewLink(newPointSlot, &point, sizeof point);
}

void _CommLMThreadBase::queueDisconnect(int slot, uint32_t channelId)
{
    queueSlotDisconnect(newPointSlot, slot, channelId);
}

void _CommLMThreadBase::run()
{
    const PString prefix = formatString("CommLMThread[ %d ] ", threadNumber);
    runWithLastHope(prefix.c_str(), manager.getExitOnFatalError(), [this] { _loop(); });
    // Leaving closes every loop still open, so the peers see it at once.
    for (int s = 0; s < slotCount; ++s)
        slots[s].loop.forceDisconnectSharedMem();
    waitSet.reset();
    if (!hasExited())
        markExited(true);
}

void _CommLMThreadBase::_loop()
{
    waitSet = std::make_unique<PNamedEventSet>(1 + 2 * slotCount);
    _clearCounters();
    countersCleared = true;
    for (int s = 0; s < slotCount; ++s) {
        slots[s].loop.setStatLog(manager.getLogFile());
        slots[s].loop.setSlotNumber(s);
        slots[s].loop.setMuxEnabled(muxEnabled);
    }
    lastTick = getSystemTicksMs();
    while (_pass()) {
    }
}

bool _CommLMThreadBase::_pass()
{
    const uint32_t now = getSystemTicksMs();
    if (now - lastTick >= tickMs) {
        if (manager.getGatherStatistic() != 0) {
            _statisticsTick();
            countersCleared = false;
        }
        else if (!countersCleared) {
            _clearCounters();
            countersCleared = true;
        }
        lastTick = now;
    }
    const uint64_t queued = queue.size();
    if (manager.getGatherStatistic())
        longestQueue = std::max(longestQueue, static_cast<uint32_t>(std::min<uint64_t>(queued, UINT32_MAX)));
    if (queued == 0)
        return _waitAndServe(now - lastTick);
    return _serveQueue();
}

bool _CommLMThreadBase::_waitAndServe(uint32_t sinceTick)
{
    int handles[1 + 2 * slotCount];
    int owners[1 + 2 * slotCount]; // slot of each handle after the first
    int count = 0;
    handles[count++] = queue.getSocket();
    const int start = firstWaitSlot;
    for (int i = 0; i < slotCount; ++i) {
        const int s = (start + i) % slotCount;
        if (!slots[s].active)
            continue;
        owners[count] = s;
        handles[count++] = slots[s].loop.getReadHandle();
        owners[count] = s;
        handles[count++] = slots[s].loop.getWriteHandle();
    }
    firstWaitSlot = (start + 1) % slotCount;

    const uint32_t before = getSystemTicksMs();
    const int ready = waitSet->wait(count, handles, static_cast<int>(tickMs - std::min(sinceTick, tickMs)));
    if (manager.getGatherStatistic())
        timeInWait += getSystemTicksMs() - before;
    if (ready == -2)
        return true;
    if (ready < 0)
        throw PError("Multiple wWait failed");
    if (ready == 0)
        return _serveQueue();

    const int s = owners[ready];
    const bool read = ready % 2 == 1;
    const uint32_t started = getSystemTicksMs();
    bool goOn = true;
    if (read)
        goOn = _serveRead(s);
    else
        _serveWrite(s);
    const uint32_t spent = getSystemTicksMs() - started;
    (read ? readTime : writeTime) += spent;
    if (manager.getGatherStatistic() >= 3)
        slots[s].time += spent;
    return goOn;
}

bool _CommLMThreadBase::_serveRead(int s)
{
    _Slot& slot = slots[s];
    try {
        slot.loop.resetReadEvent();
        for (;;) {
            _CommMsg msg;
            const int rc = slot.loop.getMessage(msg);
            if (rc == 0)
                return true;
            if (rc < 0)
                return !_closeSlot(s, "Peer close connection");
            manager.getRoutingTable().routeIncomingMessage(slot.point.conn, msg.mux, msg.muxChannelId, msg);
        }
    } catch (const PError& err) {
        PLog("CommLMThread[ %d ] exception/3 in slot #%d: %s", threadNumber, s, err.message());
        return !_closeSlot(s, err.message());
    }
}

void _CommLMThreadBase::_serveWrite(int s)
{
    _Slot& slot = slots[s];
    try {
        slot.loop.resetWriteEvent();
        slot.loop.peerReadData();
    } catch (const PError& err) {
        PLog("CommLMThread[ %d ] exception/3 in slot #%d: %s", threadNumber, s, err.message());
        _closeSlot(s, err.message());
    }
}

bool _CommLMThreadBase::_serveQueue()
{
    _CommMsg msg;
    uint32_t waited = 0;
    if (!queue.popWithWait(msg, waited)) {
        _CommMsg none;
        if (queue.waitPop(none, 0) == 1) {
            PLog("CommLMThread[ %d ] shutdown - exiting", threadNumber);
            return false;
        }
        return true;
    }
    if (manager.getGatherStatistic())
        longestQueueWait = std::max(longestQueueWait, waited);
    const uint32_t started = getSystemTicksMs();
    bool goOn = true;
    if (msg.type == 0 && msg.slot == newPointSlot)
        goOn = _placePoint(msg);
    else if (msg.type == 0) {
        if (_slotIsCurrent(msg, "CommLMThread[ %d ]: forceDisconnect obsolete channelId=%08X - ignored",
                           "CommLMThread[ %d ]: forceDisconnect slot=%d greater than maxActiveSlots=%d - ignored"))
            goOn = !_closeSlot(msg.slot, "Disconnect received");
    }
    else if (msg.type == _COMM_MSGTYPE_SERVICEREQUEST)
        _serviceRequest(msg);
    else if (_slotIsCurrent(msg, "CommLMThread[ %d ]: message to obsolete channelId=%08X - ignored",
                            "CommLMThread[ %d ]: message slot=%d greater than maxActiveSlots=%d - ignored")) {
        const int s = msg.slot;
        try {
            slots[s].loop.pushMessage(msg);
        } catch (const PError& err) {
            PLog("CommLMThread[ %d ] exception/3 in slot #%d: %s", threadNumber, s, err.message());
            goOn = !_closeSlot(s, err.message());
        }
        if (manager.getGatherStatistic() >= 3)
            slots[s].time += getSystemTicksMs() - started;
    }
    writeTime += getSystemTicksMs() - started;
    return goOn;
}

bool _CommLMThreadBase::_slotIsCurrent(const _CommMsg& msg, const char* obsoleteFormat, const char* beyondFormat)
{
    if (msg.slot < slotCount && msg.channelId != slots[msg.slot].channelId) {
        PLog(obsoleteFormat, threadNumber, msg.channelId);
        return false;
    }
    if (msg.slot >= maxActiveSlots) {
        PLog(beyondFormat, threadNumber, static_cast<int>(msg.slot), maxActiveSlots);
        return false;
    }
    return true;
}

void _CommLMThreadBase::_serviceRequest(_CommMsg& msg)
{
    CommMsgParser parser(msg.body);
    int32_t id = 0;
    parser.parseINT32(id);
    if (id == serviceRequestDump) {
        dump();
        return;
    }
    if (!_slotIsCurrent(msg, "CommLMThread[ %d ]: _COMM_MSGTYPE_SERVICEREQUEST obsolete channelId=%08X - ignored",
                        "CommLMThread[ %d ]: _COMM_MSGTYPE_SERVICEREQUEST slot=%d greater than maxActiveSlots=%d - "
                        "ignored"))
        return;
    if (id != 1 && id != 3)
        PLog("_CommLMThreadBase : Unknown service request ID %X", static_cast<unsigned>(id));
}

bool _CommLMThreadBase::_placePoint(_CommMsg& msg)
{
    _CommLMPoint point;
    PASSERT(msg.body._size() == sizeof point);
    memcpy(&point, msg.body._readPtr(), sizeof point);
    int s = 0;
    while (s < slotCount && slots[s].inUse)
        ++s;
    PASSERT(s < slotCount);
    PLog("CommLMThread[ %d ]: Socket placed to slot #%d", threadNumber, s);
    maxActiveSlots = std::max(maxActiveSlots, s + 1);
    _Slot& slot = slots[s];
    slot.channelId = manager.nextChannelId();
    slot.point = point;
    try {
        if (point.accepted)
            slot.loop.open(point.name);
        else {
            const PString loopName =
                formatString("wyx_%8.8x%8.8x%4.4x%8.8x", static_cast<unsigned>(getpid()),
                             static_cast<uint32_t>(pthread_self()),
                             static_cast<unsigned>(s), getSystemTicksMs());
            slot.loop.create(loopName.c_str());
            CommSharedMemory acceptPoint;
            if (!acceptPoint.connect(point.name, loopName.c_str()))
                throw PError("Unable to connect");
        }
        _clearSlotCounters(slot);
        slot.active = true;
        manager.getRoutingTable().physicalConnConnected(point.conn, threadNumber, s, slot.channelId, 2);
        slot.inUse = true;
    } catch (const PError& err) {
        PLog("CommLMThread[ %d ] exception/2 in slot #%d: %s", threadNumber, s, err.message());
        return !_closeSlot(s, err.message());
    }
    return true;
}

bool _CommLMThreadBase::_closeSlot(int s, const char* reason)
{
    _Slot& slot = slots[s];
    slot.inUse = false;
    PLog("CommLMThread[ %d ]: slot #%d closed: %s", threadNumber, s, reason);
    if (slot.point.conn)
        manager.getRoutingTable().physicalConnDisconnected(slot.point.conn, 0);
    slot.point.conn = nullptr;
    slot.active = false;
    try {
        slot.loop.forceDisconnectSharedMem();
    } catch (const PError& err) {
        PLog("CommLMThread[ %d ] exception/3 in slot #%d: %s", threadNumber, s, err.message());
    }
    slot.channelId = manager.nextChannelId();
    while (maxActiveSlots > 0 && !slots[maxActiveSlots - 1].inUse)
        --maxActiveSlots;
    if (!manager.releaseSlot(threadNumber))
        return false;
    PLog("Exiting CommLMThread[ %d ]", threadNumber);
    return true;
}

void _CommLMThreadBase::_statisticsTick()
{
    ++ticksCounted;
    queueSizeSum += longestQueue;
    queueSizeMax = std::max(queueSizeMax, longestQueue);
    timeInQueueSum += longestQueueWait;
    timeInQueueMax = std::max(timeInQueueMax, longestQueueWait);
    longestQueue = 0;
    longestQueueWait = 0;
    if (manager.getGatherStatistic() < 2)
        return;
    const uint32_t now = getSystemTicksMs();
    for (int s = 0; s < slotCount; ++s) {
        _Slot& slot = slots[s];
        if (!slot.active)
            continue;
        const uint32_t queued = static_cast<uint32_t>(std::min<uint64_t>(slot.loop.getQueueSize(), UINT32_MAX));
        const uint32_t wait = slot.loop.getLastQueueWait();
        slot.queueSum += queued;
        slot.queueMax = std::max(slot.queueMax, queued);
        slot.timeInQueueSum += wait;
        slot.timeInQueueMax = std::max(slot.timeInQueueMax, wait);
        if (slot.trafficStart == 0) {
            slot.trafficStart = now ? now : 1;
            continue;
        }
        if (now - slot.trafficStart > trafficLineMs) {
            slot.loop.statLog("Received packets(bytes) %u(%llu), sent %u(%llu)", slot.loop.getRecvPackets(),
                              static_cast<unsigned long long>(slot.loop.getRecvBytes()), slot.loop.getSentPackets(),
                              static_cast<unsigned long long>(slot.loop.getSentBytes()));
            slot.loop.resetCounters();
            slot.trafficStart = now ? now : 1;
        }
    }
}

void _CommLMThreadBase::_clearCounters()
{
    timeInQueueSum = timeInQueueMax = 0;
    queueSizeSum = queueSizeMax = 0;
    timeInWait = ticksCounted = 0;
    readTime = writeTime = 0;
    longestQueue = longestQueueWait = 0;
}

void _CommLMThreadBase::_clearSlotCounters(_Slot& slot)
{
    slot.queueSum = slot.queueMax = slot.time = 0;
    slot.timeInQueueSum = slot.timeInQueueMax = 0;
    slot.trafficStart = 0;
}

uint32_t _CommLMThreadBase::printCounters(int threadNumber_, uint32_t& maxQueueSize, uint32_t& maxTimeInQueue,
                                          uint32_t& maxSlotQueue, uint32_t& maxTimeInSlotQueue)
{
    const uint32_t cpu =
        _CommManageableThread::printCounters(threadNumber_, maxQueueSize, maxTimeInQueue, maxSlotQueue,
                                             maxTimeInSlotQueue);
    const int32_t gather = manager.getGatherStatistic();
    if (gather == 0)
        return cpu;
    maxQueueSize = queueSizeMax;
    maxTimeInQueue = timeInQueueMax;
    maxSlotQueue = 0;
    maxTimeInSlotQueue = 0;
    const uint32_t now = getSystemTicksMs();
    const uint32_t totalTime = periodStart ? now - periodStart : 0;
    periodStart = now ? now : 1;
    PLog("QueueSize(max)=%u(%u), time in queue(max)=%u(%u), totalTime=%u, timeInWait=%u, readTime=%u, writeTime=%u",
         average(queueSizeSum, ticksCounted), queueSizeMax, average(timeInQueueSum, ticksCounted), timeInQueueMax,
         totalTime, timeInWait, readTime, writeTime);
    const uint32_t ticks = ticksCounted;
    _clearCounters();
    if (gather < 2)
        return cpu;
    for (int s = 0; s < slotCount; ++s) {
        _Slot& slot = slots[s];
        if (slot.inUse) {
            const uint32_t avgQueue = average(slot.queueSum, ticks);
            const uint32_t avgWait = average(slot.timeInQueueSum, ticks);
            maxSlotQueue = std::max(maxSlotQueue, slot.queueMax);
            maxTimeInSlotQueue = std::max(maxTimeInSlotQueue, slot.timeInQueueMax);
            if (gather == 2 && (slot.timeInQueueMax > quietTimeInQueue || avgQueue || slot.queueMax ||
                                avgWait > quietTimeInQueue))
                PLog("   slot %d - queue(max) = %u(%u), time in queue(max) = %u(%u)", s, avgQueue, slot.queueMax,
                     avgWait, slot.timeInQueueMax);
            else if (gather >= 3 && (avgWait > quietTimeInQueue || slot.timeInQueueMax > quietTimeInQueue ||
                                     avgQueue || slot.queueMax || slot.time))
                PLog("   slot %d - queue(max) = %u(%u), time in queue(max) = %u(%u), time = %u", s, avgQueue,
                     slot.queueMax, avgWait, slot.timeInQueueMax, slot.time);
        }
        slot.queueSum = slot.queueMax = slot.time = 0;
        slot.timeInQueueSum = slot.timeInQueueMax = 0;
    }
    return cpu;
}
