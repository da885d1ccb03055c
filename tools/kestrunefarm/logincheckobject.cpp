#include "tools/kestrunefarm/logincheckobject.h"

#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commguard.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commqueue.h"

namespace
{
// The identification travels as one nested body; the log-in carries its content bare.
CommMsgBody nested(const CommMsgBody& content)
{
    CommMsgBody body;
    body.composeMsgBody(content);
    return body;
}
} // namespace

void LoginCheckConnection::getUserAuth(const char*, const char* user_, const CommMsgBody& clientExtra, CommMsgBody&)
{
    PASSERT(getGuard());
    const CommMsgBody body = nested(clientExtra);
    try {
        if (clientExtra._size() == 0)
            throw PParserError("no instance parameters");
        PString report;
        CommMsgParser check(body);
        MachineIdentification::validateBody(check, nullptr, "instance", report);
        if (!report.isEmpty())
            throw PParserError(report.c_str());
        CommMsgParser parser(body);
        machine.parseMsg(parser);
    } catch (const PError& e) {
        PLog("LoginCheck: user '%s' refused: instance parameters: %s", user_, e.message());
        getGuard()->gotUserAuth(malformedCode, malformedText, nullptr);
        return;
    }
    PLog("LoginCheck: user '%s' instance parameters: %s", user_, describe(machine).c_str());
    getGuard()->gotUserAuth(0, nullptr, nullptr);
}

void LoginCheckConnection::processMessage(uint32_t msgId, const CommMsgBody&)
{
    if (msgId != instanceQueryMsgId) {
        PLog("LoginCheck: unexpected message %u", msgId);
        return;
    }
    PString json;
    machine.toJSONString(json);
    CommMsgBody reply;
    reply.composeString(json.c_str());
    post(instanceQueryMsgId + 1, reply);
}

PString LoginCheckConnection::describe(const MachineIdentification& m)
{
    PString text("site ");
    text.appendUint(m.clientSiteId).append(", platform ").appendUint(m.clientPlatform);
    text.append(", client type ").appendUint(m.clientType).append(", device ").appendUint(m.clientDevice);
    text.append(", version ").appendUint(m.clientVersion).append(", brand ").appendUint(m.clientBrand);
    return text;
}

std::unique_ptr<CommServerConnection> LoginCheckConnectionFactory::createConnection()
{
    return std::make_unique<LoginCheckConnection>();
}

LoginCheckObject::LoginCheckObject(_CommInterface& inter_, CommServerGuardFactory& guards,
                                   std::function<void()> serving_)
    : CommServerObject(inter_), connectionFactory(guards), pool(inter_), serving(std::move(serving_))
{
}

void LoginCheckObject::init(CommMsgBody&)
{
    pool.registerFactory(connectionType, connectionFactory);
}

void LoginCheckObject::processMessage(_CommMsg& msg)
{
    const bool physicalConnect = msg.type == _COMM_MSGTYPE_PHYSICAL_CONNECT;
    pool._processMessage(msg);
    if (physicalConnect && serving)
        serving();
}

std::unique_ptr<CommServerObject> LoginCheckObjectFactory::createCommServerObject(_CommInterface& inter)
{
    return std::make_unique<LoginCheckObject>(inter, guards, serving);
}
