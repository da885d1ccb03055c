#ifndef tools_echoservice_echoserverobject_h_included
#define tools_echoservice_echoserverobject_h_included

#include <cstdint>
#include <functional>
#include <memory>

#include "rovazuz2a/commsrvconn.h"
#include "rovazuz2a/commsrvobject.h"
#include "rovazuz2a/commsrvsubscr.h"
#include "tools/echoservice/echotreechanger.h"

// One logical connection of the echo service: a user message N with a STRING text is answered
// with message N + 1 carrying "echo:" followed by the text. A message treeChangesMsgId whose
// text is a count first makes that many changes to the published tree and is answered with the
// tree's root revision after them, as text.
class EchoServerConnection : public CommServerConnection
{
public:
    static constexpr const char* replyPrefix = "echo:";
    static constexpr uint32_t treeChangesMsgId = 1001;

    // changeTree makes the given number of changes and returns the root revision after them.
    explicit EchoServerConnection(std::function<uint32_t(int)> changeTree_) : changeTree(std::move(changeTree_)) {}

    void processMessage(uint32_t msgId, const CommMsgBody& body) override;

private:
    std::function<uint32_t(int)> changeTree;
};

class EchoServerConnectionFactory : public CommServerConnectionFactory
{
public:
    EchoServerConnectionFactory(CommServerGuardFactory& guards, std::function<uint32_t(int)> changeTree_)
        : CommServerConnectionFactory(guards), changeTree(std::move(changeTree_))
    {
    }

    std::unique_ptr<CommServerConnection> createConnection() override;

private:
    std::function<uint32_t(int)> changeTree;
};

// The server object "echo": serves the connection type "echo" behind the guards of its factory;
// every other type is refused by the pool ("Unknown connection type"). It also publishes a tree
// under echoTreeChannel and changes it every treeChangePeriodMs with an EchoTreeChanger seeded
// with echoTreeSeed. Lives on its local thread.
class EchoServerObject : public CommServerObject
{
public:
    static constexpr const char* objectName = "echo";
    static constexpr const char* connectionType = "echo";
    static constexpr int treeChangePeriodMs = 250;

    // guards is not owned and outlives the object; serving (may be empty) runs on the object's
    // thread each time the routing table has registered the object and connected its pool.
    EchoServerObject(_CommInterface& inter, CommServerGuardFactory& guards, std::function<void()> serving);

    void init(CommMsgBody& initMsg) override;
    void processMessage(_CommMsg& msg) override;
    void processTimerMessage(uint32_t handle, uint32_t msgId, CommMsgBody& body) override;

private:
    uint32_t _changeTree(int count);

    EchoServerConnectionFactory connectionFactory;
    CommServerConnectionPool pool;
    std::function<void()> serving;
    // Before its pool: the pool goes first and leaves the tree unpublished without messages.
    CommServerPublisher tree;
    CommServerPublisherPool publishers;
    EchoTreeChanger changer{echoTreeSeed};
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
