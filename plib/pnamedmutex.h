#ifndef plib_pnamedmutex_h_included
#define plib_pnamedmutex_h_included

#include <semaphore.h>

#include "plib/pstring.h"

// A mutex shared by two processes: a named counting semaphore (0600, initial value 1). Not
// recursive and without an owner: any holder may unlock. The creator owns the name and removes
// it on close. Created or opened once; after close the object is only destroyed.
class PNamedMutex
{
public:
    PNamedMutex() = default;
    ~PNamedMutex();
    PNamedMutex(const PNamedMutex&) = delete;
    PNamedMutex& operator=(const PNamedMutex&) = delete;

    // Replaces a stale semaphore of this user with that name; another user's is left alone and
    // the create fails. PSystemError on failure, "Handle is opened" when open.
    void create(const char* name);
    void open(const char* name);
    // Blocks until held; PSystemError "Unable to lock mutex" when the wait fails.
    void lock();
    // PSystemError "Unable to unlock mutex" when the post fails.
    void unlock();
    void close();

    // The system's wait that lock() calls; a test replaces it to see the wait fail.
    static inline int (*semWait)(sem_t*) = sem_wait;

private:
    sem_t* handle = SEM_FAILED;
    bool created = false;
    PString name; // kept by the creator only
};

#endif
