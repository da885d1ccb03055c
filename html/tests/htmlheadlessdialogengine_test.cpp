#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html/htmlheadlessdialogengine.h"
#include "html/tests/htmltestutil.h"

namespace
{
// A dialog that describes itself as a message box and records what reaches it.
class RecordingDialog : public HtmlDialog
{
public:
    explicit RecordingDialog(int32_t id_) : HtmlDialog(nullSignal()), id(id_) {}

    void onElementEvent(int32_t event, const char* element) override
    {
        events.push_back(std::to_string(event) + ":" + (element ? element : ""));
        int32_t ticked = -1;
        if (event == 6 && itemMessage("dont-show", 2, &ticked))
            events.push_back("ticked:" + std::to_string(ticked));
    }
    void onSignal(int32_t signal, void*) override { events.push_back("signal:" + std::to_string(signal)); }
    void onMessage(HtmlSignalMessage* msg) override { events.push_back("message:" + std::to_string(msg->id)); }
    void onDialogSignal(HtmlDialog*, int32_t) override {}
    void onTimerSignal(HtmlTimer*) override {}
    void onMenuSignal(HtmlMenu*) override {}
    void summarize(HtmlDialogSummary& out) const override
    {
        out.dialogId = id;
        out.templateId.assign("MSGBOX");
        out.text.assign("TXTCLI_Hello");
        out.caption.assign("Caption");
        out.buttons.assign("1:TXTCLI_OK,0:TXTCLI_Cancel");
        out.icon = 48;
    }

    const int32_t id;
    std::vector<std::string> events;
};

std::unique_ptr<HtmlDialogCreateParam> shown()
{
    return std::make_unique<HtmlDialogCreateParam>();
}
}

TEST(HtmlHeadlessDialogEngine, ShowsBringsToFrontAndDestroysWithItsLogLines)
{
    htmltest::LogCapture log;
    HtmlHeadlessDialogEngine engine;
    EXPECT_EQ(HtmlHeadlessDialogEngine::current(), &engine);
    RecordingDialog dialog(4323);
    ASSERT_TRUE(engine.createWindow(&dialog, shown()));
    EXPECT_TRUE(log.has("Headless dialog 4323 (MSGBOX) shown: text 'TXTCLI_Hello', caption 'Caption', buttons "
                        "1:TXTCLI_OK,0:TXTCLI_Cancel, icon 48"));
    EXPECT_EQ(dialog.events, std::vector<std::string>{"0:"});
    EXPECT_EQ(dialog.getImpl()->visibleState(), 1);
    dialog.getImpl()->show(6);
    EXPECT_TRUE(log.has("Headless dialog 4323 (MSGBOX) to front"));
    EXPECT_EQ(dialog.getImpl()->visibleState(), 6);
    EXPECT_TRUE(engine.destroyDialog(&dialog));
    EXPECT_TRUE(log.has("Headless dialog 4323 (MSGBOX) destroyed"));
    EXPECT_EQ(dialog.getImpl(), nullptr);
    EXPECT_FALSE(engine.destroyDialog(&dialog));
}

TEST(HtmlHeadlessDialogEngine, HiddenWindowIsNotShownUntilAsked)
{
    htmltest::LogCapture log;
    HtmlHeadlessDialogEngine engine;
    RecordingDialog dialog(7);
    auto param = shown();
    param->showKind = 0;
    ASSERT_TRUE(engine.createWindow(&dialog, std::move(param)));
    EXPECT_EQ(log.count("shown:"), 0u);
    EXPECT_EQ(dialog.getImpl()->visibleState(), 0);
    dialog.getImpl()->show(1);
    EXPECT_EQ(log.count("shown:"), 1u);
    engine.destroyDialog(&dialog);
}

TEST(HtmlHeadlessDialogEngine, PressAnswersTheNewestWindowOfThatIdWithItsCheckBox)
{
    RecordingDialog older(5);
    RecordingDialog newer(5);
    HtmlHeadlessDialogEngine engine;
    engine.createWindow(&older, shown());
    engine.createWindow(&newer, shown());
    EXPECT_TRUE(engine.press(5, 256, true));
    EXPECT_EQ(newer.events, (std::vector<std::string>{"0:", "6:100", "ticked:1"}));
    EXPECT_EQ(older.events, std::vector<std::string>{"0:"});
    EXPECT_FALSE(engine.press(6, 1, false));
    EXPECT_EQ(engine.dialogs(), (std::vector<HtmlDialog*>{&older, &newer}));
}

TEST(HtmlHeadlessDialogEngine, SignalsArriveLaterInOrderAndNotAfterTheWindowIsGone)
{
    HtmlHeadlessDialogEngine engine;
    RecordingDialog dialog(9);
    engine.createWindow(&dialog, shown());
    dialog.postSignal(1, nullptr);
    HtmlSignalMessage* msg = new HtmlSignalMessage(42);
    dialog.postMessage(&msg);
    EXPECT_EQ(msg, nullptr);
    dialog.postSignal(2, nullptr);
    EXPECT_EQ(dialog.events.size(), 1u);
    htmltest::pumpMainLoop();
    EXPECT_EQ(dialog.events, (std::vector<std::string>{"0:", "signal:1", "message:42", "signal:2"}));

    dialog.postSignal(3, nullptr);
    HtmlSignalMessage* late = new HtmlSignalMessage(43);
    dialog.postMessage(&late);
    engine.destroyDialog(&dialog);
    htmltest::pumpMainLoop();
    EXPECT_EQ(dialog.events.size(), 4u);
}

TEST(HtmlHeadlessDialogEngine, EngineGoingAwayDestroysItsWindows)
{
    RecordingDialog dialog(11);
    {
        HtmlHeadlessDialogEngine engine;
        engine.createWindow(&dialog, shown());
    }
    EXPECT_EQ(dialog.getImpl(), nullptr);
    EXPECT_EQ(HtmlHeadlessDialogEngine::current(), nullptr);
}

TEST(HtmlHeadlessDialogEngine, TitleAndPlacementAreKeptByTheWindowOnly)
{
    RecordingDialog dialog(12);
    PString text("kept");
    dialog.getWindowState(text);
    dialog.setTitle("ignored");
    dialog.getTitle(text);
    EXPECT_STREQ(text.c_str(), "kept");
    HtmlHeadlessDialogEngine engine;
    engine.createWindow(&dialog, shown());
    dialog.setTitle("Lobby");
    dialog.setWindowState("00000010000000200000030000000400");
    PString title;
    dialog.getTitle(title);
    EXPECT_STREQ(title.c_str(), "Lobby");
    PString state("state:");
    dialog.getWindowState(state);
    EXPECT_STREQ(state.c_str(), "state:00000010000000200000030000000400");
    engine.destroyDialog(&dialog);
}

TEST(HtmlHeadlessDialogEngine, ElementValuesAnswerTheItemMessagesAndAUserFillsAndClicksThem)
{
    htmltest::LogCapture log;
    HtmlHeadlessDialogEngine engine;
    RecordingDialog dialog(4213);
    ASSERT_TRUE(engine.createWindow(&dialog, shown()));
    dialog.events.clear();

    // What the dialog sets it reads back; an element never set reads empty.
    PString text("stale");
    EXPECT_TRUE(dialog.itemMessage("address", 0, &text));
    EXPECT_STREQ(text.c_str(), "");
    EXPECT_TRUE(dialog.itemMessage("address", 1, const_cast<char*>("1 Road")));
    EXPECT_TRUE(dialog.itemMessage("address", 0, &text));
    EXPECT_STREQ(text.c_str(), "1 Road");
    EXPECT_TRUE(dialog.itemMessage("address", 1, nullptr));
    EXPECT_TRUE(dialog.itemMessage("address", 0, &text));
    EXPECT_STREQ(text.c_str(), "");
    int32_t state = 7;
    EXPECT_TRUE(dialog.itemMessage("send-to", 3, reinterpret_cast<void*>(intptr_t{-1})));
    EXPECT_TRUE(dialog.itemMessage("send-to", 2, &state));
    EXPECT_EQ(state, -1);
    // A select box: no option chosen reads empty; the dialog's choice reads back.
    EXPECT_TRUE(dialog.itemMessage("question", 4, &text));
    EXPECT_STREQ(text.c_str(), "");
    EXPECT_TRUE(dialog.itemMessage("question", 5, const_cast<char*>("12")));
    EXPECT_TRUE(dialog.itemMessage("question", 4, &text));
    EXPECT_STREQ(text.c_str(), "12");
    EXPECT_FALSE(dialog.itemMessage("question", 4, nullptr));
    EXPECT_FALSE(dialog.itemMessage("address", 7, nullptr));
    EXPECT_TRUE(dialog.events.empty());

    // A user types (change event 8), sets a check and clicks (event 6); the newest window of the id.
    EXPECT_TRUE(engine.setItemText(4213, "password", "s3cret-pw"));
    EXPECT_TRUE(engine.setItemCheck(4213, "send-to", 0));
    EXPECT_TRUE(engine.click(4213, "ok"));
    EXPECT_EQ(dialog.events, (std::vector<std::string>{"8:password", "6:ok", "ticked:0"}));
    // A user chooses an option of a select box (event 6).
    dialog.events.clear();
    EXPECT_TRUE(engine.selectItemOption(4213, "question", "3"));
    EXPECT_EQ(dialog.events.front(), "6:question");
    EXPECT_TRUE(dialog.itemMessage("question", 4, &text));
    EXPECT_STREQ(text.c_str(), "3");
    EXPECT_FALSE(engine.selectItemOption(9999, "question", "3"));
    EXPECT_TRUE(dialog.itemMessage("password", 0, &text));
    EXPECT_STREQ(text.c_str(), "s3cret-pw");
    EXPECT_FALSE(engine.setItemText(9999, "password", "x"));
    EXPECT_FALSE(engine.click(9999, "ok"));
    EXPECT_FALSE(engine.setItemCheck(9999, "send-to", 1));
    EXPECT_EQ(log.text().find("s3cret-pw"), std::string::npos);
    ASSERT_TRUE(engine.destroyDialog(&dialog));
}

TEST(HtmlHeadlessDialogEngine, EnabledMaskedAndFocusStatesAreKeptForTheNewestWindowOfAnId)
{
    HtmlHeadlessDialogEngine engine;
    RecordingDialog older(4107), newer(4107);
    ASSERT_TRUE(engine.createWindow(&older, shown()));
    ASSERT_TRUE(engine.createWindow(&newer, shown()));

    // Until the dialog says otherwise an element is enabled, shown in clear and without the focus.
    EXPECT_TRUE(engine.isItemEnabled(4107, "ok"));
    EXPECT_FALSE(engine.isItemMasked(4107, "passcode"));
    EXPECT_STREQ(engine.focusedItem(4107).c_str(), "");

    EXPECT_TRUE(newer.itemMessage("ok", 8, nullptr));
    EXPECT_TRUE(newer.itemMessage("passcode", 6, reinterpret_cast<void*>(intptr_t{1})));
    EXPECT_TRUE(newer.itemMessage("passcode", 9, nullptr));
    EXPECT_TRUE(older.itemMessage("cancel", 9, nullptr));
    EXPECT_FALSE(engine.isItemEnabled(4107, "ok"));
    EXPECT_TRUE(engine.isItemMasked(4107, "passcode"));
    EXPECT_STREQ(engine.focusedItem(4107).c_str(), "passcode");

    EXPECT_TRUE(newer.itemMessage("ok", 8, reinterpret_cast<void*>(intptr_t{1})));
    EXPECT_TRUE(newer.itemMessage("passcode", 6, nullptr));
    EXPECT_TRUE(engine.isItemEnabled(4107, "ok"));
    EXPECT_FALSE(engine.isItemMasked(4107, "passcode"));

    ASSERT_TRUE(engine.destroyDialog(&newer));
    EXPECT_STREQ(engine.focusedItem(4107).c_str(), "cancel");
    EXPECT_FALSE(engine.isItemEnabled(9999, "ok"));
    EXPECT_FALSE(engine.isItemEnabled(4107, nullptr));
    ASSERT_TRUE(engine.destroyDialog(&older));
}
