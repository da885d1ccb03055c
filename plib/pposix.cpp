#include "plib/pposix.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "plib/perror.h"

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
    for (;;) {
        int n = poll(&pfd, 1, timeoutMs);
        if (n > 0)
            return 0;
        if (n == 0)
            return -2;
        if (errno != EINTR)
            return -1;
    }
}

void createVizu(int& readFd, int& writeFd)
{
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
        throw PSystemError("Unable to create vizu", errno);
    readFd = fds[0];
    writeFd = fds[1];
}
