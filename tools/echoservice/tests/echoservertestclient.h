#ifndef tools_echoservice_tests_echoservertestclient_h_included
#define tools_echoservice_tests_echoservertestclient_h_included

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/pinifile.h"
#include "rovazuz2a/commcliconn.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/tests/commcliconntest.h"
#include "rovazuz2a/tests/commtmlocaltest.h"

// The client end of the echo service inside a test process, as the application builds it: its
// own routing table with the rule "echo" -> the server's address, the transport that reaches that
// address, and a connection pool on an in-process link that the test pumps on its own thread.
class EchoTestClient
{
public:
    using Transport = std::function<std::unique_ptr<CommThreadManager>(CommRoutingTable&)>;

    EchoTestClient(const std::string& address, const Transport& makeTransport)
        : transport(makeTransport(table))
    {
        const std::string rules = "[comm]\nrule=echo " + address + "\n";
        PIniFile ini;
        ini.loadFromBuffer(rules.data(), rules.size());
        table.dynamicInit(ini);
        table.start();
        app = table.createIncomingPhysConn("cli://app", &link);
        table.physicalConnConnected(app, 0, 0, 1, 0);
        CommMsgBody up;
        _CommMsg connect(_COMM_MSGTYPE_PHYSICAL_CONNECT, 0, up);
        pool.processMessage(connect);
    }
    ~EchoTestClient()
    {
        connections.clear();
        table.shutdown();
        EXPECT_TRUE(table.waitUntilTerminated(30));
    }

    // A connection to the object "echo" of the server "echo" with the given type and guards.
    TestConnection& connect(CommClientGuardFactory& guards, const char* connType = "echo")
    {
        connections.push_back(std::make_unique<TestConnection>(guards));
        pool.connect(*connections.back(), "echo", "echo", connType);
        return *connections.back();
    }
    // Hands the pool what the routing table delivers until the connection has an event; its
    // events, or nothing when none came in time.
    std::vector<std::string> next(TestConnection& conn)
    {
        for (int i = 0; i < pumpLimit && conn.events.empty() && !::testing::Test::HasFailure(); ++i) {
            _CommMsg msg = link.take();
            pool.processMessage(msg);
        }
        return conn.take();
    }
    // Posts text under msgId; whether the pool took the body over (left it empty).
    bool post(TestConnection& conn, uint32_t msgId, const std::string& text)
    {
        CommMsgBody body;
        body.composeString(text.c_str());
        conn.post(msgId, body);
        return body._size() == 0;
    }

    CommRoutingTable table;

private:
    // The pool's posts go into the routing table on the application's link; its timers wait.
    class RoutedInterface : public CliConnTestInterface
    {
    public:
        explicit RoutedInterface(EchoTestClient& client_) : client(client_) {}
        void _post(_CommMsg& msg) override { client.table.routeIncomingMessage(client.app, 0, 0, msg); }

    private:
        EchoTestClient& client;
    };

    static constexpr int pumpLimit = 50;

    std::unique_ptr<CommThreadManager> transport;
    ClientLink link{table};
    _CommPhysicalConnection* app = nullptr;
    RoutedInterface inter{*this};
    CommClientConnectionPool pool{inter};
    std::vector<std::unique_ptr<TestConnection>> connections;
};

#endif
