#include "rovazuz2a/commpointerqueue.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

#include "plib/perror.h"
#include "plib/pposix.h"

namespace
{
ssize_t writeByte(int fd, uint8_t byte)
{
    ssize_t n;
    do
        n = write(fd, &byte, 1);
    while (n < 0 && errno == EINTR);
    return n;
}
}

_CommPointerQueueBase::_CommPointerQueueBase()
{
    createVizu(readFd, writeFd);
}

_CommPointerQueueBase::~_CommPointerQueueBase()
{
    items.clear();
    close(readFd);
    close(writeFd);
}

void _CommPointerQueueBase::pushPtr(void* item)
{
    PLock lock(mutex);
    if (shutDown)
        return;
    items.push_back(item);
    if (items.size() > 1)
        return;
    if (writeByte(writeFd, 0) != 1)
    {
        const int err = errno;
        // Without its wake-up byte the item would never be fetched, and the caller, told that the
        // push failed, may free the connection while the queue still points to it.
        items.pop_back();
        throw PSystemError("Error writing to vizu", err);
    }
}

void _CommPointerQueueBase::shutdown()
{
    {
        PLock lock(mutex);
        shutDown = true;
    }
    [[maybe_unused]] const ssize_t ignored = writeByte(writeFd, 0xFF);
}

int _CommPointerQueueBase::waitPtr(void*& out, int timeoutMs)
{
    for (;;)
    {
        {
            PLock lock(mutex);
            if (shutDown)
                return 1;
            if (!items.empty())
            {
                if (items.size() == 1)
                    _readWakeUp();
                out = items.front();
                items.pop_front();
                return 0;
            }
        }
        // Pushers are never held up by the wait; the byte stays for the take above to read. Input
        // always means an item or the shut-down for the one waiting thread, so the time-out is
        // never restarted in practice.
        const int rc = waitReadable(readFd, timeoutMs);
        if (rc == -2)
            return 2;
        if (rc == -1)
            throw PSystemError("Error waiting for vizu data", errno);
    }
}

void _CommPointerQueueBase::_readWakeUp()
{
    for (;;)
    {
        uint8_t byte;
        const ssize_t n = read(readFd, &byte, 1);
        if (n == 1)
            return;
        if (n < 0 && errno == EAGAIN)
            usleep(1);
        else if (n < 0 && errno != EINTR)
            throw PSystemError("Error reading from vizu", errno);
        else if (n == 0)
            throw PSystemError("Error reading from vizu", "vizu closed");
    }
}
