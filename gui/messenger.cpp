#include "gui/messenger.h"

#include <condition_variable>
#include <deque>
#include <vector>

#include "platform/core/mainrunloop.h"
#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/pthread.h"

namespace
{
struct MessengerMessage
{
    MessageClient* client;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
    void* extra;
};
}

// The thread road: the messages queued by any thread go to the main run loop in batches.
class Messenger::MessageThread : public PThread
{
public:
    void post(const MessengerMessage& msg)
    {
        std::lock_guard<std::mutex> lock(mutex);
        pending.push_back(msg);
        wake.notify_one();
    }

    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            running = false;
            wake.notify_one();
        }
        join();
    }

    void run() override
    {
        for (;;) {
            std::vector<MessengerMessage> batch;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [this] { return !running || !pending.empty(); });
                if (!running)
                    return;
                while (!pending.empty() && batch.size() < batchSize) {
                    batch.push_back(pending.front());
                    pending.pop_front();
                }
            }
            try {
                platform::mainQueueAsync([batch = std::move(batch)] {
                    for (const MessengerMessage& msg : batch)
                        Messenger::instance().sendMessage(msg.client, msg.message, msg.wParam, msg.lParam, msg.extra);
                });
            } catch (PError& err) {
                PLog("catch '%s' in MessageThread::run()", err.message());
            } catch (...) {
                PLog("catch ... in MessageThread::run()");
            }
        }
    }

private:
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<MessengerMessage> pending;
    bool running = true;
};

MessageClient::MessageClient()
{
    Messenger& messenger = Messenger::instance();
    std::lock_guard<std::mutex> lock(messenger.mutex);
    messenger.clients.insert(this);
}

MessageClient::~MessageClient()
{
    Messenger& messenger = Messenger::instance();
    std::lock_guard<std::mutex> lock(messenger.mutex);
    messenger.clients.erase(this);
}

void MessageClient::handleMessageEx(uint32_t, uintptr_t, intptr_t, void*) {}

Messenger& Messenger::instance()
{
    static Messenger messenger;
    return messenger;
}

Messenger::~Messenger()
{
    if (thread)
        thread->stop();
}

void Messenger::start()
{
    if (thread)
        return;
    thread = std::make_unique<MessageThread>();
    thread->start();
}


bool Messenger::isRegistered(MessageClient* client)
{
    std::lock_guard<std::mutex> lock(mutex);
    return clients.count(client) != 0;
}

bool Messenger::postMessage(MessageClient* client, uint32_t message, uintptr_t wParam, intptr_t lParam,
                            bool viaThread, void* extra)
{
    if (!isRegistered(client)) {
        PLog("Messenger::postMessage - unknown client");
        return false;
    }
    if (viaThread) {
        // Before start the message is dropped: there is no thread to carry it.
        if (thread)
            thread->post({client, message, wParam, lParam, extra});
        return true;
    }
    platform::mainQueueAsync([client, message, wParam, lParam, extra] {
        Messenger::instance().sendMessage(client, message, wParam, lParam, extra);
    });
    return true;
}

bool Messenger::sendMessage(MessageClient* client, uint32_t message, uintptr_t wParam, intptr_t lParam, void* extra)
{
    if (!isRegistered(client)) {
        PLog("Messenger::sendMessage - unknown client (msg = %lx, w = %lx, l = %lx)", static_cast<unsigned long>(message),
             static_cast<unsigned long>(wParam), static_cast<unsigned long>(lParam));
        return false;
    }
    char values[96];
    snprintf(values, sizeof values, "msg = %lx, w = %lx, l = %lx", static_cast<unsigned long>(message),
             static_cast<unsigned long>(wParam), static_cast<unsigned long>(lParam));
    try {
        if (extra)
            client->handleMessageEx(message, wParam, lParam, extra);
        else
            client->handleMessage(message, wParam, lParam);
    } catch (PError& err) {
        PLog("catch '%s' in %s() - %s", err.message(), "Messenger::sendMessage", values);
    } catch (...) {
        PLog("catch ... in %s() - %s", "Messenger::sendMessage", values);
    }
    return true;
}
