#include <string>

#include <gtest/gtest.h>

#include "platform/sysinfo/preferencestore.h"
#include "rovazuz2a/commappfactory.h"
#include "rovazuz2a/commguardpwd.h"
#include "rovazuz2a/commmonitorlogger.h"
#include "rovazuz2a/commusermsgprefix.h"
#include "rovazuz2a/tests/commappfactorytest.h"

namespace
{
// The monitoring service as an object of the process: grants "PPWD" connections and records the
// hello ("hello <text>") and every record ("record <name>|<key>=<value>|...").
class TarrowObject : public CommServerObject
{
public:
    TarrowObject(_CommInterface& inter, LocalEvents& events_) : CommServerObject(inter), events(events_) {}

    void processMessage(_CommMsg& msg) override
    {
        CommMsgParser parser(msg.body);
        uint32_t a, b, c;
        switch (msg.type) {
        case _COMM_MSGTYPE_PHYSICAL_CONNECT:
            events.add("tarrow up");
            break;
        case _COMM_MSGTYPE_CONNECT_REQUEST: {
            parser.parseUINT32(a);
            CommMsgBody body;
            body.composeUINT32(a).composeUINT32(connId).composeBYTE(6).composeString("PPWD");
            send(_COMM_MSGTYPE_CONNECT_REQUEST_GRANTED, body);
            break;
        }
        case _COMM_MSGTYPE_CONNECT_GUARD_REQUEST: {
            const char* user;
            parser.parseUINT32(a).parseUINT32(b).parseUINT32(c).parseString(user);
            events.add(std::string("login ") + user);
            CommMsgBody body;
            body.composeUINT32(b).composeUINT32(connId).composeUINT32(c).composeBYTE(6);
            send(_COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED, body);
            break;
        }
        case _COMM_MSGTYPE_CONNECT_CLIENT_USERMSG: {
            const uint8_t* p;
            size_t n;
            parser.parseUINT32(a).parseUINT32(b).parseUINT32(c)._parseVarBlock(p, n);
            CommMsgBody user;
            user._composeFixedBlock(p, n);
            const uint32_t msgId = parseUserMsgPrefix(user);
            CommMsgParser body(user);
            const char* text;
            body.parseString(text);
            if (msgId == CommMonitorLoggerObject::msgHello) {
                events.add(std::string("hello ") + text);
                break;
            }
            std::string line = std::string("record ") + text;
            for (;;) {
                uint32_t kind;
                const char* key;
                const char* value;
                body.parseUINT32(kind).parseString(key).parseString(value);
                if (kind == 0)
                    break;
                line += std::string("|") + key + "=" + value;
            }
            events.add(line);
            break;
        }
        default:
            break;
        }
    }

private:
    static constexpr uint32_t connId = 0x99;
    void send(uint8_t type, CommMsgBody& body)
    {
        _CommMsg msg(type, 6, body);
        inter->_post(msg);
    }
    LocalEvents& events;
};

// A manager whose statistics are a count and two flags.
class FlagStatistics : public CommThreadManager
{
public:
    explicit FlagStatistics(CommRoutingTable& table) : CommThreadManager(table, 0) {}
    void forceDisconnect(_CommPhysicalConnection&) override {}
    void getStatistics(CommMsgBody& body) override
    {
        body.composeBYTE(4).composeString("count").composeINT32(-5);
        body.composeBYTE(1).composeString("up").composeBOOL(true);
        body.composeBYTE(1).composeString("down").composeBOOL(false);
    }
};

class CommAppFactoryMonitorTest : public AppFactoryFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sysinfo::writePreferenceValue("user", std::string("stats"), "monitorlogger"));
        ASSERT_TRUE(sysinfo::writePreferenceValue("password", std::string("pw"), "monitorlogger"));
        CommMonitorLoggerObject::loadGuardSettings();
        CommMonitorLoggerObject::guardFactory().setLinkEncrypted(true); // an in-process link
        AppFactoryFixture::SetUp();
        manager.registerFactory("tarrow", tarrow, 1);
        alias("tarrowInstance");
        ASSERT_TRUE(manager.createObject("tarrow", "tarrowInstance"));
        events.waitFor("tarrow up"); // registered before the monitor asks for it
    }
    void TearDown() override
    {
        AppFactoryFixture::TearDown();
        CommMonitorLoggerObject::guardFactory().setLinkEncrypted(false);
    }

    FlagStatistics flags{table};
    TestObjectFactory<TarrowObject, LocalEvents> tarrow{events};
};

TEST_F(CommAppFactoryMonitorTest, TheStatisticsTimerSendsTheRoutingTablesItemsWithThePrefix)
{
    factory.setMonitor("tarrowInstance", "reporter");
    factory.setStatisticsPrefix("app.");
    factory.setReportFailureCounters(true);
    startFactory();
    events.waitFor("login stats");
    events.waitFor("hello Hello, server!");
    ASSERT_TRUE(clock.awaitWaiters(1));
    clock.advanceMs(10000);
    events.waitFor("record reporter|app.Number of SEH=0|app.Total number of Asserts=0|"
                   "app.Total number of Memory Failurs=0|app.count=-5|app.up=-1#|app.down=100A#");
}

TEST_F(CommAppFactoryMonitorTest, AnEmptyPrefixGivesTheBareNames)
{
    factory.setMonitor("tarrowInstance", "bare");
    startFactory();
    events.waitFor("hello Hello, server!");
    ASSERT_TRUE(clock.awaitWaiters(1));
    clock.advanceMs(10000);
    events.waitFor("record bare|count=-5|up=-1#|down=100A#");
}
} // namespace

namespace
{
TEST_F(CommAppFactoryMonitorTest, AMonitorWithoutCredentialsLeavesTheFactoryRunning)
{
    ASSERT_TRUE(sysinfo::writePreferenceValue("user", std::nullopt, "monitorlogger"));
    CommMonitorLoggerObject::loadGuardSettings();
    factory.setMonitor("tarrowInstance", "reporter");
    startFactory();
    EXPECT_TRUE(log.contains("_CommFactoryServerObject: monitor not started: "));
    EXPECT_TRUE(table.isServerObjectRegistered(factoryName));
}
} // namespace
