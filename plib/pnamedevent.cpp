#include "plib/pnamedevent.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "plib/perror.h"
#include "plib/pipcfolder.h"
#include "plib/pposix.h"

namespace
{
const char handleOpened[] = "Handle is opened";

// One zero byte into the vizu. A waiting side that went away gives EPIPE, never SIGPIPE.
ssize_t writeSignal(int fd)
{
    sigset_t pipeSignal, previous, pending;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    sigpending(&pending);
    bool wasPending = sigismember(&pending, SIGPIPE);

    const char zero = 0;
    ssize_t n;
    do
        n = write(fd, &zero, 1);
    while (n < 0 && errno == EINTR);
    int err = errno;
    if (n < 0 && err == EPIPE && !wasPending) {
        const timespec now = {0, 0};
        sigtimedwait(&pipeSignal, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = err;
    return n;
}
}

PNamedEvent::~PNamedEvent()
{
    close();
}

void PNamedEvent::_openEnds(bool waiterSide, const char* path_, int flags)
{
    int readEnd = ::open(path_, flags | O_NONBLOCK | O_CLOEXEC);
    if (readEnd < 0)
        return;
    if (waiterSide) {
        wakeFd = ::open(path_, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (wakeFd < 0) {
            int err = errno;
            ::close(readEnd);
            errno = err;
            return;
        }
    }
    fd = readEnd;
    waiter = waiterSide;
}

void PNamedEvent::create(bool waiterSide, const char* path_)
{
    if (fd >= 0)
        throw PSystemError(formatString("Unable to create event %s", path_).c_str(), handleOpened);
    int err = PIpcFolder::clearPath(path_);
    if (err == 0 && mkfifo(path_, 0600) != 0)
        err = errno;
    if (err)
        throw PSystemError(formatString("Unable to create event %s", path_).c_str(), err);

    _openEnds(waiterSide, path_, waiterSide ? O_RDONLY : O_RDWR);
    if (fd < 0) {
        err = errno;
        unlink(path_);
        throw PSystemError(formatString("Unable to create event (open file) %s", path_).c_str(), err);
    }
    created = true;
    path = path_;
}

void PNamedEvent::open(bool waiterSide, const char* path_)
{
    if (fd >= 0)
        throw PSystemError(formatString("Unable to open event %s", path_).c_str(), handleOpened);
    _openEnds(waiterSide, path_, waiterSide ? O_RDONLY : O_WRONLY);
    if (fd < 0)
        throw PSystemError(formatString("Unable to open event (open file) %s", path_).c_str(), errno);
}

void PNamedEvent::set()
{
    PASSERT(fd >= 0);
    if (waiter)
        return;
    // A full vizu holds plenty of unread signals already: the waiter is woken either way.
    if (writeSignal(fd) < 0 && errno != EAGAIN)
        throw PSystemError("Unable to set event", errno);
}

int PNamedEvent::wait(int timeoutMs)
{
    if (closed)
        return -1;
    PASSERT(fd >= 0 && waiter);
    int result = waitReadable(fd, timeoutMs);
    if (closed)
        return -1;
    if (result == 0)
        _takeSignal();
    return result;
}

int PNamedEvent::getWaitHandle() const
{
    PASSERT(fd >= 0 && waiter);
    return fd;
}

void PNamedEvent::consume()
{
    PASSERT(fd >= 0 && waiter);
    _takeSignal();
}

void PNamedEvent::_takeSignal()
{
    char byte;
    ssize_t n;
    do
        n = read(fd, &byte, 1);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        throw PSystemError("Unable to read event", errno);
    char rest[100];
    while (read(fd, rest, sizeof rest) > 0) {
    }
}

void PNamedEvent::close()
{
    if (closed.exchange(true))
        return;
    if (fd >= 0) {
        if (waiter && wakeFd >= 0) {
            const char zero = 0;
            [[maybe_unused]] ssize_t woken = write(wakeFd, &zero, 1);
            ::close(wakeFd);
            wakeFd = -1;
        }
        ::close(fd.exchange(-1));
    }
    if (created) {
        unlink(path.c_str());
        created = false;
        path.clear();
    }
}
