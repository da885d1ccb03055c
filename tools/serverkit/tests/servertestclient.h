#ifndef tools_serverkit_tests_servertestclient_h_included
#define tools_serverkit_tests_servertestclient_h_included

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

// The client end of a tool's server inside a test process, as the application builds it: its
// own routing table with its rules, the thread manager that reaches the server, and a connection
// pool on an in-process link that the test pumps on its own thread.
class ServerTestClient
{
public:
    using Transport = std::function<std::unique_ptr<CommThreadManager>(CommRoutingTable&)>;

    // The rules that send the server name (pattern) to the address.
    static std::string routeTo(const std::string& address, const std::string& server = "echo")
    {
        return "[comm]\nrule=" + server + " " + address + "\n";
    }

    // rules: the routing table's INI text; makeTransport builds the manager that serves it.
    ServerTestClient(const std::string& rules, const Transport& makeTransport) : transport(makeTransport(table))
    {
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
    ~ServerTestClient()
    {
        connections.clear();
        table.shutdown();
        EXPECT_TRUE(table.waitUntilTerminated(30));
    }

    // A connection to the object of the server with the given type and guards.
    TestConnection& connect(CommClientGuardFactory& guards, const char* connType = "echo", const char* server = "echo",
                            const char* object = "echo")
    {
        return connectAs<TestConnection>(guards, connType, server, object);
    }
    // The same with a recording connection of the test's own kind.
    template<class Connection>
    Connection& connectAs(CommClientGuardFactory& guards, const char* connType, const char* server, const char* object)
    {
        auto conn = std::make_unique<Connection>(guards);
        Connection& made = *conn;
        connections.push_back(std::move(conn));
        pool.connect(made, server, object, connType);
        return made;
    }
    // Hands the pool what the routing table delivers until the connection has an event; its
    // events, or nothing when none came in time.
    std::vector<std::string> next(TestConnection& conn)
    {
        for (int i = 0; i < pumpLimit && conn.events.empty(); ++i) {
            _CommMsg msg;
            if (link.inbox.waitPop(msg, waitLimitMs) != 0)
                break;
            pool.processMessage(msg);
        }
        return conn.take();
    }
    // Destroys the connection, which leaves the pool (disconnecting when connected).
    void disconnect(TestConnection& conn)
    {
        std::erase_if(connections, [&](const std::unique_ptr<TestConnection>& c) { return c.get() == &conn; });
    }
    // A message of the exchange written by the test instead of the pool, and the next message the
    // routing table delivers, for the steps no client guard would take.
    void send(uint8_t type, CommMsgBody& body)
    {
        _CommMsg msg(type, CommClientConnection::defaultPriority, body);
        table.routeIncomingMessage(app, 0, 0, msg);
    }
    _CommMsg take() { return link.take(); }
    CommThreadManager& getTransport() { return *transport; }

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
        explicit RoutedInterface(ServerTestClient& client_) : client(client_) {}
        void _post(_CommMsg& msg) override { client.table.routeIncomingMessage(client.app, 0, 0, msg); }

    private:
        ServerTestClient& client;
    };

    static constexpr int pumpLimit = 50;
    static constexpr int waitLimitMs = 20000;

    std::unique_ptr<CommThreadManager> transport;
    ClientLink link{table};
    _CommPhysicalConnection* app = nullptr;
    RoutedInterface inter{*this};
    CommClientConnectionPool pool{inter};
    std::vector<std::unique_ptr<TestConnection>> connections;
};

#endif
