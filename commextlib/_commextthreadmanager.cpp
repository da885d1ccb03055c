#include "commextlib/_commextthreadmanager.h"

#include <unistd.h>

#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commidseed.h"

_CommExtPhysConnection::_CommExtPhysConnection() : share(std::make_shared<_CommExtConnShare>())
{
    share->conn = this;
}

_CommExtPhysConnection::~_CommExtPhysConnection()
{
    leaveManager();
    if (sock >= 0)
        ::close(sock);
}

void _CommExtPhysConnection::leaveManager()
{
    {
        // Waits for a thread that is touching the connection right now.
        PLock guard(share->lock);
        if (!share->conn)
            return;
        share->conn = nullptr;
    }
    if (!mgr)
        return;
    CommExtThreadManager* manager = mgr;
    manager->forceDisconnect(*this);
    manager->_removeConnection(connId);
}

CommExtThreadManager::CommExtThreadManager(bool server_)
    : channelCounter(static_cast<uint32_t>(currentTimeMicros() % 1000000)),
      connections(commIdSeed()), server(server_)
{
}

CommExtThreadManager::~CommExtThreadManager()
{
    _endThreads();
    std::vector<_CommExtPhysConnection*> left;
    {
        PLock guard(mapLock);
        connections.forEach([&](uint32_t, _CommExtPhysConnection* conn) { left.push_back(conn); });
    }
    for (_CommExtPhysConnection* conn : left) {
        // No thread holds the connection any more, and it is no longer registered anywhere.
        _removeConnection(conn->connId);
        conn->thread = -1;
        conn->slot = -1;
        conn->channelId = 0;
        if (server)
            delete conn;
    }
}

int CommExtThreadManager::listen(int port)
{
    PASSERT(server);
    auto thread = std::make_unique<_CommExtAcceptThread>(*this, port);
    const int bound = thread->boundPort();
    PLock guard(threadLock);
    acceptThreads.push_back(std::move(thread));
    return bound;
}

void CommExtThreadManager::start()
{
    PLock guard(threadLock);
    if (server) {
        for (auto& thread : acceptThreads)
            thread->start();
        return;
    }
    connectThread = std::make_unique<_CommExtConnectThread>(*this);
    connectThread->start();
}

uint32_t CommExtThreadManager::_registerConnection(_CommExtPhysConnection& conn)
{
    PLock guard(mapLock);
    PASSERT(conn.connId == 0 && conn.mgr == nullptr);
    conn.connId = connections.add(&conn);
    conn.mgr = this;
    return conn.connId;
}

void CommExtThreadManager::connect(_CommExtPhysConnection& conn, const char* address)
{
    PASSERT(conn.connId != 0 && conn.mgr == this);
    {
        PLock guard(conn.share->lock);
        conn.address = address;
    }
    PLock guard(threadLock);
    PASSERT(connectThread);
    connectThread->queue.push(static_cast<int>(conn.connId));
}

_CommExtPhysConnection* CommExtThreadManager::_findConnection(uint32_t connId)
{
    PLock guard(mapLock);
    return connections.find(connId);
}

std::shared_ptr<_CommExtConnShare> CommExtThreadManager::_findShare(uint32_t connId)
{
    PLock guard(mapLock);
    _CommExtPhysConnection* conn = connections.find(connId);
    return conn ? conn->share : nullptr;
}

_CommExtPhysConnection* CommExtThreadManager::_removeConnection(uint32_t connId)
{
    PLock guard(mapLock);
    _CommExtPhysConnection* conn = connections.find(connId);
    if (!conn)
        return nullptr;
    connections.remove(connId);
    conn->connId = 0;
    conn->mgr = nullptr;
    return conn;
}

int CommExtThreadManager::_findThread()
{
    for (_ThreadEntry& entry : threads) {
        if (entry.thread && entry.thread->exiting && entry.thread->isFinished())
            entry.thread.reset();
    }
    for (size_t i = 0; i < threads.size(); ++i) {
        const _ThreadEntry& entry = threads[i];
        if (!entry.thread || entry.thread->exiting)
            continue;
        const bool room = connectionsPerThread == 0
                              ? entry.freeSlots > 0
                              : entry.freeSlots > entry.capacity - static_cast<int>(connectionsPerThread);
        if (room)
            return static_cast<int>(i);
    }
    return -1;
}

void CommExtThreadManager::_assignToThread(_CommExtPhysConnection& conn)
{
    PLock guard(threadLock);
    int index = _findThread();
    if (index < 0) {
        index = 0;
        while (index < static_cast<int>(threads.size()) && threads[index].thread)
            ++index;
        if (index == static_cast<int>(threads.size()))
            threads.emplace_back();
        _ThreadEntry& entry = threads[index];
        entry.thread.reset(createThread(index));
        entry.capacity = threadCapacity;
        entry.freeSlots = threadCapacity;
        entry.thread->start();
    }
    PASSERT(conn.connId != 0);
    _CommMsg msg(0, threadMsgPriority);
    msg.slot = newConnectionSlot;
    msg.body.composeUINT32(conn.connId);
    threads[index].thread->queue.push(msg);
    --threads[index].freeSlots;
}

void CommExtThreadManager::_setConnectionPlace(_CommExtPhysConnection& conn, int threadIndex, int slot,
                                               uint32_t channelId)
{
    PLock guard(threadLock);
    conn.thread = threadIndex;
    conn.slot = slot;
    conn.channelId = channelId;
}

uint32_t CommExtThreadManager::_nextChannelId()
{
    PLock guard(threadLock);
    channelCounter = channelCounter == 0xFFFFFFFF ? 1 : channelCounter + 1;
    return channelCounter;
}

bool CommExtThreadManager::_slotReleased(int threadIndex)
{
    PLock guard(threadLock);
    PASSERT(threadIndex >= 0 && threadIndex < static_cast<int>(threads.size()));
    _ThreadEntry& entry = threads[threadIndex];
    ++entry.freeSlots;
    if (threadIndex != 0 && entry.freeSlots == entry.capacity) {
        entry.thread->exiting = true;
        return true;
    }
    return false;
}

void CommExtThreadManager::_pushToThread(_CommExtPhysConnection& conn, uint8_t type, uint8_t priority,
                                         bool disconnect)
{
    PLock guard(threadLock);
    if (disconnect && conn.thread < 0)
        return;
    PASSERT(conn.thread >= 0 && conn.thread < static_cast<int>(threads.size()));
    _ThreadEntry& entry = threads[conn.thread];
    if (!entry.thread) {
        PLog("CommExtThreadManager: Thread #%d is already deleted - msg ignored", conn.thread);
        return;
    }
    _CommMsg msg(type, priority);
    msg.slot = static_cast<uint16_t>(conn.slot);
    msg.channelId = conn.channelId;
    entry.thread->queue.push(msg);
}

void CommExtThreadManager::postToThread(_CommExtPhysConnection& conn)
{
    _pushToThread(conn, writeRequestType, threadMsgPriority, false);
}

void CommExtThreadManager::forceDisconnect(_CommExtPhysConnection& conn)
{
    _pushToThread(conn, 0, forceDisconnectPriority, true);
}

void CommExtThreadManager::_postMessageHandled(_CommExtPhysConnection& conn)
{
    _pushToThread(conn, messageHandledType, threadMsgPriority, true);
}

bool CommExtThreadManager::_allFinished()
{
    PLock guard(threadLock);
    if (connectThread && !connectThread->isFinished())
        return false;
    for (auto& thread : acceptThreads)
        if (!thread->isFinished())
            return false;
    for (_ThreadEntry& entry : threads)
        if (entry.thread && !entry.thread->isFinished())
            return false;
    return true;
}

int CommExtThreadManager::_runningThreads()
{
    PLock guard(threadLock);
    int n = 0;
    for (_ThreadEntry& entry : threads)
        n += entry.thread && !entry.thread->isFinished();
    return n;
}

void CommExtThreadManager::_stopAll()
{
    PLock guard(threadLock);
    if (connectThread)
        connectThread->queue.close();
    for (auto& thread : acceptThreads)
        if (!thread->stopping)
            thread->stop();
    for (_ThreadEntry& entry : threads)
        if (entry.thread)
            entry.thread->queue.shutdown();
}

void CommExtThreadManager::_endThreads()
{
    _stopAll();
    _waitAllFinished();
    PLock guard(threadLock);
    threads.clear();
    acceptThreads.clear();
    connectThread.reset();
}

void CommExtThreadManager::_waitAllFinished()
{
    while (!_allFinished())
        PThread::sleep(100);
    PLock guard(threadLock);
    for (_ThreadEntry& entry : threads)
        if (entry.thread)
            entry.thread->join();
    for (auto& thread : acceptThreads)
        thread->join();
    if (connectThread)
        connectThread->join();
}

_CommExtManagableThread* CommExtThreadManager::createThread(int threadIndex)
{
    return new _CommExtManagableThread(*this, threadIndex);
}

_CommExtPhysConnection* CommExtThreadManager::createConnection()
{
    PASSERT(false);
    return nullptr;
}
