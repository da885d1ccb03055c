#ifndef rovazuz2a_commrtable_routeframe_h_included
#define rovazuz2a_commrtable_routeframe_h_included

#include <optional>

#include "plib/pcriticalsection.h"
#include "plib/ptime.h"
#include "rovazuz2a/commqueue.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commthreadmanager.h"

// One message's run through the dispatcher, shared by the sources that hold the handlers: the
// handler parses, then locks through lock(); the locks are released in the opposite order, by
// finish() or by unwinding.
class CommRoutingTable::_RouteFrame
{
public:
    _RouteFrame(CommRoutingTable& table_, _PhysConn* phys_, int mux_, uint32_t muxChannelId_, _CommMsg& msg_,
                bool withConfig_, uint32_t t0_, uint32_t& tl_)
        : table(table_), phys(phys_), mux(mux_), muxChannelId(muxChannelId_), msg(msg_), withConfig(withConfig_),
          t0(t0_), tl(tl_)
    {
    }

    // Taken after parsing. The table lock, shared with the thread managers (their cs), covers the
    // records (logical and physical connections, subscriptions, server objects, id maps, rules in
    // use) and the managers' thread slots: from here to finish() they stay as they are. A message is
    // pushed to its thread's queue under it, so the thread it names cannot go meanwhile and a logical
    // connection's messages keep their order against the table's own notices for it (errors,
    // disconnects); the push only inserts and, on the queue's empty to non-empty turn, writes one
    // wake-up byte.
    void lock()
    {
        if (withConfig)
            configLocked.emplace(table.configLock);
        tableLocked.emplace(table.tableLock);
        tl = table.performanceCounting ? getSystemTicksMs() : 0;
        table._checkNoManagerCall();
    }

    void finish()
    {
        if (tableLocked)
            table._dropPendingThreads();
        if (tableLocked && table.performanceCounting) {
            const uint32_t now = getSystemTicksMs();
            table.typeTicks[msg.type] += now - t0;
            table.typeTicksAfterLock[msg.type] += now - tl;
            ++table.typeNumber[msg.type];
            if (phys->manager)
                phys->manager->addRoutingTableTimes(*phys, static_cast<int>(now - t0), static_cast<int>(now - tl));
        }
        tableLocked.reset();
        configLocked.reset();
    }

    CommRoutingTable& table;
    _PhysConn* const phys;
    const int mux;
    const uint32_t muxChannelId;
    _CommMsg& msg;

private:
    const bool withConfig;
    const uint32_t t0;

public:
    uint32_t& tl;

private:
    std::optional<PLock> configLocked;
    std::optional<PLock> tableLocked;
};

#endif
