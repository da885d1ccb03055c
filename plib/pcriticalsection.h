#ifndef plib_pcriticalsection_h_included
#define plib_pcriticalsection_h_included

#include <pthread.h>

// A recursive mutex: the thread holding it may lock it again (callbacks made under a lock may
// post back into the same object); each lock needs its unlock. Failures raise PSystemError
// "Unable to lock mutex" / "Unable to unlock mutex".
class PCriticalSection
{
public:
    PCriticalSection();
    ~PCriticalSection();
    PCriticalSection(const PCriticalSection&) = delete;
    PCriticalSection& operator=(const PCriticalSection&) = delete;

    void lock();
    void unlock();

    // No try-lock operation is offered on this platform.
    static bool tryLockSupported() { return false; }

private:
    pthread_mutex_t mutex;
};

// Holds a critical section for a scope and releases it on every exit, exceptions included.
// An unlock failure is raised, except while another exception is already propagating: then
// the process ends, as two errors cannot be reported at once.
class PLock
{
public:
    explicit PLock(PCriticalSection& cs_) : cs(cs_) { cs.lock(); }
    ~PLock() noexcept(false) { cs.unlock(); }
    PLock(const PLock&) = delete;
    PLock& operator=(const PLock&) = delete;

private:
    PCriticalSection& cs;
};

#endif
