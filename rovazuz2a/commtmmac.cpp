#include "rovazuz2a/commtmmac.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>

#include "platform/core/clock.h"
#include "platform/core/messageport.h"
#include "plib/pcriticalsection.h"
#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commrtable.h"

namespace
{
const char* const obsoleteChannelLine = "CommMac10XThreadManager: message for obsolete channelId=%08X - ignored";

// The message record inside a port message. Sender and receiver are the same process: the body
// travels as a pointer to a heap body that took the buffer over, so the bytes are never copied.
struct _PortRecord
{
    uint16_t flags;
    uint16_t mux;
    uint32_t muxChannelId;
    uint16_t slot;
    uint16_t extFlags;
    uint32_t channelId;
    uint32_t recvId;
    uint32_t sendId;
    uint8_t priority;
    uint8_t type;
    uint8_t unused[6];
    CommMsgBody* body;
    uint8_t reserved[32];
};
static_assert(sizeof(_PortRecord) == 72);
static_assert(CommMac10XThreadManager::portMessageSize == 4 + sizeof(_PortRecord));

// Moves the message into the port data (its body is left empty).
void packPortMessage(uint8_t* data, uint32_t sequence, _CommMsg& msg)
{
    _PortRecord record{};
    record.flags = msg.flags;
    record.mux = msg.mux;
    record.muxChannelId = msg.muxChannelId;
    record.slot = msg.slot;
    record.extFlags = msg.extFlags;
    record.channelId = msg.channelId;
    record.recvId = msg.recvId;
    record.sendId = msg.sendId;
    record.priority = msg.priority;
    record.type = msg.type;
    record.body = new CommMsgBody(std::move(msg.body));
    memcpy(data, &sequence, 4);
    memcpy(data + 4, &record, sizeof record);
}

std::atomic<unsigned long> tableTransportCounter{0};
}

const char* const CommMac10XThreadManager::mainTransportName = "CommTransport-Main";
const char* const CommMac10XThreadManager::tableTransportNameFormat = "CommTransport-Table-%lu";

// One transport in the thread table; never started.
class CommMac10XThreadManager::_CommDummyMac10XThread : public _CommManageableThread
{
public:
    using PortData = std::array<uint8_t, portMessageSize>;

    // Messages never sent still own their bodies.
    ~_CommDummyMac10XThread() override { discardPending(); }
    void discardPending()
    {
        for (PortData& data : pending)
            discard(data);
        pending.clear();
    }
    static void discard(const PortData& data)
    {
        _CommMsg msg;
        readPortMessage(msg, data.data(), data.size());
    }

    uint32_t channelId = 0;
    // The sequence number of the next message packed for the transport.
    uint32_t sequence = 0;
    // Messages waiting, in order, for the send thread: the receiver's queue was full.
    std::deque<PortData> pending;
    // The send thread has been asked to send the pending messages and has not finished yet.
    bool flushing = false;
    std::shared_ptr<platform::RemoteMessagePort> remotePort;
    uint32_t messageId = 0;
    PString portName;
    // Set once sends failed for good: nothing more is sent or routed for the transport.
    bool dropped = false;
    // The routing table has been told that the transport is gone.
    bool closeReported = false;
    // Posts through the interface under way, outside the table lock.
    int posting = 0;
};

class CommMac10XThreadManager::_CommMac10XTimerThread : public _CommTimerThread
{
public:
    explicit _CommMac10XTimerThread(CommMac10XThreadManager& manager_) : manager(manager_) {}

protected:
    void processTimerMessage(_CommMsg& msg) override { manager._onTimer(msg); }

private:
    CommMac10XThreadManager& manager;
};

// Sends the messages that found the receiver's queue full, waiting and retrying outside the table
// lock; each message names the transport (slot: thread number, channelId) to send for.
class CommMac10XThreadManager::_CommMac10XSendThread : public _CommTimerThread
{
public:
    explicit _CommMac10XSendThread(CommMac10XThreadManager& manager_) : manager(manager_) {}

protected:
    void processTimerMessage(_CommMsg& msg) override { manager._flush(msg.slot, msg.channelId); }

private:
    CommMac10XThreadManager& manager;
};

// CommMac10XInterface

void CommMac10XInterface::_post(_CommMsg& msg)
{
    PASSERT(manager);
    manager->_routeFromInterface(*this, msg);
}

uint32_t CommMac10XInterface::_postTimer(_CommMsg& msg, int msec)
{
    PASSERT(manager);
    return manager->_postTimer(*this, msg, msec);
}

void CommMac10XInterface::postToApplication(_CommMsg& msg)
{
    PASSERT(manager);
    manager->_postToApplication(*this, msg);
}

// CommMac10XThreadManager

CommMac10XThreadManager::CommMac10XThreadManager(CommRoutingTable& table)
    : CommMac10XThreadManager(table, platform::systemClock())
{
}

CommMac10XThreadManager::CommMac10XThreadManager(CommRoutingTable& table, platform::Clock& portClock_)
    : CommThreadManager(table, flagPrivateBodies | flagOwnDelivery), portClock(portClock_),
      timerThread(std::make_unique<_CommMac10XTimerThread>(*this)),
      sendThread(std::make_unique<_CommMac10XSendThread>(*this))
{
}

CommMac10XThreadManager::~CommMac10XThreadManager()
{
    // Outside the table lock: a due message or a send may be waiting for it on the threads.
    for (_CommTimerThread* thread : {static_cast<_CommTimerThread*>(timerThread.get()),
                                     static_cast<_CommTimerThread*>(sendThread.get())}) {
        thread->shutdown();
        thread->join();
    }
    PLock lock(cs);
    timerThread.reset();
    sendThread.reset();
}

void CommMac10XThreadManager::start()
{
    PLock lock(cs);
    timerThread->start();
    sendThread->start();
}

void CommMac10XThreadManager::deliverMessage(_CommPhysicalConnection& conn, _CommMsg& msg)
{
    PLock lock(cs);
    deliverMessageLocked(conn, msg);
}

void CommMac10XThreadManager::deliverMessageLocked(_CommPhysicalConnection& conn, _CommMsg& msg)
{
    PASSERT(conn.manager == this);
    _sendLocked(conn.thread, msg);
}

void CommMac10XThreadManager::forceDisconnect(_CommPhysicalConnection&)
{
    PLog("FATAL: CommMac10XThreadManager::forceDisconnect() called");
    PASSERT(false);
}

void CommMac10XThreadManager::shutdown()
{
    PLock lock(cs);
    CommThreadManager::shutdown();
    timerThread->shutdown();
    sendThread->shutdown();
}

bool CommMac10XThreadManager::isTerminated()
{
    PLock lock(cs);
    return CommThreadManager::isTerminated() && timerThread->isFinished() && sendThread->isFinished();
}

void CommMac10XThreadManager::setSendSettings(const SendSettings& settings)
{
    PLock lock(cs);
    sendSettings = settings;
}

void CommMac10XThreadManager::createTransport(CommMac10XInterface& inter, const char* portName, uint32_t messageId)
{
    PASSERT(!inter.manager && !inter.physConn);
    int threadNumber;
    uint32_t channelId;
    {
        PLock lock(cs);
        PLog("_createTransport: ");
        // A name nobody listens on would leave a transport that can never deliver.
        std::shared_ptr<platform::RemoteMessagePort> remote =
            platform::RemoteMessagePort::create(portName, portClock);
        if (!remote) {
            PString text("CommMac10XThreadManager: no message port '");
            throw PInternalError(text.append(portName).append("'").c_str());
        }
        threadNumber = allocThreadIndex();
        auto record = std::make_unique<_CommDummyMac10XThread>();
        record->channelId = channelId = nextChannelId();
        record->messageId = messageId;
        record->remotePort = std::move(remote);
        record->portName.assign(portName);
        threads[threadNumber].thread = std::move(record);
    }
    inter.manager = this;
    inter.threadNumber = threadNumber;
    inter.channelId = channelId;
    _CommPhysicalConnection* phys = routingTable.createIncomingPhysConn("wyxmac://", this);
    routingTable.physicalConnConnected(phys, threadNumber, 0, channelId, 3);
    inter.physConn = phys;
    _CommMsg connect(_COMM_MSGTYPE_PHYSICAL_CONNECT, 6);
    postMessage(*phys, connect);
}

void CommMac10XThreadManager::destroyTransport(CommMac10XInterface& inter)
{
    PASSERT(inter.manager == this);
    const int threadNumber = inter.threadNumber;
    bool report = false;
    {
        PLock lock(cs);
        _CommDummyMac10XThread* record = _record(threadNumber, inter.channelId);
        if (record && !record->closeReported) {
            // From now on the transport neither sends nor routes, and no drop reports it again.
            record->dropped = true;
            record->closeReported = true;
            report = true;
        }
    }
    if (report)
        routingTable.physicalConnDisconnected(inter.physConn, 0);
    PLock lock(cs);
    PASSERT(threadNumber >= 0 && static_cast<size_t>(threadNumber) < threads.size());
    if (_CommDummyMac10XThread* record = _record(threadNumber, inter.channelId)) {
        if (record->remotePort)
            record->remotePort->invalidate();
        threads[threadNumber].thread.reset();
    }
    inter.manager = nullptr;
    inter.physConn = nullptr;
    inter.threadNumber = -1;
    inter.channelId = 0;
}

uint32_t CommMac10XThreadManager::readPortMessage(_CommMsg& msg, const uint8_t* data, size_t size)
{
    PASSERT(size == portMessageSize);
    uint32_t sequence;
    _PortRecord record;
    memcpy(&sequence, data, 4);
    memcpy(&record, data + 4, sizeof record);
    std::unique_ptr<CommMsgBody> body(record.body);
    msg.init(record.type, record.priority);
    msg.flags = record.flags;
    msg.mux = record.mux;
    msg.muxChannelId = record.muxChannelId;
    msg.slot = record.slot;
    msg.extFlags = record.extFlags;
    msg.channelId = record.channelId;
    msg.recvId = record.recvId;
    msg.sendId = record.sendId;
    msg.body.moveFrom(*body);
    return sequence;
}

PString CommMac10XThreadManager::nextTableTransportName()
{
    char name[64];
    snprintf(name, sizeof name, tableTransportNameFormat, ++tableTransportCounter);
    return PString(name);
}

CommMac10XThreadManager::_CommDummyMac10XThread* CommMac10XThreadManager::_record(int threadNumber,
                                                                                 uint32_t channelId) const
{
    if (threadNumber < 0 || static_cast<size_t>(threadNumber) >= threads.size())
        return nullptr;
    auto* record = static_cast<_CommDummyMac10XThread*>(threads[threadNumber].thread.get());
    return record && record->channelId == channelId ? record : nullptr;
}

void CommMac10XThreadManager::_sendLocked(int threadNumber, _CommMsg& msg)
{
    _CommDummyMac10XThread* record = _record(threadNumber, msg.channelId);
    if (!record || record->dropped) {
        PLog(obsoleteChannelLine, msg.channelId);
        return;
    }
    _CommDummyMac10XThread::PortData data;
    packPortMessage(data.data(), record->sequence++, msg);
    // Nothing waits under the table lock: a message that finds no room, or finds messages before
    // it still waiting, goes to the send thread in order.
    if (!record->flushing && record->remotePort->sendRequest(static_cast<int32_t>(record->messageId), data.data(),
                                                             data.size(), 0) == platform::messagePortSuccess)
        return;
    record->pending.push_back(data);
    if (!record->flushing) {
        record->flushing = true;
        _CommMsg flush(0, 0);
        flush.slot = static_cast<uint16_t>(threadNumber);
        flush.channelId = record->channelId;
        sendThread->push(flush, 0);
    }
}

void CommMac10XThreadManager::_flush(int threadNumber, uint32_t channelId)
{
    for (;;) {
        _CommDummyMac10XThread::PortData data;
        std::shared_ptr<platform::RemoteMessagePort> port;
        uint32_t messageId;
        SendSettings settings;
        {
            PLock lock(cs);
            _CommDummyMac10XThread* record = _record(threadNumber, channelId);
            if (!record)
                return;
            if (record->dropped || record->pending.empty()) {
                record->flushing = false;
                return;
            }
            // From here on the message is this thread's: sent, or destroyed below.
            data = record->pending.front();
            record->pending.pop_front();
            port = record->remotePort;
            messageId = record->messageId;
            settings = sendSettings;
        }
        if (_sendWaiting(*port, messageId, data, settings))
            continue;
        _CommDummyMac10XThread::discard(data);
        PLock lock(cs);
        _CommDummyMac10XThread* record = _record(threadNumber, channelId);
        if (!record || record->dropped)
            return;
        record->flushing = false;
        _dropTransport(threadNumber, *record);
        return;
    }
}

bool CommMac10XThreadManager::_sendWaiting(platform::RemoteMessagePort& port, uint32_t messageId,
                                           const std::array<uint8_t, portMessageSize>& data,
                                           const SendSettings& settings)
{
    for (int attempt = 1;; ++attempt) {
        const int32_t err = port.sendRequest(static_cast<int32_t>(messageId), data.data(), data.size(),
                                             settings.sendTimeoutMs / 1000.0);
        if (err == platform::messagePortSuccess)
            return true;
        PLog("MessagePortSendRequest failed, msg=%x, err=%d", messageId, err);
        if (attempt >= settings.maxSendAttempts)
            return false;
        _pause(settings.retryIntervalMs);
    }
}

void CommMac10XThreadManager::_dropTransport(int threadNumber, _CommDummyMac10XThread& record)
{
    PLog("CommMac10XThreadManager: transport '%s' channelId=%08X dropped after %d failed sends",
         record.portName.c_str(), record.channelId, sendSettings.maxSendAttempts);
    record.dropped = true;
    record.discardPending();
    record.remotePort->invalidate();
    // Reported from the timer thread: the routing table may be inside a call to this manager now.
    _CommMsg closed(_COMM_MSGTYPE_PHYSICAL_DISCONNECT, 0);
    closed.slot = static_cast<uint16_t>(threadNumber);
    closed.channelId = record.channelId;
    timerThread->push(closed, 0);
}

void CommMac10XThreadManager::_reportDropped(int threadNumber, _CommDummyMac10XThread& record)
{
    if (!record.dropped || record.closeReported || record.posting > 0)
        return;
    record.closeReported = true;
    routingTable.dropThreadConnections(*this, threadNumber);
}

void CommMac10XThreadManager::_onTimer(_CommMsg& msg)
{
    PLock lock(cs);
    const int threadNumber = msg.slot;
    msg.slot = 0;
    _CommDummyMac10XThread* record = _record(threadNumber, msg.channelId);
    if (msg.type == _COMM_MSGTYPE_PHYSICAL_DISCONNECT && record && record->dropped) {
        _reportDropped(threadNumber, *record);
        return;
    }
    _sendLocked(threadNumber, msg);
}

void CommMac10XThreadManager::_routeFromInterface(CommMac10XInterface& inter, _CommMsg& msg)
{
    const int threadNumber = inter.threadNumber;
    const uint32_t channelId = inter.channelId;
    {
        PLock lock(cs);
        _CommDummyMac10XThread* record = _record(threadNumber, channelId);
        if (!record || record->dropped) {
            PLog(obsoleteChannelLine, channelId);
            return;
        }
        ++record->posting;
    }
    // Whatever the routing ends in, the post is over and a drop meanwhile can be reported.
    struct Done
    {
        CommMac10XThreadManager& manager;
        int threadNumber;
        uint32_t channelId;
        ~Done()
        {
            PLock lock(manager.cs);
            if (_CommDummyMac10XThread* record = manager._record(threadNumber, channelId)) {
                --record->posting;
                manager._reportDropped(threadNumber, *record);
            }
        }
    } done{*this, threadNumber, channelId};
    routingTable.routeIncomingMessage(inter.physConn, 0, 0, msg);
}

void CommMac10XThreadManager::_postToApplication(CommMac10XInterface& inter, _CommMsg& msg)
{
    PLock lock(cs);
    _CommDummyMac10XThread* record = _record(inter.threadNumber, inter.channelId);
    if (!record || record->dropped) {
        PLog(obsoleteChannelLine, inter.channelId);
        return;
    }
    msg.channelId = inter.physConn->channelId;
    deliverMessageLocked(*inter.physConn, msg);
}

uint32_t CommMac10XThreadManager::_postTimer(CommMac10XInterface& inter, _CommMsg& msg, int msec)
{
    PLock lock(cs);
    msg.slot = static_cast<uint16_t>(inter.threadNumber);
    msg.channelId = inter.channelId;
    timerThread->push(msg, msec);
    return 0;
}

void CommMac10XThreadManager::_pause(int ms)
{
    const int64_t until = portClock.monotonicUsec() + static_cast<int64_t>(ms) * 1000;
    for (int wait = portClock.realWaitMs(until); wait > 0; wait = portClock.realWaitMs(until))
        PThread::sleep(wait);
}
