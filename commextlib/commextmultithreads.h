#ifndef commextlib_commextmultithreads_h_included
#define commextlib_commextmultithreads_h_included

#include <condition_variable>
#include <cstdint>
#include <memory>

#include "commextlib/commextobject.h"
#include "plib/pcriticalsection.h"
#include "plib/pthread.h"
#include "rovazuz2a/commqueue.h"

class _CommInterface;
class CommMsgBody;

// The shared work queue of a group of worker threads (CommExtMultithreadsThread) and their
// message handler. Work items wait in 16 priority levels until a thread takes them; once the
// queue is closed nothing more is queued and every thread ends, leaving what is still queued.
// Results go back into the message stream of the server object the owner belongs to.
class CommExtMultithreads
{
public:
    // The message type and priority of work items and replies; the message id travels in
    // recvId, the parameter in sendId.
    static constexpr uint8_t workItemType = 0x82;
    static constexpr uint8_t workItemPriority = 6;

    // inter: the server object's interface, not owned; null when nothing is replied.
    explicit CommExtMultithreads(_CommInterface* inter_) : inter(inter_) {}
    // The threads must have ended (close, then join them) before the owner goes.
    virtual ~CommExtMultithreads() = default;
    CommExtMultithreads(const CommExtMultithreads&) = delete;
    CommExtMultithreads& operator=(const CommExtMultithreads&) = delete;

    // Runs on the worker thread that took the item, with that thread's own data (may be null).
    virtual void processMessage(uint32_t msgId, CommMsgBody& body, uint32_t param, CommExtObject* threadData) = 0;

    // Any thread. Queues a work item, taking the body over (the caller's body is left empty); an
    // item posted after close is dropped.
    void post(uint32_t msgId, CommMsgBody& body, uint32_t param);
    // Any thread. Hands a work item, taking the body over, to the server object's own queue, where
    // it reaches the object's processMessage on the object's thread.
    void postReply(uint32_t msgId, CommMsgBody& body, uint32_t param);
    // Any thread. Ends the threads once they are idle; later posts are dropped.
    void close();

    // The worker threads' take step: false once the queue is closed, else the next item of the
    // highest non-empty level, waiting for one while the queue is empty.
    bool _takeNext(_CommMsg& msg);

private:
    // A wake-up that the threads of this process set and wait on: one set releases one wait (or
    // the next one, when nobody waits yet).
    class _Event
    {
    public:
        void set();
        void wait();

    private:
        PCriticalSection mutex;
        std::condition_variable_any cond;
        bool signalled = false;
    };

    PCriticalSection queueLock;
    _Event wakeEvent;
    CommMsgPriorityQueue<_CommMsg> queue;
    bool closed = false;
    _CommInterface* inter;
};

// One worker thread of a CommExtMultithreads queue. Its thread data goes with every item it hands
// to the owner's handler and is deleted with the thread. A handler's error costs only its item.
class CommExtMultithreadsThread : public PThread
{
public:
    // The owner is not owned and outlives the thread.
    CommExtMultithreadsThread(CommExtMultithreads& owner_, std::unique_ptr<CommExtObject> threadData_)
        : owner(&owner_), threadData(std::move(threadData_))
    {
    }

    void run() override;

private:
    CommExtMultithreads* owner;
    std::unique_ptr<CommExtObject> threadData;
};

#endif
