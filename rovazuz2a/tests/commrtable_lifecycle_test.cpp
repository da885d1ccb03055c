#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/pclock.h"
#include "plib/pinifile.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/tests/commrtabletestaccess.h"
#include "rovazuz2a/tests/commrtabletestlog.h"
#include "rovazuz2a/tests/commrtabletestmanager.h"

namespace
{
using Access = CommRoutingTableTest;

const char* const forcedLine = "CommRoutingTable: waitUntilTerminated called without shutdown - shutdown forced";

// Every reading of the monotonic clock is a second later than the one before.
class SteppingClock : public PClockSource
{
public:
    SteppingClock() : previous(PClock::setSource(this)) {}
    ~SteppingClock() override { PClock::setSource(previous); }
    PWallTime wallTime() override { return {1700000000, 0}; }
    uint64_t monotonicUsec() override { return usec.fetch_add(1000000); }

private:
    std::atomic<uint64_t> usec{1000000000};
    PClockSource* previous;
};

TEST(CommRoutingTableLifecycle, StartAndShutdownReachEveryManagerInOrder)
{
    CommLogCapture log;
    CommRoutingTable table;
    TestManager first(table, "first");
    TestManager second(table, "second");
    table.start();
    EXPECT_EQ(first.starts, 1);
    EXPECT_EQ(second.starts, 1);
    table.shutdown();
    EXPECT_EQ(first.shutdowns, 1);
    EXPECT_EQ(second.shutdowns, 1);
    EXPECT_TRUE(table.waitUntilTerminated(5));
    EXPECT_FALSE(log.contains(forcedLine));
    EXPECT_TRUE(table.isTerminated());
}

TEST(CommRoutingTableLifecycle, WaitUntilTerminated)
{
    struct Row
    {
        const char* name;
        bool shutdownFirst;
        bool managerEnds;
        int seconds;
        bool expected;
    };
    const Row rows[] = {
        {"forced, threads end", false, true, 5, true},
        {"after shutdown", true, true, 5, true},
        {"zero seconds: forced, false at once", false, true, 0, false},
        {"negative seconds", true, true, -1, false},
        {"a manager that never ends: false at the deadline", true, false, 1, false},
    };
    for (const Row& row : rows) {
        CommLogCapture log;
        // The clock outlives the timer thread, which reads it too.
        std::optional<SteppingClock> clock;
        if (!row.managerEnds)
            clock.emplace();
        // Destruction joins the timer thread, whatever the wait returned.
        CommRoutingTable table;
        TestManager manager(table, "m");
        manager.terminated = row.managerEnds;
        table.start();
        if (row.shutdownFirst)
            table.shutdown();
        bool result = table.waitUntilTerminated(row.seconds);
        EXPECT_EQ(result, row.expected) << row.name;
        EXPECT_EQ(log.count(forcedLine), row.shutdownFirst ? 0 : 1) << row.name;
        EXPECT_EQ(manager.shutdowns, 1) << row.name;
    }
}

// The ids of this process's threads.
std::set<std::string> threadIds()
{
    std::set<std::string> ids;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ids.insert(task.path().filename().string());
    return ids;
}

TEST(CommRoutingTableLifecycle, DestroyingAStartedTableStopsItsTimerThread)
{
    CommLogCapture log;
    auto table = std::make_unique<CommRoutingTable>();
    table->setOption("performance", "1");
    table->setOption("performancetimer", "1");
    const std::set<std::string> before = threadIds();
    table->start();
    std::vector<std::string> started;
    for (const std::string& id : threadIds())
        if (!before.count(id))
            started.push_back(id);
    ASSERT_EQ(started.size(), 1u) << "the timer thread";
    table.reset();
    EXPECT_FALSE(std::filesystem::exists("/proc/self/task/" + started[0])) << "the timer thread outlived its table";
}

TEST(CommRoutingTableLifecycle, TimerThreadRunsThePerformanceChain)
{
    CommLogCapture log;
    CommRoutingTable table;
    TestManager manager(table, "m");
    manager.reportsAwaited = 3; // the switch itself, then two reports of the timer thread
    std::future<void> done = manager.reported.get_future();
    table.setOption("performancetimer", "1");
    table.setOption("performance", "1");
    table.start();
    done.wait();
    table.shutdown();
    EXPECT_TRUE(table.waitUntilTerminated(5));
    EXPECT_GE(log.count("Manager CommThreadManager:m :"), 3);
    EXPECT_TRUE(log.contains("CommRoutingTable counters total ("));
    EXPECT_TRUE(log.contains("\n _TIMER_PERFORMANCE_COUNTING: ticks="));
}

// Timer messages due at the same time come out in push order: by the time the timer thread makes
// the second performance report, a traffic report posted by start() has run before it.
TEST(CommRoutingTableLifecycle, TrafficReportsRunOnlyWhenColumnsExistAtStart)
{
    struct Row
    {
        const char* name;
        bool columnsBeforeStart;
        bool reported;
    };
    const Row rows[] = {
        {"columns before start", true, true},
        {"columns only after start", false, false},
    };
    for (const Row& row : rows) {
        CommLogCapture log;
        CommRoutingTable table;
        TestManager manager(table, "m");
        manager.reportsAwaited = 3;
        std::future<void> done = manager.reported.get_future();
        table.setOption("traffictimer", "1");
        table.setOption("performancetimer", "1");
        if (row.columnsBeforeStart)
            table.setOption("conntrafficcounter", "0;*;*");
        table.start();
        if (!row.columnsBeforeStart)
            table.setOption("conntrafficcounter", "0;*;*");
        table.setOption("performance", "1");
        done.wait();
        table.shutdown();
        EXPECT_TRUE(table.waitUntilTerminated(5)) << row.name;
        EXPECT_EQ(log.contains("Connections       | From cli | Numbers|  To cli  | Numbers|"), row.reported) << row.name;
    }
}

TEST(CommRoutingTableLifecycle, IncomingPhysicalConnections)
{
    CommRoutingTable table;
    TestManager manager(table, "m");
    CommRoutingTable::_PhysConn* phys = table.createIncomingPhysConn("wyxlocal://", &manager);
    EXPECT_STREQ(phys->address.c_str(), "wyxlocal://");
    EXPECT_EQ(phys->manager, &manager);
    EXPECT_TRUE(phys->inbound);
    EXPECT_EQ(phys->state, CommRoutingTable::_StatePhysConnAccepted);
    EXPECT_EQ(phys->thread, -1);
    EXPECT_EQ(phys->slot, -1);
    EXPECT_EQ(phys->quality, -1);
    // The table deletes the record when it goes.
}

class CommRoutingTableDynamicInit : public ::testing::Test
{
protected:
    void init(const char* text)
    {
        PIniFile ini;
        ini.loadFromBuffer(text, strlen(text));
        table.dynamicInit(ini);
    }

    CommLogCapture log;
    CommRoutingTable table;
    TestManager first{table, "first"};
    TestManager second{table, "second"};
};

TEST_F(CommRoutingTableDynamicInit, CommSectionSetsThePerformanceOptions)
{
    init("[Comm]\nperformance=1\nperformancetimer=0\ntrafficprintlast=1\n");
    EXPECT_TRUE(table.*Access::switchOption("performance"));
    EXPECT_EQ(table.*Access::intOption("performancetimer"), 60000);
    EXPECT_TRUE(table.*Access::switchOption("trafficprintlast"));

    init("[other]\nx=1\n");
    EXPECT_TRUE(table.*Access::switchOption("performance"));

    init("[comm]\nperformancetimer=2000\n");
    EXPECT_TRUE(log.has("Turn off performance counting."));
    EXPECT_FALSE(table.*Access::switchOption("performance"));
    EXPECT_FALSE(table.*Access::switchOption("trafficprintlast"));
    EXPECT_EQ(table.*Access::intOption("performancetimer"), 2000);
    EXPECT_EQ(first.optionReads, 3);
    EXPECT_EQ(second.optionReads, 3);
}

TEST_F(CommRoutingTableDynamicInit, ResetsTheErrorCounters)
{
    PError::assertCount = 5;
    PError::exceptionCount = 6;
    PError::memoryFailureCount = 7;
    init("");
    EXPECT_EQ(PError::assertCount.load(), 0u);
    EXPECT_EQ(PError::exceptionCount.load(), 0u);
    EXPECT_EQ(PError::memoryFailureCount.load(), 0u);
}

TEST_F(CommRoutingTableDynamicInit, AFailingStepIsLoggedAndTheRestIsRead)
{
    first.failReading = true;
    init("[subscrencryption]\np=secret\n[comm]\nperformance=1\n");
    EXPECT_TRUE(log.contains("manager options failed"));
    EXPECT_EQ(second.optionReads, 1);
    EXPECT_TRUE(table.*Access::switchOption("performance"));
    ASSERT_EQ(Access::config(table).subscrEncryption.size(), 1u);
    EXPECT_STREQ(Access::config(table).subscrEncryption[0].prefix.c_str(), "p");
    EXPECT_FALSE(log.contains("secret"));

    // A present section replaces the entries; an absent one keeps them.
    init("[comm]\n");
    EXPECT_EQ(Access::config(table).subscrEncryption.size(), 1u);
    init("[SUBSCRENCRYPTION]\n");
    EXPECT_TRUE(Access::config(table).subscrEncryption.empty());
}
} // namespace
