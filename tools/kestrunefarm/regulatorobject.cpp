#include "tools/kestrunefarm/regulatorobject.h"

#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commguardnull.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commqueue.h"
#include "tools/kestrunefarm/regulatorclientreplies.h"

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

void RegulatorClientServerConnection::getUserAuth(const char*, const char*, const CommMsgBody&, CommMsgBody&)
{
    PASSERT(getGuard());
    const uint32_t round = script.countLogIn();
    uint16_t code = 0;
    std::string text;
    CommMsgBody extra;
    if (script.refuses(round, code, text, extra)) {
        PLog("Regulator: log-in %u refused with %u", round, code);
        getGuard()->gotUserAuth(code, text.c_str(), &extra);
        return;
    }
    getGuard()->gotUserAuth(0, nullptr, nullptr);
}

void RegulatorClientServerConnection::processMessage(uint32_t msgId, const CommMsgBody& body)
{
    const RegulatorClientReply* answer = findRegulatorClientReply(msgId);
    if (!answer) {
        PLog("Regulator: unexpected message %u", msgId);
        return;
    }
    const uint32_t round = script.countRequest(msgId);
    try {
        if (!script.recordFile.empty())
            appendRegulatorRecord(script.recordFile, msgId, body);
        uint16_t code = 0;
        std::string text;
        if (script.closes(msgId, round, code, text)) {
            PLog("Regulator: request %u, closed with %u", msgId, code);
            getPool()->disconnect(this, code, text.c_str());
            return;
        }
        CommMsgBody reply;
        answer->compose(script, round, body, reply);
        PLog("Regulator: request %u, reply %u", msgId, answer->replyId);
        post(answer->replyId, reply);
    } catch (const PError& e) {
        PLog("Regulator: request %u not answered: %s", msgId, e.message());
    }
}

std::unique_ptr<CommServerConnection> RegulatorClientServerConnectionFactory::createConnection()
{
    return std::make_unique<RegulatorClientServerConnection>(script);
}

std::unique_ptr<CommServerConnection> RegulatorNullServerConnectionFactory::createConnection()
{
    return std::make_unique<RegulatorNullServerConnection>(script);
}

RegulatorServerObject::RegulatorServerObject(_CommInterface& inter_, RegulatorScript script_,
                                             RegulatorClientScript clientScript_, CommServerGuardFactory& logInGuards,
                                             std::function<void()> serving_)
    : CommServerObject(inter_), script(std::move(script_)), clientScript(std::move(clientScript_)),
      connectionFactory(CommServerNullGuardFactory::instance(), script),
      clientConnectionFactory(logInGuards, clientScript), pool(inter_), serving(std::move(serving_))
{
}

void RegulatorServerObject::init(CommMsgBody&)
{
    pool.registerFactory(connectionType, connectionFactory);
    pool.registerFactory(clientConnectionType, clientConnectionFactory);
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
    return std::make_unique<RegulatorServerObject>(inter, script, clientScript, logInGuards, serving);
}
