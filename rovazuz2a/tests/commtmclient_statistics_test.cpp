#include <gtest/gtest.h>

#include "rovazuz2a/_commtmclient.h"
#include "rovazuz2a/tests/commrtabletestlog.h"

namespace
{
struct Figures
{
    uint32_t queueSize = 0;
    uint32_t timeInQueue = 0;
    uint32_t slotQueue = 0;
    uint32_t timeInSlotQueue = 0;
};

Figures report(_CommClientQueueStatistics& s, int gather)
{
    Figures f;
    s.report(gather, f.queueSize, f.timeInQueue, f.slotQueue, f.timeInSlotQueue);
    return f;
}

class CommClientQueueStatisticsTest : public ::testing::Test
{
protected:
    CommLogCapture log;
    _CommClientQueueStatistics stats;
};

TEST_F(CommClientQueueStatisticsTest, SecondsAreAveragedAndTheirMaximaKept)
{
    for (int second = 0; second < 10; ++second) {
        stats.noteQueueLength(1);
        stats.noteQueueLength(second % 2 ? 4 : 2);
        stats.noteTimeInQueue(second == 3 ? 90 : 10);
        stats.endSecond(1);
    }
    const Figures f = report(stats, 1);
    EXPECT_TRUE(log.has("QueueSize(max)=3(4), time in queue(max)=18(90)"));
    EXPECT_EQ(f.queueSize, 4u);
    EXPECT_EQ(f.timeInQueue, 90u);
    EXPECT_EQ(f.slotQueue, 0u);

    // Everything started again from 0: no samples give averages of 0.
    report(stats, 1);
    EXPECT_TRUE(log.has("QueueSize(max)=0(0), time in queue(max)=0(0)"));
}

TEST_F(CommClientQueueStatisticsTest, SendQueueLineOnlyWhenItSaysSomething)
{
    struct Row
    {
        uint32_t length;
        uint32_t ms;
        const char* line; // null: no line
    };
    const Row rows[] = {
        {0, 0, nullptr},
        {0, 32, nullptr},
        {0, 33, "queue(max) = 0(0), time in queue(max) = 33(33)"},
        {2, 0, "queue(max) = 2(2), time in queue(max) = 0(0)"},
    };
    for (const Row& row : rows) {
        CommLogCapture rowLog;
        stats.endSecond(2);
        stats.noteSendQueue(row.length, row.ms);
        const Figures f = report(stats, 2);
        EXPECT_EQ(rowLog.contains("queue(max) = "), row.line != nullptr) << row.length << "/" << row.ms;
        if (row.line) {
            EXPECT_TRUE(rowLog.has(row.line)) << rowLog.text();
        }
        EXPECT_EQ(f.slotQueue, row.length);
        EXPECT_EQ(f.timeInSlotQueue, row.ms);
    }
}

TEST_F(CommClientQueueStatisticsTest, SwitchedOffCountsNothing)
{
    stats.noteQueueLength(7);
    stats.endSecond(1);
    stats.noteQueueLength(9);
    stats.endSecond(0);
    stats.endSecond(1);
    const Figures f = report(stats, 1);
    EXPECT_EQ(f.queueSize, 0u);
    EXPECT_TRUE(log.has("QueueSize(max)=0(0), time in queue(max)=0(0)"));

    CommLogCapture quiet;
    report(stats, 0);
    EXPECT_FALSE(quiet.contains("QueueSize"));
}

} // namespace
