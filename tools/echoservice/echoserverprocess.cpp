#include "tools/echoservice/echoserverprocess.h"

#include <chrono>

#include "plib/perror.h"
#include "plib/pinifile.h"
#include "plib/plog.h"
#include "rovazuz2a/commguardnull.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commtmlocal.h"
#include "rovazuz2a/commtmrw.h"
#include "tools/echoservice/echoserverobject.h"
#include "tools/serverkit/joiningthreadmanager.h"
#include "tools/serverkit/loopbacksslservermanager.h"
#include "tools/serverkit/serverpwdsidguard.h"
#include "tools/serverkit/serverrun.h"

namespace
{
// How long start() waits for the object's registration and stop() for the threads to end.
constexpr auto servingLimit = std::chrono::seconds(30);
constexpr int terminationLimitSeconds = 60;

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
    PASSERT(!running);
    if (config.tls && (config.user.empty() || config.password.empty()))
        throw PError("EchoServerProcess: a TLS server needs a user and a password");
    serving = false;
    table = std::make_unique<CommRoutingTable>();
    running = true;
    if (config.tls)
        guards = std::make_unique<ServerPasswordSidGuardFactory>(config.user.c_str(), config.password.c_str());
    else
        guards = std::make_unique<CommServerNullGuardFactory>();
    objectFactory = std::make_unique<EchoServerObjectFactory>(*guards, [this] { _served(); });
    local = std::make_unique<JoiningThreadManager<CommLocalThreadManager>>(*table);
    // Each manager is owned before it can fail: the table knows it from its construction on.
    // Replies leave at once, as the client's requests do.
    if (config.tls) {
        auto* ssl = new LoopbackSSLServerManager(*table, config.certificateFile, config.keyFile);
        listener.reset(ssl);
        ssl->setOption("intcpnodelay", "1");
        ssl->listenPort(config.port);
        boundPort = ssl->boundPort();
    } else {
        auto* tcp = new JoiningThreadManager<CommRWThreadManager>(*table, false);
        listener.reset(tcp);
        tcp->setName("echo");
        tcp->setOption("intcpnodelay", "1");
        tcp->listenPort(config.port);
        boundPort = tcp->boundPort(0);
    }

    PIniFile rules;
    rules.loadFromBuffer(routingRules, sizeof routingRules - 1);
    table->dynamicInit(rules);
    local->registerFactory(EchoServerObject::objectName, *objectFactory, 1);
    table->start();
    if (!local->createObject(EchoServerObject::objectName, EchoServerObject::objectName))
        throw PInternalError("EchoServerProcess: the echo object type is not registered");
    _waitServing();
    PLog("EchoServerProcess: serving \"%s\" over %s on port %d", EchoServerObject::objectName,
         config.tls ? "TLS" : "TCP", boundPort);
}

void EchoServerProcess::stop()
{
    if (!running)
        return;
    running = false;
    table->shutdown();
    if (!table->waitUntilTerminated(terminationLimitSeconds)) {
        // Their threads still use them: leave them rather than free them under their feet.
        PLog("EchoServerProcess: threads still running after %d s", terminationLimitSeconds);
        (void)listener.release();
        (void)local.release();
        (void)table.release();
        return;
    }
    listener.reset();
    local.reset();
    table.reset();
    objectFactory.reset();
    guards.reset();
    boundPort = 0;
}

void EchoServerProcess::_served()
{
    {
        std::lock_guard<std::mutex> lock(servingLock);
        serving = true;
    }
    servingChanged.notify_all();
}

void EchoServerProcess::_waitServing()
{
    std::unique_lock<std::mutex> lock(servingLock);
    if (!servingChanged.wait_for(lock, servingLimit, [this] { return serving; }))
        throw PInternalError("EchoServerProcess: the echo object did not come up");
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
