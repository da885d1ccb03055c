#include "gui/messenger.h"

#include "platform/core/mainrunloop.h"
#include "plib/perror.h"
#include "plib/plog.h"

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

bool Messenger::isRegistered(MessageClient* client)
{
    std::lock_guard<std::mutex> lock(mutex);
    return clients.count(client) != 0;
}

bool Messenger::postMessage(MessageClient* client, uint32_t message, uintptr_t wParam, intptr_t lParam, bool,
                            void* extra)
{
    if (!isRegistered(client)) {
        PLog("Messenger::postMessage - unknown client");
        return false;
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
