#ifndef tools_echoservice_echoserverobject_h_included
#define tools_echoservice_echoserverobject_h_included

#include <cstdint>
#include <functional>
#include <memory>

#include "rovazuz2a/commsrvconn.h"
#include "rovazuz2a/commsrvobject.h"

// One logical connection of the echo service: a user message N with a STRING text is answered
// with message N + 1 carrying "echo:" followed by the text.
class EchoServerConnection : public CommServerConnection
{
public:
    static constexpr const char* replyPrefix = "echo:";

    void processMessage(uint32_t msgId, const CommMsgBody& body) override;
};

class EchoServerConnectionFactory : public CommServerConnectionFactory
{
public:
    using CommServerConnectionFactory::CommServerConnectionFactory;

    std::unique_ptr<CommServerConnection> createConnection() override;
};

// The server object "echo": serves the connection type "echo" behind the guards of its factory;
// every other type is refused by the pool ("Unknown connection type"). Lives on its local thread.
class EchoServerObject : public CommServerObject
{
public:
    static constexpr const char* objectName = "echo";
    static constexpr const char* connectionType = "echo";

    // guards is not owned and outlives the object; serving (may be empty) runs on the object's
    // thread each time the routing table has registered the object and connected its pool.
    EchoServerObject(_CommInterface& inter, CommServerGuardFactory& guards, std::function<void()> serving);

    void init(CommMsgBody& initMsg) override;
    void processMessage(_CommMsg& msg) override;

private:
    EchoServerConnectionFactory connectionFactory;
    CommServerConnectionPool pool;
    std::function<void()> serving;
};

// Made once per server process; the guard factory is not owned and outlives every object.
class EchoServerObjectFactory : public CommServerObjectFactory
{
public:
    explicit EchoServerObjectFactory(CommServerGuardFactory& guards_, std::function<void()> serving_ = {})
        : guards(guards_), serving(std::move(serving_))
    {
    }

    std::unique_ptr<CommServerObject> createCommServerObject(_CommInterface& inter) override;

private:
    CommServerGuardFactory& guards;
    std::function<void()> serving;
};

#endif
