#ifndef bench_benchechopeers_h_included
#define bench_benchechopeers_h_included

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/messageport.h"
#include "platform/core/runloop.h"
#include "rovazuz2a/commcliconn.h"
#include "rovazuz2a/commguardnull.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commqueue.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commsrvconn.h"
#include "rovazuz2a/commsrvobject.h"
#include "rovazuz2a/commtmlocal.h"
#include "rovazuz2a/commtmmac.h"

// The two ends of echo benchmarks through the connection pools: a server object on a local thread
// whose pool answers every user message with the same id and bytes, and a client pool on a Mac
// transport served by the run loop of the thread that made it, as a window thread of the
// application shell serves its pools. Clients reach the object as "echo" on the server "echosrv".
namespace BenchEcho
{
constexpr const char* serverName = "echosrv";
constexpr const char* objectName = "echo";
constexpr const char* connType = "echo";
constexpr const char* objectType = "benchecho";

class ServerConnection : public CommServerConnection
{
public:
    void processMessage(uint32_t msgId, const CommMsgBody& body) override
    {
        CommMsgBody reply;
        reply._composeFixedBlock(body._readPtr(), body._size());
        post(msgId, reply);
    }
};

class ServerConnectionFactory : public CommServerConnectionFactory
{
public:
    ServerConnectionFactory() : CommServerConnectionFactory(CommServerNullGuardFactory::instance()) {}
    std::unique_ptr<CommServerConnection> createConnection() override { return std::make_unique<ServerConnection>(); }
};

class ServerObject : public CommServerObject
{
public:
    explicit ServerObject(_CommInterface& inter_) : CommServerObject(inter_), pool(inter_)
    {
        pool.registerFactory(connType, connections);
    }
    void processMessage(_CommMsg& msg) override { pool._processMessage(msg); }

private:
    ServerConnectionFactory connections;
    CommServerConnectionPool pool;
};

class ServerObjectFactory : public CommServerObjectFactory
{
public:
    std::unique_ptr<CommServerObject> createCommServerObject(_CommInterface& inter) override
    {
        return std::make_unique<ServerObject>(inter);
    }
};

// Sends its payload as user messages and checks every answer. With refill set, each answer sends
// the next request at once, so the number in flight stays what it was.
class ClientConnection : public CommClientConnection
{
public:
    ClientConnection(CommClientGuardFactory& guards, size_t size) : CommClientConnection(guards), payload(size)
    {
        for (size_t i = 0; i < size; ++i)
            payload[i] = static_cast<uint8_t>(i * 131 + 7);
    }
    void send()
    {
        CommMsgBody body;
        body._composeFixedBlock(payload.data(), payload.size());
        post(1, body);
        ++sent;
    }
    void processMessage(uint32_t msgId, const CommMsgBody& body) override
    {
        ++answered;
        if (msgId != 1 || body._size() != payload.size() || memcmp(body._readPtr(), payload.data(), payload.size()) != 0)
            ++wrong;
        if (refill)
            send();
    }

    std::vector<uint8_t> payload;
    uint64_t sent = 0;
    uint64_t answered = 0;
    uint64_t wrong = 0;
    bool refill = false;
};

// A client pool on its own transport of the Mac manager. Made, run and destroyed on one thread;
// its connections are disconnected before it is destroyed.
class PortClient
{
public:
    PortClient(CommMac10XThreadManager& mac_, const std::string& portName) : mac(mac_)
    {
        port = platform::LocalMessagePort::create(portName, [this](int32_t, const uint8_t* data, size_t size) {
            _CommMsg msg;
            CommMac10XThreadManager::readPortMessage(msg, data, size);
            pool.processMessage(msg);
        });
        loop.addSource(port->runLoopSource(), platform::commonRunLoopModes);
        mac.createTransport(inter, portName.c_str(), CommMac10XThreadManager::mainMessageId);
    }
    ~PortClient()
    {
        mac.destroyTransport(inter);
        port->invalidate();
    }
    PortClient(const PortClient&) = delete;
    PortClient& operator=(const PortClient&) = delete;

    // Serves the pool until done() holds; false when it does not within 20 seconds.
    template <class Pred>
    bool runUntil(Pred done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            loop.runInMode(platform::defaultRunLoopMode, 1.0, true);
        }
        return true;
    }
    // Opens the connection to the echo object and serves the pool until it is granted.
    bool open(ClientConnection& conn)
    {
        pool.connect(conn, serverName, objectName, connType);
        return runUntil([&] { return conn.isConnected(); });
    }

private:
    CommMac10XThreadManager& mac;
    CommMac10XInterface inter;
    platform::RunLoop loop;
    std::shared_ptr<platform::LocalMessagePort> port;

public:
    CommClientConnectionPool pool{inter};
};

// Runs the echo object on a local thread of the table under serverName; true once it is registered.
inline bool startServerObject(CommRoutingTable& table, CommLocalThreadManager& local, ServerObjectFactory& objects)
{
    table.addAlias(serverName, nullptr, nullptr);
    local.registerFactory(objectType, objects, 1);
    if (!local.createObject(objectType, objectName))
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!table.isServerObjectRegistered(objectName)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}
}

#endif
