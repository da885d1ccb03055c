#include "gui/timeobserver.h"

#include <set>

namespace
{
std::set<TimeObserver*>& subscribed()
{
    static std::set<TimeObserver*> observers;
    return observers;
}
}

TimeObserver::~TimeObserver()
{
    unsubscribe(this);
}

void TimeObserver::subscribe(TimeObserver* observer)
{
    if (observer)
        subscribed().insert(observer);
}

void TimeObserver::unsubscribe(TimeObserver* observer)
{
    subscribed().erase(observer);
}

void TimeObserver::tickAll()
{
    const std::set<TimeObserver*> round = subscribed();
    for (TimeObserver* observer : round)
        if (subscribed().count(observer))
            observer->onTimeTick();
}
