#include "gui/broadcaster.h"

#include "plib/perror.h"

std::shared_ptr<Broadcaster>& Broadcaster::shared()
{
    static std::shared_ptr<Broadcaster> owner = std::make_shared<Broadcaster>();
    return owner;
}

Broadcaster& Broadcaster::instance()
{
    std::shared_ptr<Broadcaster>& owner = shared();
    if (!owner)
        throw PAssert("", "gui/Broadcaster", 82);
    return *owner;
}

Observer::Observer(bool attachNow)
{
    if (attachNow)
        attach();
}

Observer::~Observer()
{
    detach();
}

void Observer::attach()
{
    if (broadcaster.lock())
        return;
    std::shared_ptr<Broadcaster> hub = Broadcaster::shared();
    if (!hub)
        return;
    broadcaster = hub;
    hub->observers.insert(this);
}

void Observer::detach()
{
    std::shared_ptr<Broadcaster> hub = broadcaster.lock();
    if (!hub)
        return;
    hub->observers.erase(this);
    broadcaster.reset();
}

bool Observer::isAttached() const
{
    return !broadcaster.expired();
}
