#ifndef platform_core_runloop_h_included
#define platform_core_runloop_h_included

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/clock.h"

namespace platform
{
// A run mode names a set of sources and timers: a run loop running in a mode serves only what was
// added to that mode, or to the common modes when the mode is one of the loop's common modes.
using RunLoopMode = std::string;
extern const RunLoopMode defaultRunLoopMode; // "kCFRunLoopDefaultMode", a common mode of every loop
extern const RunLoopMode commonRunLoopModes; // "kCFRunLoopCommonModes": every mode marked common

struct _RunLoopState;

// What sources and timers share: the run loops they are in, and their validity.
class _RunLoopItem
{
public:
    _RunLoopItem(const _RunLoopItem&) = delete;
    _RunLoopItem& operator=(const _RunLoopItem&) = delete;

    // Any thread: leaves every run loop and is never served again.
    void invalidate();
    bool isValid() const;

protected:
    friend class RunLoop;
    _RunLoopItem() = default;
    virtual ~_RunLoopItem() = default;

    // Takes the item out of the loop's list; the caller holds the loop's mutex.
    virtual void _leave(_RunLoopState& loop) = 0;
    // Records a loop that took the item in, or makes the loop let go of an invalid item; true
    // when the item stays in the loop.
    bool _attach(const std::shared_ptr<_RunLoopState>& loop);
    // The loops still alive; the caller holds the mutex.
    std::vector<std::shared_ptr<_RunLoopState>> _liveLoops();

    mutable std::mutex mutex;
    bool valid = true;
    std::vector<std::weak_ptr<_RunLoopState>> loops;
};

// Work that other threads hand to a run loop: signal() marks it pending and wakes the loops it is
// in; the next of them that runs in one of its modes calls perform once (signals that arrive
// while it is pending are merged). Made with create(); run loops hold it by shared pointer.
class RunLoopSource : public _RunLoopItem
{
public:
    static std::shared_ptr<RunLoopSource> create(std::function<void()> perform);

    // Any thread.
    void signal();

private:
    friend class RunLoop;
    explicit RunLoopSource(std::function<void()> perform_) : perform(std::move(perform_)) {}

    void _leave(_RunLoopState& loop) override;
    // Clears the pending mark; true when the source was pending and is still valid.
    bool _takePending();

    const std::function<void()> perform;
    bool pending = false;
};

// A timer of the run loops it is added to: fires first at the given monotonic time of the loop's
// clock, then every interval when that is above 0, skipping the fire dates that passed while it
// could not fire. A one-shot timer invalidates itself once it has fired.
class RunLoopTimer : public _RunLoopItem
{
public:
    using Callback = std::function<void(RunLoopTimer&)>;

    static std::shared_ptr<RunLoopTimer> create(int64_t fireAtUsec, int64_t intervalUsec, Callback fire);

    // Any thread; wakes the loops the timer is in.
    void setNextFireDate(int64_t usec);
    int64_t nextFireDate() const;
    int64_t interval() const { return intervalUsec; }

private:
    friend class RunLoop;
    RunLoopTimer(int64_t fireAtUsec, int64_t intervalUsec_, Callback fire_)
        : fire(std::move(fire_)), intervalUsec(intervalUsec_), nextFire(fireAtUsec)
    {
    }

    void _leave(_RunLoopState& loop) override;
    // When due at now: moves a repeating timer to its next fire date after now and returns true.
    bool _takeDue(int64_t now);

    const Callback fire;
    const int64_t intervalUsec;
    int64_t nextFire;
};

// An event loop over poll, woken through an eventfd. One thread runs it at a time (runs may nest,
// a callback running another mode, as a modal run does); adding, removing, stop and wakeUp may
// come from any thread. Sources and timers are held by shared pointer and called without any lock
// of the loop; what a callback throws leaves the run.
class RunLoop
{
public:
    // The platform's numbers.
    enum class RunResult
    {
        finished = 1,      // nothing is added to the mode
        stopped = 2,       // stop() was called
        timedOut = 3,      // the given time has passed
        handledSource = 4, // a source was performed and the caller asked to return then
    };

    // std::system_error when the eventfd cannot be made.
    explicit RunLoop(Clock& clock = systemClock());
    // Leaves every source and timer; must not be running.
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    Clock& clock() const;

    void addSource(const std::shared_ptr<RunLoopSource>& source, const RunLoopMode& mode);
    void removeSource(const std::shared_ptr<RunLoopSource>& source, const RunLoopMode& mode);
    bool containsSource(const std::shared_ptr<RunLoopSource>& source, const RunLoopMode& mode) const;
    void addTimer(const std::shared_ptr<RunLoopTimer>& timer, const RunLoopMode& mode);
    void removeTimer(const std::shared_ptr<RunLoopTimer>& timer, const RunLoopMode& mode);
    bool containsTimer(const std::shared_ptr<RunLoopTimer>& timer, const RunLoopMode& mode) const;
    // What is added to the common modes is served in this mode too.
    void addCommonMode(const RunLoopMode& mode);

    // Serves the mode's due timers and pending sources, waiting between them, until stop(), the
    // given seconds have passed (0: one pass without waiting), the mode has nothing left, or, when
    // asked, a source has been performed.
    RunResult runInMode(const RunLoopMode& mode, double seconds, bool returnAfterSourceHandled);
    // Runs the default mode until stop() or until nothing is left in it.
    void run();
    // Makes the innermost run return stopped; a stop that comes while nothing runs ends the next
    // run at once.
    void stop();
    void wakeUp();

private:
    // Calls the due timers of the mode; true when one fired.
    bool _fireTimers(const RunLoopMode& mode);
    // Performs the pending sources of the mode; true when one was performed.
    bool _performSources(const RunLoopMode& mode);
    // The earliest fire date of the mode's timers, or Clock::noDeadline.
    int64_t _nextFireDate(const RunLoopMode& mode) const;

    std::shared_ptr<_RunLoopState> state;
};
}

#endif
