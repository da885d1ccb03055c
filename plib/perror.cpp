#include "plib/perror.h"

#include <csignal>
#include <pthread.h>
#include <cstring>
#include <memory>
#include <mutex>

std::atomic<uint32_t> PError::exceptionCount{0};
std::atomic<uint32_t> PError::memoryFailureCount{0};
std::atomic<uint32_t> PError::assertCount{0};

namespace
{
// The installed callback. A report holds its own reference while it runs, so replacing the
// callback on one thread never destroys it under a report running on another.
std::mutex callbackMutex;
std::shared_ptr<PError::Callback> installedCallback;

std::shared_ptr<PError::Callback> currentCallback()
{
    std::lock_guard<std::mutex> lock(callbackMutex);
    return installedCallback;
}
}

PError::PError(const char* message)
{
    msg.assign(message);
    _report();
}

void PError::_report() const
{
    // An error raised by the callback itself (the log failing to write) is not reported again:
    // that would recurse without end.
    thread_local bool reporting = false;
    if (reporting)
        return;
    std::shared_ptr<Callback> callback = currentCallback();
    if (!callback)
        return;
    struct Reporting
    {
        Reporting() { reporting = true; }
        ~Reporting() { reporting = false; }
    } scope;
    callback->report(msg.c_str());
}

void PError::setCallback(Callback* callback)
{
    std::shared_ptr<Callback> next(callback);
    std::shared_ptr<Callback> previous;
    {
        std::lock_guard<std::mutex> lock(callbackMutex);
        previous = std::move(installedCallback);
    }
    previous.reset();
    std::lock_guard<std::mutex> lock(callbackMutex);
    installedCallback = std::move(next);
}

PAssert::PAssert(const char* condition, const char* file, int line) : PInternalError(Compose())
{
    ++assertCount;
    msg.append("Assertion failed: ").append(condition).append(", file ").append(file).append(", line ").appendInt(line);
    _report();
}

PSystemError::PSystemError(const char* message, int errNo) : PInternalError(Compose())
{
    msg.append(message).append(": ");
    appendErrnoText(msg, errNo);
    _report();
}

PSystemError::PSystemError(const char* message, const char* detail) : PInternalError(Compose())
{
    msg.append(message).append(": ").append(detail);
    _report();
}

void PSystemError::errnoText(PString& out, int errNo)
{
    out.clear();
    appendErrnoText(out, errNo);
}

void PSystemError::appendErrnoText(PString& out, int errNo)
{
    char buf[256];
    out.append(strerror_r(errNo, buf, sizeof buf))
        .append(" (")
        .appendInt(errNo)
        .append("=0x")
        .appendHexInt(static_cast<uint32_t>(errNo))
        .appendChar(')');
}

PFatalError::PFatalError(const char* message) : PInternalError(Compose())
{
    ++exceptionCount;
    msg.assign(message);
    _report();
}

PSystemMemoryError::PSystemMemoryError(const char* message, uint64_t count) : PFatalError(Compose())
{
    ++memoryFailureCount;
    msg.append(message).append(": 0x").appendHexInt64(count);
    _report();
}

PErrorHandler::PErrorHandler()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGUSR1);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void PErrorHandler::invoke()
{
    try {
        handle();
    }
    catch (...) {
        // An error handler runs on an error path already; its own failure has nowhere to go.
    }
}

void plibAbortHandler()
{
    throw PInternalError("abort() called");
}
