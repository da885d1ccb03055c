#include "rovazuz2a/commtmlm.h"

#include <cstring>

#include "plib/pcriticalsection.h"
#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/_commtmlm.h"
#include "rovazuz2a/commaddress.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commrtable.h"

namespace
{
constexpr CommHostPortScheme smemScheme("wyxsmem://");
}

void _CommLMPoint::setName(const char* text)
{
    const size_t length = strlen(text);
    if (length >= nameSize)
        throw PInternalError(formatString("Shared memory name too long: '%s'", text).c_str());
    memcpy(name, text, length + 1);
}

CommLMThreadManager::CommLMThreadManager(CommRoutingTable& table, bool muxEnabled_)
    : CommThreadManager(table, 0), muxEnabled(muxEnabled_), connectThread(std::make_unique<_CommLMConnectThread>(*this))
{
}

CommLMThreadManager::~CommLMThreadManager()
{
    PLock lock(cs);
    connectThread.reset();
    acceptThreads.clear();
    logFile.reset();
    acceptNames.clear();
}

PString CommLMThreadManager::acceptPointName(int port)
{
    return formatString("wyx_%4.4x", static_cast<unsigned>(port));
}

void CommLMThreadManager::setName(const char* name)
{
    CommThreadManager::setName(name);
    fullName.assign("CommLMThreadManager:").append(name);
}

void CommLMThreadManager::setOption(const char* name, const char* value)
{
    if (strcmp(name, "logfile") == 0 && !logFile) {
        logFile = std::make_unique<CommSharedMemoryLogFile>(value);
        return;
    }
    CommThreadManager::setOption(name, value);
}

void CommLMThreadManager::listenPort(int port)
{
    PLock lock(cs);
    const PString name = acceptPointName(port);
    acceptThreads.push_back(std::make_unique<_CommLMAcceptThread>(*this, name));
    acceptNames.push_back(name);
}

void CommLMThreadManager::start()
{
    PLock lock(cs);
    PASSERT(!started);
    connectThread->start();
    for (std::unique_ptr<_CommLMAcceptThread>& thread : acceptThreads)
        thread->start();
    started = true;
}

void CommLMThreadManager::acceptCancel()
{
    PLock lock(cs);
    PLog("%s acceptCancel() - acceptState=%s", getName(), acceptCancelled ? "true" : "false");
    if (acceptCancelled)
        return;
    for (std::unique_ptr<_CommLMAcceptThread>& thread : acceptThreads)
        thread->stop();
    acceptCancelled = true;
}

bool CommLMThreadManager::acceptReinstate()
{
    PLock lock(cs);
    PLog("%s acceptReinstate() - acceptState=%s", getName(), acceptCancelled ? "true" : "false");
    if (!acceptCancelled)
        return true;
    for (const std::unique_ptr<_CommLMAcceptThread>& thread : acceptThreads) {
        if (!thread->isFinished()) {
            PLog("%s acceptReinstate() - thread not terminated", getName());
            return false;
        }
    }
    acceptThreads.clear();
    for (const PString& name : acceptNames)
        _startAcceptThread(name);
    acceptCancelled = false;
    return true;
}

void CommLMThreadManager::_startAcceptThread(const PString& name)
{
    acceptThreads.push_back(std::make_unique<_CommLMAcceptThread>(*this, name));
    // Before start() the new thread waits for it, which starts every accept thread.
    if (started)
        acceptThreads.back()->start();
}

bool CommLMThreadManager::isMyAddress(const char* address)
{
    return smemScheme.isMyAddress(address);
}

void CommLMThreadManager::parseAddress(PString& host, int& port, const char* address)
{
    smemScheme.parseAddress(host, port, address);
}

void CommLMThreadManager::composeAddress(PString& address, const char* host, int port)
{
    smemScheme.composeAddress(address, host, port);
}

void CommLMThreadManager::connect(_CommPhysicalConnection& conn)
{
    connectThread->queue.push(&conn);
}

void CommLMThreadManager::forceDisconnect(_CommPhysicalConnection& conn)
{
    PLock lock(cs);
    PASSERT(conn.slot != 0xFFFF);
    const int n = conn.thread;
    if (n < 0 || static_cast<size_t>(n) >= threads.size() || !threads[n].thread)
        return;
    static_cast<_CommLMThreadBase&>(*threads[n].thread).queueDisconnect(conn.slot, conn.channelId);
}

const char* CommLMThreadManager::getName()
{
    return fullName.isEmpty() ? "CommLMThreadManager" : fullName.c_str();
}

void CommLMThreadManager::getStatistics(CommMsgBody& body)
{
    PLock lock(cs);
    for (const std::unique_ptr<_CommLMAcceptThread>& thread : acceptThreads)
        body.composeBYTE(1).composeString(thread->getName().c_str()).composeBOOL(thread->hasEnded());
    if (gatherStatistic == 0)
        return;
    body.composeBYTE(4).composeString(PString("Max queue size(").append(shortName).append(")").c_str());
    body.composeINT32(static_cast<int32_t>(maxQueueSize));
    body.composeBYTE(4).composeString(PString("Max time in queue (").append(shortName).append(")").c_str());
    body.composeINT32(static_cast<int32_t>(maxTimeInQueue));
    maxQueueSize = 0;
    maxTimeInQueue = 0;
    if (gatherStatistic < 2)
        return;
    body.composeBYTE(4).composeString(PString("Max slot queue (").append(shortName).append(")").c_str());
    body.composeINT32(static_cast<int32_t>(maxSlotQueue));
    body.composeBYTE(4).composeString(PString("Max time in slot queue (").append(shortName).append(")").c_str());
    body.composeINT32(static_cast<int32_t>(maxTimeInSlotQueue));
    maxSlotQueue = 0;
    maxTimeInSlotQueue = 0;
}

void CommLMThreadManager::shutdown()
{
    PLock lock(cs);
    CommThreadManager::shutdown();
    connectThread->queue.shutdown();
    for (std::unique_ptr<_CommLMAcceptThread>& thread : acceptThreads)
        thread->stop();
}

bool CommLMThreadManager::isTerminated()
{
    PLock lock(cs);
    if (!CommThreadManager::isTerminated() || !connectThread->isFinished())
        return false;
    for (const std::unique_ptr<_CommLMAcceptThread>& thread : acceptThreads) {
        if (!thread->isFinished())
            return false;
    }
    return true;
}

void CommLMThreadManager::pushPoint(const _CommLMPoint& point)
{
    PLock lock(cs);
    int i = findThreadWithFreeSlot();
    if (i >= 0) {
        static_cast<_CommLMThreadBase&>(*threads[i].thread).queuePoint(point);
        --threads[i].slotsLeft;
        PLog("Point pushed into existing thread #%d; --slotsLeft=%d", i, static_cast<int>(threads[i].slotsLeft));
        return;
    }
    i = allocThreadIndex();
    auto thread = std::make_unique<_CommLMThreadBase>(*this, i, muxEnabled);
    _CommLMThreadBase& worker = *thread;
    threads[i].thread = std::move(thread);
    threads[i].maxSlots = slotsPerThread;
    threads[i].slotsLeft = slotsPerThread;
    worker.start();
    PLog("Started LM thread #%d", i);
    worker.queuePoint(point);
    --threads[i].slotsLeft;
    PLog("Point pushed into thread #%d", i);
}
