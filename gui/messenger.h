#ifndef gui_messenger_h_included
#define gui_messenger_h_included

#include <cstdint>
#include <memory>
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

// The one road by which any thread hands a message to a client on the main thread. The main road
// queues each message as a block of the main run loop; the thread road queues it to the
// messenger's own thread, which hands the main run loop batches of up to 100 messages.
class Messenger
{
public:
    static constexpr size_t batchSize = 100;

    static Messenger& instance();
    // Stops and joins the message thread.
    ~Messenger();

    // Main thread, once: starts the message thread (the thread road delivers only from then on).
    void start();
    // Any thread; false (logged) when the client is not registered.
    bool postMessage(MessageClient* client, uint32_t message, uintptr_t wParam, intptr_t lParam,
                     bool viaThread = false, void* extra = nullptr);
    // Main thread: delivers at once; false (logged) when the client is not registered.
    bool sendMessage(MessageClient* client, uint32_t message, uintptr_t wParam, intptr_t lParam,
                     void* extra = nullptr);

private:
    friend class MessageClient;
    class MessageThread;
    bool isRegistered(MessageClient* client);

    std::mutex mutex;
    std::set<MessageClient*> clients;
    std::unique_ptr<MessageThread> thread;
};

#endif
