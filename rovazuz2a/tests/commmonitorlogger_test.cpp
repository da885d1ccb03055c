#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sysinfo/preferencestore.h"
#include "rovazuz2a/commguardpwd.h"
#include "rovazuz2a/commmonitorlogger.h"
#include "rovazuz2a/tests/commcliconntest.h"
#include "rovazuz2a/tests/commrequesttest.h"

namespace
{
// The local time zone for one test.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char* tz)
    {
        if (const char* old = getenv("TZ"))
            saved = old, hadTz = true;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (hadTz)
            setenv("TZ", saved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string saved;
    bool hadTz = false;
};

class TestLogger : public CommMonitorLoggerObject
{
public:
    void onServiceNotice() override { events.push_back("notice"); }
    void onServiceHello() override { events.push_back("hello"); }
    std::vector<std::string> events;
};

class CommMonitorLoggerTest : public CliConnPoolFixture
{
protected:
    void SetUp() override
    {
        guardName = "PPWD";
        ASSERT_TRUE(sysinfo::writePreferenceValue("user", std::string("monitor"), "monitorlogger"));
        ASSERT_TRUE(sysinfo::writePreferenceValue("password", std::string("secret"), "monitorlogger"));
        CommMonitorLoggerObject::loadGuardSettings();
        CommMonitorLoggerObject::guardFactory().setLinkEncrypted(true); // the test's link never leaves the process
    }
    void TearDown() override { CommMonitorLoggerObject::guardFactory().setLinkEncrypted(false); }

    // Starts the logger and runs its connection through the exchange; the hello is taken.
    void start(bool answerHello = false)
    {
        physicalConnect();
        logger.init(pool, "monitor.farm", "reporter", answerHello);
        _CommMsg request = inter.take();
        CommMsgParser parser(request.body);
        const ConnectRequestHead head = parseConnectRequestHead(parser);
        EXPECT_EQ(head.server, "monitor.farm");
        EXPECT_EQ(head.object, "tarrowInstance");
        EXPECT_EQ(head.type, "tarrowSndConnection");
        EXPECT_EQ(head.guards, (std::vector<std::string>{"PPWD"}));
        grant(*logger.connection());
        guardGranted(*logger.connection());
        expectHello();
    }
    void expectHello()
    {
        CommMsgBody user;
        EXPECT_EQ(parsePostedUserMsg(inter.take(), user), 1u);
        const char* text;
        CommMsgParser parser(user);
        parser.parseString(text);
        EXPECT_STREQ(text, "Hello, server!");
        EXPECT_TRUE(parser.parseEnded());
    }
    void fromService(uint32_t msgId, const CommMsgBody& body)
    {
        EXPECT_TRUE(feed(serverUserMsg(*logger.connection(), serverPeer, msgId, body)));
    }
    // The body of the next user message posted, checked to carry msgId.
    CommMsgBody expectPosted(uint32_t msgId)
    {
        CommMsgBody user;
        EXPECT_EQ(parsePostedUserMsg(inter.take(), user), msgId);
        return user;
    }
    static std::vector<uint8_t> bytes(const CommMsgBody& body)
    {
        return std::vector<uint8_t>(body._readPtr(), body._readPtr() + body._size());
    }

    TestLogger logger;
};

TEST_F(CommMonitorLoggerTest, EveryConnectSendsTheHello)
{
    start();
    EXPECT_FALSE(feed(serverMsg(_COMM_MSGTYPE_PHYSICAL_DISCONNECT, {})));
    EXPECT_TRUE(log.has("connection closed: 17 ''"));
    inter.posted.clear();
    physicalConnect();
    inter.take(); // the connect request again
    grant(*logger.connection());
    guardGranted(*logger.connection());
    expectHello();
}

TEST_F(CommMonitorLoggerTest, ARecordCarriesTheNameItsItemsAndTheEndItem)
{
    start();
    CommMsgBody record;
    logger.addRecordItem(record, "key1", "value1");
    logger.addRecordItem(record, "key2", "value2");
    logger.sendRecord(record);
    CommMsgBody expected;
    expected.composeString("reporter")
        .composeUINT32(1).composeString("key1").composeString("value1")
        .composeUINT32(1).composeString("key2").composeString("value2")
        .composeUINT32(0).composeString("").composeString("");
    EXPECT_EQ(bytes(expectPosted(0x4901)), bytes(expected));
}

TEST_F(CommMonitorLoggerTest, ATimeRequestIsAnsweredWithTheLocalTime)
{
    ScopedTimeZone tz("UTC0");
    clock.setWallTime(1709647629); // 5 March 2024, 14:07:09, a Tuesday
    start();
    fromService(0x4915, CommMsgBody());
    CommMsgBody expected;
    expected.composeUINT32(0).composeString("").composeString("reporter").composeUINT16(2024);
    for (uint8_t b : {3, 5, 14, 7, 9, 2})
        expected.composeBYTE(b);
    EXPECT_EQ(bytes(expectPosted(0x4916)), bytes(expected));
}

TEST_F(CommMonitorLoggerTest, NoticesLogTheirTextWhenTheyCarryOneAndReachTheHandler)
{
    start();
    CommMsgBody quiet;
    quiet.composeUINT32(0);
    const std::string before = log.text();
    fromService(0x4902, quiet);
    EXPECT_EQ(log.text(), before);
    CommMsgBody loud;
    loud.composeUINT32(1).composeString("maintenance at noon");
    fromService(0x4902, loud);
    EXPECT_TRUE(log.has("Tarrow: maintenance at noon"));
    fromService(0x490C, CommMsgBody());
    EXPECT_EQ(logger.events, (std::vector<std::string>{"notice", "notice", "notice"}));
}

TEST_F(CommMonitorLoggerTest, IgnoredAndUnknownMessages)
{
    start();
    fromService(0x4917, CommMsgBody());
    fromService(0x492A, CommMsgBody());
    EXPECT_FALSE(log.contains("Tarrow: Unknown message"));
    fromService(0x4903, CommMsgBody());
    fromService(0x5000, CommMsgBody());
    EXPECT_TRUE(log.has("Tarrow: Unknown message #0x4903"));
    EXPECT_TRUE(log.has("Tarrow: Unknown message #0x5000"));
    EXPECT_TRUE(inter.posted.empty());
    EXPECT_TRUE(logger.events.empty());
}

TEST_F(CommMonitorLoggerTest, TheServiceHelloIsAnsweredOnlyWhenAsked)
{
    CommMsgBody hello;
    hello.composeString("hi");
    start(true);
    fromService(2, hello);
    CommMsgBody answer = expectPosted(0x4929);
    const char* name;
    CommMsgParser(answer).parseString(name);
    EXPECT_STREQ(name, "reporter");
    EXPECT_EQ(logger.events, (std::vector<std::string>{"hello"}));
}

TEST_F(CommMonitorLoggerTest, TheServiceHelloIsNotAnsweredByDefault)
{
    CommMsgBody hello;
    hello.composeString("hi");
    start(false);
    fromService(2, hello);
    EXPECT_TRUE(inter.posted.empty());
    EXPECT_EQ(logger.events, (std::vector<std::string>{"hello"}));
}

TEST_F(CommMonitorLoggerTest, ThePasswordIsNeverLogged)
{
    start();
    EXPECT_FALSE(log.contains("secret"));
}
} // namespace
