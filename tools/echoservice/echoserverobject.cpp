#include "tools/echoservice/echoserverobject.h"

#include <string>

#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commqueue.h"

void EchoServerConnection::processMessage(uint32_t msgId, const CommMsgBody& body)
{
    const char* text;
    CommMsgParser(body).parseString(text);
    CommMsgBody reply;
    reply.composeString((std::string(replyPrefix) + text).c_str());
    post(msgId + 1, reply);
}

std::unique_ptr<CommServerConnection> EchoServerConnectionFactory::createConnection()
{
    return std::make_unique<EchoServerConnection>();
}

EchoServerObject::EchoServerObject(_CommInterface& inter_, CommServerGuardFactory& guards,
                                   std::function<void()> serving_)
    : CommServerObject(inter_), connectionFactory(guards), pool(inter_), serving(std::move(serving_))
{
}

void EchoServerObject::init(CommMsgBody&)
{
    pool.registerFactory(connectionType, connectionFactory);
}

void EchoServerObject::processMessage(_CommMsg& msg)
{
    const bool physicalConnect = msg.type == _COMM_MSGTYPE_PHYSICAL_CONNECT;
    pool._processMessage(msg);
    if (physicalConnect && serving)
        serving();
}

std::unique_ptr<CommServerObject> EchoServerObjectFactory::createCommServerObject(_CommInterface& inter)
{
    return std::make_unique<EchoServerObject>(inter, guards, serving);
}
