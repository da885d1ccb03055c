#include "plib/pthread.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <exception>

#include "plib/pclock.h"
#include "plib/perror.h"
#include "plib/plog.h"

namespace
{
unsigned currentThreadId()
{
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(pthread_self()));
}

// Prints a line that ends a thread's work to standard output and, when the log is open, logs it.
// Nothing may escape: the caller is the top of a thread.
template <class... Args>
void reportThreadEnd(const char* printFormat, const char* logFormat, Args... args)
{
    try {
        printf(printFormat, args...);
        fflush(stdout);
        if (PLogIsOpen())
            PLog(logFormat, args...);
    }
    catch (...) {
    }
}
}

PThread::~PThread()
{
    if (!started)
        return;
    std::lock_guard<std::mutex> guard(joinLock);
    if (!joined) {
        joined = true;
        pthread_detach(handle);
    }
}

void PThread::start()
{
    PASSERT(!started);
    // The new thread gets its own reference to the state: it never reads the member, which a
    // later call on the object may change.
    auto shared = std::make_shared<_State>();
    auto start = std::make_unique<_Start>(_Start{this, shared});
    int err = pthread_create(&handle, nullptr, threadEntry, start.get());
    if (err)
        throw PSystemError("Unable to create thread", err);
    start.release();
    state = std::move(shared);
    started = true;
    // From here on run() may delete the object.
    state->handedOver.store(true);
    state->handedOver.notify_one();
}

void PThread::join()
{
    if (!started)
        return;
    std::lock_guard<std::mutex> guard(joinLock);
    if (joined)
        return;
    joined = true;
    pthread_join(handle, nullptr);
}

bool PThread::isFinished() const
{
    return !started || state->finished.load();
}

void PThread::sleep(int ms)
{
    if (ms <= 0)
        return;
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
    }
}

void* PThread::threadEntry(void* arg)
{
    // run() may delete the object: the state is our own reference.
    std::unique_ptr<_Start> start(static_cast<_Start*>(arg));
    PThread* self = start->thread;
    std::shared_ptr<_State> state = std::move(start->state);
    start.reset();
    state->handedOver.wait(false);
    try {
        self->run();
    }
    catch (const PError& err) {
        reportThreadEnd("caught '%s' in thread id %u\n", "caught '%s' in thread id %u\n", err.message(), currentThreadId());
    }
    catch (const std::exception& e) {
        reportThreadEnd("caught exception '%s' in thread id %u\n", "caught exception '%s' in thread id %u", e.what(),
                        currentThreadId());
    }
    catch (...) {
        reportThreadEnd("caught ... in thread id %u\n", "caught ... in thread id %u\n", currentThreadId());
    }
    state->finished.store(true);
    return nullptr;
}

int64_t currentTimeMicros()
{
    PWallTime t = PClock::wallTime();
    return t.sec * 1000000 + t.usec;
}
