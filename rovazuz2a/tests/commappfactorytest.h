#ifndef rovazuz2a_tests_commappfactorytest_h_included
#define rovazuz2a_tests_commappfactorytest_h_included

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/pclock.h"
#include "rovazuz2a/commappfactory.h"
#include "rovazuz2a/commcliconn.h"
#include "rovazuz2a/commguardnull.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/tests/commcliconnroutedtest.h"
#include "rovazuz2a/tests/commrtabletestaccess.h"
#include "rovazuz2a/tests/commrtabletestlog.h"
#include "rovazuz2a/tests/commtmlocaltest.h"

// The factory's own object, telling the test when its name is registered.
class TestFactoryObject : public _CommFactoryServerObject
{
public:
    TestFactoryObject(_CommInterface& inter, CommFactoryServerBase& creator, LocalEvents& events_)
        : _CommFactoryServerObject(inter, creator), events(events_)
    {
    }
    void processMessage(_CommMsg& msg) override
    {
        if (msg.type == _COMM_MSGTYPE_PHYSICAL_CONNECT)
            events.add("factory up");
        _CommFactoryServerObject::processMessage(msg);
        events.add("factory handled");
    }

private:
    LocalEvents& events;
};

class TestAppFactory : public CommFactoryServerBase
{
public:
    TestAppFactory(CommRoutingTable& table, CommLocalThreadManager* local, LocalEvents& events_)
        : CommFactoryServerBase(table, local), events(events_)
    {
    }
    std::unique_ptr<CommServerObject> createCommServerObject(_CommInterface& inter) override
    {
        return std::make_unique<TestFactoryObject>(inter, *this, events);
    }
    // Records every start; with fakeStarts the child is not started (its handle has no process).
    std::unique_ptr<PProcess> startProcess(const char* name, const char* executable, const char* logFile,
                                           const char* firstArgument, const CommMsgBody& startupBody) override
    {
        {
            std::lock_guard<std::mutex> lock(startsLock);
            starts.push_back(Start{name, executable, logFile, firstArgument});
        }
        if (fakeStarts)
            return std::make_unique<PProcess>();
        return CommFactoryServerBase::startProcess(name, executable, logFile, firstArgument, startupBody);
    }

    struct Start
    {
        std::string name, executable, logFile, firstArgument;
    };
    std::vector<Start> startsSoFar()
    {
        std::lock_guard<std::mutex> lock(startsLock);
        return starts;
    }
    bool fakeStarts = false;

private:
    LocalEvents& events;
    std::mutex startsLock;
    std::vector<Start> starts;
};

// A client connection that keeps what it receives: message ids and bodies.
class RawConnection : public CommClientConnection
{
public:
    using CommClientConnection::CommClientConnection;

    void processMessage(uint32_t msgId, const CommMsgBody& body) override
    {
        Received r;
        r.msgId = msgId;
        r.body.copyFrom(body);
        received.push_back(std::move(r));
    }
    bool closed(int errCode, const char* errMsg, const CommMsgBody*) override
    {
        closes.push_back(std::to_string(errCode) + " " + errMsg);
        return true;
    }

    struct Received
    {
        uint32_t msgId = 0;
        CommMsgBody body;
    };
    std::deque<Received> received;
    std::vector<std::string> closes;
};

// A routed client pool whose local thread manager runs the factory's object "appFactory".
class AppFactoryFixture : public RoutedClientPoolTest
{
protected:
    static constexpr const char* factoryName = "appFactory";

    void SetUp() override
    {
        openPool("wyxlocal://", 3);
        manager.registerFactory("scripted", scripted, 4);
        manager.registerFactory("CommAppFactory", factory, 1);
        factory.setAddress("", factoryName);
        alias(factoryName);
    }
    void TearDown() override
    {
        for (RawConnection* conn : opened)
            if (conn->isRegistered())
                pool->disconnect(*conn);
        RoutedClientPoolTest::TearDown();
    }

    void alias(const char* name) { CommRoutingTableTest::rules(table).addAlias(name, nullptr, name); }
    void startFactory()
    {
        CommMsgBody init;
        factory.composeInitBody(init);
        ASSERT_TRUE(manager.createObject("CommAppFactory", factoryName, &init));
        events.waitFor("factory up");
    }
    // Waits until the condition holds, checking it each time the factory's object has handled a
    // message.
    template <class Pred>
    void waitUntil(Pred done)
    {
        for (int i = 0; i < 1000 && !HasFailure(); ++i) {
            const int handled = events.count("factory handled");
            if (done())
                return;
            events.waitFor("factory handled", handled + 1);
        }
        ASSERT_TRUE(done());
    }
    // A connection of that type to the factory, opened through the pool.
    RawConnection& openToFactory(const char* connType = "")
    {
        auto conn = std::make_unique<RawConnection>(guards);
        RawConnection& c = *conn;
        connections.push_back(std::move(conn));
        opened.push_back(&c);
        pool->connect(c, factoryName, factoryName, connType);
        return c;
    }
    // Sends a request and waits for the reply.
    RawConnection::Received ask(RawConnection& conn, uint32_t msgId, CommMsgBody& body)
    {
        conn.post(msgId, body);
        pumpUntil([&] { return !conn.received.empty(); });
        RawConnection::Received r = std::move(conn.received.front());
        conn.received.pop_front();
        return r;
    }

    ScriptedFactory scripted{events};
    TestAppFactory factory{table, &manager, events};
    CommClientNullGuardFactory guards;
    std::vector<std::unique_ptr<RawConnection>> connections;
    std::vector<RawConnection*> opened;
};

#endif
