#ifndef rovazuz2a_commpointerqueue_h_included
#define rovazuz2a_commpointerqueue_h_included

#include <deque>

#include "plib/pcriticalsection.h"

// The inbox of a connect thread: a FIFO of pointers (not owned) with a wake-up vizu and a shut-down
// flag, so that the one waiting thread sees work, a time-out and a shut-down in one blocking call.
// Any thread may push or shut down. The vizu holds one 0x00 byte exactly while items are queued,
// plus one 0xFF once shut down.
class _CommPointerQueueBase
{
public:
    // "Unable to create vizu" when the vizu can't be made.
    _CommPointerQueueBase();
    // Forgets the queued pointers without deleting what they point to.
    ~_CommPointerQueueBase();
    _CommPointerQueueBase(const _CommPointerQueueBase&) = delete;
    _CommPointerQueueBase& operator=(const _CommPointerQueueBase&) = delete;

    // Ignored once shut down. "Error writing to vizu" when the wake-up byte can't be written; the
    // pointer is then not queued, so the caller still holds the only reference to it.
    void pushPtr(void* item);
    // For good: waits return 1 from now on and pushes are ignored.
    void shutdown();
    // 0 the oldest pointer is in out, 1 shut down, 2 timeoutMs (-1 = no limit) passed without
    // either. "Error reading from vizu", "Error waiting for vizu data" on a broken vizu.
    int waitPtr(void*& out, int timeoutMs);

private:
    void _readWakeUp();

    int readFd = -1;
    int writeFd = -1;
    PCriticalSection mutex;
    std::deque<void*> items;
    bool shutDown = false;
};

template <class T>
class CommPointerQueue : public _CommPointerQueueBase
{
public:
    void push(T* item) { pushPtr(item); }
    int wait(T*& out, int timeoutMs)
    {
        void* p = nullptr;
        const int rc = waitPtr(p, timeoutMs);
        if (rc == 0)
            out = static_cast<T*>(p);
        return rc;
    }
};

#endif
