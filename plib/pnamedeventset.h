#ifndef plib_pnamedeventset_h_included
#define plib_pnamedeventset_h_included

#include <memory>
#include <poll.h>

// Waits for any of several named events at once (their PNamedEvent::getWaitHandle descriptors).
class PNamedEventSet
{
public:
    // capacity > 0: the most events one wait takes.
    explicit PNamedEventSet(int capacity);
    PNamedEventSet(const PNamedEventSet&) = delete;
    PNamedEventSet& operator=(const PNamedEventSet&) = delete;

    // 0 < count <= capacity. The index of the first signalled event (the caller then calls its
    // PNamedEvent::consume), -2 on time-out (timeoutMs -1 waits forever), -1 on failure.
    int wait(int count, const int* handles, int timeoutMs);

private:
    int capacity;
    std::unique_ptr<pollfd[]> entries;
};

#endif
