#ifndef platform_core_messageport_h_included
#define platform_core_messageport_h_included

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/core/clock.h"
#include "platform/core/runloop.h"

namespace platform
{
// Results of a send, with the platform's numbers.
enum MessagePortStatus : int32_t
{
    messagePortSuccess = 0,
    messagePortSendTimeout = -1,
    messagePortReceiveTimeout = -2,
    messagePortIsInvalid = -3,
    messagePortTransportError = -4, // also: a message larger than maxMessageSize
    messagePortBecameInvalid = -5,
};

// A named receiving port between the threads of this process. Its messages are small fixed-size
// records that may carry pointers, so a port is only ever found by name inside the process; it
// is never reachable from another one. A message waits in the port's queue until the run loop
// that serves the port's source calls the receive callback with it.
class LocalMessagePort
{
public:
    static constexpr size_t maxMessageSize = 256;
    static constexpr size_t defaultQueueLimit = 64;

    // (message id, data, size). Called for one message at a time, in send order.
    using Callback = std::function<void(int32_t msgid, const uint8_t* data, size_t size)>;

    // Registers the port under the name; null when the name is empty or a valid port has it.
    // received runs on the thread of the run loop serving runLoopSource(); discarded, when given,
    // runs on the invalidating thread for each message still queued then, so that whatever the
    // bytes carry can be released. At most queueLimit messages wait; a sender waits for room.
    static std::shared_ptr<LocalMessagePort> create(const std::string& name, Callback received,
                                                    Callback discarded = {}, size_t queueLimit = defaultQueueLimit);
    // Invalidates the port.
    ~LocalMessagePort();
    LocalMessagePort(const LocalMessagePort&) = delete;
    LocalMessagePort& operator=(const LocalMessagePort&) = delete;

    // The source to add to a run loop; signalled when messages arrive.
    const std::shared_ptr<RunLoopSource>& runLoopSource() const { return source; }
    // Any thread: frees the name, discards the queue, fails the waiting and later sends.
    void invalidate();
    bool isValid() const;
    const std::string& name() const { return portName; }

private:
    friend class RemoteMessagePort;
    struct _Message
    {
        int32_t msgid;
        uint32_t size;
        uint8_t data[maxMessageSize];
    };

    LocalMessagePort(const std::string& name, Callback received_, Callback discarded_, size_t queueLimit_);

    MessagePortStatus _enqueue(int32_t msgid, const void* data, size_t size, Clock& clock, int64_t deadline);
    // Hands the messages queued when it starts to the receive callback.
    void _deliver();

    const std::string portName;
    const Callback received;
    const Callback discarded;
    const size_t queueLimit;
    std::shared_ptr<RunLoopSource> source;
    mutable std::mutex mutex;
    std::condition_variable roomLeft;
    std::deque<_Message> queue;
    bool valid = true;
};

// The sending end of a local port, found by the port's name.
class RemoteMessagePort
{
public:
    // Null when no valid local port has the name. The clock times the sends' waits.
    static std::shared_ptr<RemoteMessagePort> create(const std::string& name, Clock& clock = systemClock());
    RemoteMessagePort(const RemoteMessagePort&) = delete;
    RemoteMessagePort& operator=(const RemoteMessagePort&) = delete;

    // A one-way request without reply: the message is copied into the port's queue, waiting up to
    // sendTimeoutSec for room (0 or less: no wait). Any thread.
    MessagePortStatus sendRequest(int32_t msgid, const void* data, size_t size, double sendTimeoutSec);
    void invalidate();
    // False once invalidated or once its local port is no longer valid.
    bool isValid() const;

private:
    RemoteMessagePort(const std::shared_ptr<LocalMessagePort>& local_, Clock& clock_) : local(local_), clock(clock_) {}

    const std::weak_ptr<LocalMessagePort> local;
    Clock& clock;
    mutable std::mutex mutex;
    bool valid = true;
};
}

#endif
