#ifndef tools_kestrunefarm_regulatorobject_h_included
#define tools_kestrunefarm_regulatorobject_h_included

#include <cstdint>
#include <functional>
#include <memory>

#include "rovazuz2a/commsrvconn.h"
#include "rovazuz2a/commsrvobject.h"
#include "tools/kestrunefarm/regulatorclientscript.h"
#include "tools/kestrunefarm/regulatorscript.h"

// One unauthenticated client of the regulator: every request of the recovery family is recorded
// and answered with its reply number and the script's next body for it. The log names the numbers
// only: the bodies carry answers, codes, cards and PINs.
class RegulatorNullServerConnection : public CommServerConnection
{
public:
    // The script is the object's and outlives the connection.
    explicit RegulatorNullServerConnection(RegulatorScript& script_) : script(script_) {}

    void processMessage(uint32_t msgId, const CommMsgBody& body) override;

private:
    RegulatorScript& script;
};

class RegulatorNullServerConnectionFactory : public CommServerConnectionFactory
{
public:
    RegulatorNullServerConnectionFactory(CommServerGuardFactory& guards, RegulatorScript& script_)
        : CommServerConnectionFactory(guards), script(script_)
    {
    }
    std::unique_ptr<CommServerConnection> createConnection() override;

private:
    RegulatorScript& script;
};

// One logged-in client of the regulator: the player-status check (7100 -> 7101) and the terms
// signing (7106 -> 7107) are recorded and answered as the script says, or the logical connection
// is closed with the script's code and text; a log-in the script refuses is refused with its code,
// text and extra body. The account requests are answered as their rows say
// (regulatorclientreplies.h). Nothing else is answered. The log names numbers and codes only.
class RegulatorClientServerConnection : public CommServerConnection
{
public:
    // The script is the object's and outlives the connection.
    explicit RegulatorClientServerConnection(RegulatorClientScript& script_) : script(script_) {}

    void getUserAuth(const char* guardType, const char* user, const CommMsgBody& clientExtra,
                     CommMsgBody& request) override;
    void processMessage(uint32_t msgId, const CommMsgBody& body) override;

private:
    RegulatorClientScript& script;
};

class RegulatorClientServerConnectionFactory : public CommServerConnectionFactory
{
public:
    RegulatorClientServerConnectionFactory(CommServerGuardFactory& guards, RegulatorClientScript& script_)
        : CommServerConnectionFactory(guards), script(script_)
    {
    }
    std::unique_ptr<CommServerConnection> createConnection() override;

private:
    RegulatorClientScript& script;
};

// The server object "regulator": serves the connection type "CLI.incubator_null" behind the NULL
// guard and "CLI.regulator_client" behind the log-in guards. Lives on its local thread.
class RegulatorServerObject : public CommServerObject
{
public:
    static constexpr const char* objectName = "regulator";
    static constexpr const char* connectionType = "CLI.incubator_null";
    static constexpr const char* clientConnectionType = "CLI.regulator_client";

    // logInGuards is not owned and outlives the object; serving (may be empty) runs on the
    // object's thread each time the object is connected.
    RegulatorServerObject(_CommInterface& inter, RegulatorScript script, RegulatorClientScript clientScript,
                          CommServerGuardFactory& logInGuards, std::function<void()> serving);

    void init(CommMsgBody& initMsg) override;
    void processMessage(_CommMsg& msg) override;

private:
    RegulatorScript script;
    RegulatorClientScript clientScript;
    RegulatorNullServerConnectionFactory connectionFactory;
    RegulatorClientServerConnectionFactory clientConnectionFactory;
    CommServerConnectionPool pool;
    std::function<void()> serving;
};

// Made once per farm; the log-in guards are not owned and outlive every object.
class RegulatorServerObjectFactory : public CommServerObjectFactory
{
public:
    RegulatorServerObjectFactory(RegulatorScript script_, RegulatorClientScript clientScript_,
                                 CommServerGuardFactory& logInGuards_, std::function<void()> serving_)
        : script(std::move(script_)), clientScript(std::move(clientScript_)), logInGuards(logInGuards_),
          serving(std::move(serving_))
    {
    }

    std::unique_ptr<CommServerObject> createCommServerObject(_CommInterface& inter) override;

private:
    RegulatorScript script;
    RegulatorClientScript clientScript;
    CommServerGuardFactory& logInGuards;
    std::function<void()> serving;
};

#endif
