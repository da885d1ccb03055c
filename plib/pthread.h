#ifndef plib_pthread_h_included
#define plib_pthread_h_included

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <pthread.h>

// Base of every worker thread: a subclass puts its body in run(). Constructing does not start the
// thread. Whatever run() lets out is printed and logged at the top of the thread, never leaves it.
// The owner stops and joins the thread before destroying the object; a run() may instead delete
// its own object as its last act, since nothing touches the object after run() returns.
class PThread
{
public:
    PThread() = default;
    // Never joins; a thread nobody joined is detached so that the system releases it when it
    // ends (a thread still running must not use the object any more).
    virtual ~PThread();
    PThread(const PThread&) = delete;
    PThread& operator=(const PThread&) = delete;

    // PSystemError "Unable to create thread" when the system refuses; the object stays not started.
    // Starting an object a second time is an assertion.
    void start();
    // Waits once for the thread to end; later or concurrent calls return at once. May be called
    // from any thread but the joined one.
    void join();
    // True when never started or once run() has returned (or thrown).
    bool isFinished() const;

    // The thread body.
    virtual void run() {}

    // Suspends the calling thread.
    static void sleep(int ms);

private:
    static void* threadEntry(void* arg);

    // Shared with the running thread, which outlives the object when run() deletes it.
    struct _State
    {
        std::atomic<bool> handedOver{false}; // start() no longer touches the object
        std::atomic<bool> finished{false};   // run() has returned or thrown
    };
    // What start() hands to the new thread.
    struct _Start
    {
        PThread* thread;
        std::shared_ptr<_State> state;
    };

    pthread_t handle{};
    bool started = false;
    bool joined = false;
    std::mutex joinLock;
    std::shared_ptr<_State> state;
};

// Wall-clock time in microseconds since 1970 (seconds * 1000000 + microseconds).
int64_t currentTimeMicros();

#endif
