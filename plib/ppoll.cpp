#include "plib/ppoll.h"

#include <cerrno>

#include "plib/pclock.h"

int pollRestarting(pollfd* fds, nfds_t count, int timeoutMs)
{
    const uint64_t start = PClock::monotonicUsec();
    for (;;) {
        int n = poll(fds, count, pollTimeLeft(timeoutMs, start));
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

int pollTimeLeft(int timeoutMs, uint64_t startUsec)
{
    if (timeoutMs < 0)
        return -1;
    uint64_t elapsedMs = (PClock::monotonicUsec() - startUsec) / 1000;
    return elapsedMs >= static_cast<uint64_t>(timeoutMs) ? 0 : timeoutMs - static_cast<int>(elapsedMs);
}
