#ifndef tools_kestrunefarm_regulatorobject_h_included
#define tools_kestrunefarm_regulatorobject_h_included

#include <cstdint>
#include <functional>
#include <memory>

#include "rovazuz2a/commsrvconn.h"
#include "rovazuz2a/commsrvobject.h"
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

// The server object "regulator": serves the connection type "CLI.incubator_null" behind the NULL
// guard. Lives on its local thread.
class RegulatorServerObject : public CommServerObject
{
public:
    static constexpr const char* objectName = "regulator";
    static constexpr const char* connectionType = "CLI.incubator_null";

    // serving (may be empty) runs on the object's thread each time the object is connected.
    RegulatorServerObject(_CommInterface& inter, RegulatorScript script, std::function<void()> serving);

    void init(CommMsgBody& initMsg) override;
    void processMessage(_CommMsg& msg) override;

private:
    RegulatorScript script;
    RegulatorNullServerConnectionFactory connectionFactory;
    CommServerConnectionPool pool;
    std::function<void()> serving;
};

class RegulatorServerObjectFactory : public CommServerObjectFactory
{
public:
    RegulatorServerObjectFactory(RegulatorScript script_, std::function<void()> serving_)
        : script(std::move(script_)), serving(std::move(serving_))
    {
    }

    std::unique_ptr<CommServerObject> createCommServerObject(_CommInterface& inter) override;

private:
    RegulatorScript script;
    std::function<void()> serving;
};

#endif
