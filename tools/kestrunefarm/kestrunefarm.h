#ifndef tools_kestrunefarm_kestrunefarm_h_included
#define tools_kestrunefarm_kestrunefarm_h_included

#include <memory>
#include <string>

#include "tools/kestrunefarm/authechoobject.h"
#include "tools/kestrunefarm/publicationobjects.h"
#include "tools/kestrunefarm/regulatorclientscript.h"
#include "tools/kestrunefarm/regulatorscript.h"
#include "tools/kestrunefarm/reporterobject.h"
#include "tools/serverkit/loopbackserverhost.h"

class CommServerGuardFactory;
class LoginCheckObjectFactory;
class RegulatorServerObjectFactory;

// The client's servers in one process on 127.0.0.1: its own routing table, a TLS listener for
// "wyxssl0://" links, and a local thread hosting the server objects. Every server name the
// client's "ip:*:*" rule sends ("ip:<host>:<port>") is served here. Hosts the log-in check object
// behind "PPWDSID" with the user and password of its configuration, and the regulator's object for
// requests made without a log-in and, behind "PPWDSID", for the logged-in client, each answering as
// its script says; the reporter's object for both reporter connection types, recording each report;
// publishes the global publication, the minimum client version and the
// system-health notice as its publication script says.
class KestruneFarm
{
public:
    struct Config
    {
        int port = 0;                         // 0: any free port
        std::string certificateFile, keyFile; // PEM
        std::string user, password;           // what "PPWDSID" accepts
        RegulatorScript regulator;
        PublicationScript publications;
        RegulatorClientScript regulatorClient; // the logged-in client's regulator
        ReporterScript reporter;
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
    int port() const { return host.port(); }
    // Shuts everything down and waits until every thread has ended.
    void stop();

    // The body of the farm's process (runServerUntilSignalled): 0 on a clean stop on SIGTERM or
    // SIGINT, non-zero with the reason logged when the farm could not run.
    static int runUntilSignalled(const Config& config, int readyFd);

private:
    Config config;
    // Made at each start, dropped once the host has stopped.
    std::unique_ptr<CommServerGuardFactory> guards;
    std::unique_ptr<LoginCheckObjectFactory> loginCheck;
    std::unique_ptr<RegulatorServerObjectFactory> regulator;
    // Objects of the authenticated connections.
    std::unique_ptr<ReporterServerObjectFactory> reporter; // both reporter connection types
    AuthEchoScript authEchoScript; // the echo behind the test stand-in: no greeting
    std::unique_ptr<AuthEchoObjectFactory> authEcho;
    // Publications.
    std::unique_ptr<PublicationObjectFactory<GlobalPublisherServerObject>> globalPublisher;
    std::unique_ptr<PublicationObjectFactory<LobbyNoticeServerObject>> lobbyNotice;
    LoopbackServerHost host{"KestruneFarm"};
};

#endif
