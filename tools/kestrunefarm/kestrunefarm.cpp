#include "tools/kestrunefarm/kestrunefarm.h"

#include <chrono>

#include <openssl/crypto.h>

#include "plib/perror.h"
#include "plib/pinifile.h"
#include "plib/plog.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commtmlocal.h"
#include "tools/kestrunefarm/logincheckobject.h"
#include "tools/serverkit/joiningthreadmanager.h"
#include "tools/serverkit/loopbacksslservermanager.h"
#include "tools/serverkit/serverpwdsidguard.h"
#include "tools/serverkit/serverrun.h"

namespace
{
// How long start() waits for the objects' registration and stop() for the threads to end.
constexpr auto servingLimit = std::chrono::seconds(30);
constexpr int terminationLimitSeconds = 60;

// The client's main rule sends "ip:<host>:<port>" for every server object: all are local here.
const char routingRules[] = "[comm]\nalias=ip:*:*\n";
} // namespace

KestruneFarm::KestruneFarm(Config config_) : config(std::move(config_)) {}

KestruneFarm::~KestruneFarm()
{
    try {
        stop();
    } catch (const PError& e) {
        PLog("KestruneFarm: stop failed: %s", e.message());
    }
    OPENSSL_cleanse(config.password.data(), config.password.size());
}

void KestruneFarm::start()
{
    PASSERT(!running);
    if (config.user.empty() || config.password.empty())
        throw PError("KestruneFarm: the farm needs a user and a password");
    serving = false;
    table = std::make_unique<CommRoutingTable>();
    running = true;
    guards = std::make_unique<ServerPasswordSidGuardFactory>(config.user.c_str(), config.password.c_str());
    loginCheck = std::make_unique<LoginCheckObjectFactory>(*guards, [this] { _served(); });
    local = std::make_unique<JoiningThreadManager<CommLocalThreadManager>>(*table);
    listener = std::make_unique<LoopbackSSLServerManager>(*table, config.certificateFile, config.keyFile);
    listener->setOption("intcpnodelay", "1");
    listener->listenPort(config.port);
    boundPort = listener->boundPort();

    PIniFile rules;
    rules.loadFromBuffer(routingRules, sizeof routingRules - 1);
    table->dynamicInit(rules);
    local->registerFactory(LoginCheckObject::objectName, *loginCheck, 1);
    table->start();
    if (!local->createObject(LoginCheckObject::objectName, LoginCheckObject::objectName))
        throw PInternalError("KestruneFarm: the log-in check object type is not registered");
    _waitServing();
    PLog("KestruneFarm: listening on 127.0.0.1:%d", boundPort);
}

void KestruneFarm::stop()
{
    if (!running)
        return;
    running = false;
    table->shutdown();
    if (!table->waitUntilTerminated(terminationLimitSeconds)) {
        // Their threads still use them: leave them rather than free them under their feet.
        PLog("KestruneFarm: threads still running after %d s", terminationLimitSeconds);
        (void)listener.release();
        (void)local.release();
        (void)table.release();
        return;
    }
    listener.reset();
    local.reset();
    table.reset();
    loginCheck.reset();
    guards.reset();
    boundPort = 0;
}

void KestruneFarm::_served()
{
    {
        std::lock_guard<std::mutex> lock(servingLock);
        serving = true;
    }
    servingChanged.notify_all();
}

void KestruneFarm::_waitServing()
{
    std::unique_lock<std::mutex> lock(servingLock);
    if (!servingChanged.wait_for(lock, servingLimit, [this] { return serving; }))
        throw PInternalError("KestruneFarm: the log-in check object did not come up");
}

int KestruneFarm::runUntilSignalled(const Config& config, int readyFd)
{
    return runServerUntilSignalled("KestruneFarm", config.port, readyFd, [&](const ServerSignalWait& wait) {
        KestruneFarm farm(config);
        farm.start();
        wait(farm.port());
        farm.stop();
    });
}
