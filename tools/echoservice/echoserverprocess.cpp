#include "tools/echoservice/echoserverprocess.h"

#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commguardnull.h"
#include "rovazuz2a/commtmrw.h"
#include "tools/echoservice/echoserverobject.h"
#include "tools/serverkit/joiningthreadmanager.h"
#include "tools/serverkit/serverpwdsidguard.h"
#include "tools/serverkit/serverrun.h"

namespace
{
// Connect requests for the server name "echo" go to the local object of the requested name.
const char routingRules[] = "[comm]\nalias=echo\n";
} // namespace

EchoServerProcess::EchoServerProcess(Config config_) : config(std::move(config_)) {}

EchoServerProcess::~EchoServerProcess()
{
    try {
        stop();
    } catch (const PError& e) {
        PLog("EchoServerProcess: stop failed: %s", e.message());
    }
}

void EchoServerProcess::start()
{
    PASSERT(!host.isRunning());
    if (config.tls && (config.user.empty() || config.password.empty()))
        throw PError("EchoServerProcess: a TLS server needs a user and a password");
    if (config.tls)
        guards = std::make_unique<ServerPasswordSidGuardFactory>(config.user.c_str(), config.password.c_str());
    else
        guards = std::make_unique<CommServerNullGuardFactory>();
    objectFactory = std::make_unique<EchoServerObjectFactory>(*guards, host.servingHook());
    // Replies leave at once, as the client's requests do.
    const auto tcpListener = [this](CommRoutingTable& table, std::unique_ptr<CommThreadManager>& listener,
                                    int& boundPort) {
        auto* tcp = new JoiningThreadManager<CommRWThreadManager>(table, false);
        listener.reset(tcp);
        tcp->setName("echo");
        tcp->setOption("intcpnodelay", "1");
        tcp->listenPort(config.port);
        boundPort = tcp->boundPort(0);
    };
    host.start(routingRules,
               config.tls ? LoopbackServerHost::tlsListener(config.certificateFile, config.keyFile, config.port)
                          : LoopbackServerHost::ListenerMaker(tcpListener),
               *objectFactory, EchoServerObject::objectName);
    PLog("EchoServerProcess: serving \"%s\" over %s on port %d", EchoServerObject::objectName,
         config.tls ? "TLS" : "TCP", host.port());
}

void EchoServerProcess::stop()
{
    if (!host.stop())
        return;
    objectFactory.reset();
    guards.reset();
}

int EchoServerProcess::runUntilSignalled(const Config& config, int readyFd)
{
    return runServerUntilSignalled("EchoServerProcess", config.port, readyFd, [&](const ServerSignalWait& wait) {
        EchoServerProcess server(config);
        server.start();
        wait(server.port());
        server.stop();
    });
}
