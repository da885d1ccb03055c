#include "plib/pcriticalsection.h"

#include "plib/perror.h"
#include "plib/pposix.h"

PCriticalSection::PCriticalSection()
{
    initRecursiveMutex(&mutex);
}

PCriticalSection::~PCriticalSection()
{
    pthread_mutex_destroy(&mutex);
}

void PCriticalSection::lock()
{
    int err = pthread_mutex_lock(&mutex);
    if (err)
        throw PSystemError("Unable to lock mutex", err);
}

void PCriticalSection::unlock()
{
    int err = pthread_mutex_unlock(&mutex);
    if (err)
        throw PSystemError("Unable to unlock mutex", err);
}
