// The lobby's global-publication subscribers against the farm over TLS: the farm in a child process
// publishes what its settings file says and follows that file while it runs; the module started in
// this process subscribes through its lobby module.
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/appfeaturevisibility.h"
#include "gui/broadcaster.h"
#include "gui/lobbymodule.h"
#include "gui/systemhealth.h"
#include "gui/tests/startfixture.h"
#include "gui/useraccount.h"
#include "gui/wyxpoker.h"
#include "html/htmlheadlessdialogengine.h"
#include "html/tests/htmltestutil.h"
#include "platform/core/runloop.h"
#include "tools/kestrunefarm/tests/farmchild.h"

namespace
{
constexpr auto waitLimit = std::chrono::seconds(30);

class GlobalPublicationEndToEndTest : public AppStartFixture, public Observer
{
protected:
    void SetUp() override
    {
        AppStartFixture::SetUp();
        if (HasFatalFailure())
            return;
        tls = std::make_unique<FarmTls>(folder.path("farmcerts"));
    }
    void TearDown() override
    {
        detach();
        currentUserAccount.country = "";
        AppStartFixture::TearDown();
    }

    // The farm's settings file: the server section, then the publication sections given.
    void writeFarmSettings(const std::string& publications)
    {
        const std::string temporary = folder.path("farm.ini.new");
        tls->saveSettings(temporary, "gp-user", "gp secret");
        const std::string text = htmltest::readFile(temporary) + "\n" + publications;
        htmltest::writeFile(temporary, text);
        // Renamed into place: the running farm never reads half a file.
        ASSERT_EQ(std::rename(temporary.c_str(), folder.path("farm.ini").c_str()), 0);
    }
    void startFarmAndClient(const std::string& publications)
    {
        writeFarmSettings(publications);
        farm = std::make_unique<FarmChild>(folder.path("farm.ini"), folder.path("farm.log"));
        ASSERT_GT(farm->port(), 0) << farm->log();
        install(FarmTls::clientAppIni(farm->port(), "[Connect]\nhost=127.0.0.1\nport=" + std::to_string(farm->port()) +
                                                        "\n"));
        tls->trustIn(resources());
        ASSERT_EQ(start(), 1) << errorText;
    }
    // Runs the main loop until the condition holds; false after the limit.
    bool waitFor(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + waitLimit;
        while (!condition() && std::chrono::steady_clock::now() < end)
            platform::mainRunLoop().runInMode(platform::defaultRunLoopMode, 0.1, true);
        return condition();
    }
    LobbyModule& lobby() { return AppModule::getLobbyModule(); }

    void onFeatureListUpdated(uint64_t a, uint64_t b) override { featureMasks.push_back({a, b}); }
    void onFeatureVisibilityChanged(const AppFeatureVisibility* previous) override
    {
        if (previous)
            ++rulesStored;
    }

    std::unique_ptr<FarmTls> tls;
    std::unique_ptr<FarmChild> farm;
    std::vector<std::pair<uint64_t, uint64_t>> featureMasks;
    int rulesStored = 0;
};

TEST_F(GlobalPublicationEndToEndTest, TheLobbysSubscribersSynchroniseAndFollowTheFarm)
{
    startFarmAndClient("");
    GlobalPublisherData& data = lobby().getGlobalPublisherData();
    ASSERT_TRUE(waitFor([&] { return data.isSynchronized(); })) << farm->log();
    EXPECT_STREQ(data.getVersion().c_str(), "1.76");
    EXPECT_EQ(data.getDataMiningHigh(), 5u);
    EXPECT_EQ(data.getDataMiningLow(), 7u);
    ASSERT_FALSE(featureMasks.empty());
    EXPECT_EQ(featureMasks.back(), (std::pair<uint64_t, uint64_t>{0xF, 0x1})) << "the device entry's mask";
    EXPECT_EQ(rulesStored, 1);
    EXPECT_EQ(AppFeatureVisibility::instance().getUserRules().evaluate("Pupil", -5), 0);
    const std::string firstStore = htmltest::readFile(AppFeatureVisibility::storePath().c_str());
    EXPECT_FALSE(firstStore.empty());

    // A rule change on the farm reaches the observers and "app.store".
    writeFarmSettings("[globalpublisher.rules]\nPupil=class: 'user'\n");
    ASSERT_TRUE(waitFor([&] { return rulesStored == 2; })) << farm->log();
    EXPECT_EQ(AppFeatureVisibility::instance().getUserRules().evaluate("Pupil", -5), 1);
    EXPECT_NE(htmltest::readFile(AppFeatureVisibility::storePath().c_str()), firstStore);

    // The country exception (be, nl: on 0x100, off 0x1) follows the user's country.
    currentUserAccount.country = "nl";
    data.refreshFeatureList();
    EXPECT_EQ(featureMasks.back(), (std::pair<uint64_t, uint64_t>{0x10E, 0x1}));
    EXPECT_EQ(farm->end(), 0);
}

TEST_F(GlobalPublicationEndToEndTest, ANewerServerProtocolShowsTheBoxThatEndsTheProcess)
{
    startFarmAndClient("[globalpublisher]\nversion=1.77\n");
    ASSERT_TRUE(waitFor([&] { return module->findDialogById(AppModule::blockingMsgBoxDialogId) != nullptr; }))
        << farm->log();
    EXPECT_FALSE(lobby().getGlobalPublisherData().isSynchronized());
    EXPECT_TRUE(log->has("LOBBY_VERSION_COMPATIBLE 1.77 - 1.76"));
    testing::FLAGS_gtest_death_test_style = "fast";
    EXPECT_EXIT(
        {
            HtmlHeadlessDialogEngine::current()->press(AppModule::blockingMsgBoxDialogId, 1, false);
            htmltest::pumpMainLoop();
        },
        testing::ExitedWithCode(63), "");
}

TEST_F(GlobalPublicationEndToEndTest, TheConnectionStateDialogStartsTheSystemHealthSubscriber)
{
    startFarmAndClient("[systemhealth]\nnotice=7\ntext=Planned restart\n");
    std::unique_ptr<Dialog> second = std::make_unique<ConnStateDialog>(&lobby().getSignal(), 4101);
    ASSERT_NE(AppModuleFacade::openTopMostDialog(second, 1, 0, 0), nullptr);
    SystemHealthSubscriber* subscriber = SystemHealthSubscriber::current();
    ASSERT_NE(subscriber, nullptr);
    std::unique_ptr<Dialog> third = std::make_unique<ConnStateDialog>(&lobby().getSignal(), 4101);
    ASSERT_NE(AppModuleFacade::openTopMostDialog(third, 1, 0, 0), nullptr);
    EXPECT_EQ(SystemHealthSubscriber::current(), subscriber) << "no second subscriber";
    ASSERT_TRUE(waitFor([&] { return module->findDialogById(SystemHealthSubscriber::dialogIdValue) != nullptr; }))
        << farm->log();
    EXPECT_TRUE(log->has("SystemHealth 7"));
    EXPECT_STREQ(subscriber->getNoticeText().c_str(), "Planned restart");
    EXPECT_EQ(farm->end(), 0);
}
} // namespace
