#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rovazuz2a/commappfactory.h"
#include "rovazuz2a/tests/commappfactorytest.h"

namespace
{
// The factory with children that the test plays itself over in-process "subfactory" connections.
class CommAppFactorySubFactoryTest : public AppFactoryFixture
{
protected:
    void SetUp() override
    {
        AppFactoryFixture::SetUp();
        factory.fakeStarts = true;
        factory.setExeFolder("/opt/app/");
        factory.registerPoolType("pooled", "pool-v1", "/logs", "");
        factory.registerProcessType("single", "single-exe", "/logs/", 7);
        startFactory();
        controlConn = &openToFactory();
        pumpUntil([&] { return controlConn->isConnected(); });
    }

    int32_t create(const char* type, const char* name, uint32_t requestId = 1)
    {
        CommMsgBody body;
        CommMsgBody init;
        init.composeString("init");
        body.composeUINT32(requestId).composeString(type).composeString(name).composeMsgBody(init);
        RawConnection::Received reply = ask(*controlConn, COMMAPPFACTORY_CREATE_OBJECT, body);
        int32_t id;
        int16_t result;
        CommMsgParser(reply.body).parseINT32(id).parseINT16(result);
        EXPECT_EQ(static_cast<uint32_t>(id), requestId);
        return result;
    }
    RawConnection::Received control(uint32_t msgId, CommMsgBody& body) { return ask(*controlConn, msgId, body); }

    // A child that connected back and announced itself with these objects.
    RawConnection& child(const std::string& name, const std::vector<std::string>& hosted = {})
    {
        RawConnection& conn = openToFactory("subfactory");
        pumpUntil([&] { return conn.isConnected(); });
        CommMsgBody body;
        body.composeString(name.c_str());
        for (const std::string& o : hosted)
            body.composeString(o.c_str());
        body.composeString("");
        conn.post(COMMAPPSUBFACTORY_CONNECTED, body);
        return conn;
    }
    struct CreateRequest
    {
        uint32_t requestId;
        std::string name;
    };
    CreateRequest takeCreate(RawConnection& conn)
    {
        pumpUntil([&] { return !conn.received.empty(); });
        RawConnection::Received r = std::move(conn.received.front());
        conn.received.pop_front();
        EXPECT_EQ(r.msgId, static_cast<uint32_t>(COMMAPPSUBFACTORY_CREATE));
        int32_t id;
        const char* name;
        CommMsgBody init;
        CommMsgParser(r.body).parseINT32(id).parseString(name).parseMsgBody(init);
        return CreateRequest{static_cast<uint32_t>(id), name};
    }
    void reply(RawConnection& conn, uint32_t requestId, int16_t code)
    {
        CommMsgBody body;
        body.composeUINT32(requestId).composeINT16(code);
        conn.post(COMMAPPSUBFACTORY_CREATE_REPLY, body);
    }
    void dead(RawConnection& conn, const std::string& name, const char* object)
    {
        CommMsgBody body;
        body.composeString(name.c_str()).composeString(object);
        conn.post(COMMAPPSUBFACTORY_OBJECT_DEAD, body);
    }
    void waitForLog(const std::string& line)
    {
        waitUntil([&] { return log.has(line); });
    }

    RawConnection* controlConn = nullptr;
};

TEST_F(CommAppFactorySubFactoryTest, AChildIsStartedWithItsNameLogFileAndSuffix)
{
    EXPECT_EQ(create("pooled", "p1"), 0);
    EXPECT_EQ(create("single", "s1"), 0);
    const auto starts = factory.startsSoFar();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].name.rfind("CommAppSubFactory", 0), 0u);
    EXPECT_EQ(starts[0].name.size(), 17u + 8u);
    const std::string counter = starts[0].name.substr(17);
    EXPECT_EQ(starts[0].logFile, "/logs/CASF_" + counter + ".pooled.log");
    EXPECT_EQ(starts[0].executable, "pool-v1");
    EXPECT_EQ(starts[0].firstArgument, "");
    EXPECT_EQ(starts[1].logFile, "/logs/s1.log");
    EXPECT_EQ(starts[1].executable, "single-exe");
    EXPECT_EQ(starts[1].firstArgument, "7");
    EXPECT_TRUE(log.has("CommFactoryServerBase::createObject: creating subfactory '" + starts[0].name +
                        "' for object 'p1'"));
}

TEST_F(CommAppFactorySubFactoryTest, ARequestMadeBeforeTheChildConnectedGoesOutUnderANewId)
{
    ASSERT_EQ(create("pooled", "first"), 0);
    ASSERT_EQ(create("pooled", "second"), 0); // the child is there, not yet connected
    const std::string name = factory.startsSoFar().at(0).name;
    RawConnection& conn = child(name);
    // The records are walked from the last to the first.
    const CreateRequest second = takeCreate(conn);
    const CreateRequest first = takeCreate(conn);
    EXPECT_EQ(second.name, "second");
    EXPECT_EQ(first.name, "first");
    EXPECT_EQ(first.requestId, second.requestId + 1);

    reply(conn, second.requestId - 1, 0); // the id of the request that never went out
    waitForLog("CommFactoryServerBase::processSubFactoryCreateReply: reqId not found");
    reply(conn, second.requestId, 0);
    waitForLog("CommFactoryServerBase::processSubFactoryCreateReply: object 'second' created");
    reply(conn, second.requestId, 0);
    waitForLog("CommFactoryServerBase::processSubFactoryCreateReply: unexpected state=2");
}

TEST_F(CommAppFactorySubFactoryTest, TheSixtyFourthObjectStartsASecondChild)
{
    for (int i = 1; i <= 63; ++i)
        ASSERT_EQ(create("pooled", ("o" + std::to_string(i)).c_str()), 0);
    EXPECT_EQ(factory.startsSoFar().size(), 1u);
    ASSERT_EQ(create("pooled", "o64"), 0);
    EXPECT_EQ(factory.startsSoFar().size(), 2u);
}

TEST_F(CommAppFactorySubFactoryTest, AnEmptiedChildStopsAndTheNextObjectStartsANewOne)
{
    ASSERT_EQ(create("pooled", "only"), 0);
    const std::string name = factory.startsSoFar().at(0).name;
    RawConnection& conn = child(name);
    const CreateRequest request = takeCreate(conn);
    reply(conn, request.requestId, 0);
    dead(conn, name, "ghost");
    waitForLog("CommFactoryServerBase::processSubFactoryObjectDead: object 'ghost' not found");
    dead(conn, name, "only");
    waitForLog("CommFactoryServerBase::processSubFactoryObjectDead: deleting object 'only'");
    ASSERT_EQ(create("pooled", "next"), 0);
    EXPECT_EQ(factory.startsSoFar().size(), 2u);
}

TEST_F(CommAppFactorySubFactoryTest, AFailedCreationEmptiesTheChild)
{
    ASSERT_EQ(create("pooled", "doomed"), 0);
    const std::string name = factory.startsSoFar().at(0).name;
    RawConnection& conn = child(name);
    reply(conn, takeCreate(conn).requestId, 5);
    waitForLog("CommFactoryServerBase::processSubFactoryCreateReply: error creating object 'doomed'");
    ASSERT_EQ(create("pooled", "later"), 0);
    EXPECT_EQ(factory.startsSoFar().size(), 2u);
}

TEST_F(CommAppFactorySubFactoryTest, ReplacingThePoolExecutableMakesTheOldChildrenObsolete)
{
    ASSERT_EQ(create("pooled", "old"), 0);
    CommMsgBody body;
    body.composeUINT32(9).composeString("pooled").composeString("pool-v2");
    RawConnection::Received r = control(COMMAPPFACTORY_SET_EXECUTABLE, body);
    EXPECT_EQ(r.msgId, static_cast<uint32_t>(COMMAPPFACTORY_SET_EXECUTABLE_REPLY));
    ASSERT_EQ(create("pooled", "new"), 0);
    const auto starts = factory.startsSoFar();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1].executable, "pool-v2");
}

TEST_F(CommAppFactorySubFactoryTest, TheLogFileOfAChildsObjectComesFromTheRecords)
{
    ASSERT_EQ(create("pooled", "logged"), 0);
    CommMsgBody body;
    body.composeUINT32(3).composeString("logged");
    RawConnection::Received r = control(COMMAPPFACTORY_GET_LOG_FILE, body);
    // Not registered in the routing table: the child never created it.
    int32_t id;
    int16_t result;
    const char* text;
    CommMsgParser(r.body).parseINT32(id).parseINT16(result).parseString(text);
    EXPECT_EQ(result, -1);
    EXPECT_STREQ(text, "Object not found");
}

TEST_F(CommAppFactorySubFactoryTest, FailureCountsAreAddedAndLoggedWithTheChildsLogFile)
{
    ASSERT_EQ(create("pooled", "counting"), 0);
    const auto start = factory.startsSoFar().at(0);
    RawConnection& conn = child(start.name);
    takeCreate(conn);
    CommMsgBody failures;
    failures.composeINT32(1).composeINT32(2); // memory failures left out
    conn.post(COMMAPPSUBFACTORY_FAILURES, failures);
    waitForLog(
        "SEH/ASSERT/MEMORY FAILURE appeared in object: SEH=1, ASSERT=2, Memory failure=0, log file: '" +
        start.logFile + "'");
}

TEST_F(CommAppFactorySubFactoryTest, AChildThatGoesTakesItsRecord)
{
    ASSERT_EQ(create("pooled", "gone"), 0);
    const std::string name = factory.startsSoFar().at(0).name;
    RawConnection& conn = child(name);
    takeCreate(conn);
    pool->disconnect(conn);
    waitForLog("CommFactoryServerBase::processSubFactoryDisconnected: object '" + name + "/pool-v1' killed, state = 0");
    ASSERT_EQ(create("pooled", "again"), 0);
    EXPECT_EQ(factory.startsSoFar().size(), 2u);
}

TEST_F(CommAppFactorySubFactoryTest, AnUnknownChildNameIsAnInternalErrorThatIsLogged)
{
    RawConnection& conn = child("CommAppSubFactory00000000");
    (void)conn;
    waitUntil([&] { return log.contains("CommServerConnection: exception in processMessage"); });
}
} // namespace
