#ifndef plib_ppoll_h_included
#define plib_ppoll_h_included

#include <cstdint>
#include <poll.h>

// poll() that goes on after an interrupted call with the time still left (monotonic clock;
// timeoutMs -1 waits without limit). Returns poll's result: the ready count, 0 when the time is
// up, -1 with errno set for any failure other than EINTR. Under a fake clock the wait also ends
// once the clock has been moved past its end.
int pollRestarting(pollfd* fds, nfds_t count, int timeoutMs);

// Milliseconds left of a wait of timeoutMs that began at startUsec on the monotonic clock; 0 once
// it is over, -1 (no limit) stays -1.
int pollTimeLeft(int timeoutMs, uint64_t startUsec);

#endif
