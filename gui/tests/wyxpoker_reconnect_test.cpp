#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/broadcaster.h"
#include "gui/commclientprocessor.h"
#include "gui/tests/appmoduletestutil.h"
#include "plib/pclock.h"
#include "rovazuz2a/commguardnull.h"
#include "rovazuz2a/tests/commcliconntest.h"

namespace
{
class AuthObserver : public Observer
{
public:
    void onAuthConnectionChanged(const Observable*) override { ++authChanges; }
    int authChanges = 0;
};

// A started, logged-in module with the application's connection pool and connections of its own
// guard factory and of another.
class ReconnectTest : public AppModuleTest
{
protected:
    void SetUp() override
    {
        AppModuleTest::SetUp();
        start();
        processor = std::make_unique<_CommClientProcessor>(inter);
        own.push_back(std::make_unique<TestConnection>(module->getUniformGuardFactory()));
        own.push_back(std::make_unique<TestConnection>(module->getUniformGuardFactory()));
        own.push_back(std::make_unique<TestConnection>(module->getUniformGuardFactory()));
        for (size_t i = 0; i < own.size(); ++i)
            pool().connect(*own[i], "srv", ("lobby." + std::to_string(i)).c_str(), "kind");
        pool().connect(foreign, "srv", "other", "kind");
        module->setAuthUserName("alice", "");
        module->confirmAuth(nullptr, 1, false);
        ASSERT_GT(module->getAuthLevel(), 0);
        observer.authChanges = 0;
    }
    void TearDown() override
    {
        for (auto& conn : own)
            if (conn->isRegistered())
                pool().disconnect(*conn);
        if (foreign.isRegistered())
            pool().disconnect(foreign);
        processor.reset();
        AppModuleTest::TearDown();
    }

    _CommClientConnectionPool& pool() { return processor->getConnectionPool(); }

    PFakeClock clock;
    CliConnTestInterface inter;
    CommClientNullGuardFactory otherGuards;
    TestConnection foreign{otherGuards};
    std::vector<std::unique_ptr<TestConnection>> own;
    std::unique_ptr<_CommClientProcessor> processor;
    AuthObserver observer;
};
}

TEST_F(ReconnectTest, KeptAndForeignConnectionsStayAndTheOthersConnectAgainAfterANormalClose)
{
    const CommClientConnection* keep[] = {own[1].get(), nullptr};
    module->reconnectAll(keep);
    EXPECT_FALSE(own[0]->isRegistered());
    EXPECT_FALSE(own[2]->isRegistered());
    EXPECT_TRUE(own[1]->isRegistered());
    EXPECT_TRUE(foreign.isRegistered());
    EXPECT_EQ(module->getAuthLevel(), 0);
    EXPECT_EQ(observer.authChanges, 1);

    htmltest::pumpMainLoop();
    for (size_t i : {0u, 2u}) {
        EXPECT_TRUE(own[i]->isRegistered()) << i;
        EXPECT_STREQ(own[i]->getServerObject(), ("lobby." + std::to_string(i)).c_str());
        EXPECT_STREQ(own[i]->getConnType(), "kind");
        EXPECT_EQ(own[i]->take(), std::vector<std::string>{"closed 1 "}) << i;
    }
    EXPECT_TRUE(own[1]->take().empty());
    EXPECT_TRUE(foreign.take().empty());
    EXPECT_EQ(log.count("reconnectAll"), 2u);
}

TEST_F(ReconnectTest, PostedReconnectRunsLaterOverEveryOwnConnection)
{
    EXPECT_EQ(module->reconnectAllLater(), 1);
    EXPECT_TRUE(own[0]->isRegistered()) << "nothing happens inside the caller";
    EXPECT_EQ(module->getAuthLevel(), 1);
    htmltest::pumpMainLoop();
    for (auto& conn : own) {
        EXPECT_TRUE(conn->isRegistered());
        EXPECT_EQ(conn->take(), std::vector<std::string>{"closed 1 "});
    }
    EXPECT_EQ(module->getAuthLevel(), 0);
    EXPECT_TRUE(foreign.take().empty());
}

TEST_F(ReconnectTest, APoolThatWentBetweenThePhasesIsNotTouched)
{
    CliConnTestInterface tableInter;
    TestConnection tableConn(module->getUniformGuardFactory());
    auto tablePool = std::make_unique<_CommClientProcessor>(tableInter);
    tablePool->getConnectionPool().connect(tableConn, "srv", "table.1", "kind");
    module->reconnectAll(nullptr);
    EXPECT_FALSE(tableConn.isRegistered());
    tablePool.reset();
    htmltest::pumpMainLoop();
    EXPECT_FALSE(tableConn.isRegistered());
    EXPECT_TRUE(own[0]->isRegistered());
}

TEST_F(AppModuleTest, ReconnectWithoutLobbyModuleAsserts)
{
    EXPECT_THROW(module->postReconnectAll(nullptr), PAssert);
}

TEST_F(ReconnectTest, ANewPasswordLogsEveryConnectionInAgain)
{
    ASSERT_TRUE(module->isPasswordMode());
    module->setAuthPassword("n3w-Pass");
    EXPECT_FALSE(own[0]->isRegistered());
    htmltest::pumpMainLoop();
    for (auto& conn : own)
        EXPECT_EQ(conn->take(), std::vector<std::string>{"closed 1 "});
    EXPECT_TRUE(own[0]->isRegistered());
}
