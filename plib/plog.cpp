#include "plib/plog.h"

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "plib/pcriticalsection.h"
#include "plib/pfopen.h"

namespace
{
// Created by the first PLogInit and never destroyed: threads may still log while the process ends.
std::atomic<PCriticalSection*> logMutex{nullptr};
// Guarded by logMutex.
PLogFile* processLog = nullptr;

PCriticalSection* theLogMutex()
{
    static PCriticalSection* mutex = new PCriticalSection;
    return mutex;
}

// Runs work on the process log under the log mutex; nothing when no log is installed.
template <class Work>
void withLog(Work work)
{
    PCriticalSection* mutex = logMutex.load(std::memory_order_acquire);
    if (!mutex)
        return;
    PLock lock(*mutex);
    if (processLog)
        work(*processLog);
}

void writeDateStamp(FILE* f)
{
    PLocalTime t;
    PLocalTime::now(&t);
    fprintf(f, "[%04d/%02d/%02d %02d:%02d:%02d]\n", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
            t.tm_sec);
}

// Points stderr at the log's path + ".stderr" (appending); stderr stays as it was when that fails.
void redirectStderr(const PLogFile& log)
{
    PString name(log.getPath());
    name.append(".stderr");
    FILE* f = plib_fopen(name.c_str(), "a", log.getNameEncoding());
    if (!f)
        return;
    fflush(stderr);
    int fd = fileno(f);
    int moved = fd == STDERR_FILENO ? fcntl(fd, F_SETFD, FD_CLOEXEC) : dup3(fd, STDERR_FILENO, O_CLOEXEC);
    if (fd != STDERR_FILENO)
        fclose(f);
    if (moved < 0)
        return;
    setvbuf(stderr, nullptr, _IONBF, 0);
    writeDateStamp(stderr);
    fputs("stderr reopened Ok\n", stderr);
    fputs("stderr reopened - testing stderr\n", stderr);
}

// The C allocator must hand out memory for realloc of a null pointer.
void checkRealloc()
{
    const size_t n = 48;
    void* p = realloc(nullptr, n);
    if (!p) {
        PLog("Substandard realloc");
        throw PSystemMemoryError("Substandard realloc", n);
    }
    free(p);
}
}

void PLogInit(PLogFile* log)
{
    PCriticalSection* mutex = theLogMutex();
    logMutex.store(mutex, std::memory_order_release);
    PLock lock(*mutex);
    if (processLog != log)
        delete processLog;
    processLog = log;
    if (!log)
        return;

    uint32_t flags = log->getFlags();
    if (flags & PLogFile::flagStderr)
        redirectStderr(*log);
    if (flags & PLogFile::flagErrorCallback)
        PError::setCallback(new _PLogErrorCallback);
    checkRealloc();
    PLog("tryLock %s", PCriticalSection::tryLockSupported() ? "supported" : "not supported");
    if (!(flags & PLogFile::flagPid))
        PLog("PID=%d", static_cast<int>(getpid()));
    log->notifyFileOpened();
}

void PLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PLogV(format, args);
    va_end(args);
}

void PLogV(const char* format, va_list args)
{
    PLogPrefixedV(nullptr, format, args);
}

void PLogPrefixedV(const char* prefix, const char* format, va_list args)
{
    withLog([&](PLogFile& log) { log._print(prefix, format, args); });
}

void PLogAndEcho(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    withLog([&](PLogFile& log) {
        va_list echo;
        va_copy(echo, args);
        log._print(nullptr, format, args);
        if (log.getFlags() & PLogFile::flagStderr) {
            writeDateStamp(stderr);
            vfprintf(stderr, format, echo);
            fputc('\n', stderr);
        }
        va_end(echo);
    });
    va_end(args);
}

void PLogRaw(const char* text)
{
    withLog([&](PLogFile& log) { log.writeRaw(text); });
}

void PLogSetFlags(uint32_t mask, uint32_t values)
{
    withLog([&](PLogFile& log) { log.setFlags(mask, values); });
}

bool PLogNewFile()
{
    bool done = false;
    withLog([&](PLogFile& log) { done = log.newFile(); });
    return done;
}

void PLogCheckTime()
{
    withLog([](PLogFile& log) { log._checkTime(false); });
}

bool PLogIsOpen()
{
    bool open = false;
    withLog([&](PLogFile&) { open = true; });
    return open;
}

const char* PLogFileName()
{
    const char* name = "";
    withLog([&](PLogFile& log) { name = log.getPath(); });
    return name;
}

void PLogAddListener(PLogListener* listener)
{
    withLog([&](PLogFile& log) { log.addListener(listener); });
}

void PLogDestroy()
{
    withLog([](PLogFile&) {
        delete processLog;
        processLog = nullptr;
    });
}

void _PLogErrorCallback::report(const char* message)
{
    PLog("PError( '%s' )", message);
}
