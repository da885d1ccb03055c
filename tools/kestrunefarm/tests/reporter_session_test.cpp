// The reporter connections against the farm's reporter object on a local thread: the reports
// each sends, in order, as the object records them, and what the client logs and leaves behind.
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/lobbymodule.h"
#include "gui/reporterconnection.h"
#include "gui/tests/localserverfixture.h"
#include "gui/wyxpoker_comm.h"
#include "rovazuz2a/commguardpwd.h"
#include "tools/kestrunefarm/reporterobject.h"
#include "tools/serverkit/serverpwdsidguard.h"

namespace
{
constexpr const char* user = "farm-user";
constexpr const char* password = "Wq4!farm pass";

class ReporterSessionTest : public LocalServerTest
{
protected:
    void SetUp() override
    {
        LocalServerTest::SetUp();
        ReporterScript script;
        script.recordFile = folder.path("record.txt");
        factory = std::make_unique<ReporterServerObjectFactory>(
            script, serverGuards, [this] { server.add("serving"); },
            [this](uint32_t msgId) { server.add("report " + std::to_string(msgId)); });
        startServer(ReporterServerObject::objectName, *factory);
        start();
        clientGuards.setAuth(user, password, "1234", nullptr);
        clientGuards.setLinkEncrypted(true);
        auto& uniform = static_cast<AppModule::CommClientUniformGuardFactory&>(module->getUniformGuardFactory());
        uniform.setActive(clientGuards);
        AppModule::getLobbyModule().setServer(LobbyServerKind::reporter, ReporterServerObject::objectName,
                                              ReporterServerObject::objectName);
        // The regulator has confirmed the player's status: the gate lets the reporter through.
        AppModule::getLobbyModule().getRegulatorConnection().onPlayerStatusConfirmed();
    }
    void TearDown() override
    {
        if (reporter().isRegistered())
            reporter().disconnect(false);
        reporterNull().disconnect();
        LocalServerTest::TearDown();
    }
    ReporterConnection& reporter() { return AppModule::getLobbyModule().getReporterConnection(); }
    ReporterNullConnection& reporterNull() { return AppModule::getLobbyModule().getReporterNullConnection(); }

    static CommMsgBody bodyOf(const char* text)
    {
        CommMsgBody body;
        body.composeString(text);
        return body;
    }
    // The record file's lines: "<number> <hex body>".
    std::vector<std::string> recorded()
    {
        std::ifstream record(folder.path("record.txt"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(record, line);)
            lines.push_back(line);
        return lines;
    }
    // Pumps until the connection has let go again, then waits until the object has the report.
    void pumpUntilReported(uint32_t lastReport, const std::function<bool()>& connectionGone)
    {
        EXPECT_TRUE(pumpUntil(connectionGone));
        server.waitFor("report " + std::to_string(lastReport));
    }

    ServerPasswordSidGuardFactory serverGuards{user, password};
    CommClientPlainTextPasswordSidGuardFactory clientGuards;
    std::unique_ptr<ReporterServerObjectFactory> factory;
};

// "a", "b" and "c" as zero-terminated strings.
const char* const hexA = "6100";
const char* const hexB = "6200";
const char* const hexC = "6300";
} // namespace

TEST_F(ReporterSessionTest, ThreeReportsInARowGoOutInOrderOverOneConnectionAndLeaveNoSession)
{
    module->confirmAuth(nullptr, 1, false);
    CommMsgBody first = bodyOf("a");
    CommMsgBody second = bodyOf("b");
    CommMsgBody third = bodyOf("c");
    module->postReporterMessage1112(first);
    module->postReporterMessage1114(second);
    reporter().postMessage(DialogParentReference(), 5000, third);
    EXPECT_EQ(first._size(), 0u);
    EXPECT_EQ(third._size(), 0u);
    pumpUntilReported(5000, [&] { return log.has("BumpkinConnection::disconnect"); });

    EXPECT_EQ(recorded(), (std::vector<std::string>{std::string("1112 ") + hexA, std::string("1114 ") + hexB,
                                                    std::string("5000 ") + hexC}));
    EXPECT_EQ(reporter().sessionCount(), 0u);
    EXPECT_EQ(log.count("BumpkinConnection::connected"), 1u);
    for (const char* line : {"<- MSG_1112", "<- MSG_1114", "<- MSG_5000"})
        EXPECT_TRUE(log.has(line)) << line;
}

namespace
{
struct ReportLineCase
{
    const char* name;
    bool needsNoLogIn;
    uint32_t number;
    const char* line;
};

class ReportLine : public ReporterSessionTest, public ::testing::WithParamInterface<ReportLineCase>
{
};
} // namespace

TEST_P(ReportLine, IsSentAndLoggedByItsNumber)
{
    const ReportLineCase& c = GetParam();
    CommMsgBody body = bodyOf("a");
    if (c.needsNoLogIn) {
        module->postReporterNullMessage(c.number, body);
        pumpUntilReported(c.number,
                          [&] { return reporterNull().sessionCount() == 0 && !reporterNull().isRegistered(); });
    } else {
        module->confirmAuth(nullptr, 1, false);
        reporter().postMessage(DialogParentReference(), c.number, body);
        pumpUntilReported(c.number, [&] { return log.has("BumpkinConnection::disconnect"); });
    }
    EXPECT_EQ(recorded(), std::vector<std::string>{std::to_string(c.number) + " " + hexA});
    EXPECT_TRUE(log.has(c.line)) << log.text();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportLine,
    ::testing::Values(
        ReportLineCase{"UnknownNumber", false, 5020,
                       "unknown ReporterConnection post message no reply, message 0x139c"},
        ReportLineCase{"UnknownNumberWithoutLogIn", true, 5020,
                       "unknown ReporterNullConnection post message no reply, message 0x139c"},
        ReportLineCase{"Known1113", false, 1113, "<- MSG_1113"},
        ReportLineCase{"Known5550WithoutLogIn", true, 5550, "<- MSG_5550"},
        ReportLineCase{"Known5016WithoutLogIn", true, 5016, "<- MSG_5016"}),
    [](const ::testing::TestParamInfo<ReportLineCase>& info) { return std::string(info.param.name); });

TEST_F(ReporterSessionTest, AReportPostedWhileLoggedOutIsDroppedWithTheQueue)
{
    CommMsgBody body = bodyOf("a");
    module->postReporterMessage1112(body);
    EXPECT_EQ(reporter().sessionCount(), 0u);
    EXPECT_FALSE(reporter().isRegistered());
    EXPECT_FALSE(log.has("BumpkinConnection::connect"));
    EXPECT_FALSE(log.has("<- MSG_1112"));
}

TEST_F(ReporterSessionTest, TheReportersLogInLeavesTheApplicationsLogInStateUnchanged)
{
    // Logged in through the one-time password: a confirmation would turn the state into 1.
    module->confirmAuth(nullptr, 2, false);
    CommMsgBody body = bodyOf("a");
    module->postReporterMessage1114(body);
    pumpUntilReported(1114, [&] { return log.has("BumpkinConnection::disconnect"); });
    EXPECT_EQ(module->getAuthLevel(), 2);
    EXPECT_EQ(log.count("confirmAuth"), 1u) << log.text();
}

TEST_F(ReporterSessionTest, AClosedReporterConnectionDropsItsReportsAndShowsNothing)
{
    module->confirmAuth(nullptr, 1, false);
    clientGuards.setAuth(user, "not the password", "1234", nullptr);
    const size_t dialogsBefore = openDialogs();
    CommMsgBody first = bodyOf("a");
    CommMsgBody second = bodyOf("b");
    module->postReporterMessage1112(first);
    module->postReporterMessage1114(second);
    EXPECT_TRUE(pumpUntil([&] { return log.count("BumpkinConnection::closedOrDisconnected 8") > 0; }));
    htmltest::pumpMainLoop();
    EXPECT_EQ(reporter().sessionCount(), 0u);
    EXPECT_FALSE(reporter().isActive());
    EXPECT_FALSE(reporter().isRegistered());
    EXPECT_EQ(openDialogs(), dialogsBefore);
    EXPECT_EQ(server.count("report 1112"), 0);
}
