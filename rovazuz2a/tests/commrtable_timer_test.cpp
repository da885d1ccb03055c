#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/pclock.h"
#include "plib/ptime.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commqueue.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/tests/commrtablerecorder.h"
#include "rovazuz2a/tests/commrtabletestaccess.h"
#include "rovazuz2a/tests/commrtabletestlog.h"
#include "rovazuz2a/tests/commrtabletestmanager.h"

namespace
{
using Access = CommRoutingTableTest;

std::string stageLine(const char* name, int ticks)
{
    return "   " + std::string(40 - strlen(name), ' ') + name + ": ticks=" + std::to_string(ticks);
}

class CommRoutingTableTimer : public ::testing::Test
{
protected:
    void fire(uint8_t type, CommMsgBody& body)
    {
        _CommMsg msg(type, 0, body);
        if (!table._processCountingTimerMessage(msg))
            table._processTimerMessage(msg);
    }
    void fire(uint8_t type)
    {
        CommMsgBody empty;
        fire(type, empty);
    }
    void firePerformance(uint32_t postedTicksAgo)
    {
        CommMsgBody body;
        body.composeUINT32(getSystemTicksMs() - postedTicksAgo);
        fire(_TIMER_PERFORMANCE_COUNTING, body);
    }

    PFakeClock clock;
    CommLogCapture log;
    CommRoutingTable table;
};

TEST_F(CommRoutingTableTimer, UnknownKindsAreLoggedAndNotCounted)
{
    table.setOption("performance", "1");
    const uint8_t unknown[] = {0xF5, 0x00, 0x1E, 0xF1};
    for (uint8_t type : unknown) {
        fire(type);
        char line[80];
        snprintf(line, sizeof line, "CommRoutingTable::_processTimerMessage: unknown %02X msg.type - ignored", type);
        EXPECT_TRUE(log.has(line)) << line;
    }
    for (int c = 0; c < CommRoutingTable::timerCategories; ++c)
        EXPECT_EQ(Access::timerNumber(table)[c], 0u) << c;
}

TEST_F(CommRoutingTableTimer, PerformanceReportOfOnlineUpdates)
{
    table.setOption("performance", "1");
    Access::typeNumber(table)[0x33] = 2;
    Access::typeTicks(table)[0x33] = 40;
    Access::typeTicksAfterLock(table)[0x33] = 30;
    for (int i = 0; i < CommRoutingTable::onlineUpdateStages; ++i)
        Access::onlineUpdateStageTicks(table)[i] = i + 1;
    fire(_TIMER_PERFORMANCE_TRAFFIC_C);
    firePerformance(60000);

    EXPECT_TRUE(log.has("CommRoutingTable msg=51/0x33: ticks=40, ticksAfterLock=30, number=2"));
    for (int i = 0; i < CommRoutingTable::onlineUpdateStages; ++i)
        EXPECT_TRUE(log.has(stageLine(CommRoutingTable::onlineUpdateStageNames[i], i + 1))) << i;
    EXPECT_TRUE(log.has("_TIMER_PERFORMANCE_TRAFFIC_C: ticks=0, ticksAfterLock=0, number=1"));
    EXPECT_TRUE(log.has("CommRoutingTable counters total (60000 msek): ticksR=0, ticksW=40, afterLockR=0, "
                        "afterLockW=30, numberR=0, numberW=3, contentions=0"));
    EXPECT_EQ(Access::totalMessages(table), 3u);
    EXPECT_EQ(Access::typeNumber(table)[0x33], 0u);
    EXPECT_EQ(Access::onlineUpdateStageTicks(table)[0], 0u);
    EXPECT_FALSE(log.contains("msg=30/0x1E"));
}

TEST_F(CommRoutingTableTimer, PerformanceReportTotalsReadOnlyTypesApart)
{
    table.setOption("performance", "1");
    const struct
    {
        uint8_t type;
        uint32_t ticks;
    } handled[] = {{0x1E, 5}, {0x56, 7}, {0x10, 11}, {0x20, 13}};
    for (const auto& h : handled) {
        Access::typeNumber(table)[h.type] = 1;
        Access::typeTicks(table)[h.type] = h.ticks;
    }
    firePerformance(100);
    EXPECT_TRUE(log.has("CommRoutingTable msg=30/0x1E: ticks=5, ticksAfterLock=0, number=1"));
    EXPECT_TRUE(log.has(stageLine("commrtable: Last call", 0)));
    EXPECT_TRUE(log.has("CommRoutingTable counters total (100 msek): ticksR=12, ticksW=24, afterLockR=0, "
                        "afterLockW=0, numberR=2, numberW=2, contentions=0"));
}

TEST_F(CommRoutingTableTimer, PerformanceOffEndsTheChainAndKeepsReportCounters)
{
    table.setOption("performance", "1");
    Access::connectionsDenied(table) = 4;
    Access::typeNumber(table)[0x1F] = 9;
    table.setOption("performance", "0");
    EXPECT_TRUE(log.has("Turn off performance counting."));
    firePerformance(10);
    EXPECT_EQ(log.count("Performance counting has been turned off"), 1);
    EXPECT_EQ(Access::connectionsDenied(table), 4u);
    EXPECT_EQ(Access::typeNumber(table)[0x1F], 0u);
    EXPECT_FALSE(log.contains("counters total"));
}

TEST_F(CommRoutingTableTimer, SwitchingCountingOnAsksTheManagers)
{
    TestManager first(table, "first");
    TestManager second(table, "second");
    first.load = 7;
    second.load = 3;
    Access::connectionsDenied(table) = 4;
    table.setOption("performance", "1");
    table.setOption("performance", "2");
    EXPECT_EQ(log.count("Turn on performance counting"), 2);
    EXPECT_EQ(log.count("Counters initialization"), 1);
    EXPECT_EQ(log.count("Performance counting already on!"), 1);
    EXPECT_TRUE(log.has("Manager CommThreadManager:first :"));
    EXPECT_TRUE(log.has("Manager CommThreadManager:second :"));
    EXPECT_EQ(Access::maxManagerLoad(table), 7u);
    EXPECT_EQ(Access::connectionsDenied(table), 0u);

    // A manager that fails stops counting, here and in the report.
    second.fail = true;
    firePerformance(10);
    EXPECT_TRUE(log.has("Catch error in _TIMER_PERFORMANCE_COUNTING - stop counting"));
    EXPECT_FALSE(table.*Access::switchOption("performance"));
    table.setOption("performance", "1");
    EXPECT_TRUE(log.has("Catch error in counter initialization - stop counting"));
    EXPECT_FALSE(table.*Access::switchOption("performance"));
}

TEST_F(CommRoutingTableTimer, TrafficReport)
{
    table.setOption("conntrafficcounter", "1;*;lobby");
    table.setOption("conntrafficname", "1;lobby connections");
    table.setOption("subscrtrafficcounter", "0;*;tables");
    table.setOption("subscrtrafficname", "0;tables");
    Access::connTrafficBytes(table)[0][1] = 100;
    Access::connTrafficNumbers(table)[0][1] = 2;
    Access::connTrafficBytes(table)[1][1] = 50;
    Access::connTrafficNumbers(table)[1][1] = 1;
    for (int k = 0; k < CommRoutingTable::subscrTrafficKinds; ++k) {
        Access::subscrTrafficBytes(table)[k][0] = 1000 + k;
        Access::subscrTrafficNumbers(table)[k][0] = k;
    }
    Access::subscrTrafficNumbers(table)[2][29] = 5;
    fire(_TIMER_PERFORMANCE_TRAFFIC_C);

    const char* lines[] = {
        "Connections       | From cli | Numbers|  To cli  | Numbers|",
        " 0.               |         0|       0|         0|       0|",
        " 1.lobby connectio|       100|       2|        50|       1|",
        "Subscriptions     | Subscr   | Numbers| Update   | Numbers| From cli | Numbers| To srv   | Numbers| From srv "
        "| Numbers|Srv update| Numbers|",
        " 0-         tables|      1000|       0|      1001|       1|      1002|       2|      1003|       3|      1004|"
        "       4|      1005|       5|",
    };
    for (const char* line : lines)
        EXPECT_TRUE(log.has(line)) << line << "\n" << log.text();
    EXPECT_FALSE(log.contains(" 2."));
    EXPECT_EQ(Access::connTrafficBytes(table)[0][1], 0u);
    EXPECT_EQ(Access::subscrTrafficNumbers(table)[2][29], 0u);
}

TEST_F(CommRoutingTableTimer, HandlerErrorsAreLoggedAndTheFrameGoesOn)
{
    table.setOption("performance", "1");
    CommMsgBody tooShort;
    tooShort.composeBYTE(1);
    fire(_TIMER_PERFORMANCE_COUNTING, tooShort);
    EXPECT_TRUE(log.contains("Exception in CommRoutingTable::_processTimerMessage() while processing msg with type FB: '"));
    EXPECT_EQ(Access::timerNumber(table)[6], 1u);
}
// A timer handler whose manager call fails: the frame names the error's kind, releases both locks
// and lets the table go on; a PFatalError ends the process when exitonfatalerror is set.
class CommRoutingTableTimerErrors : public RoutingFixture
{
protected:
    void SetUp() override
    {
        RoutingFixture::SetUp();
        srv.forceClientDisconnect = true;
        addRoute("srv", {{"tcp://a", 1, ""}});
        CommMsgBody names;
        names.composeString("srv").composeString("obj").composeString("ch");
        table.timers.push_back({_TIMER_PHYSRECONNECT, 1000, bytesOf(names)});
    }
};

TEST_F(CommRoutingTableTimerErrors, EachKindHasItsLine)
{
    const struct
    {
        const char* name;
        std::function<void()> raise;
        const char* line;
    } rows[] = {
        {"fatal", [] { throw PFatalError("link refused"); },
         "Fatal error exception in CommRoutingTable::_processTimerMessage() while processing msg with type F0: "
         "'link refused'"},
        {"system", [] { throw PSystemError("Unable to connect", "no route"); },
         "System Exception in CommRoutingTable::_processTimerMessage() while processing msg with type F0: '"},
        {"other", [] { throw PInternalError("bad link"); },
         "Exception in CommRoutingTable::_processTimerMessage() while processing msg with type F0: 'bad link'"},
    };
    int fired = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        srv.onConnect = [&row](_CommPhysicalConnection&) { row.raise(); };
        table.fire(0);
        EXPECT_TRUE(log.contains(row.line));
        EXPECT_EQ(log.count("CommRoutingTable: timer _TIMER_PHYSRECONNECT: 'srv'/'obj'/'ch'"), ++fired);
        // The link was not asked for: the next timer tries again.
        EXPECT_EQ(Access::outbound(table, "tcp://a")->state, Table::_StatePhysConnIdle);
    }
    EXPECT_FALSE(log.contains("System Exception in CommRoutingTable::_processTimerMessage() while processing msg "
                              "with type F0: 'bad link'"));
    EXPECT_EQ(srv.connects.size(), 3u);
}

using CommRoutingTableTimerErrorsDeathTest = CommRoutingTableTimerErrors;

TEST_F(CommRoutingTableTimerErrorsDeathTest, FatalErrorEndsTheProcessWhenAsked)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    srv.onConnect = [](_CommPhysicalConnection&) { throw PFatalError("link refused"); };
    table.setOption("exitonfatalerror", "1");
    EXPECT_EXIT(table.fire(0), ::testing::ExitedWithCode(1), "");
}
} // namespace
