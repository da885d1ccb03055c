#ifndef rovazuz2a_commtimerthread_h_included
#define rovazuz2a_commtimerthread_h_included

#include "plib/pthread.h"
#include "rovazuz2a/commqueue.h"

// A thread that keeps delayed messages and hands each one, once its delay has run out, to the
// owner's processTimerMessage, on this thread, one at a time, earliest due first (equal due times
// in push order). The owner starts it with start(), stops it with shutdown() and waits for it
// (join or isFinished) before destroying it.
class _CommTimerThread : public PThread
{
public:
    // PSystemError "Unable to create vizu" when the inbox cannot be made.
    _CommTimerThread() = default;
    // Messages still in the inbox are destroyed undelivered; the thread must have ended.
    ~_CommTimerThread() override = default;

    // Takes the message over (its body is moved) and files it to be due after delayMs (>= 0).
    // Any thread; a push after shutdown() is dropped. The message's priority must be 0 to 15
    // (PAssert otherwise); messages of one priority are filed in push order.
    void push(_CommMsg& msg, int delayMs);
    // Makes the thread end at its next wait; returns at once. Pending messages are never delivered.
    void shutdown();

    void run() override;

protected:
    // The owner's handling of one due message; the body is destroyed afterwards. A PError raised
    // here ends the thread.
    virtual void processTimerMessage(_CommMsg& msg) = 0;

private:
    CommMsgQueue inbox;
};

#endif
