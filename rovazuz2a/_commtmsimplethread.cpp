#include "rovazuz2a/_commtmsimplethread.h"

#include <sys/socket.h>

#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/psocket.h"
#include "plib/ptime.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commsslbiocommunicator.h"
#include "rovazuz2a/stream0protocolhandler.h"

namespace
{
// Service request ids a connection thread knows.
constexpr uint32_t serviceForceKeepAlive = 1;
constexpr uint32_t serviceQuality = 3;
constexpr uint32_t tickMs = 1000;
constexpr uint32_t keepAliveAllowanceMs = 1000;

// The handler of a TLS link; on a standby link nothing is handed to the routing table, which knows
// no record for it yet.
class SimpleHandler : public Stream0ProtocolHandler<_CommSSLBIOCommunicator>
{
public:
    SimpleHandler(_CommSSLBIOCommunicator& tls, CommRoutingTable& table, _CommPhysicalConnection* conn)
        : Stream0ProtocolHandler<_CommSSLBIOCommunicator>(tls, &table, conn), owner(conn)
    {
    }
    void setOwner(_CommPhysicalConnection* conn)
    {
        owner = conn;
        setPhysConn(conn);
    }

protected:
    void _deliver(uint16_t mux, uint32_t muxChannelId, _CommMsg& msg) override
    {
        if (!owner) {
            PLog("SimpleThread: message on a standby link - ignored");
            return;
        }
        Stream0ProtocolHandler<_CommSSLBIOCommunicator>::_deliver(mux, muxChannelId, msg);
    }
    void _serviceRequest(uint32_t type, CommMsgBody* body) override
    {
        if (owner)
            Stream0ProtocolHandler<_CommSSLBIOCommunicator>::_serviceRequest(type, body);
    }

private:
    _CommPhysicalConnection* owner;
};

class SSLStack : public _CommSimpleStack
{
public:
    SSLStack(_CommSimpleVCommunicator& link, const CommSimpleThreadOptions& options, CommRoutingTable& table,
             _CommPhysicalConnection* conn, const char* host)
        : protocolHandler(tls, table, conn)
    {
        PASSERT(options.sslClient);
        tls.init(options.sslClient, nullptr, &link);
        tls.start(false, host);
        configure(protocolHandler, options);
    }
    Stream0ProtocolHandlerBase& handler() override { return protocolHandler; }
    void setPhysConn(_CommPhysicalConnection* conn) override { protocolHandler.setOwner(conn); }

private:
    _CommSSLBIOCommunicator tls;
    SimpleHandler protocolHandler;
};
} // namespace

void _CommSimpleStack::configure(Stream0ProtocolHandlerBase& handler, const CommSimpleThreadOptions& options)
{
    // The setters keep their defaults for values out of range.
    handler.setMinimumProtocol(static_cast<uint8_t>(options.minimumProtocol));
    handler.setProtocol(static_cast<uint8_t>(options.protocol));
    handler.setFrameSize(static_cast<uint32_t>(options.frameSize));
    handler.setCompression(static_cast<uint32_t>(options.compressBits));
    handler.setClientEncryption(options.clientEncryption);
    if (options.serverEncryption)
        handler.setServerEncryption(options.serverEncryptionWords, options.serverEncryptionWords + 5);
    handler.setMaxMessageSize(static_cast<uint32_t>(options.maxMessageSize), options.maxMessageSizeDebug);
    handler.setMaxMessageRate(static_cast<uint32_t>(options.maxMessageRate),
                              static_cast<uint32_t>(options.maxMessageRatePeriod), options.maxMessageRateDebug);
    if (options.trafficLog)
        handler.setLog(&options.trafficLog->file, &options.trafficLog->mutex);
    handler.setKeepAliveAllowance(keepAliveAllowanceMs);
    handler.init(false);
}

std::unique_ptr<_CommSimpleStack> _CommSimpleSSL::create(_CommSimpleVCommunicator& link,
                                                         const CommSimpleThreadOptions& options,
                                                         CommRoutingTable& table, _CommPhysicalConnection* conn,
                                                         const char* host)
{
    return std::make_unique<SSLStack>(link, options, table, conn, host);
}

// _CommSimpleThreadBase

_CommSimpleThreadBase::_CommSimpleThreadBase(CommSimpleThreadManagerBase& manager_, int threadNumber_,
                                             _CommPhysicalConnection* conn_, uint32_t channelId_)
    : manager(manager_), threadNumber(threadNumber_), conn(conn_), channelId(channelId_)
{
}

_CommSimpleThreadBase::~_CommSimpleThreadBase() = default;

void _CommSimpleThreadBase::setMaster(int threadNumber_, uint32_t channelId_)
{
    masterThread = threadNumber_;
    masterChannelId = channelId_;
}

void _CommSimpleThreadBase::_leave(int code, int detail)
{
    errorCode = code;
    errorDetail = detail;
}

void _CommSimpleThreadBase::_runThread()
{
    PLog("SimpleManager thread started");
    runStreamWithLastHope("SimpleManager", options.exitOnFatalError, false, [this] { _work(); },
                          [this] { _reportLastHope(); });
    PLog("SimpleManager thread terminated");
    manager.threadEnded(threadNumber);
}

void _CommSimpleThreadBase::_work()
{
    options = manager.threadOptions();
    manager.parseAddress(host, port, address.c_str());
    socket = std::make_unique<PBaseSocket>();
    PLog("Creating socket %d", socket->getSocket());
    _setSocketOptions();
    writer = std::make_unique<_CommSimpleThreadWriter>(_CommSimpleOwner{queue, channelId}, *socket, host.c_str(), port,
                                                       options.httpsProxyHost.c_str(), options.httpsProxyPort);
    link = std::make_unique<_CommSimpleVCommunicator>(writer->queue);
    writer->start();
    startTick = getSystemTicksMs();
    state = stateConnecting;
    try {
        _loop();
    } catch (const PSSLError& e) {
        // A server whose certificate fails the checks will fail them again: not retried.
        PLog("Error in SimpleWriter stream: %s", e.message());
        _leave(-1, certificateErrorDetail);
    } catch (const _CommSimpleThreadCodedError& e) {
        PLog("Error writing to socket: %s", e.message());
        _leave(e.code);
    } catch (const PError& e) {
        PLog("Error writing to socket: %s", e.message());
        _leave(1);
    }
    _stopSocket();
    if (_isSlave() && state == stateStandby)
        _standbyWait();
    _finish();
}

void _CommSimpleThreadBase::_setSocketOptions()
{
    if (options.tcpNoDelay) {
        PLog("Disabling TCP delay");
        if (!socket->setNoDelay())
            PLog("Unable to disable TCP delay");
    }
    if (options.tcpBufferRcv != -1) {
        PLog("Set TCP recv buffer %d", options.tcpBufferRcv);
        if (!socket->setRecvBuffer(options.tcpBufferRcv))
            PLog("Unable to set TCP recv buffer %d", options.tcpBufferRcv);
    }
    if (options.tcpBufferSnd != -1) {
        PLog("Set TCP snd buffer %d", options.tcpBufferSnd);
        if (!socket->setSendBuffer(options.tcpBufferSnd))
            PLog("Unable to set send TCP buffer %d", options.tcpBufferSnd);
    }
}

void _CommSimpleThreadBase::_loop()
{
    for (;;) {
        const uint32_t now = getSystemTicksMs();
        const uint32_t elapsed = now - startTick;
        int waitMs = tickMs;
        if (state == stateConnecting) {
            if (options.tcpConnect != 0 && elapsed > static_cast<uint32_t>(options.tcpConnect) * 1000) {
                PLog("TCP connect %ds timeout exceeded - closing thread...", options.tcpConnect);
                _leave(1);
                return;
            }
        }
        else if (state == stateHandshaking) {
            if (options.sslConnect != 0 && elapsed > static_cast<uint32_t>(options.sslConnect) * 1000) {
                PLog("SSL handshake connect %ds timeout exceeded - closing thread...", options.sslConnect);
                _leave(1);
                return;
            }
        }
        else if (elapsed >= tickMs) {
            if (!_tick())
                return;
            startTick = now;
        }
        else {
            waitMs = static_cast<int>(tickMs - elapsed);
        }
        _CommMsg msg;
        const int rc = queue.waitPop(msg, waitMs);
        if (rc == 1) {
            PLog("SimpleThread shutdown - exiting");
            _leave(0);
            return;
        }
        if (rc == 0 && !_handle(msg))
            return;
    }
}

bool _CommSimpleThreadBase::_tick()
{
    Stream0ProtocolHandlerBase& handler = stack->handler();
    handler.printStatistics(false);
    uint32_t late = 0;
    if (!handler.keepAlive_new(late)) {
        PLog("SimpleThread: keepAlive timeout exceeded - closing");
        _leave(0);
        return false;
    }
    if (options.freezeReconnect != 0 && late > static_cast<uint32_t>(options.freezeReconnect) * 1000u &&
        slaveThread < 0 && !_isSlave()) {
        PLog("freezeReconnectTimeout exceeded - creating slave thread...");
        _startSlave();
    }
    else if (late == 0 && slaveThread >= 0) {
        PLog("connection restored - killing slave thread...");
        CommMsgBody none;
        _postKind(slaveThread, slaveChannelId, CommSimpleThreadManagerBase::kindSlaveEnd, none);
        slaveThread = -1;
        slaveChannelId = 0;
    }
    return true;
}

bool _CommSimpleThreadBase::_handle(_CommMsg& msg)
{
    if (msg.channelId != channelId) {
        PLog("SimpleThread: message to wrong channelId=%08X - ignored", msg.channelId);
        return true;
    }
    if (msg.type == _COMM_MSGTYPE_SERVICEREQUEST) {
        _serviceRequest(msg.body);
        return true;
    }
    PASSERT(msg.slot <= CommSimpleThreadManagerBase::kindLast);
    switch (msg.slot) {
    case CommSimpleThreadManagerBase::kindSend:
        // A standby link carries nothing of the routing table's.
        if (!_isSlave() && stack)
            stack->handler()._writeMsg(msg.mux, msg.muxChannelId, msg);
        return true;
    case CommSimpleThreadManagerBase::kindSocketFailure: {
        PLog("SimpleThread: Read/write thread failure notification received - closing connection");
        int32_t code = 0;
        uint32_t detail = 0;
        CommMsgParser(msg.body).parseINT32(code).parseUINT32(detail);
        PASSERT(code >= 0);
        _leave(code, static_cast<int>(detail));
        return false;
    }
    case CommSimpleThreadManagerBase::kindNetworkFailure:
        PLog("SimpleThread: debugEmulateNetworkFailure received - closing");
        _leave(0);
        return false;
    case CommSimpleThreadManagerBase::kindForceDisconnect:
        PLog("SimpleThread: forceDisconnect received - closing");
        _leave(0);
        return false;
    case CommSimpleThreadManagerBase::kindReceived:
        return _received(msg.body);
    case CommSimpleThreadManagerBase::kindSlaveEnd:
        if (!_isSlave())
            return true;
        _leave(0);
        return false;
    case CommSimpleThreadManagerBase::kindSlaveEnded:
        if (slaveThread >= 0) {
            PLog("slave thread dead - recreating slave thread...");
            slaveThread = -1;
            slaveChannelId = 0;
            _startSlave();
        }
        return true;
    case CommSimpleThreadManagerBase::kindSlaveConnected: {
        if (slaveThread < 0)
            return true;
        PLog("slave thread connected - switching to slave thread...");
        _CommPhysicalConnection* handed = conn.load();
        PASSERT(handed);
        manager.getRoutingTable().physicalConnReconnecting(handed);
        CommMsgBody body;
        body.composeUINT64(reinterpret_cast<uintptr_t>(handed));
        _postKind(slaveThread, slaveChannelId, CommSimpleThreadManagerBase::kindTakeOver, body);
        conn = nullptr;
        slaveThread = -1;
        slaveChannelId = 0;
        _leave(0);
        return false;
    }
    case CommSimpleThreadManagerBase::kindTakeOver:
        if (_isSlave())
            _takeOver(msg.body);
        return true;
    case CommSimpleThreadManagerBase::kindConnected:
        PASSERT(state == stateConnecting);
        _startLink();
        return true;
    default:
        return true;
    }
}

void _CommSimpleThreadBase::_serviceRequest(CommMsgBody& body)
{
    uint32_t id = 0;
    CommMsgParser(body).parseUINT32(id);
    switch (id) {
    case serviceForceKeepAlive:
        return;
    case serviceQuality:
        if (stack)
            stack->handler().serviceCall(Stream0ProtocolHandlerBase::_SERVICE_REQUEST_QUALITY, nullptr);
        return;
    default:
        PLog("Unknown service request ID %X", id);
    }
}

bool _CommSimpleThreadBase::_received(CommMsgBody& body)
{
    PASSERT(stack && link);
    const uint8_t* data = nullptr;
    size_t n = 0;
    CommMsgParser(body)._parseVarBlock(data, n);
    link->append(data, n);
    Stream0ProtocolHandlerBase& handler = stack->handler();
    handler.asyncReadOk();
    if (state == stateHandshaking && handler.isConnected())
        _linkUp();
    return true;
}

void _CommSimpleThreadBase::_linkUp()
{
    Stream0ProtocolHandlerBase& handler = stack->handler();
    CommMsgBody body;
    body.composeUINT32(0).composeString(host.c_str());
    handler.serviceCall(Stream0ProtocolHandlerBase::_SERVICE_REQUEST_CONNECTING, &body);
    if (_isSlave()) {
        CommMsgBody none;
        _postKind(masterThread, masterChannelId, CommSimpleThreadManagerBase::kindSlaveConnected, none);
        state = stateStandby;
    }
    else {
        _CommPhysicalConnection* owned = conn.load();
        PASSERT(owned);
        manager.getRoutingTable().physicalConnConnected(owned, threadNumber, 0, channelId, 0);
        state = stateConnected;
    }
    // A standby link reads too, so that its keep-alives are answered while it waits.
    handler.startRead();
    startTick = getSystemTicksMs();
}

void _CommSimpleThreadBase::_takeOver(CommMsgBody& body)
{
    PLog("switching slave->master...");
    uint64_t reference = 0;
    CommMsgParser(body).parseUINT64(reference);
    PASSERT(conn.load() == nullptr);
    auto* taken = reinterpret_cast<_CommPhysicalConnection*>(static_cast<uintptr_t>(reference));
    conn = taken;
    masterThread = -1;
    masterChannelId = 0;
    if (stack)
        stack->setPhysConn(taken);
    // The link keeps its kind (local or not) from the master's report.
    manager.getRoutingTable().physicalConnConnected(taken, threadNumber, 0, channelId);
    state = stateConnected;
}

void _CommSimpleThreadBase::_startSlave()
{
    manager.createSlaveThread(address.c_str(), threadNumber, channelId, slaveThread, slaveChannelId);
}

void _CommSimpleThreadBase::_postKind(int thread, uint32_t threadChannelId, uint16_t kind, CommMsgBody& body)
{
    _CommMsg msg(0, 15, body);
    msg.slot = kind;
    msg.channelId = threadChannelId;
    manager.postToThread(thread, msg);
}

void _CommSimpleThreadBase::_startLink()
{
    stack = _createStack(*link, options, manager.getRoutingTable(), host.c_str());
    state = stateHandshaking;
    startTick = getSystemTicksMs();
    reader = std::make_unique<_CommSimpleThreadReader>(_CommSimpleOwner{queue, channelId}, *socket,
                                                       !options.httpsProxyHost.isEmpty());
    reader->start();
}

void _CommSimpleThreadBase::_standbyWait()
{
    for (;;) {
        _CommMsg msg;
        if (queue.waitPop(msg, -1) == 1)
            return;
        if (msg.channelId != channelId) {
            PLog("SimpleThread: message to wrong channelId=%08X - ignored", msg.channelId);
            continue;
        }
        if (msg.type == _COMM_MSGTYPE_SERVICEREQUEST)
            continue;
        if (msg.slot == CommSimpleThreadManagerBase::kindTakeOver) {
            _takeOver(msg.body);
            return;
        }
        if (msg.slot == CommSimpleThreadManagerBase::kindSlaveEnd)
            return;
    }
}

void _CommSimpleThreadBase::_stopSocket()
{
    if (!socket)
        return;
    const int fd = socket->getSocket();
    PLog("Closing socket %d", fd);
    // The descriptor stays open until both socket threads are gone, so that none of them can ever
    // touch a number the system has given to somebody else.
    ::shutdown(fd, SHUT_RDWR);
    if (writer)
        writer->queue.shutdown();
    if (reader)
        reader->join();
    if (writer)
        writer->join();
    stack.reset();
    link.reset();
    reader.reset();
    writer.reset();
    socket->close();
    socket.reset();
}

void _CommSimpleThreadBase::_finish()
{
    if (!peersTold) {
        peersTold = true;
        CommMsgBody none;
        if (_isSlave())
            _postKind(masterThread, masterChannelId, CommSimpleThreadManagerBase::kindSlaveEnded, none);
        if (slaveThread >= 0)
            _postKind(slaveThread, slaveChannelId, CommSimpleThreadManagerBase::kindSlaveEnd, none);
    }
    _report();
}

void _CommSimpleThreadBase::_report()
{
    _CommPhysicalConnection* owned = conn.load();
    if (reported || !owned)
        return;
    // Marked first: a routing table that fails here is not asked again by the last hope.
    reported = true;
    CommRoutingTable& table = manager.getRoutingTable();
    if (state == stateConnected)
        table.physicalConnDisconnected(owned, 0);
    else
        table.physicalConnFailure(owned, errorCode, errorDetail);
}

void _CommSimpleThreadBase::_reportLastHope()
{
    // Whatever ended the thread, its socket threads are stopped, its peers told and the routing
    // table learns that the attempt is over.
    _stopSocket();
    if (errorCode == 0 && state != stateConnected)
        _leave(1);
    _finish();
}
