// The reporter connections over TLS against the farm in a child process, logged in through the
// prompt: the reports the farm's reporter records, in order, and what stays of the log-in.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/lobbymodule.h"
#include "gui/serverdirectorysettings.h"
#include "gui/wyxpoker.h"
#include "tools/kestrunefarm/reporterobject.h"
#include "tools/kestrunefarm/tests/farmloginfixture.h"

namespace
{
class ReporterEndToEndTest : public FarmLogInFixture
{
protected:
    // The farm with its reporter recording, and the install naming it as the reporter.
    void startFarmWithReporter()
    {
        reportFile = folder.path("reporter.record");
        ServerDirectorySettings::set("reporteraddress", regulatorAddress);
        ServerDirectorySettings::set("reporterobject", ReporterServerObject::objectName);
        startFarm("", std::string("[") + ReporterScript::sectionName + "]\nrecord=" + reportFile + "\n");
    }
    std::vector<std::string> reports() const
    {
        std::ifstream in(reportFile);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    static CommMsgBody bodyOf(const char* text)
    {
        CommMsgBody body;
        body.composeString(text);
        return body;
    }

    std::string reportFile;
};
} // namespace

TEST_F(ReporterEndToEndTest, ReportsReachTheFarmInOrderAndLeaveTheLogInStateAsItWas)
{
    startFarmWithReporter();
    logIn();
    const int32_t logInState = module->getAuthLevel();
    ASSERT_GT(logInState, 0);
    ReporterConnection& reporter = AppModule::getLobbyModule().getReporterConnection();

    CommMsgBody first = bodyOf("a");
    CommMsgBody second = bodyOf("b");
    CommMsgBody third = bodyOf("c");
    module->postReporterMessage1112(first);
    module->postReporterMessage1114(second);
    reporter.postMessage(DialogParentReference(), 5020, third);
    ASSERT_TRUE(waitUntil([&] { return reports().size() == 3; })) << log->text() << farm->log();
    EXPECT_EQ(reports(), (std::vector<std::string>{"1112 6100", "1114 6200", "5020 6300"}));
    EXPECT_TRUE(waitFor("BumpkinConnection::disconnect"));
    EXPECT_EQ(reporter.sessionCount(), 0u);
    EXPECT_EQ(log->count("BumpkinConnection::connected"), 1u);
    EXPECT_EQ(log->count("unknown ReporterConnection post message no reply, message 0x139c"), 1u);
    EXPECT_EQ(module->getAuthLevel(), logInState);

    // Without a log-in, the unauthenticated reporter under the null guard.
    CommMsgBody fourth = bodyOf("d");
    module->postReporterNullMessage(5550, fourth);
    ASSERT_TRUE(waitUntil([&] { return reports().size() == 4; })) << log->text() << farm->log();
    EXPECT_EQ(reports().back(), "5550 6400");
    EXPECT_NE(farm->log().find("Reporter: CLI.bumpkin_null report 5550"), std::string::npos) << farm->log();
}
