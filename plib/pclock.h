#ifndef plib_pclock_h_included
#define plib_pclock_h_included

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// The process's one clock seam: everything that stamps (wall clock) or waits (monotonic clock)
// reads time through PClock, so that a test installs a PFakeClock and drives time instead of
// sleeping. The system clock is used while no other source is installed.

struct PWallTime
{
    int64_t sec;  // seconds since 1970, UTC
    int32_t usec; // 0 to 999999
};

class PClockSource
{
public:
    virtual ~PClockSource() = default;
    virtual PWallTime wallTime() = 0;
    virtual uint64_t monotonicUsec() = 0; // from an arbitrary start, never goes back

    // A wait with a time limit through the seam (pollRestarting) begins and ends; in between, each
    // of its polls blocks for at most pollSliceMs(left) real milliseconds (left >= 0).
    virtual void waitBegins() {}
    virtual void waitEnds() {}
    virtual int pollSliceMs(int leftMs) { return leftMs; }
};

namespace PClock
{
PWallTime wallTime();
uint64_t monotonicUsec();
// Installs a source (null restores the system clock) and returns the previous one (null for the
// system clock). The caller keeps ownership and must keep the source alive while installed.
PClockSource* setSource(PClockSource* source);

// One wait with a time limit (-1: none) on the monotonic clock, made known to the installed
// source for its lifetime.
class TimedWait
{
public:
    explicit TimedWait(int timeoutMs);
    ~TimedWait();
    TimedWait(const TimedWait&) = delete;
    TimedWait& operator=(const TimedWait&) = delete;

    // How long the next poll may block, with leftMs of the wait to go on the clock.
    int pollMs(int leftMs) const;
    // After a poll of pollMs that found nothing: whether the wait is over (its time is up on the
    // clock, or has passed in real time, as a poll without the seam would have ended).
    bool over(int polledMs, int leftMs);

private:
    PClockSource* source;
    int timeoutMs;
    int realMs = 0;
};
}

// A clock that only moves when told to; installs itself for its lifetime and restores the
// previous source when destroyed. Safe to read from other threads while a test moves it; it must
// outlive every thread that reads the clock. Its waiters poll a millisecond at a time, so that
// moving it ends their waits at once, and a test can wait until threads wait on it.
class PFakeClock : public PClockSource
{
public:
    explicit PFakeClock(int64_t wallSec = 1700000000, uint64_t monotonicUsec = 1000000000);
    ~PFakeClock() override;
    PFakeClock(const PFakeClock&) = delete;
    PFakeClock& operator=(const PFakeClock&) = delete;

    PWallTime wallTime() override;
    uint64_t monotonicUsec() override;

    void setWallTime(int64_t sec, int32_t usec = 0);
    // Moves both clocks forward.
    void advanceUsec(uint64_t usec);
    void advanceMs(uint64_t ms) { advanceUsec(ms * 1000); }
    void advanceSec(uint64_t sec) { advanceUsec(sec * 1000000); }

    void waitBegins() override;
    void waitEnds() override;
    int pollSliceMs(int leftMs) override;
    // Returns true once at least `count` waits with a time limit are in progress on this clock;
    // false if that has not happened within realLimitMs of real time.
    bool awaitWaiters(int count, int realLimitMs = 10000);

private:
    std::atomic<int64_t> wallUsec;
    std::atomic<uint64_t> monoUsec;
    PClockSource* previous;
    std::mutex waitersLock;
    std::condition_variable waitersChanged;
    int waiters = 0;
};

#endif
