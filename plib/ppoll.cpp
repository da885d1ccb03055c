#include "plib/ppoll.h"

#include <cerrno>

#include "plib/pclock.h"

int pollRestarting(pollfd* fds, nfds_t count, int timeoutMs)
{
    const uint64_t start = PClock::monotonicUsec();
    PClock::TimedWait wait(timeoutMs);
    for (;;) {
        const int pollMs = wait.pollMs(pollTimeLeft(timeoutMs, start));
        const int n = poll(fds, count, pollMs);
        if (n > 0 || (n < 0 && errno != EINTR))
            return n;
        if (n == 0 && wait.over(pollMs, pollTimeLeft(timeoutMs, start)))
            return 0;
    }
}

int pollTimeLeft(int timeoutMs, uint64_t startUsec)
{
    if (timeoutMs < 0)
        return -1;
    uint64_t elapsedMs = (PClock::monotonicUsec() - startUsec) / 1000;
    return elapsedMs >= static_cast<uint64_t>(timeoutMs) ? 0 : timeoutMs - static_cast<int>(elapsedMs);
}
