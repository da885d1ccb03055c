#include "tools/echoservice/echoclient.h"

#include <future>

#include "platform/core/messageport.h"
#include "platform/core/runloop.h"
#include "plib/perror.h"
#include "plib/pinifile.h"
#include "plib/plog.h"
#include "plib/pthread.h"
#include "rovazuz2a/commaddress.h"
#include "rovazuz2a/commcliconn.h"
#include "rovazuz2a/commclisubscr.h"
#include "rovazuz2a/commguardnull.h"
#include "rovazuz2a/commguardpwd.h"
#include "rovazuz2a/commsslclient.h"
#include "rovazuz2a/commtmclient.h"
#include "tools/echoservice/echoclientconnection.h"
#include "tools/echoservice/echoclientsubscriber.h"
#include "tools/echoservice/echotreechanger.h"

namespace
{
// The marker of markAfter: a type that neither the routing table nor the pool uses.
constexpr uint8_t markMsgType = 0xE0;

constexpr CommHostPortScheme sslScheme("wyxssl0://");

// The address becomes one word of the routing rules' INI text.
bool isOneWord(const std::string& address)
{
    for (unsigned char c : address)
        if (c <= ' ' || c == 0x7F)
            return false;
    return true;
}

// The options the application gives its outgoing-link managers.
void setLinkOptions(CommThreadManager& manager)
{
    manager.setOption("tcpconnect", "3");
    manager.setOption("sslconnect", "15");
    manager.setOption("tcpnodelay", "1");
}
}

// The receiving thread of the client's transport, and the thread of its pool.
class EchoClient::_LoopThread : public PThread
{
public:
    _LoopThread(EchoClient& client_, const std::string& portName_)
        : client(client_), portName(portName_), calls(platform::RunLoopSource::create([this] { client._runCalls(); }))
    {
    }

    // Waits until the port and the transport exist; raises what prevented them.
    void waitReady() { ready.get_future().get(); }
    void stop() { loop.stop(); }

    void run() override
    {
        std::shared_ptr<platform::LocalMessagePort> port;
        try {
            port = platform::LocalMessagePort::create(
                portName, [this](int32_t id, const uint8_t* data, size_t size) { client._received(id, data, size); },
                [](int32_t id, const uint8_t* data, size_t size) {
                    // A message never served still owns its body.
                    _CommMsg dropped;
                    if (static_cast<uint32_t>(id) == CommMac10XThreadManager::mainMessageId)
                        CommMac10XThreadManager::readPortMessage(dropped, data, size);
                });
            if (!port)
                throw PInternalError(("EchoClient: message port '" + portName + "' is in use").c_str());
            loop.addSource(port->runLoopSource(), platform::commonRunLoopModes);
            loop.addSource(calls, platform::commonRunLoopModes);
            client.transportManager.createTransport(client.inter, portName.c_str(),
                                                    CommMac10XThreadManager::mainMessageId);
        }
        catch (...) {
            if (port)
                port->invalidate();
            ready.set_exception(std::current_exception());
            return;
        }
        ready.set_value();
        loop.run();
        port->invalidate();
    }

    const std::shared_ptr<platform::RunLoopSource>& callSource() const { return calls; }

private:
    EchoClient& client;
    const std::string portName;
    platform::RunLoop loop;
    std::shared_ptr<platform::RunLoopSource> calls;
    std::promise<void> ready;
};

EchoClient::EchoClient(const Config& config) : connType(config.connType)
{
    if (!isOneWord(config.address)) {
        throw PInternalError("EchoClient: an address is one word");
    }
    else if (commTcp0Scheme.isMyAddress(config.address.c_str())) {
        linkManager = std::make_unique<CommClientThreadManager>(table);
    }
    else if (sslScheme.isMyAddress(config.address.c_str())) {
        auto ssl = std::make_unique<CommClientThreadManagerSSL>(table);
        ssl->sslClient().addTrustedCertificate(config.trustedCertificate.data(), config.trustedCertificate.size());
        ssl->sslClient().requireServerName(config.certificateName.c_str());
        ssl->setSniHost(config.certificateName.c_str());
        linkManager = std::move(ssl);
    }
    else {
        throw PInternalError(("EchoClient: no link for the address '" + config.address + "'").c_str());
    }
    setLinkOptions(*linkManager);

    PIniFile ini;
    const std::string rules = std::string("[comm]\nrule=") + serverName + " " + config.address + "\n";
    ini.loadFromBuffer(rules.data(), rules.size());
    table.dynamicInit(ini);

    if (config.passwordGuard) {
        auto pwd = std::make_unique<CommClientPlainTextPasswordSidGuardFactory>(
            config.user.c_str(), config.password.c_str(), config.sessionId.c_str());
        // The password travels in the clear inside the guard: only a TLS link may carry it.
        pwd->setLinkEncrypted(sslScheme.isMyAddress(config.address.c_str()));
        guardFactory = std::move(pwd);
    }
    else {
        guardFactory = std::make_unique<CommClientNullGuardFactory>();
    }
    connection = std::make_unique<EchoClientConnection>(*guardFactory, events);
    pool = std::make_unique<CommClientConnectionPool>(inter);
    subscriberPool = std::make_unique<CommClientSubscriberPool>(inter);

    table.start();
    loopThread = std::make_unique<_LoopThread>(*this, config.portName);
    try {
        loopThread->start();
        loopThread->waitReady();
    }
    catch (...) {
        loopThread->join();
        table.shutdown();
        table.waitUntilTerminated(10);
        throw;
    }
    std::lock_guard<std::mutex> lock(callsMutex);
    loopRunning = true;
}

EchoClient::~EchoClient()
{
    try {
        _call([this] { _tearDown(); });
    }
    catch (const PError& e) {
        PLog("EchoClient: stopping: %s", e.message());
    }
    loopThread->join();
    table.shutdown();
    if (!table.waitUntilTerminated(10))
        PLog("EchoClient: the routing table did not end in time");
}

void EchoClient::connect()
{
    _call([this] { pool->connect(*connection, serverName, objectName, connType.c_str()); });
}

bool EchoClient::ask(uint32_t msgId, const char* text)
{
    bool taken = false;
    _call([&] {
        CommMsgBody body;
        body.composeString(text);
        connection->post(msgId, body);
        taken = body._size() == 0;
    });
    return taken;
}

int EchoClient::subscribe()
{
    int index = 0;
    _call([&] {
        index = static_cast<int>(subscribers.size());
        subscribers.push_back(std::make_unique<EchoClientSubscriber>(index, subscriptionEvents));
        subscriberPool->subscribe(*subscribers.back(), serverName, objectName, echoTreeChannel);
    });
    return index;
}

EchoClient::TreeSnapshot EchoClient::treeSnapshot(int index)
{
    TreeSnapshot snapshot;
    _call([&] {
        EchoClientSubscriber& copy = *subscribers.at(static_cast<size_t>(index));
        CommMsgBody tree;
        CommSubscription::_composeNode(tree, copy._getRoot());
        snapshot = {copy.getState(), copy.getRootRevision(),
                    std::string(reinterpret_cast<const char*>(tree._readPtr()), tree._size()), copy.takeCallbacks()};
    });
    return snapshot;
}

void EchoClient::disconnect()
{
    _call([this] { pool->disconnect(*connection); });
}

void EchoClient::connectAndLeave()
{
    _call([this] {
        pool->connect(*connection, serverName, objectName, connType.c_str());
        pool->disconnect(*connection);
    });
}

std::optional<int> EchoClient::connectionState()
{
    std::optional<int> state;
    _call([&] {
        if (connection->isRegistered())
            state = connection->getState();
    });
    return state;
}

void EchoClient::markAfter(int delayMs)
{
    _call([&] {
        _CommMsg msg(markMsgType, 0);
        inter._postTimer(msg, delayMs);
    });
}

void EchoClient::_received(int32_t msgId, const uint8_t* data, size_t size)
{
    if (static_cast<uint32_t>(msgId) != CommMac10XThreadManager::mainMessageId)
        return;
    // What escapes here would end the loop's run.
    try {
        _CommMsg msg;
        CommMac10XThreadManager::readPortMessage(msg, data, size);
        if (msg.type == markMsgType)
            events.push({EchoEvent::mark});
        else if (!subscriberPool->processMessage(msg))
            pool->processMessage(msg);
    }
    catch (const PError& e) {
        PLog("EchoClient: catch '%s' in processMessage", e.message());
    }
    catch (const std::exception& e) {
        PLog("EchoClient: STD exception '%s' in processMessage", e.what());
    }
}

void EchoClient::_runCalls()
{
    std::deque<std::function<void()>> due;
    {
        std::lock_guard<std::mutex> lock(callsMutex);
        due.swap(calls);
    }
    for (std::function<void()>& work : due)
        work();
}

void EchoClient::_tearDown()
{
    {
        std::lock_guard<std::mutex> lock(callsMutex);
        loopRunning = false;
    }
    if (connection->isRegistered())
        pool->disconnect(*connection);
    for (const std::unique_ptr<EchoClientSubscriber>& subscriber : subscribers)
        subscriberPool->unsubscribe(*subscriber);
    if (inter.isBound())
        transportManager.destroyTransport(inter);
    loopThread->stop();
}

void EchoClient::_call(std::function<void()> work)
{
    auto task = std::make_shared<std::packaged_task<void()>>(std::move(work));
    std::future<void> done = task->get_future();
    {
        std::lock_guard<std::mutex> lock(callsMutex);
        if (!loopRunning)
            throw PInternalError("EchoClient: the client's loop is not running");
        calls.push_back([task] { (*task)(); });
    }
    loopThread->callSource()->signal();
    done.get();
}
