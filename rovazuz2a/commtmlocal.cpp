#include "rovazuz2a/commtmlocal.h"

#include <algorithm>
#include <exception>

#include "plib/pcriticalsection.h"
#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commsrvobject.h"

namespace
{
constexpr uint8_t msgTypeForceDisconnect = 0;
constexpr uint8_t msgTypeCreateServer = 3;
constexpr uint8_t priorityCreateServer = 6;
constexpr uint8_t priorityControl = 15;
constexpr uint8_t priorityToObject = 255;
constexpr uint8_t timerTypeServer = 0; // a server object's own timer (processTimerMessage)
constexpr uint8_t poolTimerTypes[] = {0x0E, 0x0F, _COMM_MSGTYPE_CLICONNPOOL_TIMER_CONNECTION_EX,
                                      _COMM_MSGTYPE_SRVCONNPOOL_TIMER_CONNECTION_EX};
constexpr int localLink = 3; // the routing table's mark of an in-process link
const char* const localAddress = "wyxlocal://";
} // namespace

// _CommLocalThreadInterface

void _CommLocalThreadInterface::attach(_CommPhysicalConnection* phys_, uint16_t slot_, uint32_t channelId_)
{
    phys = phys_;
    slot = slot_;
    channelId = channelId_;
}

void _CommLocalThreadInterface::_post(_CommMsg& msg)
{
    if (phys)
        table.routeIncomingMessage(phys, 0, 0, msg);
}

uint32_t _CommLocalThreadInterface::_file(_CommMsg& msg, int msec)
{
    if (!phys)
        return 0;
    msg.slot = slot;
    msg.channelId = channelId;
    return timers.push(msg, msec);
}

uint32_t _CommLocalThreadInterface::_postTimer(_CommMsg& msg, int msec)
{
    // Checked here, inside the object's own call, rather than when the timer is due. A type 0
    // message is an object timer whose id is its first routing word.
    PASSERT(_CommLocalThread::isPoolTimerType(msg.type) || msg.type == timerTypeServer);
    return _file(msg, msec);
}

uint32_t _CommLocalThreadInterface::_addServerTimer(uint32_t msgId, CommMsgBody& body, int msec)
{
    _CommMsg msg(timerTypeServer, priorityToObject, body);
    msg.recvId = msgId;
    return _file(msg, msec);
}

bool _CommLocalThreadInterface::_delServerTimer(uint32_t handle)
{
    return timers.remove(handle);
}

int _CommLocalThreadInterface::queueSize() const
{
    return static_cast<int>(ownQueue.size());
}

void _CommLocalThreadInterface::postToApplication(_CommMsg& msg)
{
    if (!phys)
        return;
    msg.slot = slot;
    msg.channelId = channelId;
    ownQueue.push(msg);
}

// _CommLocalThread

struct _CommLocalThread::_MsgRow
{
    uint8_t type;
    bool (_CommLocalThread::*handler)(_CommMsg& msg);
};

const _CommLocalThread::_MsgRow _CommLocalThread::_msgRows[] = {
    {msgTypeForceDisconnect, &_CommLocalThread::_onForceDisconnect},
    {msgTypeCreateServer, &_CommLocalThread::_onCreateServer},
    {_COMM_MSGTYPE_REGISTER_SERVEROBJECT_REPLY, &_CommLocalThread::_onRegisterReply},
    {_COMM_MSGTYPE_SERVICEREQUEST, &_CommLocalThread::_onServiceRequest},
};

bool _CommLocalThread::isPoolTimerType(uint8_t type)
{
    return std::find(std::begin(poolTimerTypes), std::end(poolTimerTypes), type) != std::end(poolTimerTypes);
}

_CommLocalThread::_CommLocalThread(CommLocalThreadManager& manager_, CommServerObjectFactory& factory_,
                                   int threadNumber_)
    : manager(manager_), table(manager_.getRoutingTable()), factory(factory_), threadNumber(threadNumber_)
{
    for (_Slot& s : slots)
        s.inter = std::make_unique<_CommLocalThreadInterface>(table, timers, queue);
}

_CommLocalThread::~_CommLocalThread() = default;

void _CommLocalThread::run()
{
    try {
        _loop();
    }
    catch (const PError& err) {
        PLog("LocalThread[ %d ] exception: %s", threadNumber, err.message());
        markExited(false);
    }
    catch (const std::exception& err) {
        PLogAndEcho("LocalThread[ %d ] last hope STD exception catch: %s", threadNumber, err.what());
        markExited(false);
    }
    catch (...) {
        PLogAndEcho("LocalThread[ %d ] last hope ... catch", threadNumber);
        markExited(false);
    }
    _end();
}

void _CommLocalThread::_loop()
{
    for (;;) {
        const int next = timers.msecToNext();
        if (next == 0) {
            if (_onDueTimer())
                return;
            continue;
        }
        _CommMsg msg;
        const int got = queue.waitPop(msg, next < 0 ? -1 : next + 1);
        if (got == 1) {
            _shutdownObjects();
            return;
        }
        if (got != 0)
            continue;
        bool (_CommLocalThread::*handler)(_CommMsg&) = &_CommLocalThread::_onObjectMsg;
        for (const _MsgRow& row : _msgRows) {
            if (row.type == msg.type)
                handler = row.handler;
        }
        if ((this->*handler)(msg))
            return;
    }
}

bool _CommLocalThread::_onDueTimer()
{
    _CommMsg msg;
    const uint32_t handle = timers.pop(msg);
    PASSERT(msg.slot < numSlots);
    _Slot& s = slots[msg.slot];
    if (!s.object || msg.channelId != s.channelId) {
        PLog("LocalThread[ %d ]: timer message for obsolete channelId=%08X - ignored", threadNumber, msg.channelId);
        return false;
    }
    bool destroy;
    if (isPoolTimerType(msg.type))
        destroy = s.object->_safeProcessMessage(msg);
    else {
        PASSERT(msg.type == timerTypeServer);
        destroy = s.object->_safeProcessTimerMessage(handle, msg.recvId, msg.body);
    }
    return destroy && _destroyObject(msg.slot);
}

bool _CommLocalThread::_onForceDisconnect(_CommMsg& msg)
{
    const int slot = msg.slot;
    PLog("LocalThread[ %d ]: ServerObject( %d ) - forceDisconnect received", threadNumber, slot);
    PASSERT(slot < numSlots);
    _Slot& s = slots[slot];
    if (!s.object || msg.channelId != s.channelId) {
        PLog("LocalThread[ %d ]: forceDisconnect for obsolete channelId=%08X - ignored", threadNumber, msg.channelId);
        return false;
    }
    if (!s.registered) {
        PLog("LocalThread[ %d ]: ServerObject( %d ) has no registered name yet and forceDisconnect called - will be "
             "destroyed",
             threadNumber, slot);
        return _destroyObject(slot);
    }
    _CommMsg disconnect(_COMM_MSGTYPE_PHYSICAL_DISCONNECT, priorityToObject);
    if (s.object->_safeProcessMessage(disconnect))
        return _destroyObject(slot);
    PLog("LocalThread[ %d ]: ServerObject( %d ) - forceDisconnect: disconnecting...", threadNumber, slot);
    _closeConnection(slot);
    PLog("LocalThread[ %d ]: ServerObject( %d ) - forceDisconnect: reconnecting...", threadNumber, slot);
    _openConnection(slot);
    _registerName(slot);
    return false;
}

bool _CommLocalThread::_onCreateServer(_CommMsg& msg)
{
    PString name;
    CommMsgBody initBody;
    CommMsgParser(msg.body).parseStringP(name).parseMsgBody(initBody);
    PLog("LocalThread[ %d ]: Creating Server '%s'", threadNumber, name.c_str());
    int slot = 0;
    while (slot < numSlots && slots[slot].phys)
        ++slot;
    PASSERT(slot < numSlots);
    _Slot& s = slots[slot];
    _openConnection(slot);
    s.object = factory.createCommServerObject(*s.inter);
    PASSERT(s.object);
    if (s.object->_safeInit(initBody))
        return _destroyObject(slot);
    s.name = name;
    _registerName(slot);
    PLog("LocalThread[ %d ]: ServerObject '%s' created in slot %d", threadNumber, name.c_str(), slot);
    return false;
}

bool _CommLocalThread::_onRegisterReply(_CommMsg& msg)
{
    uint32_t id;
    uint8_t err;
    CommMsgParser(msg.body).parseUINT32(id).parseBYTE(err);
    int slot = 0;
    while (slot < numSlots && !(slots[slot].object && slots[slot].channelId == id))
        ++slot;
    if (slot == numSlots) {
        PLog("LocalThread[ %d ]: _COMM_MSGTYPE_REGISTER_SERVEROBJECT_REPLY with unknown id=%08X - ignored",
             threadNumber, id);
        return false;
    }
    if (err != 0) {
        PLog("LocalThread[ %d ]: ServerObject( %d ): Unable to register name with CommRoutingTable (err=%02X) - "
             "object destroyed",
             threadNumber, slot, err);
        return _destroyObject(slot);
    }
    PLog("LocalThread[ %d ]: ServerObject( %d ) registered", threadNumber, slot);
    slots[slot].registered = true;
    _CommMsg connect(_COMM_MSGTYPE_PHYSICAL_CONNECT, priorityToObject);
    return slots[slot].object->_safeProcessMessage(connect) && _destroyObject(slot);
}

bool _CommLocalThread::_onServiceRequest(_CommMsg& msg)
{
    uint32_t request;
    CommMsgParser(msg.body).parseUINT32(request);
    if (request == serviceRequestDump)
        dump();
    return false;
}

bool _CommLocalThread::_onObjectMsg(_CommMsg& msg)
{
    PASSERT(msg.slot < numSlots);
    const _Slot& s = slots[msg.slot];
    if (!s.object || msg.channelId != s.channelId) {
        PLog("LocalThread[ %d ]: message to obsolete channelId=%08X - ignored", threadNumber, msg.channelId);
        return false;
    }
    if (!(msg.flags & _CommMsg::flagIdPatch))
        return _giveObject(msg.slot, msg);
    _CommMsg copy;
    CommThreadManager::makePrivateBody(copy, msg);
    return _giveObject(msg.slot, copy);
}

bool _CommLocalThread::_giveObject(int slot, _CommMsg& msg)
{
    return slots[slot].object->_safeProcessMessage(msg) && _destroyObject(slot);
}

void _CommLocalThread::_shutdownObjects()
{
    PLog("LocalThread #%d shutdown - exiting", threadNumber);
    for (_Slot& s : slots) {
        if (s.object)
            s.object->_safeShutdown();
    }
    for (;;) {
        bool all = true;
        for (_Slot& s : slots) {
            if (s.object && !s.object->_safeTerminated())
                all = false;
        }
        if (all)
            break;
        manager.pauseBeforeTerminationCheck(CommLocalThreadManager::terminationCheckMs);
    }
    PLog("LocalThread: objects terminated");
}

void _CommLocalThread::_openConnection(int slot)
{
    _Slot& s = slots[slot];
    s.phys = table.createIncomingPhysConn(localAddress, &manager);
    s.channelId = manager.nextChannelId();
    table.physicalConnConnected(s.phys, threadNumber, slot, s.channelId, localLink);
    s.inter->attach(s.phys, static_cast<uint16_t>(slot), s.channelId);
}

void _CommLocalThread::_closeConnection(int slot)
{
    _Slot& s = slots[slot];
    s.inter->detach();
    table.physicalConnDisconnected(s.phys, 0);
    s.phys = nullptr;
}

void _CommLocalThread::_registerName(int slot)
{
    _Slot& s = slots[slot];
    CommMsgBody body;
    body.composeINT32(static_cast<int32_t>(s.channelId)).composeString(s.name.c_str());
    _CommMsg msg(_COMM_MSGTYPE_REGISTER_SERVEROBJECT, priorityControl, body);
    table.routeIncomingMessage(s.phys, 0, 0, msg);
    s.registered = false;
}

bool _CommLocalThread::_destroyObject(int slot)
{
    timers.removeBySlot(static_cast<uint16_t>(slot));
    _closeConnection(slot);
    slots[slot].object.reset();
    if (!manager.releaseObjectSlot(threadNumber))
        return false;
    PLog("Exiting LocalThread #%d", threadNumber);
    return true;
}

void _CommLocalThread::_end()
{
    for (int slot = 0; slot < numSlots; ++slot) {
        _Slot& s = slots[slot];
        if (s.phys)
            _closeConnection(slot);
        s.object.reset();
        s.name.clear();
    }
    while (timers.msecToNext() >= 0) {
        _CommMsg msg;
        timers.pop(msg);
    }
}

// CommLocalThreadManager

CommLocalThreadManager::CommLocalThreadManager(CommRoutingTable& table) : CommThreadManager(table, 0) {}

CommLocalThreadManager::~CommLocalThreadManager()
{
    PLock lock(cs);
    retiredThreads.clear();
}

void CommLocalThreadManager::registerFactory(const char* typeName, CommServerObjectFactory& factory,
                                             int objectsPerThread)
{
    PASSERT(objectsPerThread >= 1);
    PLock lock(cs);
    types.emplace(typeName, _Registration{&factory, std::min(objectsPerThread, maxObjectsPerThread)});
}

bool CommLocalThreadManager::createObject(const char* typeName, const char* objectName, const CommMsgBody* initBody)
{
    PLock lock(cs);
    const auto it = types.find(typeName);
    if (it == types.end())
        return false;
    const _Registration& reg = it->second;
    _reapEndedThreads();
    int n = _findThreadWithRoom(reg.factory);
    if (n < 0) {
        n = allocThreadIndex();
        _ThreadEntry& entry = threads[n];
        entry.thread = std::make_unique<_CommLocalThread>(*this, *reg.factory, n);
        entry.maxSlots = entry.slotsLeft = static_cast<uint32_t>(reg.objectsPerThread);
        try {
            entry.thread->start();
        }
        catch (...) {
            entry.thread.reset();
            throw;
        }
        PLog("Started Local thread #%d - type '%s'", n, typeName);
    }
    _ThreadEntry& entry = threads[n];
    PASSERT(entry.slotsLeft >= 1);
    --entry.slotsLeft;
    PLog("Sending CREATESERVER msg to local thread #%d", n);
    const CommMsgBody noInit;
    CommMsgBody body;
    body.composeString(objectName).composeMsgBody(initBody ? *initBody : noInit);
    _CommMsg msg(msgTypeCreateServer, priorityCreateServer, body);
    entry.thread->queue.push(msg);
    return true;
}

int CommLocalThreadManager::_findThreadWithRoom(const CommServerObjectFactory* factory)
{
    for (size_t i = 0; i < threads.size(); ++i) {
        const _ThreadEntry& entry = threads[i];
        if (entry.thread && !entry.thread->hasExited() && entry.slotsLeft > 0 &&
            &static_cast<_CommLocalThread&>(*entry.thread).getFactory() == factory)
            return static_cast<int>(i);
    }
    return -1;
}

void CommLocalThreadManager::_reapEndedThreads()
{
    for (_ThreadEntry& entry : threads) {
        if (entry.thread && entry.thread->hasExited() && entry.thread->isFinished())
            entry.thread.reset();
    }
    std::erase_if(retiredThreads, [](const auto& thread) { return thread->isFinished(); });
}

void CommLocalThreadManager::forceDisconnect(_CommPhysicalConnection& conn)
{
    PLock lock(cs);
    const int n = conn.thread;
    if (n < 0 || static_cast<size_t>(n) >= threads.size() || !threads[n].thread)
        return;
    _CommMsg msg(msgTypeForceDisconnect, priorityControl);
    msg.slot = static_cast<uint16_t>(conn.slot);
    msg.channelId = conn.channelId;
    threads[n].thread->queue.push(msg);
}

bool CommLocalThreadManager::isTerminated()
{
    PLock lock(cs);
    for (const auto& thread : retiredThreads) {
        if (!thread->isFinished())
            return false;
    }
    return CommThreadManager::isTerminated();
}

bool CommLocalThreadManager::releaseObjectSlot(int threadNumber)
{
    PLock lock(cs);
    _ThreadEntry& entry = threads[threadNumber];
    PASSERT(entry.thread && entry.slotsLeft < entry.maxSlots);
    if (++entry.slotsLeft < entry.maxSlots)
        return false;
    retiredThreads.push_back(std::move(entry.thread));
    return true;
}

void CommLocalThreadManager::pauseBeforeTerminationCheck(int ms)
{
    PThread::sleep(ms);
}
