#ifndef gui_tests_localserverfixture_h_included
#define gui_tests_localserverfixture_h_included

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/commclientprocessor.h"
#include "gui/tests/appmoduletestutil.h"
#include "plib/pinifile.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/tests/commcliconntest.h"
#include "rovazuz2a/tests/commtmlocaltest.h"

// The application's processor on a link of a routing table whose local thread runs one server
// object under the given name (address and object alike); the test hands the processor what the
// table delivers, and fires the pool's timers itself.
class LocalServerTest : public AppModuleTest
{
protected:
    // Call from SetUp after AppModuleTest::SetUp; the factory outlives the test. The object records
    // "serving" once its first link is up.
    void startServer(const char* serverName, CommServerObjectFactory& factory)
    {
        const std::string rules = std::string("[comm]\nalias=") + serverName + "\n";
        PIniFile ini;
        ini.loadFromBuffer(rules.data(), rules.size());
        table.dynamicInit(ini);
        local.registerFactory(serverName, factory, 1);
        table.start();
        app = table.createIncomingPhysConn("cli://app", &link);
        table.physicalConnConnected(app, 0, 0, 1, 0);
        processor = &module->createConnectionPoolHolder(inter);
        CommMsgBody up;
        _CommMsg connect(_COMM_MSGTYPE_PHYSICAL_CONNECT, 0, up);
        processor->processMessage(connect);
        ASSERT_TRUE(local.createObject(serverName, serverName));
        server.waitFor("serving");
    }
    void TearDown() override
    {
        module->destroyConnectionPoolHolder();
        table.shutdown();
        EXPECT_TRUE(table.waitUntilTerminated(30));
        AppModuleTest::TearDown();
    }

    // Hands the processor what the routing table delivers until done holds; false when the
    // messages stopped first.
    bool pumpUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < pumpLimit && !done(); ++i) {
            _CommMsg msg;
            if (link.inbox.waitPop(msg, waitLimitMs) != 0)
                break;
            processor->processMessage(msg);
        }
        return done();
    }
    bool pumpUntilReconnectTimer()
    {
        return pumpUntil([&] { return inter.timerCount(_COMM_MSGTYPE_CLICONNPOOL_TIMER) > 0; });
    }
    // The pool's reconnection after its delay, without the wait.
    void fireReconnectTimer()
    {
        _CommMsg timer = inter.takeTimer(_COMM_MSGTYPE_CLICONNPOOL_TIMER, CommClientConnectionPool::reconnectDelay);
        processor->processMessage(timer);
    }

    // What the server recorded since the last call, without "serving".
    std::vector<std::string> serverRequests()
    {
        std::vector<std::string> all = server.all();
        std::vector<std::string> requests;
        for (size_t i = seen; i < all.size(); ++i)
            if (all[i] != "serving")
                requests.push_back(all[i]);
        seen = all.size();
        return requests;
    }

    static constexpr int pumpLimit = 200;
    static constexpr int waitLimitMs = 20000;

    // The pool's posts go into the routing table on the application's link; its timers wait.
    class RoutedInterface : public CliConnTestInterface
    {
    public:
        explicit RoutedInterface(LocalServerTest& test_) : test(test_) {}
        void _post(_CommMsg& msg) override { test.table.routeIncomingMessage(test.app, 0, 0, msg); }

    private:
        LocalServerTest& test;
    };

    CommRoutingTable table;
    LocalEvents server;
    CommLocalThreadManager local{table};
    ClientLink link{table};
    _CommPhysicalConnection* app = nullptr;
    RoutedInterface inter{*this};
    _CommClientProcessor* processor = nullptr;
    size_t seen = 0;
};

#endif
