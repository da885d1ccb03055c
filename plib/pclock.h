#ifndef plib_pclock_h_included
#define plib_pclock_h_included

#include <atomic>
#include <cstdint>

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
};

namespace PClock
{
PWallTime wallTime();
uint64_t monotonicUsec();
// Installs a source (null restores the system clock) and returns the previous one (null for the
// system clock). The caller keeps ownership and must keep the source alive while installed.
PClockSource* setSource(PClockSource* source);
}

// A clock that only moves when told to; installs itself for its lifetime and restores the
// previous source when destroyed. Safe to read from other threads while a test moves it; it must
// outlive every thread that reads the clock.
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

private:
    std::atomic<int64_t> wallUsec;
    std::atomic<uint64_t> monoUsec;
    PClockSource* previous;
};

#endif
