#include "platform/core/clock.h"

#include <algorithm>
#include <climits>

#include <time.h>

namespace platform
{
namespace
{
class SystemClock : public Clock
{
public:
    int64_t monotonicUsec() override
    {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
    }
};
}

int Clock::realWaitMs(int64_t deadlineUsec)
{
    if (deadlineUsec == noDeadline)
        return -1;
    const int slice = waitSliceMs();
    const int64_t left = deadlineUsec - monotonicUsec();
    if (left <= 0)
        return 0;
    int64_t ms = std::min<int64_t>((left + 999) / 1000, INT_MAX);
    if (slice >= 0)
        ms = std::min<int64_t>(ms, slice);
    return static_cast<int>(ms);
}

Clock& systemClock()
{
    static SystemClock clock;
    return clock;
}
}
