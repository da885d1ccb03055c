#ifndef platform_core_clock_h_included
#define platform_core_clock_h_included

#include <cstdint>

namespace platform
{
// The monotonic time that run loops and message ports wait by. Each of them takes its clock when
// it is made, so that a test hands in a clock it moves by hand instead of sleeping.
class Clock
{
public:
    virtual ~Clock() = default;

    // Microseconds from an arbitrary start; never goes back.
    virtual int64_t monotonicUsec() = 0;
    // The longest real wait, in milliseconds, before a waiter reads the clock again: -1 for a
    // clock that runs by itself; a clock moved by hand answers a short slice so that waiters
    // notice the move.
    virtual int waitSliceMs() { return -1; }

    // The real wait, in milliseconds, for poll or a condition variable until the deadline of this
    // clock: -1 (no limit) for a deadline of noDeadline, 0 once it has passed, else rounded up and
    // cut to the wait slice.
    int realWaitMs(int64_t deadlineUsec);

    static constexpr int64_t noDeadline = INT64_MAX;
};

// The system's monotonic clock.
Clock& systemClock();
}

#endif
