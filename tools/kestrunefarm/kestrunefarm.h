#ifndef tools_kestrunefarm_kestrunefarm_h_included
#define tools_kestrunefarm_kestrunefarm_h_included

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

class CommLocalThreadManager;
class CommRoutingTable;
class CommServerGuardFactory;
class LoginCheckObjectFactory;
class LoopbackSSLServerManager;

// The client's servers in one process on 127.0.0.1: its own routing table, a TLS listener for
// "wyxssl0://" links, and a local thread hosting the server objects. Every server name the
// client's "ip:*:*" rule sends ("ip:<host>:<port>") is served here. Hosts the log-in check object
// behind "PPWDSID" with the user and password of its configuration.
class KestruneFarm
{
public:
    struct Config
    {
        int port = 0;                         // 0: any free port
        std::string certificateFile, keyFile; // PEM
        std::string user, password;           // what "PPWDSID" accepts
    };

    explicit KestruneFarm(Config config_);
    // Stops first when still running; wipes the password.
    ~KestruneFarm();
    KestruneFarm(const KestruneFarm&) = delete;
    KestruneFarm& operator=(const KestruneFarm&) = delete;

    // Listens, starts the threads and returns once the objects take connections; logs
    // "KestruneFarm: listening on 127.0.0.1:<port>". PError when the user or password is missing,
    // the port can't be bound or an object does not come up; PSSLError for unusable TLS files.
    void start();
    // The port listened on; 0 before start.
    int port() const { return boundPort; }
    // Shuts everything down and waits until every thread has ended.
    void stop();

    // The body of the farm's process (runServerUntilSignalled): 0 on a clean stop on SIGTERM or
    // SIGINT, non-zero with the reason logged when the farm could not run.
    static int runUntilSignalled(const Config& config, int readyFd);

private:
    void _served();
    void _waitServing();

    Config config;
    std::unique_ptr<CommServerGuardFactory> guards;
    std::unique_ptr<LoginCheckObjectFactory> loginCheck;
    std::unique_ptr<CommRoutingTable> table;
    std::unique_ptr<CommLocalThreadManager> local;
    std::unique_ptr<LoopbackSSLServerManager> listener;
    int boundPort = 0;
    bool running = false;

    std::mutex servingLock;
    std::condition_variable servingChanged;
    bool serving = false;
};

#endif
