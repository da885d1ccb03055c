#include "platform/core/runloop.h"

#include <algorithm>
#include <cerrno>
#include <set>
#include <system_error>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform
{
const RunLoopMode defaultRunLoopMode = "kCFRunLoopDefaultMode";
const RunLoopMode commonRunLoopModes = "kCFRunLoopCommonModes";

struct _RunLoopState
{
    template <class Item>
    struct Entry
    {
        std::shared_ptr<Item> item;
        std::set<RunLoopMode> modes;
    };

    explicit _RunLoopState(Clock& clock_) : clock(clock_), wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
    {
        if (wakeFd < 0)
            throw std::system_error(errno, std::generic_category(), "eventfd");
    }
    ~_RunLoopState() { close(wakeFd); }

    void wake()
    {
        const uint64_t one = 1;
        // A full counter already means "wake up".
        [[maybe_unused]] const ssize_t ignored = write(wakeFd, &one, sizeof one);
    }
    void drainWake()
    {
        uint64_t count;
        [[maybe_unused]] const ssize_t ignored = read(wakeFd, &count, sizeof count);
    }

    // The caller holds the mutex.
    bool serves(const std::set<RunLoopMode>& modes, const RunLoopMode& mode) const
    {
        return modes.count(mode) != 0 || (modes.count(commonRunLoopModes) != 0 && commonModes.count(mode) != 0);
    }
    template <class Item>
    std::vector<std::shared_ptr<Item>> served(const std::vector<Entry<Item>>& entries, const RunLoopMode& mode) const
    {
        std::vector<std::shared_ptr<Item>> found;
        for (const Entry<Item>& entry : entries) {
            if (serves(entry.modes, mode))
                found.push_back(entry.item);
        }
        return found;
    }
    template <class Item>
    void add(std::vector<Entry<Item>>& entries, const std::shared_ptr<Item>& item, const RunLoopMode& mode)
    {
        auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry<Item>& e) { return e.item == item; });
        if (it == entries.end())
            entries.push_back(Entry<Item>{item, {mode}});
        else
            it->modes.insert(mode);
    }
    template <class Item>
    void remove(std::vector<Entry<Item>>& entries, const Item* item, const RunLoopMode* mode)
    {
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (it->item.get() != item)
                continue;
            if (mode)
                it->modes.erase(*mode);
            if (!mode || it->modes.empty())
                entries.erase(it);
            return;
        }
    }
    template <class Item>
    bool contains(const std::vector<Entry<Item>>& entries, const std::shared_ptr<Item>& item,
                  const RunLoopMode& mode) const
    {
        for (const Entry<Item>& entry : entries) {
            if (entry.item == item)
                return entry.modes.count(mode) != 0;
        }
        return false;
    }

    Clock& clock;
    const int wakeFd;
    mutable std::mutex mutex;
    std::set<RunLoopMode> commonModes{defaultRunLoopMode};
    std::vector<Entry<RunLoopSource>> sources;
    std::vector<Entry<RunLoopTimer>> timers;
    bool stopRequested = false;
};

// _RunLoopItem

void _RunLoopItem::invalidate()
{
    std::vector<std::shared_ptr<_RunLoopState>> left;
    {
        std::lock_guard<std::mutex> lock(mutex);
        valid = false;
        left = _liveLoops();
        loops.clear();
    }
    for (const std::shared_ptr<_RunLoopState>& loop : left) {
        std::lock_guard<std::mutex> lock(loop->mutex);
        _leave(*loop);
    }
}

bool _RunLoopItem::isValid() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return valid;
}

bool _RunLoopItem::_attach(const std::shared_ptr<_RunLoopState>& loop)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (valid) {
            const std::vector<std::shared_ptr<_RunLoopState>> known = _liveLoops();
            if (std::find(known.begin(), known.end(), loop) == known.end())
                loops.push_back(loop);
            return true;
        }
    }
    std::lock_guard<std::mutex> lock(loop->mutex);
    _leave(*loop);
    return false;
}

std::vector<std::shared_ptr<_RunLoopState>> _RunLoopItem::_liveLoops()
{
    std::erase_if(loops, [](const std::weak_ptr<_RunLoopState>& weak) { return weak.expired(); });
    std::vector<std::shared_ptr<_RunLoopState>> live;
    for (const std::weak_ptr<_RunLoopState>& weak : loops) {
        if (std::shared_ptr<_RunLoopState> loop = weak.lock())
            live.push_back(std::move(loop));
    }
    return live;
}

// RunLoopSource

std::shared_ptr<RunLoopSource> RunLoopSource::create(std::function<void()> perform)
{
    return std::shared_ptr<RunLoopSource>(new RunLoopSource(std::move(perform)));
}

void RunLoopSource::signal()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!valid)
        return;
    pending = true;
    for (const std::shared_ptr<_RunLoopState>& loop : _liveLoops())
        loop->wake();
}

void RunLoopSource::_leave(_RunLoopState& loop)
{
    loop.remove(loop.sources, this, nullptr);
}

bool RunLoopSource::_takePending()
{
    std::lock_guard<std::mutex> lock(mutex);
    const bool was = pending && valid;
    pending = false;
    return was;
}

// RunLoopTimer

std::shared_ptr<RunLoopTimer> RunLoopTimer::create(int64_t fireAtUsec, int64_t intervalUsec, Callback fire)
{
    return std::shared_ptr<RunLoopTimer>(new RunLoopTimer(fireAtUsec, intervalUsec, std::move(fire)));
}

void RunLoopTimer::setNextFireDate(int64_t usec)
{
    std::lock_guard<std::mutex> lock(mutex);
    nextFire = usec;
    for (const std::shared_ptr<_RunLoopState>& loop : _liveLoops())
        loop->wake();
}

int64_t RunLoopTimer::nextFireDate() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return nextFire;
}

void RunLoopTimer::_leave(_RunLoopState& loop)
{
    loop.remove(loop.timers, this, nullptr);
}

bool RunLoopTimer::_takeDue(int64_t now)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!valid || nextFire > now)
        return false;
    if (intervalUsec > 0)
        nextFire += intervalUsec * ((now - nextFire) / intervalUsec + 1);
    return true;
}

// RunLoop

RunLoop::RunLoop(Clock& clock) : state(std::make_shared<_RunLoopState>(clock))
{
}

RunLoop::~RunLoop() = default;

Clock& RunLoop::clock() const
{
    return state->clock;
}

void RunLoop::addSource(const std::shared_ptr<RunLoopSource>& source, const RunLoopMode& mode)
{
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->add(state->sources, source, mode);
    }
    // A source signalled before it was added is served at the next pass.
    if (source->_attach(state))
        state->wake();
}

void RunLoop::removeSource(const std::shared_ptr<RunLoopSource>& source, const RunLoopMode& mode)
{
    std::lock_guard<std::mutex> lock(state->mutex);
    state->remove(state->sources, source.get(), &mode);
}

bool RunLoop::containsSource(const std::shared_ptr<RunLoopSource>& source, const RunLoopMode& mode) const
{
    std::lock_guard<std::mutex> lock(state->mutex);
    return state->contains(state->sources, source, mode);
}

void RunLoop::addTimer(const std::shared_ptr<RunLoopTimer>& timer, const RunLoopMode& mode)
{
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->add(state->timers, timer, mode);
    }
    if (timer->_attach(state))
        state->wake();
}

void RunLoop::removeTimer(const std::shared_ptr<RunLoopTimer>& timer, const RunLoopMode& mode)
{
    std::lock_guard<std::mutex> lock(state->mutex);
    state->remove(state->timers, timer.get(), &mode);
}

bool RunLoop::containsTimer(const std::shared_ptr<RunLoopTimer>& timer, const RunLoopMode& mode) const
{
    std::lock_guard<std::mutex> lock(state->mutex);
    return state->contains(state->timers, timer, mode);
}

void RunLoop::addCommonMode(const RunLoopMode& mode)
{
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->commonModes.insert(mode);
    }
    state->wake();
}

RunLoop::RunResult RunLoop::runInMode(const RunLoopMode& mode, double seconds, bool returnAfterSourceHandled)
{
    Clock& clock = state->clock;
    const int64_t start = clock.monotonicUsec();
    // Anything beyond some 30000 years is "no limit"; NaN and negatives are one pass.
    int64_t deadline = start;
    if (seconds >= 1e12)
        deadline = Clock::noDeadline;
    else if (seconds > 0)
        deadline = start + static_cast<int64_t>(seconds * 1e6);
    for (;;) {
        // Drained before the marks are read: a signal after this leaves the loop woken.
        state->drainWake();
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            if (state->stopRequested) {
                state->stopRequested = false;
                return RunResult::stopped;
            }
            if (state->served(state->sources, mode).empty() && state->served(state->timers, mode).empty())
                return RunResult::finished;
        }
        const bool fired = _fireTimers(mode);
        const bool performed = _performSources(mode);
        if (performed && returnAfterSourceHandled)
            return RunResult::handledSource;
        if (clock.monotonicUsec() >= deadline)
            return RunResult::timedOut;
        if (fired || performed)
            continue;
        pollfd pfd{state->wakeFd, POLLIN, 0};
        // An interruption only makes the loop look again.
        [[maybe_unused]] const int ready = poll(&pfd, 1, clock.realWaitMs(std::min(deadline, _nextFireDate(mode))));
    }
}

void RunLoop::run()
{
    for (;;) {
        const RunResult result = runInMode(defaultRunLoopMode, 1e12, false);
        if (result == RunResult::stopped || result == RunResult::finished)
            return;
    }
}

void RunLoop::stop()
{
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->stopRequested = true;
    }
    state->wake();
}

void RunLoop::wakeUp()
{
    state->wake();
}

bool RunLoop::_fireTimers(const RunLoopMode& mode)
{
    std::vector<std::shared_ptr<RunLoopTimer>> timers;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        timers = state->served(state->timers, mode);
    }
    std::stable_sort(timers.begin(), timers.end(), [](const auto& a, const auto& b) {
        return a->nextFireDate() < b->nextFireDate();
    });
    const int64_t now = state->clock.monotonicUsec();
    bool fired = false;
    for (const std::shared_ptr<RunLoopTimer>& timer : timers) {
        if (!timer->_takeDue(now))
            continue;
        fired = true;
        timer->fire(*timer);
        if (timer->intervalUsec <= 0)
            timer->invalidate();
    }
    return fired;
}

bool RunLoop::_performSources(const RunLoopMode& mode)
{
    std::vector<std::shared_ptr<RunLoopSource>> sources;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        sources = state->served(state->sources, mode);
    }
    bool performed = false;
    for (const std::shared_ptr<RunLoopSource>& source : sources) {
        if (!source->_takePending())
            continue;
        performed = true;
        source->perform();
    }
    return performed;
}

int64_t RunLoop::_nextFireDate(const RunLoopMode& mode) const
{
    std::vector<std::shared_ptr<RunLoopTimer>> timers;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        timers = state->served(state->timers, mode);
    }
    int64_t next = Clock::noDeadline;
    for (const std::shared_ptr<RunLoopTimer>& timer : timers) {
        if (timer->isValid())
            next = std::min(next, timer->nextFireDate());
    }
    return next;
}
}
