#include <algorithm>
#include <exception>
#include <iterator>

#include <unistd.h>

#include "plib/plog.h"
#include "plib/ptime.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commqueue.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commthreadmanager.h"

namespace
{
constexpr uint32_t longProcessingTicks = 1000;
} // namespace

const char* const CommRoutingTable::timerCategoryNames[timerCategories] = {
    "_TIMER_PHYSRECONNECT",   "_TIMER_RECONN",
    "_TIMER_RESUBSCR",        "_TIMER_DELSUBSCR",
    "_TIMER_SUBSCR_COUNTING", "_TIMER_PERFORMANCE_TRAFFIC_C",
    "_TIMER_PERFORMANCE_COUNTING",
};

const char* const CommRoutingTable::userMsgStageNames[userMsgStages] = {
    "commrtable: Before LOCK",
    "commrtable: After LOCK",
    "commrtable: After getCliConn",
    "commrtable: After patchMsg",
    "CommThreadManager::push",
    "CommThreadManager::_push after PLock",
    "CommMsgQueue::push",
    "PQueue:push - after lock",
    "PQueue:push - after push",
    "PQueue:push - after event",
    "commrtable: Last call",
};

const char* const CommRoutingTable::onlineUpdateStageNames[onlineUpdateStages] = {
    "commrtable: Before LOCK",
    "commrtable: After LOCK",
    "commrtable: After _getSrvSubscr",
    "commrtable: After processOnlineUpdate",
    "commrtable: PostToSubscrLeafs",
    "CommThreadManager::push",
    "CommThreadManager::_push on PLock",
    "CommMsgQueue::push",
    "PQueue:push - on lock",
    "PQueue:push - on push",
    "PQueue:push - on event",
    "PQueue:push - on exit (unlock)",
};

_CommRoutingTableTimerThread::_CommRoutingTableTimerThread(CommRoutingTable& table_) : table(table_) {}

void _CommRoutingTableTimerThread::processTimerMessage(_CommMsg& msg)
{
    if (!table._processCountingTimerMessage(msg))
        table._processTimerMessage(msg);
}

// The timer kinds with their handlers and the category that counts them (an index of
// timerCategoryNames). Counting kinds are handled under the table lock alone, the others under
// both locks.
const CommRoutingTable::_TimerKindRow CommRoutingTable::_timerKinds[] = {
    {_TIMER_PHYSRECONNECT, 0, &CommRoutingTable::_timerPhysReconnect},
    {_TIMER_RECONN, 1, &CommRoutingTable::_timerReconn},
    {_TIMER_RESUBSCR, 2, &CommRoutingTable::_timerResubscr},
    {_TIMER_RESUBSCR_LIGHT, 2, &CommRoutingTable::_timerResubscrLight},
    {_TIMER_DELSUBSCR, 3, &CommRoutingTable::_timerDelSubscr},
    {_TIMER_SUBSCR_COUNTING, 4, &CommRoutingTable::_timerSubscrCounting},
    {_TIMER_SUBSCR_LIGHT_COUNTING, 4, &CommRoutingTable::_timerSubscrLightCounting},
    {_TIMER_PERFORMANCE_TRAFFIC_C, 5, &CommRoutingTable::_trafficReport},
    {_TIMER_PERFORMANCE_COUNTING, 6, &CommRoutingTable::_performanceReport},
};

const CommRoutingTable::_TimerKindRow* CommRoutingTable::_findTimerKind(uint8_t type)
{
    for (const _TimerKindRow& row : _timerKinds) {
        if (row.type == type)
            return &row;
    }
    return nullptr;
}

void CommRoutingTable::_postTimer(uint8_t type, CommMsgBody& body, int delay)
{
    _CommMsg msg(type, 0, body);
    timerThread->push(msg, delay);
}

// Logs an error of a timer handler with the frame's lines; a fatal error may end the process.
void CommRoutingTable::_timerError(uint8_t type, std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const PFatalError& e) {
        PLog("Fatal error exception in CommRoutingTable::_processTimerMessage() while processing msg with type "
             "%02X: '%s'",
             type, e.message());
        if (exitonfatalerror)
            _exit(1);
    } catch (const PSystemError& e) {
        PLog("System Exception in CommRoutingTable::_processTimerMessage() while processing msg with type %02X: "
             "'%s'",
             type, e.message());
    } catch (const PError& e) {
        PLog("Exception in CommRoutingTable::_processTimerMessage() while processing msg with type %02X: '%s'",
             type, e.message());
    }
}

void CommRoutingTable::_timerDone(uint8_t type, const _TimerKindRow* kind, uint32_t t0, uint32_t t1)
{
    uint32_t t2 = getSystemTicksMs();
    if (t2 - t1 > longProcessingTicks)
        PLog("CommRoutingTable::_processTimerMessage(%02X): long processing (%u ticks)", type, t2 - t1);
    if (kind && performanceCounting) {
        int category = kind->category;
        timerTicks[category] += t2 - t0;
        timerTicksAfterLock[category] += t2 - t1;
        ++timerNumber[category];
    }
}

bool CommRoutingTable::_processCountingTimerMessage(_CommMsg& msg)
{
    const _TimerKindRow* kind = _findTimerKind(msg.type);
    if (!commTimerIsCounting(msg.type) || !kind)
        return false;
    uint32_t t0 = getSystemTicksMs();
    uint32_t t1 = t0;
    try {
        PLock lock(tableLock);
        t1 = getSystemTicksMs();
        (this->*kind->handler)(msg);
    } catch (const PError&) {
        _timerError(msg.type, std::current_exception());
    }
    _timerDone(msg.type, kind, t0, t1);
    return true;
}

void CommRoutingTable::_processTimerMessage(_CommMsg& msg)
{
    uint32_t t0 = getSystemTicksMs();
    PLock configLocked(configLock);
    PLock tableLocked(tableLock);
    uint32_t t1 = getSystemTicksMs();
    const _TimerKindRow* kind = _findTimerKind(msg.type);
    try {
        if (kind)
            (this->*kind->handler)(msg);
        else
            PLog("CommRoutingTable::_processTimerMessage: unknown %02X msg.type - ignored", msg.type);
        _dropPendingThreads();
    } catch (const PError&) {
        _timerError(msg.type, std::current_exception());
    }
    _timerDone(msg.type, kind, t0, t1);
}

void CommRoutingTable::_clearPerformanceCounters()
{
    std::fill(std::begin(typeTicks), std::end(typeTicks), 0);
    std::fill(std::begin(typeTicksAfterLock), std::end(typeTicksAfterLock), 0);
    std::fill(std::begin(typeNumber), std::end(typeNumber), 0);
    std::fill(std::begin(timerTicks), std::end(timerTicks), 0);
    std::fill(std::begin(timerTicksAfterLock), std::end(timerTicksAfterLock), 0);
    std::fill(std::begin(timerNumber), std::end(timerNumber), 0);
    std::fill(std::begin(userMsgStageTicks), std::end(userMsgStageTicks), 0);
    std::fill(std::begin(onlineUpdateStageTicks), std::end(onlineUpdateStageTicks), 0);
}

uint32_t CommRoutingTable::_managersLoad()
{
    uint32_t highest = 0;
    for (CommThreadManager* manager : managers) {
        PLog("Manager %s :", manager->getName());
        highest = std::max(highest, manager->printPerformanceCounters());
    }
    return highest;
}

void CommRoutingTable::_postPerformanceTimer()
{
    CommMsgBody body;
    body.composeUINT32(getSystemTicksMs());
    _postTimer(_TIMER_PERFORMANCE_COUNTING, body, performancetimer);
}

void CommRoutingTable::_performanceSwitch(bool on)
{
    if (!on) {
        PLog("Turn off performance counting.");
        performanceCounting = false;
        return;
    }
    PLog("Turn on performance counting");
    if (performanceCounting) {
        PLog("Performance counting already on!");
        return;
    }
    performanceCounting = true;
    _clearPerformanceCounters();
    totalTicksAfterLock = totalMessages = maxManagerLoad = 0;
    timeouts = delays = disconnects = connectionsDenied = subscriptionsDenied = 0;
    PLog("Counters initialization");
    try {
        maxManagerLoad = _managersLoad();
    } catch (const PError&) {
        PLog("Catch error in counter initialization - stop counting");
        performanceCounting = false;
        return;
    }
    _postPerformanceTimer();
}

void CommRoutingTable::_performanceReport(_CommMsg& msg)
{
    if (!performanceCounting) {
        PLog("Performance counting has been turned off");
        _clearPerformanceCounters();
        return;
    }
    uint32_t postedAt;
    CommMsgParser(msg.body).parseUINT32(postedAt);

    // [0] R types, [1] the others.
    uint32_t ticks[2] = {}, afterLock[2] = {}, number[2] = {};
    auto printStages = [](const char* const* names, uint32_t* stageTicks, int n) {
        for (int i = 0; i < n; ++i) {
            PLog("   %40s: ticks=%d", names[i], static_cast<int>(stageTicks[i]));
            stageTicks[i] = 0;
        }
    };
    for (int t = 0; t < 256; ++t) {
        if (typeNumber[t] != 0) {
            PLog("CommRoutingTable msg=%02u/0x%02X: ticks=%d, ticksAfterLock=%d, number=%d", t, t,
                 static_cast<int>(typeTicks[t]), static_cast<int>(typeTicksAfterLock[t]),
                 static_cast<int>(typeNumber[t]));
            if (t == _COMM_MSGTYPE_CONNECT_CLIENT_USERMSG)
                printStages(userMsgStageNames, userMsgStageTicks, userMsgStages);
            else if (t == _COMM_MSGTYPE_SUBSCRIPTION_ONLINE_UPDATE)
                printStages(onlineUpdateStageNames, onlineUpdateStageTicks, onlineUpdateStages);
        }
        int kind = commMsgTypeIsReadOnly(static_cast<uint8_t>(t)) ? 0 : 1;
        ticks[kind] += typeTicks[t];
        afterLock[kind] += typeTicksAfterLock[t];
        number[kind] += typeNumber[t];
        typeTicks[t] = typeTicksAfterLock[t] = typeNumber[t] = 0;
    }
    for (int c = 0; c < timerCategories; ++c) {
        if (timerNumber[c] != 0) {
            PLog("%28s: ticks=%d, ticksAfterLock=%d, number=%d", timerCategoryNames[c],
                 static_cast<int>(timerTicks[c]), static_cast<int>(timerTicksAfterLock[c]),
                 static_cast<int>(timerNumber[c]));
            ticks[1] += timerTicks[c];
            afterLock[1] += timerTicksAfterLock[c];
            number[1] += timerNumber[c];
        }
        timerTicks[c] = timerTicksAfterLock[c] = timerNumber[c] = 0;
    }
    PLog("CommRoutingTable counters total (%d msek): ticksR=%u, ticksW=%u, afterLockR=%u, afterLockW=%u, "
         "numberR=%u, numberW=%u, contentions=%u",
         static_cast<int>(getSystemTicksMs() - postedAt), ticks[0], ticks[1], afterLock[0], afterLock[1], number[0],
         number[1], 0u);
    totalTicksAfterLock = afterLock[0] + afterLock[1];
    totalMessages = number[0] + number[1];
    maxManagerLoad = 0;
    try {
        maxManagerLoad = _managersLoad();
    } catch (const PError&) {
        PLog("Catch error in _TIMER_PERFORMANCE_COUNTING - stop counting");
        performanceCounting = false;
        return;
    }
    _postPerformanceTimer();
}

void CommRoutingTable::_trafficReport(_CommMsg&)
{
    PLog("Connections       | From cli | Numbers|  To cli  | Numbers|");
    for (uint32_t c = 0; c < connColumnsUsed; ++c)
        PLog("%2d.%15.15s|%10u|%8u|%10u|%8u|", static_cast<int>(c), connColumnNames[c].c_str(), connTrafficBytes[0][c],
             connTrafficNumbers[0][c], connTrafficBytes[1][c], connTrafficNumbers[1][c]);
    PLog("Subscriptions     | Subscr   | Numbers| Update   | Numbers| From cli | Numbers| To srv   | Numbers| "
         "From srv | Numbers|Srv update| Numbers|");
    for (uint32_t c = 0; c < subscrColumnsUsed; ++c) {
        const uint32_t(&b)[subscrTrafficKinds][trafficColumns] = subscrTrafficBytes;
        const uint32_t(&n)[subscrTrafficKinds][trafficColumns] = subscrTrafficNumbers;
        PLog("%2d-%15.15s|%10u|%8u|%10u|%8u|%10u|%8u|%10u|%8u|%10u|%8u|%10u|%8u|", static_cast<int>(c),
             subscrColumnNames[c].c_str(), b[0][c], n[0][c], b[1][c], n[1][c], b[2][c], n[2][c], b[3][c], n[3][c],
             b[4][c], n[4][c], b[5][c], n[5][c]);
    }
    for (auto* counters : {&subscrTrafficBytes[0][0], &subscrTrafficNumbers[0][0]})
        std::fill(counters, counters + subscrTrafficKinds * trafficColumns, 0);
    for (auto* counters : {&connTrafficBytes[0][0], &connTrafficNumbers[0][0]})
        std::fill(counters, counters + connTrafficKinds * trafficColumns, 0);
    CommMsgBody empty;
    _postTimer(_TIMER_PERFORMANCE_TRAFFIC_C, empty, traffictimer);
}
