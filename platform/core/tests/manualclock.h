#ifndef platform_core_tests_manualclock_h_included
#define platform_core_tests_manualclock_h_included

#include <atomic>
#include <thread>

#include "platform/core/clock.h"

namespace platform
{
// A clock that moves only when the test moves it; waiters look at it every millisecond, and the
// test can tell when a waiter has looked.
class ManualClock : public Clock
{
public:
    int64_t monotonicUsec() override
    {
        ++readings;
        return now.load();
    }
    int waitSliceMs() override { return 1; }
    void advanceMs(int64_t ms) { now.fetch_add(ms * 1000); }

    int reads() const { return readings.load(); }
    // Returns once the clock has been read n more times (a waiter has gone round its wait).
    void awaitReads(int n)
    {
        const int target = readings.load() + n;
        while (readings.load() < target)
            std::this_thread::yield();
    }

private:
    std::atomic<int64_t> now{1000000000};
    std::atomic<int> readings{0};
};
}

#endif
