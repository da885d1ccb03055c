#include "plib/pnamedeventset.h"

#include <cerrno>

#include "plib/perror.h"

PNamedEventSet::PNamedEventSet(int capacity_) : capacity(capacity_)
{
    PASSERT(capacity > 0);
    entries.reset(new pollfd[capacity]);
}

int PNamedEventSet::wait(int count, const int* handles, int timeoutMs)
{
    PASSERT(count > 0 && count <= capacity);
    for (int i = 0; i < count; ++i)
        entries[i] = {handles[i], POLLIN, 0};
    int n;
    do
        n = poll(entries.get(), count, timeoutMs);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return -1;
    if (n == 0)
        return -2;
    for (int i = 0; i < count; ++i)
        if (entries[i].revents)
            return i;
    return -1;
}
