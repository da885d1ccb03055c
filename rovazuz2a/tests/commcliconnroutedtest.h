#ifndef rovazuz2a_tests_commcliconnroutedtest_h_included
#define rovazuz2a_tests_commcliconnroutedtest_h_included

#include <memory>

#include <gtest/gtest.h>

#include "plib/pclock.h"
#include "rovazuz2a/commcliconn.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/tests/commcliconntest.h"
#include "rovazuz2a/tests/commrtabletestlog.h"
#include "rovazuz2a/tests/commtmlocaltest.h"

// The application's interface: posts go into the routing table on the application's link; the
// pool's timers wait for the test to fire them.
class RoutedInterface : public CliConnTestInterface
{
public:
    RoutedInterface(CommRoutingTable& table_, _CommPhysicalConnection* app_) : table(table_), app(app_) {}
    void _post(_CommMsg& msg) override { table.routeIncomingMessage(app, 0, 0, msg); }

private:
    CommRoutingTable& table;
    _CommPhysicalConnection* app;
};

// A routing table with a local thread manager, and a client pool on an in-process link of the
// test's own: what the table delivers to the link waits there until pumpUntil feeds it to the pool.
class RoutedClientPoolTest : public ::testing::Test
{
protected:
    // Starts the table, opens the application's link under that address and tells the pool it is up.
    void openPool(const char* address, int isLocal)
    {
        table.start();
        app = table.createIncomingPhysConn(address, &link);
        table.physicalConnConnected(app, 0, 0, 1, isLocal);
        inter = std::make_unique<RoutedInterface>(table, app);
        pool = std::make_unique<CommClientConnectionPool>(*inter);
        CommMsgBody up;
        _CommMsg connect(_COMM_MSGTYPE_PHYSICAL_CONNECT, 0, up);
        pool->processMessage(connect);
    }
    void TearDown() override
    {
        pool.reset();
        table.shutdown();
        manager.joinAll();
        EXPECT_TRUE(table.waitUntilTerminated(20));
    }

    // Feeds the pool what the routing table delivers until the condition holds.
    template <class Pred>
    void pumpUntil(Pred done)
    {
        for (int i = 0; i < 50 && !done() && !HasFailure(); ++i) {
            _CommMsg msg = link.take();
            pool->processMessage(msg);
        }
        ASSERT_TRUE(done());
    }

    CommLogCapture log;
    PFakeClock clock;
    LocalEvents events;
    CommRoutingTable table;
    TestLocalManager manager{table, events};
    ClientLink link{table};
    _CommPhysicalConnection* app = nullptr;
    std::unique_ptr<RoutedInterface> inter;
    std::unique_ptr<CommClientConnectionPool> pool;
};

#endif
