#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "plib/pclock.h"
#include "rovazuz2a/commtimerthread.h"
#include "rovazuz2a/tests/commrtabletestlog.h"

namespace
{
constexpr int oneDayMs = 86400000;

// Records the tag (the message type) of every message it is handed; a tag of failTag raises.
class RecordingTimerThread : public _CommTimerThread
{
public:
    static constexpr uint8_t failTag = 0xEE;

    // The tags delivered once the given tag has arrived (bounded wait, never a sleep).
    std::vector<uint8_t> deliveredUpTo(uint8_t tag)
    {
        std::unique_lock<std::mutex> lock(mutex);
        const bool arrived = changed.wait_for(lock, std::chrono::seconds(20), [&] {
            return std::find(delivered.begin(), delivered.end(), tag) != delivered.end();
        });
        EXPECT_TRUE(arrived) << "tag " << int(tag) << " never delivered";
        return delivered;
    }
    size_t count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return delivered.size();
    }

protected:
    void processTimerMessage(_CommMsg& msg) override
    {
        if (msg.type == failTag)
            throw PError("timer handler failed");
        std::lock_guard<std::mutex> lock(mutex);
        delivered.push_back(msg.type);
        changed.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<uint8_t> delivered;
};

class CommTimerThreadTest : public ::testing::Test
{
protected:
    void SetUp() override { timer.start(); }
    void TearDown() override
    {
        timer.shutdown();
        timer.join();
    }

    void push(uint8_t tag, int delayMs)
    {
        _CommMsg msg(tag, 0);
        timer.push(msg, delayMs);
    }
    // Every earlier push has been filed (and whatever is due delivered) once this tag arrives.
    std::vector<uint8_t> sync(uint8_t tag)
    {
        push(tag, 0);
        return timer.deliveredUpTo(tag);
    }

    CommLogCapture log;
    PFakeClock clock;
    RecordingTimerThread timer;
};

TEST_F(CommTimerThreadTest, DeliversByDueTimeAndEqualDueTimesInPushOrder)
{
    push(1, 100);
    push(2, 100);
    push(3, 50);
    push(4, 100);
    EXPECT_EQ(sync(10), (std::vector<uint8_t>{10}));
    clock.advanceMs(99);
    EXPECT_EQ(sync(11), (std::vector<uint8_t>{10, 3, 11}));
    clock.advanceMs(1);
    EXPECT_EQ(sync(12), (std::vector<uint8_t>{10, 3, 11, 1, 2, 4, 12}));
}

TEST_F(CommTimerThreadTest, DelayLongerThanADayIsDeliveredOnTime)
{
    push(1, 2 * oneDayMs + 5);
    sync(10);
    clock.advanceMs(oneDayMs);
    sync(11);
    clock.advanceMs(oneDayMs + 4);
    EXPECT_EQ(sync(12), (std::vector<uint8_t>{10, 11, 12}));
    clock.advanceMs(1);
    EXPECT_EQ(sync(13), (std::vector<uint8_t>{10, 11, 12, 1, 13}));
}

TEST_F(CommTimerThreadTest, HandlerErrorEndsTheThreadAndLaterPushesAreNeverDelivered)
{
    push(1, 10);
    push(RecordingTimerThread::failTag, 0);
    timer.join();
    EXPECT_TRUE(timer.isFinished());
    EXPECT_EQ(log.count("_CommTimerThread exception: timer handler failed"), 1);
    push(2, 0);
    clock.advanceMs(10);
    EXPECT_EQ(timer.count(), 0u);
}

TEST_F(CommTimerThreadTest, ShutdownLogsAndDropsWhatIsPending)
{
    push(1, 50);
    sync(10);
    timer.shutdown();
    timer.join();
    clock.advanceMs(50);
    push(2, 0);
    EXPECT_EQ(log.count("_CommTimerThread shutdown - exiting"), 1);
    EXPECT_EQ(timer.count(), 1u);
}
} // namespace
