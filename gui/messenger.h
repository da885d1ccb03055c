#ifndef gui_messenger_h_included
#define gui_messenger_h_included

#include <cstdint>
#include <mutex>
#include <set>

// An object on the main thread that other threads hand small messages to. Registered with the
// messenger from construction to destruction, so that a message to a destroyed client is dropped.
class MessageClient
{
public:
    MessageClient();
    virtual ~MessageClient();
    MessageClient(const MessageClient&) = delete;
    MessageClient& operator=(const MessageClient&) = delete;

    virtual void handleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
    // Messages posted with an extra pointer; ignored by default.
    virtual void handleMessageEx(uint32_t message, uintptr_t wParam, intptr_t lParam, void* extra);
};

// The one road by which any thread hands a message to a client on the main thread: each message is
// a block on the main run loop's queue, delivered in posting order.
class Messenger
{
public:
    static Messenger& instance();

    // Any thread; false (logged) when the client is not registered. Both roads share the main
    // queue here, so messages keep their posting order.
    bool postMessage(MessageClient* client, uint32_t message, uintptr_t wParam, intptr_t lParam,
                     bool viaThread = false, void* extra = nullptr);
    // Main thread: delivers at once; false (logged) when the client is not registered.
    bool sendMessage(MessageClient* client, uint32_t message, uintptr_t wParam, intptr_t lParam,
                     void* extra = nullptr);

private:
    friend class MessageClient;
    bool isRegistered(MessageClient* client);

    std::mutex mutex;
    std::set<MessageClient*> clients;
};

#endif
