#ifndef commextlib__commextconnidqueue_h_included
#define commextlib__commextconnidqueue_h_included

#include <cstdint>

#include "rovazuz2a/commpointerqueue.h"

// The connect thread's input: connection ids in arrival order, with a vizu that holds one byte
// while the queue is not empty (plus one 0xFF once closed).
class _CommExtConnIdQueue
{
public:
    // Ignored once closed.
    void push(int id) { queue.pushPtr(reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<uint32_t>(id)))); }
    // 0 an id was taken, 1 the queue is closed, 2 the time-out (ms, -1 = none) expired.
    int waitPop(int& id, int timeoutMs)
    {
        void* item = nullptr;
        const int rc = queue.waitPtr(item, timeoutMs);
        if (rc == 0)
            id = static_cast<int>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(item)));
        return rc;
    }
    void close() { queue.shutdown(); }

private:
    _CommPointerQueueBase queue;
};

#endif
