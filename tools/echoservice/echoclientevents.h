#ifndef tools_echoservice_echoclientevents_h_included
#define tools_echoservice_echoclientevents_h_included

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

// What the echo client saw, in the order it saw it.
struct EchoEvent
{
    enum Kind
    {
        connected,
        closed, // code and text as the pool gave them to the connection
        reply,  // id and text of the server's answer
        mark,   // a marker that went through the client's timers (EchoClient::markAfter)
        // The tree subscriptions' events: code is the subscription's index, id the copy's root
        // revision after the event, text the error text of a close.
        synchronized,
        desynchronized,
        updated, // an online update was applied
        subscriptionClosed,
    };

    Kind kind;
    int code = 0;
    uint32_t id = 0;
    std::string text = {};

    // "connected", "closed <code> <text>", "reply <id> <text>", "mark", "synchronized <index>
    // <revision>", "desynchronized <index>", "updated <index> <revision>", "subscription closed
    // <index> <errCode> <text>" (the error code after the index, in id).
    std::string line() const;
};

// Filled on the client's loop thread, read by any other thread.
class EchoEventQueue
{
public:
    void push(EchoEvent event);
    // The oldest event not yet taken, waiting up to timeoutMs for one; none after the time-out.
    std::optional<EchoEvent> next(int timeoutMs);
    // The events not yet taken, without waiting.
    size_t pending() const;

private:
    mutable std::mutex mutex;
    std::condition_variable arrived;
    std::deque<EchoEvent> events;
};

#endif
