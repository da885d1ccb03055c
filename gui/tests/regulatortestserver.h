#ifndef gui_tests_regulatortestserver_h_included
#define gui_tests_regulatortestserver_h_included

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "rovazuz2a/commguardnull.h"
#include "rovazuz2a/commsrvconn.h"
#include "rovazuz2a/commsrvobject.h"
#include "rovazuz2a/tests/commtmlocaltest.h"

// What the test regulator does, set by the test before it posts (read on the server's thread).
struct RegulatorTestScript
{
    // 7100: answered with this code (0: a status block without actions, else the code and
    // regulatorTestErrorText); closeOnStatus closes the logical connection with closeCode instead.
    std::atomic<int16_t> statusCode{0};
    std::atomic<bool> closeOnStatus{false};
    std::atomic<uint16_t> closeCode{0};
    // 389: answered with this code (the error text after a code other than 0).
    std::atomic<int16_t> userInfoCode{0};
};
inline constexpr const char* regulatorTestErrorText = "refused by the test regulator";
// The test's second kind of authenticated connection: MSG 101 (STRING name) answered with 102
// (INT16 0, STRING name).
inline constexpr const char* gateTestConnectionType = "CLI.gate_test";
inline constexpr uint32_t gateTestAsk = 101;
inline constexpr uint32_t gateTestReply = 102;

// A regulator object for the authenticated regulator connection ("CLI.regulator_client", NULL guard)
// on a local thread: 7100 -> 7101 as scripted, 7206 -> 7207 (success for true, the error for false),
// 389 with one BOOL item -> 390 as scripted. It records "status <tag>", "casino <0|1>",
// "userinfo <count> <item bit> <0|1>" and "ask <name>".
class RegulatorTestServerObject : public CommServerObject
{
public:
    RegulatorTestServerObject(_CommInterface& inter, LocalEvents& record, RegulatorTestScript& script);

    void init(CommMsgBody& initMsg) override;
    void processMessage(_CommMsg& msg) override;

private:
    class Connection;
    class ConnectionFactory : public CommServerConnectionFactory
    {
    public:
        ConnectionFactory(RegulatorTestServerObject& object_, CommServerGuardFactory& guards)
            : CommServerConnectionFactory(guards), object(object_)
        {
        }
        std::unique_ptr<CommServerConnection> createConnection() override;

    private:
        RegulatorTestServerObject& object;
    };

    LocalEvents& record;
    RegulatorTestScript& script;
    CommServerNullGuardFactory guards;
    ConnectionFactory factory{*this, guards};
    CommServerConnectionPool pool;
    struct Close
    {
        uint32_t connId;
        uint16_t code;
    };
    std::vector<Close> closes;
};

class RegulatorTestServerFactory : public CommServerObjectFactory
{
public:
    RegulatorTestServerFactory(LocalEvents& record_, RegulatorTestScript& script_) : record(record_), script(script_)
    {
    }
    std::unique_ptr<CommServerObject> createCommServerObject(_CommInterface& inter) override
    {
        return std::make_unique<RegulatorTestServerObject>(inter, record, script);
    }

private:
    LocalEvents& record;
    RegulatorTestScript& script;
};

#endif
