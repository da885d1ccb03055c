#include "platform/core/messageport.h"

#include <chrono>
#include <cstring>
#include <map>

namespace platform
{
namespace
{
// The process's named local ports. An entry lives from the port's creation until it is
// invalidated (at the latest by its destructor), so the raw pointer never outlives the port.
struct Registered
{
    LocalMessagePort* port;
    std::weak_ptr<LocalMessagePort> weak;
};

struct Registry
{
    std::mutex mutex;
    std::map<std::string, Registered> ports;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

int64_t deadlineAfter(Clock& clock, double seconds)
{
    const int64_t now = clock.monotonicUsec();
    if (seconds >= 1e12)
        return Clock::noDeadline;
    if (!(seconds > 0))
        return now;
    return now + static_cast<int64_t>(seconds * 1e6);
}
}

// LocalMessagePort

LocalMessagePort::LocalMessagePort(const std::string& name, Callback received_, Callback discarded_,
                                   size_t queueLimit_)
    : portName(name), received(std::move(received_)), discarded(std::move(discarded_)),
      queueLimit(queueLimit_ > 0 ? queueLimit_ : 1)
{
}

std::shared_ptr<LocalMessagePort> LocalMessagePort::create(const std::string& name, Callback received,
                                                           Callback discarded, size_t queueLimit)
{
    if (name.empty())
        return nullptr;
    Registry& all = registry();
    std::lock_guard<std::mutex> lock(all.mutex);
    auto it = all.ports.find(name);
    if (it != all.ports.end() && it->second.port->isValid())
        return nullptr;
    std::shared_ptr<LocalMessagePort> port(
        new LocalMessagePort(name, std::move(received), std::move(discarded), queueLimit));
    std::weak_ptr<LocalMessagePort> weak = port;
    port->source = RunLoopSource::create([weak] {
        if (std::shared_ptr<LocalMessagePort> self = weak.lock())
            self->_deliver();
    });
    all.ports[name] = Registered{port.get(), weak};
    return port;
}

LocalMessagePort::~LocalMessagePort()
{
    invalidate();
}

void LocalMessagePort::invalidate()
{
    std::deque<_Message> left;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!valid)
            return;
        valid = false;
        left.swap(queue);
    }
    roomLeft.notify_all();
    {
        Registry& all = registry();
        std::lock_guard<std::mutex> lock(all.mutex);
        auto it = all.ports.find(portName);
        if (it != all.ports.end() && it->second.port == this)
            all.ports.erase(it);
    }
    source->invalidate();
    if (discarded) {
        for (const _Message& message : left)
            discarded(message.msgid, message.data, message.size);
    }
}

bool LocalMessagePort::isValid() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return valid;
}

MessagePortStatus LocalMessagePort::_enqueue(int32_t msgid, const void* data, size_t size, Clock& clock,
                                             int64_t deadline)
{
    if (size > maxMessageSize)
        return messagePortTransportError;
    {
        std::unique_lock<std::mutex> lock(mutex);
        bool waited = false;
        for (;;) {
            if (!valid)
                return waited ? messagePortBecameInvalid : messagePortIsInvalid;
            if (queue.size() < queueLimit)
                break;
            const int ms = clock.realWaitMs(deadline);
            if (ms == 0)
                return messagePortSendTimeout;
            waited = true;
            if (ms < 0)
                roomLeft.wait(lock);
            else
                roomLeft.wait_for(lock, std::chrono::milliseconds(ms));
        }
        _Message& message = queue.emplace_back();
        message.msgid = msgid;
        message.size = static_cast<uint32_t>(size);
        if (size > 0)
            memcpy(message.data, data, size);
    }
    source->signal();
    return messagePortSuccess;
}

void LocalMessagePort::_deliver()
{
    size_t count;
    {
        std::lock_guard<std::mutex> lock(mutex);
        count = valid ? queue.size() : 0;
    }
    // Only what was queued on entry, so that a busy sender cannot keep the run loop here; what
    // is left, or what a failing callback left, is served on the next pass.
    struct Resignal
    {
        LocalMessagePort& port;
        ~Resignal()
        {
            bool more;
            {
                std::lock_guard<std::mutex> lock(port.mutex);
                more = port.valid && !port.queue.empty();
            }
            if (more)
                port.source->signal();
        }
    } resignal{*this};
    for (size_t i = 0; i < count; ++i) {
        _Message message;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!valid || queue.empty())
                return;
            message = queue.front();
            queue.pop_front();
        }
        roomLeft.notify_one();
        received(message.msgid, message.data, message.size);
    }
}

// RemoteMessagePort

std::shared_ptr<RemoteMessagePort> RemoteMessagePort::create(const std::string& name, Clock& clock)
{
    Registry& all = registry();
    std::lock_guard<std::mutex> lock(all.mutex);
    auto it = all.ports.find(name);
    if (it == all.ports.end())
        return nullptr;
    std::shared_ptr<LocalMessagePort> local = it->second.weak.lock();
    if (!local || !local->isValid())
        return nullptr;
    return std::shared_ptr<RemoteMessagePort>(new RemoteMessagePort(local, clock));
}

MessagePortStatus RemoteMessagePort::sendRequest(int32_t msgid, const void* data, size_t size,
                                                 double sendTimeoutSec)
{
    if (!isValid()) {
        invalidate();
        return messagePortIsInvalid;
    }
    std::shared_ptr<LocalMessagePort> port = local.lock();
    if (!port)
        return messagePortIsInvalid;
    const MessagePortStatus status = port->_enqueue(msgid, data, size, clock, deadlineAfter(clock, sendTimeoutSec));
    if (status == messagePortIsInvalid || status == messagePortBecameInvalid)
        invalidate();
    return status;
}

void RemoteMessagePort::invalidate()
{
    std::lock_guard<std::mutex> lock(mutex);
    valid = false;
}

bool RemoteMessagePort::isValid() const
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!valid)
            return false;
    }
    std::shared_ptr<LocalMessagePort> port = local.lock();
    return port && port->isValid();
}
}
