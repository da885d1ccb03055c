#ifndef tools_serverkit_loopbackserverhost_h_included
#define tools_serverkit_loopbackserverhost_h_included

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class CommLocalThreadManager;
class CommRoutingTable;
class CommServerObjectFactory;
class CommThreadManager;

// The messaging of one tool's server: its own routing table with its rules, a local thread hosting
// one server object, and a listener through which the clients' links reach the table.
class LoopbackServerHost
{
public:
    // Makes the listener on the table, lets it listen and gives the port it bound. The table knows
    // the manager from its construction on, so the maker hands it over before anything can fail.
    using ListenerMaker =
        std::function<void(CommRoutingTable& table, std::unique_ptr<CommThreadManager>& listener, int& boundPort)>;

    // A LoopbackSSLServerManager on 127.0.0.1:port (0: any free port) with the certificate chain
    // and key (PEM files), sending without delay.
    static ListenerMaker tlsListener(std::string certificateFile, std::string keyFile, int port);

    // who names the owner in its log lines and errors.
    explicit LoopbackServerHost(std::string who_);
    // Stops first when still running.
    ~LoopbackServerHost();
    LoopbackServerHost(const LoopbackServerHost&) = delete;
    LoopbackServerHost& operator=(const LoopbackServerHost&) = delete;

    // What the object runs on its thread each time the table has registered it and connected it.
    std::function<void()> servingHook()
    {
        return [this] { _served(); };
    }

    // Loads the rules (INI text), makes the listener, registers objects under the type objectName
    // (the factory is not owned and outlives stop), starts the table, creates the object
    // objectName and returns once it is serving (its servingHook ran). PInternalError
    // "<who>: the object did not come up" after 30 s; the listener's errors.
    void start(const char* rules, const ListenerMaker& makeListener, CommServerObjectFactory& objects,
               const char* objectName);
    // Registers a further object type objectName (the factory is not owned and outlives stop) on
    // the same local thread and creates the object; returns once it is serving. Only while running.
    void addObject(CommServerObjectFactory& objects, const char* objectName);
    // The port listened on; 0 when not running.
    int port() const { return boundPort; }
    bool isRunning() const { return running; }
    // Shuts everything down and waits until every thread has ended; false when threads were still
    // running after 60 s (then the objects' factory must be kept: they may still use it).
    bool stop();

private:
    void _served();
    void _createServing(const char* objectName);

    const std::string who;
    std::unique_ptr<CommRoutingTable> table;
    std::unique_ptr<CommLocalThreadManager> local;
    std::unique_ptr<CommThreadManager> listener;
    int boundPort = 0;
    bool running = false;

    std::mutex servingLock;
    std::condition_variable servingChanged;
    bool serving = false;
};

#endif
