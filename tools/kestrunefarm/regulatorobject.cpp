#include "tools/kestrunefarm/regulatorobject.h"

#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commguardnull.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commqueue.h"

void RegulatorNullServerConnection::processMessage(uint32_t msgId, const CommMsgBody& body)
{
    if (!RegulatorScript::isRequest(msgId)) {
        PLog("Regulator: unexpected message %u", msgId);
        return;
    }
    try {
        script.record(msgId, body);
    } catch (const PError& e) {
        PLog("Regulator: request %u not recorded: %s", msgId, e.message());
    }
    CommMsgBody reply;
    if (!script.nextReply(msgId, reply)) {
        PLog("Regulator: request %u, no reply", msgId);
        return;
    }
    PLog("Regulator: request %u, reply %u", msgId, msgId + 1);
    post(msgId + 1, reply);
}

std::unique_ptr<CommServerConnection> RegulatorNullServerConnectionFactory::createConnection()
{
    return std::make_unique<RegulatorNullServerConnection>(script);
}

RegulatorServerObject::RegulatorServerObject(_CommInterface& inter_, RegulatorScript script_,
                                             std::function<void()> serving_)
    : CommServerObject(inter_), script(std::move(script_)),
      connectionFactory(CommServerNullGuardFactory::instance(), script), pool(inter_), serving(std::move(serving_))
{
}

void RegulatorServerObject::init(CommMsgBody&)
{
    pool.registerFactory(connectionType, connectionFactory);
}

void RegulatorServerObject::processMessage(_CommMsg& msg)
{
    const bool physicalConnect = msg.type == _COMM_MSGTYPE_PHYSICAL_CONNECT;
    pool._processMessage(msg);
    if (physicalConnect && serving)
        serving();
}

std::unique_ptr<CommServerObject> RegulatorServerObjectFactory::createCommServerObject(_CommInterface& inter)
{
    return std::make_unique<RegulatorServerObject>(inter, script, serving);
}
