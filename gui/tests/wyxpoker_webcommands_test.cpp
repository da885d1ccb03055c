#include <memory>
#include <string>
#include <vector>

#include "casino/atf/i18npstring.h"
#include "gui/i18n/i18n_enc.h"
#include "gui/i18n/ustring.h"
#include "gui/tests/lobbyrecordingfixture.h"
#include "gui/tests/startfixture.h"
#include "plib/perror.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commsslbase64.h"

namespace
{
class WebCommandTest : public LobbyRecordingTest
{
protected:
    void SetUp() override
    {
        LobbyRecordingTest::SetUp();
        AppModule::realMoneyFormCompleted = false;
    }

    // A dialog of that id opened over the lobby; the registry owns it.
    Dialog* openDialog(int32_t dialogId)
    {
        auto* dialog = new SimpleDialog(&module->getLobbyModule(), "FORM", dialogId);
        EXPECT_TRUE(openOverLobby(dialog));
        return dialog;
    }
    bool cashierMissing() const { return log.has("the cashier connection not available"); }
};

struct CommandCase
{
    const char* name;
    const char* text;
    std::vector<std::string> lobbySignals;
    bool usesCashier;
};

class WebCommandCases : public WebCommandTest, public testing::WithParamInterface<CommandCase>
{
};

TEST_P(WebCommandCases, AnswersOneAndTellsTheLobbyAndTheCashier)
{
    const CommandCase& row = GetParam();
    EXPECT_EQ(module->processClickToLaunch(row.text, 0), 1);
    EXPECT_EQ(lobbyEngine->posted, row.lobbySignals);
    EXPECT_EQ(cashierMissing(), row.usesCashier);
}

const std::string formClosed = "( LobbyModule ) Signal: 45";

INSTANTIATE_TEST_SUITE_P(
    Commands, WebCommandCases,
    testing::Values(CommandCase{"AwardStatus", "award-status", {}, true},
                    CommandCase{"AwardStatusUnderscore", "award_status", {}, true},
                    CommandCase{"AwardStatusOneWord", "awardstatus", {}, true},
                    CommandCase{"VipStore", "vip-store", {}, true}, CommandCase{"VipStoreOneWord", "vipstore", {}, true},
                    CommandCase{"CloseRealMoneyForm", "close-rmf", {formClosed}, true},
                    CommandCase{"DepositAfterRealMoneyForm", "deposit-after-rmf", {formClosed}, true},
                    CommandCase{"ExitClient", "exit-client", {"( LobbyModule ) Signal: 8"}, false},
                    CommandCase{"RealMoneyFormStarts", "form/realmoney", {}, true},
                    CommandCase{"OtherFormDoesNothing", "form/sports", {}, false},
                    CommandCase{"FormInCapitalsDoesNothing", "form/RealMoney", {}, false}),
    [](const testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

TEST_F(WebCommandTest, DepositAfterTheRealMoneyFormSetsTheProcessFlag)
{
    module->processClickToLaunch("close-rmf", 0);
    EXPECT_FALSE(AppModule::realMoneyFormCompleted);
    module->processClickToLaunch("deposit-after-rmf", 0);
    EXPECT_TRUE(AppModule::realMoneyFormCompleted);
}

TEST_F(WebCommandTest, OpenFormsComeForwardInsteadOfStartingAgain)
{
    Dialog* other = openDialog(AppModule::realMoneyFormOtherDialogId);
    Dialog* store = openDialog(AppModule::loyaltyStoreDialogId);
    EXPECT_EQ(module->processClickToLaunch("form/realmoney", 0), 1);
    EXPECT_EQ(other->getImpl()->visibleState(), 6);
    Dialog* form = openDialog(AppModule::realMoneyFormDialogId);
    module->processClickToLaunch("//form/realmoney", 0);
    EXPECT_EQ(form->getImpl()->visibleState(), 6);
    module->processClickToLaunch("vip-store", 0);
    EXPECT_EQ(store->getImpl()->visibleState(), 6);
    EXPECT_FALSE(cashierMissing());
}

TEST_F(WebCommandTest, ReconnectCloseClosesTheFormThenReconnectsLater)
{
    EXPECT_EQ(module->processClickToLaunch("reconnect-close", 0), 1);
    EXPECT_EQ(lobbyEngine->posted, std::vector<std::string>{formClosed});
    EXPECT_FALSE(log.has("reconnectAll"));
    htmltest::pumpMainLoop();
    EXPECT_TRUE(log.has("reconnectAll"));
}

// Notes, when told, whether its dialog was still open.
class CompletionRecorder : public Dialog::CompletionListener
{
public:
    void onDialogCompleted(Dialog* dialog) override { toldWhileOpen.push_back(AppModuleFacade::isDialogAlive(dialog)); }
    std::vector<bool> toldWhileOpen;
};

struct CloseCase
{
    const char* name;
    const char* text;
    bool closes;
    bool tells;
};

class CloseWebFormCases : public WebCommandTest, public testing::WithParamInterface<CloseCase>
{
};

TEST_P(CloseWebFormCases, ClosesTheNamedFormAndTellsItsListenersWhenComplete)
{
    const CloseCase& row = GetParam();
    Dialog* form = openDialog(1234);
    CompletionRecorder listener;
    form->addCompletionListener(&listener);
    EXPECT_EQ(module->processClickToLaunch(row.text, 0), 1);
    EXPECT_EQ(module->findDialogById(1234) == nullptr, row.closes);
    EXPECT_EQ(listener.toldWhileOpen, row.tells ? std::vector<bool>{true} : std::vector<bool>{});
    if (!row.closes) {
        form->removeCompletionListener(&listener);
        module->destroyDialog(form);
        delete form;
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, CloseWebFormCases,
                         testing::Values(CloseCase{"CompleteTellsFirst", "close-web-form/complete:1234", true, true},
                                         CloseCase{"AnySeparator", "close-web-form/complete-1234", true, true},
                                         CloseCase{"IdAloneClosesWithout", "close-web-form/1234", true, false},
                                         CloseCase{"OtherId", "close-web-form/1235", false, false},
                                         CloseCase{"CompleteAloneClosesNothing", "close-web-form/complete", false,
                                                   false},
                                         CloseCase{"CompleteAndSeparatorClosesNothing", "close-web-form/complete:",
                                                   false, false}),
                         [](const testing::TestParamInfo<CloseCase>& info) { return info.param.name; });

TEST_F(AppModuleTest, CommandsAndForwardersNeedTheLobbyModule)
{
    for (const char* text : {"award-status", "vip-store", "close-rmf", "deposit-after-rmf", "reconnect-close",
                             "exit-client", "form/realmoney", "close-web-form/1"})
        EXPECT_THROW(module->processClickToLaunch(text, 0), PAssert) << text;
    EXPECT_EQ(module->processClickToLaunch("form/other", 0), 1);
    EXPECT_THROW(module->getLobbyParent(), PAssert);
    EXPECT_THROW(module->isHomeGamesFlagSet(), PAssert);
    EXPECT_THROW(module->hasPromoImage(), PAssert);
}

TEST_F(AppModuleTest, MissingNeighboursAnswerNothingAndAreLoggedOnce)
{
    start();
    const DialogParentReference parent = module->getLobbyParent();
    EXPECT_FALSE(module->hasPromoImage());
    PString title("x");
    module->getPromoImageTitle(title);
    EXPECT_EQ(std::string(title.c_str()), "x");
    EXPECT_FALSE(module->isHomeGamesFlagSet());
    module->shareHomeClubTable(parent, 1, 2);
    module->shareHomeClubTourn(parent, 1, 3);
    EXPECT_EQ(log.count("the home-games manager not available"), 1u);
    module->setUserFlags(AppModule::userFlagNameNotRemembered);
    EXPECT_TRUE(module->isUserFlag36Set());
    module->setUserFlags(~AppModule::userFlagNameNotRemembered);
    EXPECT_FALSE(module->isUserFlag36Set());
}

// A start over a user.ini whose Ice title has two lines.
class IceTitleTest : public AppStartFixture
{
};

TEST_F(IceTitleTest, TitleLineJoinsItsLinesWithASpace)
{
    install();
    CommMsgBody body;
    I18nPString("A\r\nB", 0).compose(body);
    PString block;
    CommSSLBase64::encode(block, body._readPtr(), body._size());
    htmltest::writeFile(module->getUserIniPath().c_str(), std::string("[Ice]\nTitle=") + block.c_str() + "\n");
    ASSERT_EQ(start(), 1) << errorText;
    PString raw("t:");
    EXPECT_EQ(std::string(module->getIceTitle(raw)), "t:A\r\nB");
    ustring line;
    line.appendAscii("t:");
    PString utf8;
    i18nAppendUniString(utf8, module->getIceTitleLine(line).c_str());
    EXPECT_EQ(std::string(utf8.c_str()), "t:A B");
}

TEST_F(IceTitleTest, WithoutATitleNothingIsAppended)
{
    install();
    ASSERT_EQ(start(), 1) << errorText;
    PString raw("t");
    EXPECT_EQ(std::string(module->getIceTitle(raw)), "t");
    ustring line;
    EXPECT_TRUE(module->getIceTitleLine(line).isEmpty());
}
}
