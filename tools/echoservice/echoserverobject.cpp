#include "tools/echoservice/echoserverobject.h"

#include <cstdlib>
#include <string>

#include "rovazuz2a/commmsgtypes.h"
#include "plib/perror.h"
#include "rovazuz2a/commqueue.h"

namespace
{
constexpr uint32_t treeTimerMsgId = 1;
// Keeps one request from holding the object's thread for long.
constexpr int maxChangesPerRequest = 100000;
} // namespace

void EchoServerConnection::processMessage(uint32_t msgId, const CommMsgBody& body)
{
    const char* text;
    CommMsgParser(body).parseString(text);
    std::string answer = std::string(replyPrefix) + text;
    if (msgId == treeChangesMsgId) {
        const int count = atoi(text);
        if (count < 0 || count > maxChangesPerRequest)
            throw PError("EchoServerConnection: the count of tree changes is out of range");
        answer = std::to_string(changeTree(count));
    }
    CommMsgBody reply;
    reply.composeString(answer.c_str());
    post(msgId + 1, reply);
}

std::unique_ptr<CommServerConnection> EchoServerConnectionFactory::createConnection()
{
    return std::make_unique<EchoServerConnection>(changeTree);
}

EchoServerObject::EchoServerObject(_CommInterface& inter_, CommServerGuardFactory& guards,
                                   std::function<void()> serving_)
    : CommServerObject(inter_),
      connectionFactory(guards, [this](int count) { return _changeTree(count); }),
      pool(inter_),
      serving(std::move(serving_)),
      publishers(inter_)
{
}

void EchoServerObject::init(CommMsgBody&)
{
    pool.registerFactory(connectionType, connectionFactory);
    publishers.publish(echoTreeChannel, tree);
    CommMsgBody none;
    postTimerMessage(treeTimerMsgId, none, treeChangePeriodMs);
}

void EchoServerObject::processMessage(_CommMsg& msg)
{
    const bool physicalConnect = msg.type == _COMM_MSGTYPE_PHYSICAL_CONNECT;
    // The physical connect and disconnect concern both pools: neither claims them.
    if (!publishers._processMessage(msg))
        pool._processMessage(msg);
    if (physicalConnect && serving)
        serving();
}

void EchoServerObject::processTimerMessage(uint32_t, uint32_t msgId, CommMsgBody&)
{
    if (msgId != treeTimerMsgId)
        return;
    _changeTree(1);
    CommMsgBody none;
    postTimerMessage(treeTimerMsgId, none, treeChangePeriodMs);
}

uint32_t EchoServerObject::_changeTree(int count)
{
    changer.changeAndPost(tree, count);
    return tree.getRootRevision();
}

std::unique_ptr<CommServerObject> EchoServerObjectFactory::createCommServerObject(_CommInterface& inter)
{
    return std::make_unique<EchoServerObject>(inter, guards, serving);
}
