#include <memory>
#include <string>
#include <vector>

#include "gui/broadcaster.h"
#include "gui/dialog.h"
#include "gui/table.h"
#include "gui/tests/appmoduletestutil.h"
#include "platform/core/mainrunloop.h"
#include "platform/core/tests/manualclock.h"

namespace
{
// A dialog of a chosen id, window kind and re-creation kind that counts how often its window was
// built.
class KindDialog : public SimpleDialog
{
public:
    KindDialog(int32_t dialogId, int32_t kind_, int32_t recreation_ = 0)
        : SimpleDialog(nullptr, "KIND", dialogId), kind(kind_), recreation(recreation_)
    {
    }
    int32_t getWindowKind() const override { return kind; }
    int32_t getRecreationKind() const override { return recreation; }
    void summarize(HtmlDialogSummary& out) const override
    {
        ++builds;
        SimpleDialog::summarize(out);
    }
    mutable int builds = 0;

private:
    const int32_t kind;
    const int32_t recreation;
};

class RecreationObserver : public Observer
{
public:
    void onLobbyModuleRecreated() override { ++recreated; }
    int recreated = 0;
};

class ModuleSignalTest : public AppModuleTest
{
protected:
    void SetUp() override
    {
        platform::setMainClock(&clock);
        AppModuleTest::SetUp();
        start();
    }
    void TearDown() override
    {
        AppModuleTest::TearDown();
        platform::setMainClock(nullptr);
    }

    HtmlSignalInterface& signal() { return *module->getModuleSignal(); }
    void post(int32_t id, void* data = nullptr)
    {
        signal().postSignal(id, data);
        htmltest::pumpMainLoop();
    }
    void answer(Dialog* dialog, int32_t code)
    {
        signal().postDialogSignal(dialog, code);
        htmltest::pumpMainLoop();
    }
    // A dialog without a parent window.
    KindDialog* openTopMost(int32_t dialogId, int32_t kind = 1, int32_t recreation = 0)
    {
        auto* dialog = new KindDialog(dialogId, kind, recreation);
        EXPECT_TRUE(module->openTopMostDialog(dialog, 1, 0, 0));
        return dialog;
    }
    KindDialog* openOver(const DialogParentReference& parent, int32_t dialogId, int32_t recreation = 0)
    {
        auto* dialog = new KindDialog(dialogId, 1, recreation);
        EXPECT_TRUE(module->openDialog(dialog, parent, 1, 0, nullptr, 1, HtmlDialogCreateParam::defaultPlacement));
        return dialog;
    }
    bool alive(const Dialog* dialog) { return module->isDialogAlive(dialog); }
    Dialog* lobbyFrame() { return module->findDialogById(LobbyFrame::dialogIdValue); }

    platform::ManualClock clock;
};

class RecordingCountdownListener : public AppModule::CountdownListener
{
public:
    void onCountdown(uint32_t id, int32_t kind, uint32_t value) override
    {
        fired.push_back({id, static_cast<uint32_t>(kind), value});
    }
    std::vector<std::vector<uint32_t>> fired;
};
}

TEST_F(ModuleSignalTest, MessageZeroDestroysADialogThatStillLives)
{
    KindDialog* dialog = openTopMost(4200);
    post(AppModule::moduleMessageDestroyDialog, dialog);
    EXPECT_FALSE(alive(dialog));
    post(AppModule::moduleMessageDestroyDialog, dialog); // gone already: nothing
}

TEST_F(ModuleSignalTest, ClearedLogInDropsOnlyParentlessDialogsFrom4101)
{
    KindDialog* below = openTopMost(4100);
    KindDialog* first = openTopMost(AppModule::firstAuthDialogId);
    KindDialog* overLobby = openOver(DialogParentReference(), 4300);
    HtmlSignalMessage* msg = new HtmlSignalMessage(AppModule::moduleMessageCloseAuthDialogs); // as clearAuth posts it
    signal().postMessage(&msg);
    htmltest::pumpMainLoop();
    EXPECT_TRUE(alive(below));
    EXPECT_FALSE(alive(first));
    EXPECT_TRUE(alive(overLobby));
}

TEST_F(ModuleSignalTest, CloseAllKeepsTheLobbyTheFatalBoxAndFramesOfOtherKinds)
{
    TableAddress address;
    address.serverObject = "table.1";
    ASSERT_NE(module->createTable(address, 0, ObjectCreateReason{}, 1, 1, 2, tableTypeOrdinary, false), nullptr);
    KindDialog* ordinary = openTopMost(4200);
    KindDialog* tournFrame = openTopMost(4099, 2);
    module->showBlockingMsgBox("TXTCLI_A_communication_problem_has_be_ELL_1", "TXTCLI_Connectivity_Error", 16);
    post(AppModule::moduleMessageCloseAll);
    EXPECT_EQ(module->findTable(1, tableTypeOrdinary), nullptr);
    EXPECT_FALSE(alive(ordinary));
    EXPECT_TRUE(alive(tournFrame));
    EXPECT_NE(lobbyFrame(), nullptr);
    EXPECT_NE(module->findDialogById(AppModule::blockingMsgBoxDialogId), nullptr);
    EXPECT_TRUE(log.has("Closing all tables"));
}

TEST_F(ModuleSignalTest, TargetedNewsNeedsTheLobbyThatMessageOneDeletes)
{
    post(AppModule::moduleMessageTargetedNews);
    EXPECT_TRUE(log.has("the lobby's targeted news not available"));
    post(AppModule::moduleMessageDeleteLobby);
    EXPECT_THROW(AppModule::getLobbyModule(), PAssert);
    post(AppModule::moduleMessageTargetedNews);
    EXPECT_EQ(log.count("gui/WyxPoker.cpp"), 1u) << log.text();
}

TEST_F(ModuleSignalTest, LobbyFrameAnswersRebuildTheWindowOrTheModule)
{
    RecreationObserver observer;
    LobbyModule* lobby = &AppModule::getLobbyModule();
    KindDialog* tournFrame = openTopMost(4099, 2);
    KindDialog* overTourn = openOver(tournFrame->getParentReference(), 4400);
    KindDialog* parentless = openTopMost(4200);

    answer(lobbyFrame(), 259); // the time zone without the flag, then only the window
    EXPECT_TRUE(log.has("the lobby's time-zone switch not available"));
    EXPECT_FALSE(alive(overTourn));
    EXPECT_FALSE(alive(parentless));
    EXPECT_TRUE(alive(tournFrame));
    EXPECT_EQ(&AppModule::getLobbyModule(), lobby);
    EXPECT_EQ(observer.recreated, 0);

    answer(lobbyFrame(), 257);
    EXPECT_TRUE(log.has("the lobby's language switch not available"));
    EXPECT_EQ(observer.recreated, 1);
    EXPECT_NE(lobbyFrame(), nullptr);

    answer(lobbyFrame(), 300); // not an answer of the lobby frame
    EXPECT_NE(lobbyFrame(), nullptr);
}

TEST_F(ModuleSignalTest, ExitAnswerClosesAndAsksThePlatformToQuit)
{
    int quits = 0;
    module->setPlatformQuit([&] { ++quits; });
    answer(lobbyFrame(), 1);
    EXPECT_THROW(AppModule::getLobbyModule(), PAssert);
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(log.has("_close()"));
}

TEST_F(ModuleSignalTest, ARefusedLobbyWindowEndsTheProcess)
{
    testing::FLAGS_gtest_death_test_style = "fast";
    // In the child the lobby window's native part goes first, so that it cannot be rebuilt.
    const auto refused = [this](int32_t code) {
        engine().destroyDialog(lobbyFrame());
        answer(lobbyFrame(), code);
    };
    EXPECT_EXIT(refused(258), testing::ExitedWithCode(67), "");
    EXPECT_TRUE(log.has("failed to recreate lobby frame"));
    EXPECT_EXIT(refused(256), testing::ExitedWithCode(59), "");
    EXPECT_TRUE(log.has("failed to recreate lobby module"));
}

TEST_F(ModuleSignalTest, OtherAnswersGoToTheLobbyOrAreDroppedWithoutIt)
{
    KindDialog* box = openTopMost(4500);
    answer(box, 1); // the lobby does not take it: the box goes
    EXPECT_FALSE(alive(box));
    // An answer that arrives after its dialog went counts as handled.
    KindDialog* gone = openTopMost(4501);
    signal().postDialogSignal(gone, 1);
    Dialog* dead = gone;
    ASSERT_TRUE(AppModuleFacade::destroyDialogIfAlive(dead));
    delete gone;
    htmltest::pumpMainLoop();
}

TEST_F(ModuleSignalTest, CountdownTimerTicksEverySecondUntilNothingCounts)
{
    RecordingCountdownListener listener;
    module->addCountdownListener(&listener);
    module->setCountdown(9, 2, 5);
    clock.advanceMs(1000);
    htmltest::pumpMainLoop();
    EXPECT_TRUE(listener.fired.empty());
    clock.advanceMs(1000);
    htmltest::pumpMainLoop();
    EXPECT_EQ(listener.fired, (std::vector<std::vector<uint32_t>>{{9, 2, 5}}));
    module->setCountdown(4, 1, 0); // no value: it waits at 1 and keeps the timer
    for (int i = 0; i < 3; ++i) {
        clock.advanceMs(1000);
        htmltest::pumpMainLoop();
    }
    module->setCountdown(4, 1, 8);
    clock.advanceMs(1000);
    htmltest::pumpMainLoop();
    EXPECT_EQ(listener.fired.size(), 2u);
    EXPECT_EQ(listener.fired.back(), (std::vector<uint32_t>{4, 2, 8}));
    module->removeCountdownListener(&listener);
}

TEST_F(ModuleSignalTest, ARecreatedLobbyRebuildsOrReopensTheDialogsThatAskForIt)
{
    KindDialog* inPlace = openTopMost(4600, 1, AppModule::recreateInPlace);
    KindDialog* overInPlace = openOver(inPlace->getParentReference(), 4601);
    KindDialog* reopened = openOver(DialogParentReference(), 4700, AppModule::recreateOverTopMost);
    KindDialog* overReopened = openOver(reopened->getParentReference(), 4701);
    KindDialog* left = openOver(DialogParentReference(), 4800);
    const int builds = inPlace->builds;

    module->restoreDialogsAfterLobbyRecreation();
    EXPECT_TRUE(alive(inPlace));
    EXPECT_EQ(inPlace->builds, builds + 1);
    EXPECT_FALSE(alive(overInPlace));
    EXPECT_TRUE(alive(reopened));
    EXPECT_FALSE(module->getDialogParent(reopened).isAlive()) << "open again over a top-most parent";
    EXPECT_FALSE(alive(overReopened));
    EXPECT_TRUE(alive(left));
    EXPECT_TRUE(module->getDialogParent(left).isAlive());
}
