#include "tools/kestrunefarm/kestrunefarm.h"

#include <openssl/crypto.h>

#include "plib/perror.h"
#include "plib/plog.h"
#include "tools/kestrunefarm/logincheckobject.h"
#include "tools/kestrunefarm/regulatorobject.h"
#include "tools/serverkit/serverpwdsidguard.h"
#include "tools/serverkit/serverrun.h"

namespace
{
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
    PASSERT(!host.isRunning());
    if (config.user.empty() || config.password.empty())
        throw PError("KestruneFarm: the farm needs a user and a password");
    guards = std::make_unique<ServerPasswordSidGuardFactory>(config.user.c_str(), config.password.c_str());
    loginCheck = std::make_unique<LoginCheckObjectFactory>(*guards, host.servingHook());
    host.start(routingRules, LoopbackServerHost::tlsListener(config.certificateFile, config.keyFile, config.port),
               *loginCheck, LoginCheckObject::objectName);
    regulator = std::make_unique<RegulatorServerObjectFactory>(config.regulator, config.regulatorClient, *guards,
                                                               host.servingHook());
    host.addObject(*regulator, RegulatorServerObject::objectName);
    // Objects of the authenticated connections.
    reporter = std::make_unique<ReporterServerObjectFactory>(config.reporter, *guards, host.servingHook());
    host.addObject(*reporter, ReporterServerObject::objectName);
    authEcho = std::make_unique<AuthEchoObjectFactory>(*guards, authEchoScript, host.servingHook());
    host.addObject(*authEcho, AuthEchoObject::objectName);
    // Publications.
    globalPublisher = std::make_unique<PublicationObjectFactory<GlobalPublisherServerObject>>(config.publications,
                                                                                              host.servingHook());
    host.addObject(*globalPublisher, GlobalPublisherServerObject::objectName);
    lobbyNotice =
        std::make_unique<PublicationObjectFactory<LobbyNoticeServerObject>>(config.publications, host.servingHook());
    host.addObject(*lobbyNotice, LobbyNoticeServerObject::objectName);
    PLog("KestruneFarm: listening on 127.0.0.1:%d", host.port());
}

void KestruneFarm::stop()
{
    if (!host.stop())
        return;
    // Dropped: objects of the authenticated connections.
    reporter.reset();
    authEcho.reset();
    // Dropped: publications.
    lobbyNotice.reset();
    globalPublisher.reset();
    regulator.reset();
    loginCheck.reset();
    guards.reset();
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
