#include "plib/pposix.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "plib/perror.h"
#include "plib/ppoll.h"

void initRecursiveMutex(pthread_mutex_t* mutex)
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

int waitReadable(int fd, int timeoutMs)
{
    pollfd pfd = {fd, POLLIN, 0};
    const int n = pollRestarting(&pfd, 1, timeoutMs);
    return n > 0 ? 0 : n == 0 ? -2 : -1;
}

void createVizu(int& readFd, int& writeFd)
{
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
        throw PSystemError("Unable to create vizu", errno);
    readFd = fds[0];
    writeFd = fds[1];
}
