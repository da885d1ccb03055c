#include "tools/echoservice/echoclientevents.h"

#include <chrono>

std::string EchoEvent::line() const
{
    switch (kind) {
    case connected:
        return "connected";
    case closed:
        return "closed " + std::to_string(code) + " " + text;
    case reply:
        return "reply " + std::to_string(id) + " " + text;
    case mark:
        return "mark";
    case synchronized:
        return "synchronized " + std::to_string(code) + " " + std::to_string(id);
    case desynchronized:
        return "desynchronized " + std::to_string(code);
    case updated:
        return "updated " + std::to_string(code) + " " + std::to_string(id);
    case subscriptionClosed:
        return "subscription closed " + std::to_string(code) + " " + std::to_string(id) + " " + text;
    }
    return "unknown";
}

void EchoEventQueue::push(EchoEvent event)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(std::move(event));
    }
    arrived.notify_all();
}

std::optional<EchoEvent> EchoEventQueue::next(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex);
    if (!arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !events.empty(); }))
        return std::nullopt;
    EchoEvent event = std::move(events.front());
    events.pop_front();
    return event;
}

size_t EchoEventQueue::pending() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return events.size();
}
