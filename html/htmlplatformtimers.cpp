#include "html/htmlplatformtimers.h"

#include <map>
#include <memory>
#include <utility>

#include "html/htmlsignal.h"
#include "platform/core/mainrunloop.h"
#include "plib/plog.h"

namespace
{
using Key = std::pair<HtmlTimer*, const void*>;

std::map<Key, std::shared_ptr<platform::RunLoopTimer>>& running()
{
    static std::map<Key, std::shared_ptr<platform::RunLoopTimer>> timers;
    return timers;
}
}

void HtmlPlatformTimers::start(HtmlTimer* timer, const void* side, uint32_t intervalMs)
{
    stop(timer, side);
    const int64_t interval = int64_t(intervalMs ? intervalMs : 1) * 1000;
    auto platformTimer = platform::RunLoopTimer::create(
        platform::mainClock().monotonicUsec() + interval, interval, [timer](platform::RunLoopTimer&) {
            try {
                timer->fire();
            } catch (PError& err) {
                PLog("catch '%s' in Timer::fire()", err.message());
            }
        });
    running()[{timer, side}] = platformTimer;
    platform::mainRunLoop().addTimer(platformTimer, platform::commonRunLoopModes);
}

bool HtmlPlatformTimers::stop(HtmlTimer* timer, const void* side)
{
    auto it = running().find({timer, side});
    if (it == running().end())
        return false;
    it->second->invalidate();
    running().erase(it);
    return true;
}

void HtmlPlatformTimers::dropAll(HtmlTimer* timer)
{
    auto& timers = running();
    for (auto it = timers.lower_bound({timer, nullptr}); it != timers.end() && it->first.first == timer;) {
        it->second->invalidate();
        it = timers.erase(it);
    }
}

bool HtmlPlatformTimers::isRunning(HtmlTimer* timer, const void* side)
{
    return running().count({timer, side}) != 0;
}

void HtmlPlatformTimers::dropSide(const void* side)
{
    auto& timers = running();
    for (auto it = timers.begin(); it != timers.end();) {
        if (it->first.second == side) {
            it->second->invalidate();
            it = timers.erase(it);
        } else {
            ++it;
        }
    }
}
