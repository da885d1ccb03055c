#ifndef gui_maintransport_h_included
#define gui_maintransport_h_included

#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "rovazuz2a/commtmmac.h"

class CommRoutingTable;
struct _CommMsg;

namespace platform
{
class RunLoop;
}

// The main transport of the application's own connections and subscriptions: the routing table
// delivers their messages to a message port named "CommTransport-Main" plus the process number,
// served by the transport thread ("TransportThread"), which hands each message in order to the
// main run loop; there the dispatcher processes it and the message is freed.
class MainTransport
{
public:
    // Called on the main thread with each message; what it throws is logged and the message dropped.
    using Dispatch = std::function<void(_CommMsg& msg)>;

    // Starts the transport thread and returns once its port is registered with the thread manager.
    MainTransport(CommRoutingTable& table, Dispatch dispatch);
    // Stops the transport thread and waits for it; messages still on their way are dropped. The
    // routing table's shutdown comes after this and before the transport goes, since the table
    // keeps the thread manager until then.
    void stop();
    ~MainTransport();
    MainTransport(const MainTransport&) = delete;
    MainTransport& operator=(const MainTransport&) = delete;

    // The interface the application's client objects post through.
    CommMac10XInterface& getMainInterface() { return inter; }
    CommMac10XThreadManager& getThreadManager() { return manager; }

private:
    struct Shared;
    void run(const std::shared_ptr<std::promise<void>>& started);
    // Hands one message to the main run loop; it is freed there after the dispatcher has seen it.
    static void handToMain(const std::shared_ptr<Shared>& shared, std::unique_ptr<_CommMsg> msg);

    CommMac10XThreadManager manager;
    CommMac10XInterface inter;
    std::shared_ptr<Shared> shared; // outlives the transport in blocks still queued on the main loop
    std::thread thread;
};

#endif
