#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/psocket.h"
#include "plib/ptime.h"
#include "rovazuz2a/_commtmrw.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/stream0protocolhandler.h"

namespace
{
constexpr uint32_t passIntervalMs = 1000;
constexpr uint32_t handshakeTimeoutMs = 10000;
constexpr uint32_t keepAliveAllowanceMs = 1000;

constexpr int closeKeepAliveExpired = 0xF001;
constexpr int closeHandshakeTimeout = 0xF002;
constexpr int closeSlotError = 0xF003;

// A peer on this host: a unix socket, or TCP from 127.0.0.1.
int peerLevel(const _CommRWNewSocket& record, bool local)
{
    if (record.addr.ss_family == AF_UNIX)
        return 2;
    const auto& in = reinterpret_cast<const sockaddr_in&>(record.addr);
    if (in.sin_addr.s_addr == htonl(INADDR_LOOPBACK))
        return 2;
    return local ? 1 : 0;
}
} // namespace

template <class Comm, class RW>
class _CommRWThread<Comm, RW>::_Loop
{
public:
    explicit _Loop(_CommRWThread& thread_) : t(thread_), table(thread_.manager.getRoutingTable()) {}

    void run();

private:
    static constexpr int slotCount = _CommRWThreadBaseRW<RW>::slotCount;

    struct Slot
    {
        explicit Slot(CommRoutingTable& table) : handler(comm, &table, nullptr) {}

        Comm comm;
        Stream0ProtocolHandler<Comm> handler;
        _CommRWNewSocket record;
        uint32_t channelId = 0;
        bool inUse = false;
        bool connected = false;
        uint32_t placedAt = 0;
    };

    void _setUp();
    void _configure(Stream0ProtocolHandlerBase& handler);
    bool _gather() const { return t.manager.getGatherStatistic() != 0; }
    void _pass(uint32_t now);
    // False when the thread must end.
    bool _serveQueue();
    bool _handleMessage(_CommMsg& msg);
    // False when the socket could not be placed and the thread has no slot left.
    bool _place(_CommMsg& msg);
    void _connectedCheck(int s);
    void _event(int s, bool read);
    void _serviceRequest(_CommMsg& msg);
    bool _isCurrent(const _CommMsg& msg, const char* obsoleteFormat);
    // Logs through the process log, lets the handler log the text, fails the slot.
    void _slotError(int s, const char* where, const char* text);
    void _fail(int s, const char* text, int code);
    // True when the thread must end.
    bool _close(int s);
    void _shutdown();

    _CommRWThread& t;
    CommRoutingTable& table;
    std::vector<std::unique_ptr<Slot>> slots;
    uint32_t lastTick = 0;
    uint32_t secondQueueMax = 0;
    uint32_t secondTimeInQueueMax = 0;
};

template <class Comm, class RW>
void _CommRWThread<Comm, RW>::run()
{
    const PString prefix = formatString("CommRWTCPThread[ %d ] ", this->threadNumber);
    this->runWithLastHope(prefix.c_str(), this->manager.getExitOnFatalError(), [this] { _Loop(*this).run(); });
}

template <class Comm, class RW>
void _CommRWThread<Comm, RW>::_Loop::run()
{
    _setUp();
    lastTick = getSystemTicksMs();
    for (;;) {
        const uint32_t now = getSystemTicksMs();
        uint32_t elapsed = now - lastTick;
        if (elapsed >= passIntervalMs) {
            lastTick = now;
            _pass(now);
            elapsed = 0;
        }
        if (const uint64_t queued = t.queue.size()) {
            if (_gather())
                secondQueueMax = std::max<uint32_t>(secondQueueMax, static_cast<uint32_t>(queued));
            if (!_serveQueue())
                return;
            continue;
        }
        int s = 0;
        const uint32_t before = _gather() ? getSystemTicksMs() : 0;
        const int rc = t.rw.wait(s, static_cast<int>(passIntervalMs - elapsed));
        if (_gather())
            t.stats.timeInWait += getSystemTicksMs() - before;
        switch (rc) {
        case PMultiSocketRW::waitWoken:
            if (!_serveQueue())
                return;
            break;
        case PMultiSocketRW::waitRecv:
        case PMultiSocketRW::waitSend:
            _event(s, rc == PMultiSocketRW::waitRecv);
            break;
        case PMultiSocketRW::waitFailed:
            if (_close(s))
                return;
            break;
        default:
            break;
        }
    }
}

template <class Comm, class RW>
void _CommRWThread<Comm, RW>::_Loop::_setUp()
{
    t.stats = typename _CommRWThreadBaseRW<RW>::ThreadStatistics();
    t.statisticsCleared = true;
    slots.reserve(slotCount);
    for (int s = 0; s < slotCount; ++s) {
        t.slotStats[s] = typename _CommRWThreadBaseRW<RW>::SlotStatistics();
        t.connectedFlags[s] = false;
        slots.push_back(std::make_unique<Slot>(table));
        Slot& slot = *slots.back();
        slot.comm.init(t.rw, s);
        _configure(slot.handler);
    }
}

template <class Comm, class RW>
void _CommRWThread<Comm, RW>::_Loop::_configure(Stream0ProtocolHandlerBase& handler)
{
    const CommRWOptions& o = t.manager.options();
    if (CommRWLogFile* log = t.manager.getLogFile())
        handler.setLog(&log->file, &log->mutex);
    if (t.muxEnabled)
        handler.setMultiplexing(true);
    if (o.minimumProtocol >= 3 && o.minimumProtocol <= 5)
        handler.setMinimumProtocol(static_cast<uint8_t>(o.minimumProtocol));
    if (o.protocol >= handler.getMinimumProtocol() && o.protocol <= handler.getMaximumProtocol())
        handler.setProtocol(static_cast<uint8_t>(o.protocol));
    handler.setKeepAlive(static_cast<uint32_t>(o.keepAliveInterval), static_cast<uint32_t>(o.keepAliveTimeout),
                         o.keepAliveFlag);
    handler.setKeepAliveAllowance(keepAliveAllowanceMs);
    if (o.frameSize >= 1 && o.frameSize <= 65535)
        handler.setFrameSize(static_cast<uint32_t>(o.frameSize));
    if (o.largeFrameSize > 0)
        handler.setLargeFrameSize(static_cast<uint32_t>(o.largeFrameSize));
    if (o.compressBits == 0 || o.compressBits == 14 || o.compressBits == 15)
        handler.setCompression(static_cast<uint32_t>(o.compressBits));
    handler.setMaxMessageSize(static_cast<uint32_t>(o.maxMessageSize), o.maxMessageSizeDebug);
    handler.setMaxMessageRate(static_cast<uint32_t>(o.maxMessageRate), static_cast<uint32_t>(o.maxMessageRatePeriod),
                              o.maxMessageRateDebug);
    handler.setClientEncryption(o.clientEncryption);
    if (o.serverEncryption)
        handler.setServerEncryption(o.serverEncryptionValues, o.serverEncryptionValues + 5);
}

template <class Comm, class RW>
void _CommRWThread<Comm, RW>::_Loop::_pass(uint32_t now)
{
    const int32_t gather = t.manager.getGatherStatistic();
    auto& stats = t.stats;
    if (gather != 0) {
        t.statisticsCleared = false;
        ++stats.samples;
        stats.queueSizeSum += secondQueueMax;
        stats.queueSizeMax = std::max(stats.queueSizeMax, secondQueueMax);
        stats.timeInQueueSum += secondTimeInQueueMax;
        stats.timeInQueueMax = std::max(stats.timeInQueueMax, secondTimeInQueueMax);
        secondQueueMax = secondTimeInQueueMax = 0;
    }
    else if (!t.statisticsCleared) {
        t._clearStatistics();
        t.statisticsCleared = true;
    }
    for (int s = 0; s < slotCount; ++s) {
        Slot& slot = *slots[s];
        if (!slot.inUse)
            continue;
        if (!slot.connected) {
            if (now - slot.placedAt > handshakeTimeoutMs) {
                slot.handler._log("SSL/TCP0 handshake timeout has expired");
                _fail(s, "SSL/TCP0 handshake timeout has expired", closeHandshakeTimeout);
            }
            continue;
        }
        try {
            slot.handler.printStatistics(gather > 1);
            uint32_t late = 0;
            if (!slot.handler.keepAlive_new(late)) {
                slot.handler._log("keepAlive timeout expired");
                _fail(s, "keepAlive timeout expired", closeKeepAliveExpired);
            }
            if (gather >= 2) {
                auto& ss = t.slotStats[s];
                const uint32_t queued = slot.handler.getQueueSize();
                const uint32_t waited = slot.handler.getTimeInQueue();
                ss.queueSum += queued;
                ss.queueMax = std::max(ss.queueMax, queued);
                ss.timeInQueueSum += waited;
                ss.timeInQueueMax = std::max(ss.timeInQueueMax, waited);
                slot.handler.resetTimeInQueue();
            }
        } catch (const PError& err) {
            _slotError(s, "exception/1", err.message());
        }
    }
}

template <class Comm, class RW>
bool _CommRWThread<Comm, RW>::_Loop::_serveQueue()
{
    const bool optimize = t.manager.options().optimizePacket;
    const uint32_t started = _gather() ? getSystemTicksMs() : 0;
    bool goOn = true;
    do {
        _CommMsg msg;
        uint32_t waited = 0;
        if (!t.queue.popWithWait(msg, waited)) {
            // Nothing queued: the wake-up may be the shut-down, or a message that came just now.
            const int rc = t.queue.waitPop(msg, 0);
            if (rc == 1) {
                _shutdown();
                return false;
            }
            if (rc != 0)
                break;
        }
        if (_gather())
            secondTimeInQueueMax = std::max(secondTimeInQueueMax, waited);
        goOn = _handleMessage(msg);
    } while (goOn && optimize);
    if (goOn && optimize) {
        for (int s = 1; s < slotCount; ++s) {
            Slot& slot = *slots[s];
            if (!slot.inUse || !slot.connected)
                continue;
            try {
                slot.handler._flushMsg();
            } catch (const PError& err) {
                _slotError(s, "exception/1", err.message());
            }
        }
    }
    if (_gather())
        t.stats.writeTime += getSystemTicksMs() - started;
    return goOn;
}

template <class Comm, class RW>
bool _CommRWThread<Comm, RW>::_Loop::_handleMessage(_CommMsg& msg)
{
    if (msg.type == 0 && msg.slot == _CommRWThreadBase::newSocketSlot)
        return _place(msg);
    if (msg.type == _COMM_MSGTYPE_SERVICEREQUEST) {
        _serviceRequest(msg);
        return true;
    }
    PASSERT(msg.slot < slotCount);
    const int s = msg.slot;
    Slot& slot = *slots[s];
    if (msg.type == 0) {
        if (_isCurrent(msg, "CommRW%sThread[ %d ]: forceDisconnect obsolete channelId=%08X - ignored")) {
            slot.handler._log("forceDisconnect received");
            _fail(s, "forceDisconnect received", 0);
        }
        return true;
    }
    if (!_isCurrent(msg, "CommRW%sThread[ %d ]: message to obsolete channelId=%08X - ignored"))
        return true;
    const uint32_t started = t.manager.getGatherStatistic() >= 3 ? getSystemTicksMs() : 0;
    try {
        if (t.manager.options().optimizePacket)
            slot.handler._storeMsg(msg.mux, msg.muxChannelId, msg);
        else
            slot.handler._writeMsg(msg.mux, msg.muxChannelId, msg);
    } catch (const PError& err) {
        _slotError(s, "exception/3", err.message());
    }
    if (t.manager.getGatherStatistic() >= 3)
        t.slotStats[s].time += getSystemTicksMs() - started;
    return true;
}

template <class Comm, class RW>
bool _CommRWThread<Comm, RW>::_Loop::_isCurrent(const _CommMsg& msg, const char* obsoleteFormat)
{
    if (msg.channelId == slots[msg.slot]->channelId)
        return true;
    PLog(obsoleteFormat, "TCP", t.threadNumber, msg.channelId);
    return false;
}

template <class Comm, class RW>
void _CommRWThread<Comm, RW>::_Loop::_serviceRequest(_CommMsg& msg)
{
    int32_t id = 0;
    CommMsgParser(msg.body).parseINT32(id);
    if (id == _CommManageableThread::serviceRequestDump) {
        t.dump();
        return;
    }
    PASSERT(msg.slot < slotCount);
    const int s = msg.slot;
    if (!_isCurrent(msg, "CommRW%sThread[ %d ]: forceDisconnect obsolete channelId=%08X - ignored"))
        return;
    Slot& slot = *slots[s];
    switch (id) {
    case Stream0ProtocolHandlerBase::_SERVICE_REQUEST_QUALITY:
        try {
            slot.handler.serviceCall(id, nullptr);
        } catch (const PError& err) {
            _slotError(s, "exception _SERVICE_REQUEST_QUALITY", err.message());
        }
        return;
    case Stream0ProtocolHandlerBase::_SERVICE_REQUEST_FORCE_KEEP_ALIVE:
        try {
            if (!slot.handler.serviceCall(id, nullptr)) {
                slot.handler._log("keepAlive timeout expired");
                _fail(s, "keepAlive timeout expired", closeKeepAliveExpired);
            }
        } catch (const PError& err) {
            _slotError(s, "exception _SERVICE_REQUEST_FORCE_KEEP_ALIVE", err.message());
        }
        return;
    default:
        PLog("_CommRWThread : Unknown service request ID %X", static_cast<unsigned>(id));
    }
}

template <class Comm, class RW>
bool _CommRWThread<Comm, RW>::_Loop::_place(_CommMsg& msg)
{
    _CommRWNewSocket record;
    PASSERT(msg.body._size() == sizeof record);
    memcpy(&record, msg.body._readPtr(), sizeof record);
    int s = -1;
    try {
        s = t.rw.addSocket(record.sock);
    } catch (const PError& err) {
        // No slot took the socket: it is closed here and its link reported, or both would hang.
        PLog("CommRW%sThread[ %d ] exception/2 in slot #%d: %s", "TCP", t.threadNumber, s, err.message());
        ::shutdown(record.sock, SHUT_RDWR);
        ::close(record.sock);
        table.physicalConnDisconnected(record.conn, closeSlotError);
        if (!t.manager.releaseSlot(t.threadNumber))
            return true;
        PLog("Exiting CommRW%sThread[ %d ]", "TCP", t.threadNumber);
        return false;
    }
    PLog("CommRW%sThread[ %d ]: Socket placed to slot #%d", "TCP", t.threadNumber, s);
    Slot& slot = *slots[s];
    try {
        const PString peer = PBaseSocket::peerAddressText(PAcceptedSocket{record.sock, record.addr});
        slot.channelId = t.manager.nextChannelId();
        slot.record = record;
        slot.handler.setPhysConn(record.conn);
        slot.inUse = true;
        slot.connected = false;
        slot.placedAt = getSystemTicksMs();
        slot.handler.init(record.conn->inbound);
        const CommRWOptions& o = t.manager.options();
        if (o.blockEnforced[1] != 0)
            slot.handler.setStrictEnforcement(static_cast<uint32_t>(o.blockEnforced[0]),
                                              static_cast<uint32_t>(o.blockEnforced[1]),
                                              static_cast<uint32_t>(o.blockEnforced[2]));
        CommMsgBody body;
        body.composeINT32(s).composeString(peer.c_str());
        slot.handler.serviceCall(Stream0ProtocolHandlerBase::_SERVICE_REQUEST_CONNECTING, &body);
        _connectedCheck(s);
    } catch (const PError& err) {
        _slotError(s, "exception/2", err.message());
    }
    return true;
}

template <class Comm, class RW>
void _CommRWThread<Comm, RW>::_Loop::_connectedCheck(int s)
{
    PASSERT(s < slotCount);
    Slot& slot = *slots[s];
    if (!slot.handler.isInitialized())
        throw PInternalError("Not initialized");
    if (!slot.handler.isConnected())
        return;
    t.slotStats[s] = typename _CommRWThreadBaseRW<RW>::SlotStatistics();
    table.physicalConnConnected(slot.record.conn, t.threadNumber, s, slot.channelId,
                                peerLevel(slot.record, t.manager.options().local));
    slot.connected = true;
    t.connectedFlags[s] = true;
    slot.handler.startRead();
}

template <class Comm, class RW>
void _CommRWThread<Comm, RW>::_Loop::_event(int s, bool read)
{
    Slot& slot = *slots[s];
    const uint32_t started = _gather() ? getSystemTicksMs() : 0;
    try {
        if (read)
            slot.handler.asyncReadOk();
        else
            slot.handler.asyncWriteOk();
        if (!slot.connected)
            _connectedCheck(s);
    } catch (const PError& err) {
        _slotError(s, read ? "exception/rd" : "exception/wr", err.message());
    }
    if (_gather()) {
        const uint32_t spent = getSystemTicksMs() - started;
        (read ? t.stats.readTime : t.stats.writeTime) += spent;
        if (t.manager.getGatherStatistic() >= 3)
            t.slotStats[s].time += spent;
    }
}

template <class Comm, class RW>
void _CommRWThread<Comm, RW>::_Loop::_slotError(int s, const char* where, const char* text)
{
    PLog("CommRW%sThread[ %d ] %s in slot #%d: %s", "TCP", t.threadNumber, where, s, text);
    slots[s]->handler._log("%s", text);
    _fail(s, text, closeSlotError);
}

template <class Comm, class RW>
void _CommRWThread<Comm, RW>::_Loop::_fail(int s, const char* text, int code)
{
    t.rw.forceSlotFailure(s, text, code);
}

template <class Comm, class RW>
bool _CommRWThread<Comm, RW>::_Loop::_close(int s)
{
    Slot& slot = *slots[s];
    const int code = t.rw.errCode(s);
    PLog("CommRW%sThread[ %d ]: slot #%d closed: error %x - %s: %s", "TCP", t.threadNumber, s, code,
         t.rw.errWhere(s), t.rw.errText(s));
    slot.handler._log("Closed: error %x -  %s: %s", code, t.rw.errWhere(s), t.rw.errText(s));
    t.rw.removeSocket(s);
    table.physicalConnDisconnected(slot.record.conn, static_cast<uint32_t>(code));
    slot.record.conn = nullptr;
    slot.handler.setPhysConn(nullptr);
    Stream0ProtocolHandlerBase& h = slot.handler;
    h._log("Disconnected. Connection time=%d, number of delays = %d, Timeout=%u, Last trip=%u, counter=%d, Avg=%u",
           static_cast<int>((getSystemTicksMs() - h.getInitTime()) / 1000), static_cast<int>(h.getSlowCount()),
           h.getKeepAliveTimeout(), h.getLastRoundTrip(), h.getHistoryIndex(), h.getAverageRoundTrip());
    if (h.isInitialized())
        h.uninit();
    slot.inUse = false;
    slot.connected = false;
    t.connectedFlags[s] = false;
    slot.channelId = t.manager.nextChannelId();
    if (!t.manager.releaseSlot(t.threadNumber))
        return false;
    PLog("Exiting CommRW%sThread[ %d ]", "TCP", t.threadNumber);
    return true;
}

template <class Comm, class RW>
void _CommRWThread<Comm, RW>::_Loop::_shutdown()
{
    PLog("CommRW%sThread[ %d ] shutdown - exiting", "TCP", t.threadNumber);
    // The wake-up vizu in slot 0 belongs to the queue and stays open.
    for (int s = 1; s < slotCount; ++s) {
        if (slots[s]->inUse)
            t.rw.removeSocket(s);
    }
    t.markExited(false);
}

template class _CommRWThread<_CommRWPlain<PMultiSocketRW>, PMultiSocketRW>;
