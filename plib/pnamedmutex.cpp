#include "plib/pnamedmutex.h"

#include <cerrno>
#include <fcntl.h>

#include "plib/perror.h"

namespace
{
const char handleOpened[] = "Handle is opened";
}

PNamedMutex::~PNamedMutex()
{
    close();
}

void PNamedMutex::create(const char* name_)
{
    if (handle != SEM_FAILED)
        throw PSystemError(formatString("Unable to create mutex %s", name_).c_str(), handleOpened);
    // Another user's semaphore survives the unlink, and the exclusive create then refuses it.
    sem_unlink(name_);
    handle = sem_open(name_, O_CREAT | O_EXCL, 0600, 1);
    if (handle == SEM_FAILED)
        throw PSystemError(formatString("Unable to create mutex %s", name_).c_str(), errno);
    created = true;
    name = name_;
}

void PNamedMutex::open(const char* name_)
{
    if (handle != SEM_FAILED)
        throw PSystemError(formatString("Unable to open mutex %s", name_).c_str(), handleOpened);
    handle = sem_open(name_, 0);
    if (handle == SEM_FAILED)
        throw PSystemError(formatString("Unable to open mutex %s", name_).c_str(), errno);
}

void PNamedMutex::lock()
{
    PASSERT(handle != SEM_FAILED);
    while (semWait(handle) != 0)
        if (errno != EINTR)
            throw PSystemError("Unable to lock mutex", errno);
}

void PNamedMutex::unlock()
{
    PASSERT(handle != SEM_FAILED);
    if (sem_post(handle) != 0)
        throw PSystemError("Unable to unlock mutex", errno);
}

void PNamedMutex::close()
{
    if (handle != SEM_FAILED) {
        sem_close(handle);
        handle = SEM_FAILED;
    }
    if (created && !name.isEmpty()) {
        sem_unlink(name.c_str());
        name.clear();
    }
}
