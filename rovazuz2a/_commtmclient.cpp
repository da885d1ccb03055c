#include "rovazuz2a/_commtmclient.h"

#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/pmultisocketrw.h"
#include "plib/psocket.h"
#include "plib/ptime.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/stream0protocolhandler.h"

namespace
{
// Service request ids a client thread knows.
constexpr uint32_t serviceForceKeepAlive = 1;
constexpr uint32_t serviceQuality = 3;
} // namespace

_CommClientThreadBase::_CommClientThreadBase(CommClientThreadManagerBase& manager_, int threadNumber_,
                                             _CommPhysicalConnection* conn_, uint32_t channelId_)
    : manager(manager_), conn(conn_), channelId(channelId_), threadNumber(threadNumber_)
{
}

uint32_t _CommClientThreadBase::printCounters(int n, uint32_t& maxQueueSize, uint32_t& maxTimeInQueue,
                                              uint32_t& maxSlotQueue, uint32_t& maxTimeInSlotQueue)
{
    const uint32_t cpu =
        _CommManageableThread::printCounters(n, maxQueueSize, maxTimeInQueue, maxSlotQueue, maxTimeInSlotQueue);
    statistics.report(manager.gatherStatistics(), maxQueueSize, maxTimeInQueue, maxSlotQueue, maxTimeInSlotQueue);
    return cpu;
}

void _CommClientThreadBase::_close(int weight, uint32_t code)
{
    throw _Close{{weight, code}};
}

// The attempt

void _CommClientThreadBase::_runAttempt()
{
    runStreamWithLastHope(
        "ClientManager", exitOnFatalError, true,
        [this] {
            PMultiSocketRW rw(queue.getSocket());
            statistics.clear();
            _attempt(rw);
        },
        [this] { _report({1, 0}); });
    PLog("ClientManager thread terminated");
    manager.releaseThread(threadNumber);
}

void _CommClientThreadBase::_attempt(PMultiSocketRW& rw)
{
    const CommClientThreadOptions options = manager.threadOptions();
    exitOnFatalError = options.exitOnFatalError;
    std::unique_ptr<PBaseSocket> socket;
    std::unique_ptr<_CommClientStack> stack;
    _Failure failure{1, 0};
    try {
        try {
            manager.parseAddress(host, port, address.c_str());
            // A port that is not a number reads as 0: nobody named where to connect.
            if (port <= 0 || port > 65535)
                throw PInternalError(formatString("Address '%s' has no port", address.c_str()).c_str());
        } catch (const PError& e) {
            // An address that cannot be connected to stays so: the routing table gives it up.
            PLog("Error in ClientThread: %s", e.message());
            _close(-1, 0);
        }
        socket = std::make_unique<PBaseSocket>();
        PLog("Creating socket %d", socket->getSocket());
        _setSocketOptions(*socket, options);
        _connect(*socket, options);
        const int slot = rw.addSocket(socket->getSocket());
        socket->releaseSocket();
        PASSERT(slot == 1);
        state = stateHandshake;
        stack = _createStack(rw, options, manager.getRoutingTable(), conn, host.c_str());
        Stream0ProtocolHandlerBase& handler = stack->handler();
        _run(rw, handler, options);
    } catch (const _Close& close) {
        failure = close.failure;
    } catch (const PSSLError& e) {
        PLog("Error in ClientThread: %s", e.message());
        failure = {-1, certificateErrorCode};
    } catch (const _CommClientThreadWeightedError& e) {
        PLog("Error in ClientThread: %s", e.message());
        failure = {e.weight, 0};
    } catch (const PError& e) {
        PLog("Error in ClientThread: %s", e.message());
        failure = {1, 0};
    }
    _report(failure);
    if (state != stateNotConnected)
        rw.removeSocket(1);
    else if (socket)
        socket->close();
}

void _CommClientThreadBase::_report(const _Failure& failure)
{
    if (reported || !conn)
        return;
    // Marked first: a routing table that fails here is not asked again by the last hope.
    reported = true;
    CommRoutingTable& table = manager.getRoutingTable();
    if (state == stateEstablished)
        table.physicalConnDisconnected(conn, 0);
    else
        table.physicalConnFailure(conn, failure.weight, failure.code);
}

// The loop

template <class Work>
void _CommClientThreadBase::_guard(const char* format, Work&& work)
{
    try {
        work();
    } catch (const PSSLError& e) {
        // A server whose certificate fails the checks will fail them again: not retried.
        PLog(format, e.message());
        _close(-1, certificateErrorCode);
    } catch (const PError& e) {
        PLog(format, e.message());
        _close();
    }
}

void _CommClientThreadBase::_run(PMultiSocketRW& rw, Stream0ProtocolHandlerBase& handler,
                                 const CommClientThreadOptions& options)
{
    uint32_t t0 = getSystemTicksMs();
    if (!handler.isInitialized())
        throw PInternalError("Not initialized");
    _guard("ClientThread error %s", [&] { _checkHandshake(handler); });
    for (;;) {
        const uint32_t now = getSystemTicksMs();
        uint32_t elapsed = now - t0;
        int waitMs = 1000;
        if (state == stateHandshake) {
            if (options.sslConnect != 0 && elapsed > static_cast<uint32_t>(options.sslConnect) * 1000) {
                PLog("SSL handshake connect %ds timeout exceeded - closing thread...", options.sslConnect);
                _close(1, 0);
            }
        }
        else {
            if (elapsed >= 1000) {
                _tick(handler);
                t0 = now;
                elapsed = 0;
            }
            waitMs = static_cast<int>(1000 - elapsed);
        }
        if (const uint64_t queued = queue.size()) {
            if (manager.gatherStatistics() != 0)
                statistics.noteQueueLength(static_cast<uint32_t>(queued));
            _handleMessage(handler);
            continue;
        }
        int slot = 0;
        switch (rw.wait(slot, waitMs)) {
        case PMultiSocketRW::waitWoken:
            _handleMessage(handler);
            break;
        case PMultiSocketRW::waitRecv:
            _guard("ClientThread read error %s", [&] {
                handler.asyncReadOk();
                _checkHandshake(handler);
            });
            break;
        case PMultiSocketRW::waitSend:
            _guard("ClientThread write error %s", [&] {
                handler.asyncWriteOk();
                _checkHandshake(handler);
            });
            break;
        case PMultiSocketRW::waitFailed:
            PLog("ClientThread closed: error %x - %s: %s", rw.errCode(slot), rw.errWhere(slot), rw.errText(slot));
            _close();
        default:
            break;
        }
    }
}

void _CommClientThreadBase::_checkHandshake(Stream0ProtocolHandlerBase& handler)
{
    if (state != stateHandshake)
        return;
    if (!handler.isInitialized())
        throw PInternalError("Not initialized");
    if (!handler.isConnected())
        return;
    CommMsgBody body;
    body.composeUINT32(0).composeString(host.c_str());
    handler.serviceCall(Stream0ProtocolHandlerBase::_SERVICE_REQUEST_CONNECTING, &body);
    if (conn)
        manager.getRoutingTable().physicalConnConnected(conn, threadNumber, 0, channelId, 0);
    state = stateEstablished;
    handler.startRead();
}

void _CommClientThreadBase::_tick(Stream0ProtocolHandlerBase& handler)
{
    const int gather = manager.gatherStatistics();
    statistics.endSecond(gather);
    handler.printStatistics(false);
    uint32_t late = 0;
    if (!handler.keepAlive_new(late)) {
        PLog("ClientThread: keepAlive timeout exceeded - closing");
        _close();
    }
    if (gather >= 2) {
        statistics.noteSendQueue(handler.getQueueSize(), handler.getTimeInQueue());
        handler.resetTimeInQueue();
    }
}

void _CommClientThreadBase::_handleMessage(Stream0ProtocolHandlerBase& handler)
{
    _CommMsg msg;
    uint32_t waited = 0;
    if (!queue.popWithWait(msg, waited)) {
        // Nothing queued: the wake-up may be the shut-down (a message may also have just come).
        switch (queue.waitPop(msg, 0)) {
        case 1:
            PLog("ClientThread shutdown - exiting");
            _close();
        case 2:
            return;
        default:
            break;
        }
    }
    if (manager.gatherStatistics() != 0)
        statistics.noteTimeInQueue(waited);
    if (msg.channelId != channelId) {
        PLog("ClientThread: message to wrong channelId=%08X - ignored", msg.channelId);
        return;
    }
    switch (msg.type) {
    case 0:
        if (msg.slot == CommClientThreadManagerBase::controlForceDisconnect) {
            PLog("ClientThread: forceDisconnect received - closing");
            _close();
        }
        PASSERT(msg.slot == CommClientThreadManagerBase::controlEmulateNetworkFailure);
        PLog("ClientThread: debugEmulateNetworkFailure received - closing");
        _close();
    case _COMM_MSGTYPE_SERVICEREQUEST:
        _serviceRequest(handler, msg.body);
        return;
    default:
        PASSERT(msg.slot == 0);
        _guard("ClientThread error %s", [&] { handler._writeMsg(msg.mux, msg.muxChannelId, msg); });
        return;
    }
}

void _CommClientThreadBase::_serviceRequest(Stream0ProtocolHandlerBase& handler, CommMsgBody& body)
{
    uint32_t id = 0;
    CommMsgParser(body).parseUINT32(id);
    switch (id) {
    case serviceForceKeepAlive:
        return;
    case serviceQuality:
        handler.serviceCall(Stream0ProtocolHandlerBase::_SERVICE_REQUEST_QUALITY, nullptr);
        return;
    default:
        PLog("Unknown service request ID %X", id);
    }
}
