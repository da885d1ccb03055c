#include "plib/pposix.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include <gtest/gtest.h>

#include "plib/pclock.h"

namespace
{
class WaitReadablePipe : public testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0); }
    void TearDown() override
    {
        close(fds[0]);
        close(fds[1]);
    }
    int fds[2];
};

TEST_F(WaitReadablePipe, WaitReadableTimesOutOnAnIdleDescriptor)
{
    EXPECT_EQ(waitReadable(fds[0], 0), -2);
}

TEST_F(WaitReadablePipe, WaitReadableSeesData)
{
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    EXPECT_EQ(waitReadable(fds[0], 0), 0);
    EXPECT_EQ(waitReadable(fds[0], -1), 0);
}

TEST_F(WaitReadablePipe, WaitReadableSeesTheWriterGo)
{
    close(fds[1]);
    fds[1] = dup(fds[0]); // keep TearDown's two closes valid
    EXPECT_EQ(waitReadable(fds[0], 0), 0);
}

// Under a fake clock a wait counts its time on that clock: moving the clock past its end ends it,
// where the system clock would keep it a minute.
TEST_F(WaitReadablePipe, AWaitUnderAFakeClockEndsOnceTheClockPassesItsEnd)
{
    PFakeClock clock(1700000000);
    std::future<int> waited = std::async(std::launch::async, [&] { return waitReadable(fds[0], 60000); });
    ASSERT_TRUE(clock.awaitWaiters(1));
    clock.advanceMs(60000);
    ASSERT_EQ(waited.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(waited.get(), -2);
}

TEST(RecursiveMutex, LocksTwiceOnOneThread)
{
    pthread_mutex_t mutex;
    initRecursiveMutex(&mutex);
    ASSERT_EQ(pthread_mutex_lock(&mutex), 0);
    EXPECT_EQ(pthread_mutex_trylock(&mutex), 0);
    EXPECT_EQ(pthread_mutex_unlock(&mutex), 0);
    EXPECT_EQ(pthread_mutex_unlock(&mutex), 0);
    EXPECT_NE(pthread_mutex_unlock(&mutex), 0); // recursive mutexes check the owner
    pthread_mutex_destroy(&mutex);
}
}
