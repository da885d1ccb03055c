#ifndef tools_kestrunefarm_authechoobject_h_included
#define tools_kestrunefarm_authechoobject_h_included

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commsrvconn.h"
#include "rovazuz2a/commsrvobject.h"

// What the test sets for the echo object's next log-ins: the greeting (the grant's connection info)
// and a record of the requests. Shared between the test's thread and the object's.
class AuthEchoScript
{
public:
    // Null: the grant carries no greeting.
    void setGreeting(const CommMsgBody* greeting);
    // Copies the greeting into out; false when there is none.
    bool greeting(CommMsgBody& out) const;

    // Each request as "echo <text>" or "close <code> <text>"; the log-in as "login".
    void add(const std::string& event);
    std::vector<std::string> events() const;

private:
    mutable std::mutex mutex;
    bool hasGreeting = false;
    CommMsgBody greetingBody;
    std::vector<std::string> recorded;
};

// The server object behind the test stand-in of an authenticated connection: a log-in passed by its
// guards is granted with the script's greeting, and the one test request is echoed, or answered by a
// close of the logical connection with the code and text it asks for. Lives on its local thread.
class AuthEchoObject : public CommServerObject
{
public:
    static constexpr const char* objectName = "authecho";
    static constexpr const char* connectionType = "CLI.auth_echo_test";
    // STRING text, UINT16 close code (0: echo), STRING close text.
    static constexpr uint32_t MSG_AUTH_ECHO = 201;
    // STRING text.
    static constexpr uint32_t MSG_AUTH_ECHO_REPLY = 202;

    // guards and script are not owned and outlive the object; serving (may be empty) runs on the
    // object's thread each time the pool is connected.
    AuthEchoObject(_CommInterface& inter, CommServerGuardFactory& guards, AuthEchoScript& script,
                   std::function<void()> serving);

    void init(CommMsgBody& initMsg) override;
    void processMessage(_CommMsg& msg) override;

private:
    class Connection;
    class ConnectionFactory : public CommServerConnectionFactory
    {
    public:
        ConnectionFactory(AuthEchoObject& object_, CommServerGuardFactory& guards)
            : CommServerConnectionFactory(guards), object(object_)
        {
        }
        std::unique_ptr<CommServerConnection> createConnection() override;

    private:
        AuthEchoObject& object;
    };
    struct Close
    {
        uint32_t connId;
        uint16_t code;
        std::string text;
    };

    AuthEchoScript& script;
    ConnectionFactory factory;
    CommServerConnectionPool pool;
    std::function<void()> serving;
    // Closes asked during a message run after it.
    std::vector<Close> closes;
};

class AuthEchoObjectFactory : public CommServerObjectFactory
{
public:
    AuthEchoObjectFactory(CommServerGuardFactory& guards_, AuthEchoScript& script_, std::function<void()> serving_)
        : guards(guards_), script(script_), serving(std::move(serving_))
    {
    }
    std::unique_ptr<CommServerObject> createCommServerObject(_CommInterface& inter) override
    {
        return std::make_unique<AuthEchoObject>(inter, guards, script, serving);
    }

private:
    CommServerGuardFactory& guards;
    AuthEchoScript& script;
    std::function<void()> serving;
};

#endif
