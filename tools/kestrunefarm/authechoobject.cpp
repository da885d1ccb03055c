#include "tools/kestrunefarm/authechoobject.h"

#include "plib/plog.h"
#include "rovazuz2a/commguard.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commqueue.h"

void AuthEchoScript::setGreeting(const CommMsgBody* greeting)
{
    std::lock_guard<std::mutex> lock(mutex);
    hasGreeting = greeting != nullptr;
    greetingBody.clear();
    if (greeting)
        greetingBody.copyFrom(*greeting);
}

bool AuthEchoScript::greeting(CommMsgBody& out) const
{
    std::lock_guard<std::mutex> lock(mutex);
    if (hasGreeting)
        out.copyFrom(greetingBody);
    return hasGreeting;
}

void AuthEchoScript::add(const std::string& event)
{
    std::lock_guard<std::mutex> lock(mutex);
    recorded.push_back(event);
}

std::vector<std::string> AuthEchoScript::events() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return recorded;
}

class AuthEchoObject::Connection : public CommServerConnection
{
public:
    explicit Connection(AuthEchoObject& object_) : object(object_) {}

    void getUserAuth(const char*, const char*, const CommMsgBody&, CommMsgBody&) override
    {
        PASSERT(getGuard());
        object.script.add("login");
        CommMsgBody greeting;
        const bool has = object.script.greeting(greeting);
        getGuard()->gotUserAuth(0, nullptr, has ? &greeting : nullptr);
    }

    void processMessage(uint32_t msgId, const CommMsgBody& body) override
    {
        if (msgId != MSG_AUTH_ECHO) {
            PLog("AuthEcho: unexpected message %u", msgId);
            return;
        }
        CommMsgParser parser(body);
        const char* text;
        uint16_t closeCode;
        const char* closeText;
        parser.parseString(text).parseUINT16(closeCode).parseString(closeText);
        if (closeCode != 0) {
            object.script.add("close " + std::to_string(closeCode) + " " + text);
            object.closes.push_back({thisId(), closeCode, closeText});
            return;
        }
        object.script.add(std::string("echo ") + text);
        CommMsgBody reply;
        reply.composeString(text);
        post(MSG_AUTH_ECHO_REPLY, reply);
    }

private:
    AuthEchoObject& object;
};

std::unique_ptr<CommServerConnection> AuthEchoObject::ConnectionFactory::createConnection()
{
    return std::make_unique<Connection>(object);
}

AuthEchoObject::AuthEchoObject(_CommInterface& inter_, CommServerGuardFactory& guards, AuthEchoScript& script_,
                               std::function<void()> serving_)
    : CommServerObject(inter_), script(script_), factory(*this, guards), pool(inter_), serving(std::move(serving_))
{
}

void AuthEchoObject::init(CommMsgBody&)
{
    pool.registerFactory(connectionType, factory);
}

void AuthEchoObject::processMessage(_CommMsg& msg)
{
    const bool physicalConnect = msg.type == _COMM_MSGTYPE_PHYSICAL_CONNECT;
    pool._processMessage(msg);
    // A connection is closed only once the message that asked for it has been handled.
    for (const Close& close : closes)
        if (CommServerConnection* conn = pool.getConnection(close.connId))
            pool.disconnect(conn, close.code, close.text.c_str());
    closes.clear();
    if (physicalConnect && serving)
        serving();
}
