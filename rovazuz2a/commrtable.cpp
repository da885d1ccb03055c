#include "rovazuz2a/commrtable.h"

#include "plib/pclock.h"
#include "plib/plog.h"
#include "plib/pthread.h"
#include "plib/ptime.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commthreadmanager.h"

namespace
{
uint32_t idGenerator()
{
    return static_cast<uint32_t>(PTime::now()) << 10;
}
} // namespace

CommRoutingTable::CommRoutingTable()
    : randomState(static_cast<uint32_t>(PTime::now())), config(*this), subscrSalt(subscrSaltDefault),
      cliConns(idGenerator()),
      srvConns(idGenerator()), subscrLeaves(idGenerator()), srvSubscrs(idGenerator()),
      subscrLightLeaves(idGenerator()), srvSubscrsLight(idGenerator()),
      timerThread(std::make_unique<_CommRoutingTableTimerThread>(*this))
{
}

CommRoutingTable::~CommRoutingTable()
{
    // The timer thread handles messages with this table: it must have ended before anything goes.
    timerThread->shutdown();
    timerThread->join();
    timerThread.reset();

    std::set<_Conn*> conns;
    cliConns.forEach([&](uint32_t, _Conn* conn) { conns.insert(conn); });
    srvConns.forEach([&](uint32_t, _Conn* conn) { conns.insert(conn); });
    for (_Conn* conn : conns)
        delete conn;
    for (_Subscr* subscr : _SubscrSetByName) {
        for (_SubscrLeaf* leaf : subscr->leaves)
            delete leaf;
        delete subscr;
    }
    for (_SubscrLight* subscr : _SubscrLightSetByName) {
        for (_SubscrLightLeaf* leaf : subscr->leaves)
            delete leaf;
        delete subscr;
    }
    std::set<_PhysConn*> physConns(incomingPhysConns);
    physConns.insert(objectPhysConns.begin(), objectPhysConns.end());
    for (auto& [address, phys] : outboundPhysConns)
        physConns.insert(phys);
    for (auto& [name, mux] : serverObjects)
        physConns.insert(mux.phys);
    for (_PhysConn* phys : physConns)
        delete phys;
}

void CommRoutingTable::registerManager(CommThreadManager* manager)
{
    PLock lock(tableLock);
    managers.push_back(manager);
}

void CommRoutingTable::unregisterManager(CommThreadManager* manager)
{
    PLock lock(tableLock);
    std::erase(managers, manager);
}

void CommRoutingTable::start()
{
    PLock lock(tableLock);
    timerThread->start();
    for (CommThreadManager* manager : managers)
        manager->start();
    if (subscrColumnsUsed != 0 || connColumnsUsed != 0) {
        CommMsgBody empty;
        _postTimer(_TIMER_PERFORMANCE_TRAFFIC_C, empty, traffictimer);
    }
}

void CommRoutingTable::shutdown()
{
    PLock lock(tableLock);
    shutDown = true;
    timerThread->shutdown();
    for (CommThreadManager* manager : managers)
        manager->shutdown();
}

bool CommRoutingTable::isTerminated()
{
    PLock lock(tableLock);
    if (!timerThread->isFinished())
        return false;
    for (CommThreadManager* manager : managers) {
        if (!manager->isTerminated())
            return false;
    }
    return true;
}

bool CommRoutingTable::waitUntilTerminated(int seconds)
{
    {
        PLock lock(tableLock);
        if (!shutDown) {
            PLog("CommRoutingTable: waitUntilTerminated called without shutdown - shutdown forced");
            shutdown();
        }
    }
    if (seconds <= 0)
        return false;
    // Polled every 100 ms until the deadline on the monotonic clock.
    const uint64_t deadline = PClock::monotonicUsec() + static_cast<uint64_t>(seconds) * 1000000;
    for (;;) {
        if (isTerminated())
            return true;
        if (PClock::monotonicUsec() >= deadline)
            return false;
        PThread::sleep(100);
    }
}

void CommRoutingTable::resetPhysConnFailures()
{
    PLock lock(tableLock);
    for (auto& [address, phys] : outboundPhysConns) {
        phys->failures = 0;
        phys->lastErrCode = 0;
        phys->firstFailureTime = 0;
        phys->failureState = 0;
    }
}

CommRoutingTable::_PhysConn* CommRoutingTable::createIncomingPhysConn(const char* address,
                                                                      CommThreadManager* manager)
{
    PLock lock(tableLock);
    auto phys = std::make_unique<_PhysConn>();
    phys->address = address;
    phys->manager = manager;
    phys->inbound = true;
    phys->state = _StatePhysConnAccepted;
    phys->created = getSystemTicksMs();
    phys->lastSubscr = phys->created;
    incomingPhysConns.insert(phys.get());
    return phys.release();
}
