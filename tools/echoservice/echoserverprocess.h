#ifndef tools_echoservice_echoserverprocess_h_included
#define tools_echoservice_echoserverprocess_h_included

#include <memory>
#include <string>

#include "tools/serverkit/loopbackserverhost.h"

class CommServerGuardFactory;
class EchoServerObjectFactory;

// What one echo server process runs: its own routing table, a local thread hosting the server
// object "echo", and a listener through which connect requests for the server name "echo" reach
// that object. The TLS listener binds 127.0.0.1; the read/write manager behind "wyxtcp0://" has
// no way to bind one address and listens on every interface.
class EchoServerProcess
{
public:
    struct Config
    {
        bool tls = false; // "wyxssl0://" with "PPWDSID"; otherwise "wyxtcp0://" with "NULL"
        int port = 0;     // 0: any free port
        std::string certificateFile, keyFile; // PEM, tls only
        std::string user, password;           // what "PPWDSID" accepts
    };

    explicit EchoServerProcess(Config config_);
    // Stops first when still running.
    ~EchoServerProcess();
    EchoServerProcess(const EchoServerProcess&) = delete;
    EchoServerProcess& operator=(const EchoServerProcess&) = delete;

    // Listens, starts the threads and returns once the object takes connections. PError when a
    // TLS server lacks its user or password, the port can't be bound or the object does not come up.
    void start();
    // The port listened on; 0 before start.
    int port() const { return host.port(); }
    // Shuts everything down and waits until every thread has ended.
    void stop();

    // The body of a server process: blocks SIGTERM and SIGINT before any thread starts, starts,
    // writes the bound port (4 bytes, host order) to readyFd (none when -1), waits for one of
    // those signals and stops. 0 on a clean stop; non-zero, with the error and the port asked for
    // logged, when the server could not run.
    static int runUntilSignalled(const Config& config, int readyFd);

private:
    Config config;
    // Made at each start, dropped once the host has stopped.
    std::unique_ptr<CommServerGuardFactory> guards;
    std::unique_ptr<EchoServerObjectFactory> objectFactory;
    LoopbackServerHost host{"EchoServerProcess"};
};

#endif
