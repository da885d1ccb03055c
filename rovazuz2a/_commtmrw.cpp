#include "rovazuz2a/_commtmrw.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>
#include <utility>

#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/psocket.h"
#include "plib/ptime.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commrtable.h"

namespace
{
constexpr uint32_t quietTimeInQueue = 32;

uint32_t average(uint32_t sum, uint32_t count)
{
    return count ? sum / count : 0;
}

// Shuts a socket down both ways and closes it.
void closeSocket(int fd)
{
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

// An accepted socket that is closed unless handed on.
struct AcceptedGuard
{
    explicit AcceptedGuard(int fd_) : fd(fd_) {}
    ~AcceptedGuard()
    {
        if (fd >= 0)
            closeSocket(fd);
    }
    int release() { return std::exchange(fd, -1); }
    int fd;
};

const _CommRWAcceptThread::Texts ipTexts = {
    "CommRWAcceptThreadIP: listen( %d )",
    "RWAcceptThreadIP: number of connections exceeds limit",
    "Incoming connection from '%s'",
    "CommRWAcceptThreadIP: thread shutdown",
    "RWAcceptThreadIP exception: %s",
};

const _CommRWAcceptThread::Texts unixTexts = {
    "_CommRWAcceptThreadUnix: listen( %d )",
    "_CommRWAcceptThreadUnix: number of connections exceeds limit",
    "_CommRWAcceptThreadUnix::Incoming connection from '%s'",
    "_CommRWAcceptThreadUnix: thread shutdown",
    "_CommRWAcceptThreadUnix exception: %s",
};
} // namespace

// _CommRWAcceptThread

_CommRWAcceptThread::_CommRWAcceptThread(CommRWThreadManagerBase& manager_, const Texts& texts_)
    : manager(manager_), texts(texts_)
{
}

_CommRWAcceptThread::~_CommRWAcceptThread() = default;

void _CommRWAcceptThread::stop()
{
    if (!stopFlag.load())
        _stopSocket();
    stopFlag = true;
}

void _CommRWAcceptThread::getStatistics(CommMsgBody& body)
{
    body.composeBYTE(1).composeString(_entryName().c_str()).composeBOOL(hasFinished());
}

void _CommRWAcceptThread::run()
{
    try {
        _serve();
    } catch (const PError& err) {
        PLog(texts.exception, err.message());
    }
    finished = true;
}

void _CommRWAcceptThread::_serve()
{
    const CommRWOptions& options = manager.options();
    PLog(texts.listen, options.listenBacklog);
    _listen(options.listenBacklog);
    CommRoutingTable& table = manager.getRoutingTable();
    for (;;) {
        PAcceptedSocket accepted;
        _accept(accepted);
        AcceptedGuard guard(accepted.sock);
        if (stopFlag.load()) {
            PLog("%s", texts.shutdown);
            return;
        }
        if (options.maxNumberOfConnections != 0 && manager.connectionCount() >= options.maxNumberOfConnections) {
            PLog("%s", texts.overLimit);
            continue;
        }
        _prepare(accepted.sock);
        const PString address = _peerAddress(accepted);
        PLog(texts.incoming, address.c_str());
        _CommRWNewSocket record;
        record.sock = accepted.sock;
        record.addr = accepted.addr;
        record.conn = table.createIncomingPhysConn(address.c_str(), &manager);
        try {
            manager.pushSocket(record);
        } catch (const PError&) {
            // The record would wait for a link that never comes.
            table.physicalConnDisconnected(record.conn, 0);
            throw;
        }
        guard.release();
    }
}

// _CommRWAcceptThreadIP

_CommRWAcceptThreadIP::_CommRWAcceptThreadIP(CommRWThreadManagerBase& manager_, int port_)
    : _CommRWAcceptThread(manager_, ipTexts), port(port_)
{
    socket.bind(port);
}

int _CommRWAcceptThreadIP::boundPort() const
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(socket.getSocket(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return -1;
    return PBaseSocket::portOf(address);
}

void _CommRWAcceptThreadIP::_setBuffers()
{
    const CommRWOptions& options = manager.options();
    if (options.inTcpBufferRcv != -1) {
        PLog("RWAcceptThreadIP: Set TCP recv buffer = %d", options.inTcpBufferRcv);
        if (!socket.setRecvBuffer(options.inTcpBufferRcv))
            PLog("RWAcceptThreadIP: Unable to set TCP recv buffer %d", options.inTcpBufferRcv);
    }
    if (options.inTcpBufferSnd != -1) {
        PLog("RWAcceptThreadIP: Set TCP send buffer = %d", options.inTcpBufferSnd);
        if (!socket.setSendBuffer(options.inTcpBufferSnd))
            PLog("RWAcceptThreadIP: Unable to set TCP send buffer %d", options.inTcpBufferSnd);
    }
}

void _CommRWAcceptThreadIP::_listen(int backlog)
{
    // Accepted sockets take their buffer sizes from the listening one.
    _setBuffers();
    socket.listen(backlog);
}

void _CommRWAcceptThreadIP::_accept(PAcceptedSocket& out)
{
    socket.accept(out);
}

void _CommRWAcceptThreadIP::_prepare(int acceptedSock)
{
    if (manager.options().inTcpNoDelay) {
        PLog("RWAcceptThreadIP: Disabling TCP delay");
        const int on = 1;
        if (setsockopt(acceptedSock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0)
            PLog("RWAcceptThreadIP: Unable to disable TCP delay");
    }
    _setBuffers();
}

PString _CommRWAcceptThreadIP::_entryName() const
{
    return PString().appendInt(port);
}

PString _CommRWAcceptThreadIP::_peerAddress(const PAcceptedSocket& accepted)
{
    PString address;
    manager.composeAddress(address, PBaseSocket::peerAddressText(accepted).c_str(),
                           PBaseSocket::portOf(accepted.addr));
    return address;
}

// _CommRWAcceptThreadUnix

_CommRWAcceptThreadUnix::_CommRWAcceptThreadUnix(CommRWThreadManagerBase& manager_, const char* path_)
    : _CommRWAcceptThread(manager_, unixTexts), path(path_)
{
    socket.bind(path_);
}

void _CommRWAcceptThreadUnix::_listen(int backlog)
{
    socket.listen(backlog);
}

void _CommRWAcceptThreadUnix::_accept(PAcceptedSocket& out)
{
    socket.accept(out);
}

PString _CommRWAcceptThreadUnix::_peerAddress(const PAcceptedSocket& accepted)
{
    PString address;
    manager.composeAddress(address, PBaseSocket::peerAddressText(accepted).c_str(), 0);
    return address;
}

// _CommRWConnectThread

void _CommRWConnectThread::run()
{
    try {
        for (;;) {
            _CommPhysicalConnection* conn = nullptr;
            const int rc = queue.wait(conn, -1);
            if (rc == 1)
                return;
            PASSERT(rc == 0);
            _attempt(*conn);
        }
    } catch (const PError& err) {
        PLog(_exceptionFormat(), err.message());
    }
}

void _CommRWConnectThread::_attempt(_CommPhysicalConnection& conn)
{
    _CommRWNewSocket record;
    record.conn = &conn;
    try {
        _connect(conn, record);
        manager.pushSocket(record);
        return;
    } catch (const PError& err) {
        PLog(_failedFormat(), conn.address.c_str(), err.message());
    } catch (const std::exception& err) {
        // Whatever the failure, the routing table must hear of it or the link waits for ever.
        PLog(_failedFormat(), conn.address.c_str(), err.what());
    }
    if (record.sock >= 0)
        closeSocket(record.sock);
    manager.getRoutingTable().physicalConnFailure(&conn, 1, 0);
}

// _CommRWConnectThreadIP

void _CommRWConnectThreadIP::_setOptions(PBaseSocket& socket)
{
    const CommRWOptions& options = manager.options();
    if (options.outTcpNoDelay) {
        PLog("RWConnectThread: Disabling TCP delay");
        if (!socket.setNoDelay())
            PLog("RWConnectThread: Unable to disable TCP delay");
    }
    if (options.outTcpBufferRcv != -1) {
        PLog("RWConnectThread: Set recv TCP buffer = %d", options.outTcpBufferRcv);
        if (!socket.setRecvBuffer(options.outTcpBufferRcv))
            PLog("RWConnectThread: Unable to set recv TCP buffer %d", options.outTcpBufferRcv);
    }
    if (options.outTcpBufferSnd != -1) {
        PLog("RWConnectThread: Set snd TCP buffer = %d", options.outTcpBufferSnd);
        if (!socket.setSendBuffer(options.outTcpBufferSnd))
            PLog("RWConnectThread: Unable to set snd TCP buffer %d", options.outTcpBufferSnd);
    }
}

void _CommRWConnectThreadIP::_connect(_CommPhysicalConnection& conn, _CommRWNewSocket& record)
{
    PString host;
    int port = 0;
    manager.parseAddress(host, port, conn.address.c_str());
    // A port that is not a number reads as 0: nobody named where to connect.
    if (port <= 0 || port > 65535)
        throw PInternalError(formatString("Address '%s' has no port", conn.address.c_str()).c_str());
    PBaseSocket socket;
    _setOptions(socket);
    const int64_t seconds = manager.options().tcpConnect;
    if (seconds == 0)
        socket.connect(host.c_str(), port);
    else if (!socket.connectTimeout(host.c_str(), port, static_cast<int>(std::min<int64_t>(seconds * 1000, INT_MAX))))
        throw PError("Connect timed out");
    record.addr = socket.getAddress();
    record.sock = socket.releaseSocket();
}

// _CommRWConnectThreadUnix

void _CommRWConnectThreadUnix::_connect(_CommPhysicalConnection& conn, _CommRWNewSocket& record)
{
    PString path;
    int port = 0;
    manager.parseAddress(path, port, conn.address.c_str());
    PUnixSocket socket;
    socket.connect(path.c_str());
    record.addr = socket.getAddress();
    record.sock = socket.releaseSocket();
}

// _CommRWThreadBase

void _CommRWThreadBase::pushSocket(const _CommRWNewSocket& record)
{
    queueNewLink(newSocketSlot, &record, sizeof record);
}

void _CommRWThreadBase::pushForceDisconnect(int slot, uint32_t channelId)
{
    queueSlotDisconnect(newSocketSlot, slot, channelId);
}

// _CommRWThreadBaseRW

template <class RW>
_CommRWThreadBaseRW<RW>::_CommRWThreadBaseRW(CommRWThreadManagerBase& manager_, int threadNumber_, bool muxEnabled_)
    : _CommRWThreadBase(manager_, threadNumber_, muxEnabled_), rw(queue.getSocket())
{
}

template <class RW>
void _CommRWThreadBaseRW<RW>::_clearStatistics()
{
    const uint32_t periodStart = stats.periodStart;
    stats = ThreadStatistics();
    stats.periodStart = periodStart;
}

template <class RW>
uint32_t _CommRWThreadBaseRW<RW>::printCounters(int threadNumber_, uint32_t& maxQueueSize, uint32_t& maxTimeInQueue,
                                                uint32_t& maxSlotQueue, uint32_t& maxTimeInSlotQueue)
{
    const uint32_t cpu = _CommManageableThread::printCounters(threadNumber_, maxQueueSize, maxTimeInQueue,
                                                              maxSlotQueue, maxTimeInSlotQueue);
    const int32_t gather = manager.getGatherStatistic();
    if (gather == 0)
        return cpu;
    const ThreadStatistics s = stats;
    _clearStatistics();
    maxQueueSize = s.queueSizeMax;
    maxTimeInQueue = s.timeInQueueMax;
    const uint32_t now = getSystemTicksMs();
    const uint32_t totalTime = s.periodStart ? now - s.periodStart : 0;
    stats.periodStart = now;
    PLog("QueueSize(max)=%u(%u), time in queue(max)=%u(%u), totalTime=%u, timeInWait=%u, readTime=%u, writeTime=%u",
         average(s.queueSizeSum, s.samples), s.queueSizeMax, average(s.timeInQueueSum, s.samples), s.timeInQueueMax,
         totalTime, s.timeInWait, s.readTime, s.writeTime);
    maxSlotQueue = maxTimeInSlotQueue = 0;
    if (gather < 2)
        return cpu;
    for (int i = 0; i < slotCount; ++i) {
        if (!connectedFlags[i])
            continue;
        const SlotStatistics slot = slotStats[i];
        slotStats[i] = SlotStatistics();
        const uint32_t avgQueue = average(slot.queueSum, s.samples);
        const uint32_t avgTime = average(slot.timeInQueueSum, s.samples);
        maxSlotQueue = std::max(maxSlotQueue, slot.queueMax);
        maxTimeInSlotQueue = std::max(maxTimeInSlotQueue, slot.timeInQueueMax);
        const bool busy = slot.timeInQueueMax > quietTimeInQueue || avgTime > quietTimeInQueue || avgQueue != 0 ||
                          slot.queueMax != 0 || (gather >= 3 && slot.time != 0);
        if (!busy)
            continue;
        if (gather == 2)
            PLog("   slot %d - queue(max) = %u(%u), time in queue(max) = %u(%u)", i, avgQueue, slot.queueMax, avgTime,
                 slot.timeInQueueMax);
        else
            PLog("   slot %d - queue(max) = %u(%u), time in queue(max) = %u(%u), time = %u", i, avgQueue,
                 slot.queueMax, avgTime, slot.timeInQueueMax, slot.time);
    }
    return cpu;
}

template class _CommRWThreadBaseRW<PMultiSocketRW>;
