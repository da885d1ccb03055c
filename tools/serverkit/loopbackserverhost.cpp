#include "tools/serverkit/loopbackserverhost.h"

#include <chrono>
#include <cstring>

#include "plib/perror.h"
#include "plib/pinifile.h"
#include "plib/plog.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commtmlocal.h"
#include "tools/serverkit/joiningthreadmanager.h"
#include "tools/serverkit/loopbacksslservermanager.h"

namespace
{
// How long start() waits for the object's registration and stop() for the threads to end.
constexpr auto servingLimit = std::chrono::seconds(30);
constexpr int terminationLimitSeconds = 60;
} // namespace

LoopbackServerHost::ListenerMaker LoopbackServerHost::tlsListener(std::string certificateFile, std::string keyFile,
                                                                   int port)
{
    return [=](CommRoutingTable& table, std::unique_ptr<CommThreadManager>& listener, int& boundPort) {
        auto* ssl = new LoopbackSSLServerManager(table, certificateFile, keyFile);
        listener.reset(ssl);
        ssl->setOption("intcpnodelay", "1");
        ssl->listenPort(port);
        boundPort = ssl->boundPort();
    };
}

LoopbackServerHost::LoopbackServerHost(std::string who_) : who(std::move(who_)) {}

LoopbackServerHost::~LoopbackServerHost()
{
    try {
        stop();
    } catch (const PError& e) {
        PLog("%s: stop failed: %s", who.c_str(), e.message());
    }
}

void LoopbackServerHost::start(const char* rules, const ListenerMaker& makeListener, CommServerObjectFactory& objects,
                               const char* objectName)
{
    PASSERT(!running);
    serving = false;
    table = std::make_unique<CommRoutingTable>();
    running = true;
    local = std::make_unique<JoiningThreadManager<CommLocalThreadManager>>(*table);
    makeListener(*table, listener, boundPort);

    PIniFile ini;
    ini.loadFromBuffer(rules, strlen(rules));
    table->dynamicInit(ini);
    local->registerFactory(objectName, objects, 1);
    table->start();
    _createServing(objectName);
}

void LoopbackServerHost::addObject(CommServerObjectFactory& objects, const char* objectName)
{
    PASSERT(running);
    local->registerFactory(objectName, objects, 1);
    _createServing(objectName);
}

bool LoopbackServerHost::stop()
{
    if (!running)
        return true;
    running = false;
    table->shutdown();
    if (!table->waitUntilTerminated(terminationLimitSeconds)) {
        // Their threads still use them: leave them rather than free them under their feet.
        PLog("%s: threads still running after %d s", who.c_str(), terminationLimitSeconds);
        (void)listener.release();
        (void)local.release();
        (void)table.release();
        return false;
    }
    listener.reset();
    local.reset();
    table.reset();
    boundPort = 0;
    return true;
}

void LoopbackServerHost::_served()
{
    {
        std::lock_guard<std::mutex> lock(servingLock);
        serving = true;
    }
    servingChanged.notify_all();
}

void LoopbackServerHost::_createServing(const char* objectName)
{
    {
        std::lock_guard<std::mutex> lock(servingLock);
        serving = false;
    }
    if (!local->createObject(objectName, objectName))
        throw PInternalError((who + ": the object type is not registered").c_str());
    std::unique_lock<std::mutex> lock(servingLock);
    if (!servingChanged.wait_for(lock, servingLimit, [this] { return serving; }))
        throw PInternalError((who + ": the object did not come up").c_str());
}
