#include "plib/pclock.h"

#include <algorithm>
#include <chrono>
#include <sys/time.h>
#include <time.h>

namespace
{
std::atomic<PClockSource*> installedSource{nullptr};
}

namespace PClock
{
PWallTime wallTime()
{
    if (PClockSource* source = installedSource.load(std::memory_order_acquire))
        return source->wallTime();
    timeval tv;
    gettimeofday(&tv, nullptr);
    return PWallTime{tv.tv_sec, static_cast<int32_t>(tv.tv_usec)};
}

uint64_t monotonicUsec()
{
    if (PClockSource* source = installedSource.load(std::memory_order_acquire))
        return source->monotonicUsec();
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

PClockSource* setSource(PClockSource* source)
{
    return installedSource.exchange(source, std::memory_order_acq_rel);
}

TimedWait::TimedWait(int timeoutMs_)
    : source(timeoutMs_ > 0 ? installedSource.load(std::memory_order_acquire) : nullptr), timeoutMs(timeoutMs_)
{
    if (source)
        source->waitBegins();
}

TimedWait::~TimedWait()
{
    if (source)
        source->waitEnds();
}

int TimedWait::pollMs(int leftMs) const
{
    return source && leftMs > 0 ? source->pollSliceMs(leftMs) : leftMs;
}

bool TimedWait::over(int polledMs, int leftMs)
{
    realMs += polledMs;
    return !source || leftMs == 0 || realMs >= timeoutMs;
}
}

PFakeClock::PFakeClock(int64_t wallSec, uint64_t monotonicUsec)
    : wallUsec(wallSec * 1000000), monoUsec(monotonicUsec), previous(PClock::setSource(this))
{
}

PFakeClock::~PFakeClock()
{
    PClock::setSource(previous);
}

PWallTime PFakeClock::wallTime()
{
    int64_t usec = wallUsec.load();
    int64_t sec = usec / 1000000;
    int64_t rest = usec % 1000000;
    if (rest < 0) {
        rest += 1000000;
        --sec;
    }
    return PWallTime{sec, static_cast<int32_t>(rest)};
}

uint64_t PFakeClock::monotonicUsec()
{
    return monoUsec.load();
}

void PFakeClock::setWallTime(int64_t sec, int32_t usec)
{
    wallUsec.store(sec * 1000000 + usec);
}

void PFakeClock::advanceUsec(uint64_t usec)
{
    wallUsec.fetch_add(static_cast<int64_t>(usec));
    monoUsec.fetch_add(usec);
}

void PFakeClock::waitBegins()
{
    {
        std::lock_guard<std::mutex> guard(waitersLock);
        ++waiters;
    }
    waitersChanged.notify_all();
}

void PFakeClock::waitEnds()
{
    std::lock_guard<std::mutex> guard(waitersLock);
    --waiters;
}

int PFakeClock::pollSliceMs(int leftMs)
{
    return std::min(leftMs, 1);
}

bool PFakeClock::awaitWaiters(int count, int realLimitMs)
{
    std::unique_lock<std::mutex> guard(waitersLock);
    return waitersChanged.wait_for(guard, std::chrono::milliseconds(realLimitMs), [&] { return waiters >= count; });
}
