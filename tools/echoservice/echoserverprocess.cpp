#include "tools/echoservice/echoserverprocess.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

#include "plib/perror.h"
#include "plib/pinifile.h"
#include "plib/plog.h"
#include "rovazuz2a/commguardnull.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commtmlocal.h"
#include "rovazuz2a/commtmrw.h"
#include "tools/echoservice/echoserverobject.h"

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
    if (config.tls)
        throw PError("EchoServerProcess: no TLS listener in this build");
    guards = std::make_unique<CommServerNullGuardFactory>();
    objectFactory = std::make_unique<EchoServerObjectFactory>(*guards, [this] { _served(); });
    table = std::make_unique<CommRoutingTable>();
    local = std::make_unique<CommLocalThreadManager>(*table);
    auto tcp = std::make_unique<CommRWThreadManager>(*table, false);
    tcp->setName("echo");
    listener = std::move(tcp);
    running = true;

    PIniFile rules;
    rules.loadFromBuffer(routingRules, sizeof routingRules - 1);
    table->dynamicInit(rules);
    local->registerFactory(EchoServerObject::objectName, *objectFactory, 1);
    listener->listenPort(config.port);
    boundPort = static_cast<CommRWThreadManager&>(*listener).boundPort(0);
    table->start();
    if (!local->createObject(EchoServerObject::objectName, EchoServerObject::objectName))
        throw PInternalError("EchoServerProcess: the echo object type is not registered");
    _waitServing();
    PLog("EchoServerProcess: serving \"%s\" on port %d", EchoServerObject::objectName, boundPort);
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
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // Blocked before any thread starts, so every thread inherits the mask and only sigwait sees them.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    try {
        EchoServerProcess server(config);
        server.start();
        const int32_t port = server.port();
        if (write(readyFd, &port, sizeof port) != static_cast<ssize_t>(sizeof port))
            throw PSystemError("EchoServerProcess: unable to report the port", errno);
        int signal = 0;
        while (sigwait(&stopSignals, &signal) != 0) {
        }
        PLog("EchoServerProcess: signal %d, stopping", signal);
        server.stop();
        return 0;
    } catch (const PError& e) {
        PLog("EchoServerProcess: %s", e.message());
    } catch (const std::exception& e) {
        PLog("EchoServerProcess: STD exception: %s", e.what());
    }
    return 1;
}
