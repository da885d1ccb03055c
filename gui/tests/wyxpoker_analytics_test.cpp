#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/analyticssettings.h"
#include "gui/googleanalyticsconnection.h"
#include "gui/tests/analyticsrecorder.h"
#include "gui/tests/startfixture.h"
#include "platform/core/mainrunloop.h"
#include "platform/core/runloop.h"

// The program's start over a fixture install with the recorder named as the analytics endpoint.
class AnalyticsStartTest : public AppStartFixture
{
protected:
    void SetUp() override
    {
        AppStartFixture::SetUp();
        ASSERT_TRUE(AnalyticsSettings::set("endpoint", recorder.endpoint().c_str()));
    }
    void TearDown() override
    {
        AppStartFixture::TearDown();
        AnalyticsSettings::reset();
    }

    // Runs the main loop until the connection is idle with nothing queued.
    bool runUntilSent()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            GoogleAnalyticsConnection* c = module->getAnalyticsConnection();
            if (!c || (!c->isBusy() && c->queuedViews() == 0 && c->queuedEvents() == 0))
                return true;
            platform::mainRunLoop().runInMode(platform::defaultRunLoopMode, 0.05, true);
        }
        return false;
    }

    AnalyticsRecorder recorder;
};

TEST_F(AnalyticsStartTest, AFreshInstallationReportsItselfToTrackingIdsOneAndTwoAndShutdownEndsTheConnection)
{
    install();
    ASSERT_EQ(start(), 1) << errorText;
    ASSERT_NE(module->getAnalyticsConnection(), nullptr);
    ASSERT_TRUE(runUntilSent());
    const std::vector<RecordedHit> hits = recorder.takeHits(2);
    ASSERT_EQ(hits.size(), 2u);
    const char* tids[] = {"UA%2D1000000%2D1", "UA%2D1000000%2D2"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(hits[i].body.rfind(std::string("v=1&tid=") + tids[i] + "&cid=", 0), 0u) << hits[i].body;
        EXPECT_NE(hits[i].body.find("&t=screenview&cd=kr7%252Dinstalled&cd14=&cd20=&cd33=desktopClient&"),
                  std::string::npos)
            << hits[i].body;
        EXPECT_TRUE(hits[i].answered);
    }
    EXPECT_TRUE(recorder.nothingMore());
    EXPECT_FALSE(log->has("Landing Screen - continue"));

    EXPECT_EQ(module->shutdown(), 0);
    EXPECT_EQ(module->getAnalyticsConnection(), nullptr);
}
