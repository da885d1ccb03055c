#ifndef tools_kestrunefarm_logincheckobject_h_included
#define tools_kestrunefarm_logincheckobject_h_included

#include <cstdint>
#include <functional>
#include <memory>

#include "protocols/atfgenerated/common_atf.h"
#include "rovazuz2a/commsrvconn.h"
#include "rovazuz2a/commsrvobject.h"

// One log-in checked by the farm. The guard has checked user and password; the log-in's extra
// body is the client's instance parameters, read here as a MachineIdentification. A readable body
// is logged in one line without its machine values and the log-in is granted; any other body is
// refused. Once connected, a message instanceQueryMsgId is answered with message
// instanceQueryMsgId + 1 carrying one STRING, the identification as read in its JSON form, so that
// the client sees what reached the server.
class LoginCheckConnection : public CommServerConnection
{
public:
    static constexpr uint32_t instanceQueryMsgId = 1;
    static constexpr uint16_t malformedCode = 8;
    static constexpr const char* malformedText = "Malformed instance parameters";

    void getUserAuth(const char* guardType, const char* user, const CommMsgBody& clientExtra,
                     CommMsgBody& request) override;
    void processMessage(uint32_t msgId, const CommMsgBody& body) override;

    // "site %u, platform %u, client type %u, device %u, version %u, brand %u": the identification's
    // facts about the client, never its machine values.
    static PString describe(const MachineIdentification& machine);

private:
    MachineIdentification machine;
};

class LoginCheckConnectionFactory : public CommServerConnectionFactory
{
public:
    using CommServerConnectionFactory::CommServerConnectionFactory;
    std::unique_ptr<CommServerConnection> createConnection() override;
};

// The server object "logincheck": serves the connection type "CLI.logincheck" behind the guards
// of its factory. Lives on its local thread.
class LoginCheckObject : public CommServerObject
{
public:
    static constexpr const char* objectName = "logincheck";
    static constexpr const char* connectionType = "CLI.logincheck";

    // guards is not owned and outlives the object; serving (may be empty) runs on the object's
    // thread each time the routing table has registered the object and connected its pool.
    LoginCheckObject(_CommInterface& inter, CommServerGuardFactory& guards, std::function<void()> serving);

    void init(CommMsgBody& initMsg) override;
    void processMessage(_CommMsg& msg) override;

private:
    LoginCheckConnectionFactory connectionFactory;
    CommServerConnectionPool pool;
    std::function<void()> serving;
};

// Made once per farm; the guard factory is not owned and outlives every object.
class LoginCheckObjectFactory : public CommServerObjectFactory
{
public:
    LoginCheckObjectFactory(CommServerGuardFactory& guards_, std::function<void()> serving_)
        : guards(guards_), serving(std::move(serving_))
    {
    }

    std::unique_ptr<CommServerObject> createCommServerObject(_CommInterface& inter) override;

private:
    CommServerGuardFactory& guards;
    std::function<void()> serving;
};

#endif
