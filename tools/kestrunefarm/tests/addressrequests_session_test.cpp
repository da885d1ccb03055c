// The regulator connection's migration step, address search and configuration, consent, promotional
// code, link code and casino switch against the farm's regulator object on a local thread: the
// request bytes the farm recorded, and what the replies its settings choose lead to in this process.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/addresslistdialog.h"
#include "gui/climsgidorstring.h"
#include "gui/consentstruct.h"
#include "gui/i18n/i18n_str.h"
#include "gui/migration.h"
#include "gui/msgbox.h"
#include "gui/realmoneyaccwizard.h"
#include "gui/tests/logindialogtestutil.h"
#include "tools/kestrunefarm/tests/regulatorfarmfixture.h"

namespace
{
// A site's migration that records the replies handed to it.
class RecordingMigration : public Migration
{
public:
    explicit RecordingMigration(RegulatorConnection* connection_) : Migration(connection_, DialogParentReference()) {}

    void start() override {}
    void decline() override {}
    bool onDialogSignal(Dialog*, int32_t) override { return false; }
    void onPerformReply(CommMsgParser&, int32_t code, const char* text) override { record("perform", code, text); }
    void onDeclineReply(CommMsgParser&, int32_t code, const char* text) override { record("first", code, text); }

    std::vector<std::string> replies;

private:
    void record(const char* hook, int32_t code, const char* text)
    {
        replies.push_back(std::string(hook) + " " + std::to_string(code) + " " + (text ? "'" + std::string(text) + "'"
                                                                                       : std::string("none")));
    }
};

class AccountRequestsTest : public RegulatorFarmTest
{
protected:
    void logIn() { module->confirmAuth(nullptr, 1, false); }
    // Waits until the reply's line is logged (the reply is then handled).
    void waitForReply(uint32_t replyId)
    {
        const std::string line = "-> MSG_" + std::to_string(replyId);
        EXPECT_TRUE(pumpUntil([&] { return log.has(line.c_str()); })) << log.text();
    }
    MsgBox* box(int32_t id) { return dynamic_cast<MsgBox*>(module->findDialogById(id)); }
    std::string boxText(int32_t id)
    {
        MsgBox* found = box(id);
        if (!found)
            return "(no box)";
        PString text;
        const_cast<CliMsgIdOrString&>(found->getMessage()).getText(text);
        return text.c_str();
    }
    static std::string clientText(const char* key, const char* argumentKey = nullptr)
    {
        PString argument;
        if (argumentKey)
            i18nFormat(argument, i18nCurrentLocale, CliMsgId(argumentKey));
        PString formatted;
        i18nFormat(formatted, i18nCurrentLocale, CliMsgId(key), argumentKey ? argument.c_str() : nullptr);
        PString shown;
        CliMsgIdOrString::literal(formatted.c_str()).getText(shown);
        return shown.c_str();
    }

    // A live window to open under (a box over the lobby, id 777).
    DialogParentReference liveParent()
    {
        auto* holder = new MsgBox(&page, "TXTCLI_OK", "TXTCLI_OK", MsgBoxButtonsOk, msgBoxIconInformation, 777, 1);
        EXPECT_TRUE(openOverLobby(holder));
        return holder->getParentReference();
    }
    bool openedUnder(int32_t id, const DialogParentReference& parent)
    {
        Dialog* dialog = module->findDialogById(id);
        return dialog && module->getDialogParent(dialog) == parent;
    }

    ResultRecorder page;
};
} // namespace

namespace
{
struct MigrationCase
{
    const char* name;
    const char* section;
    uint32_t step;
    const char* request;
    std::vector<std::string> replies;
    const char* line;
};

class MigrationReply : public AccountRequestsTest, public ::testing::WithParamInterface<MigrationCase>
{
};
} // namespace

TEST_P(MigrationReply, ReachesItsHookWithTheTextOnlyWhenTheReplyCarriesOne)
{
    const MigrationCase& c = GetParam();
    startRegulator(c.section);
    logIn();
    RecordingMigration migration(&regulator());
    regulator().performMigration(page, DialogParentReference(), &migration, c.step, 0x200, false);
    waitForReply(7105);
    EXPECT_EQ(recorded(), std::vector<std::string>{c.request});
    EXPECT_EQ(migration.replies, c.replies);
    EXPECT_TRUE(log.has(c.line)) << log.text();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MigrationReply,
    ::testing::Values(
        MigrationCase{"CodeAloneToTheFirstHook", "migration.error=7\n", 0, "7104 0000000000000200",
                      {"first 7 none"}, "MSG_7105 error 7 ''"},
        MigrationCase{"SuccessWithATextToTheStepResult", "migration.text=moved\n", 1, "7104 0000000100000200",
                      {"perform 0 'moved'"}, "MSG_7105 error 0 'moved'"},
        MigrationCase{"AnotherStepToNoOne", "migration.error=3\nmigration.text=no\n", 2, "7104 0000000200000200",
                      {}, "MSG_7105 error 3 'no'"}),
    [](const ::testing::TestParamInfo<MigrationCase>& info) { return std::string(info.param.name); });

TEST_F(AccountRequestsTest, AMigrationStepWithTheLastArgumentTrueConnectsWhileLoggedOut)
{
    startRegulator("");
    RecordingMigration migration(&regulator());
    regulator().performMigration(page, DialogParentReference(), &migration, 1, 0x40, true);
    waitForReply(7105);
    EXPECT_EQ(recorded(), std::vector<std::string>{"7104 0000000100000040"});
    EXPECT_EQ(migration.replies, std::vector<std::string>{"perform 0 none"});
    EXPECT_FALSE(dialogOpen(4102));

    // Without it the user is asked to log in first and nothing is sent.
    regulator().performMigration(page, DialogParentReference(), &migration, 1, 0x40, false);
    EXPECT_TRUE(dialogOpen(4102));
    EXPECT_EQ(recorded().size(), 1u);
}

TEST_F(AccountRequestsTest, AddressMatchesOpenTheListUnderTheParentForThePage)
{
    startRegulator("findaddress.matches=Main 1|Brussels|BRU|BE|1000;Side 2|Ghent||BE|9000\n");
    logIn();
    const DialogParentReference parent = liveParent();
    regulator().rqFindAddressRequest(page, parent, "Main 1", "1000", "BE");
    waitForReply(7181);
    EXPECT_EQ(recorded(), std::vector<std::string>{"7180 4d61696e2031003130303000424500"});
    EXPECT_TRUE(openedUnder(AddressListDialog::dialogIdValue, parent));
    auto* list = dynamic_cast<AddressListDialog*>(module->findDialogById(AddressListDialog::dialogIdValue));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getAddresses().size(), 2u);
    EXPECT_EQ(list->getAddresses()[1].city, PString("Ghent"));
    EXPECT_EQ(list->getAddresses()[1].zip, PString("9000"));
    EXPECT_EQ(list->getOwner(), &page);
    EXPECT_FALSE(dialogOpen(RealMoneyAccWizard::searchPromptDialogId));
}

namespace
{
struct SearchPromptCase
{
    const char* name;
    const char* section;
    const char* key; // the client's text shown, or null for the server's
    const char* line;
};

class AddressSearchPrompt : public AccountRequestsTest, public ::testing::WithParamInterface<SearchPromptCase>
{
};
} // namespace

TEST_P(AddressSearchPrompt, AsksToRetypeOrEnterTheAddressByHand)
{
    const SearchPromptCase& c = GetParam();
    startRegulator(c.section);
    logIn();
    regulator().rqFindAddressRequest(page, DialogParentReference(), "Nowhere", "", "BE");
    waitForReply(7181);
    MsgBox* prompt = box(RealMoneyAccWizard::searchPromptDialogId);
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(boxText(RealMoneyAccWizard::searchPromptDialogId),
              c.key ? clientText(c.key, "TXTCLI_Enter_Address_Manually") : std::string("server says no"));
    PString caption;
    prompt->getCaption().describe(caption);
    EXPECT_EQ(caption, PString("TXTCLI_Address_Search"));
    EXPECT_EQ(prompt->getIcon(), msgBoxIconInformation);
    EXPECT_TRUE(prompt->hasButton(0));
    EXPECT_TRUE(prompt->hasButton(1));
    EXPECT_EQ(prompt->buttons().size(), 2u);
    EXPECT_EQ(prompt->getOwner(), &page);
    EXPECT_FALSE(dialogOpen(AddressListDialog::dialogIdValue));
    if (c.line) {
        EXPECT_TRUE(log.has(c.line)) << log.text();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddressSearchPrompt,
    ::testing::Values(
        SearchPromptCase{"NoMatch", "", "TXTCLI_The_address_you_entered_could__ELL", nullptr},
        SearchPromptCase{"Code204", "findaddress.error=204\nfindaddress.text=server says no\n",
                         "TXTCLI_An_error_occurredX_Please_try__ELL", "MSG_7181 error 204 'server says no'"},
        SearchPromptCase{"Code493", "findaddress.error=493\nfindaddress.text=server says no\n",
                         "TXTCLI_The_address_you_entered_could__ELL", "MSG_7181 error 493 'server says no'"},
        SearchPromptCase{"OtherCode", "findaddress.error=17\nfindaddress.text=server says no\n", nullptr,
                         "MSG_7181 error 17 'server says no'"}),
    [](const ::testing::TestParamInfo<SearchPromptCase>& info) { return std::string(info.param.name); });

TEST_F(AccountRequestsTest, AMatchCountBeyondTheReplyIsCaughtAndOpensNothing)
{
    startRegulator("findaddress.matches=Main 1|Brussels|BRU|BE|1000\nfindaddress.count=4000000000\n");
    logIn();
    regulator().rqFindAddressRequest(page, DialogParentReference(), "Main 1", "1000", "BE");
    waitForReply(7181);
    EXPECT_TRUE(log.has("' in FindAddressSession::processMessage(0x1c0d)")) << log.text();
    EXPECT_FALSE(dialogOpen(AddressListDialog::dialogIdValue));
    EXPECT_FALSE(dialogOpen(RealMoneyAccWizard::searchPromptDialogId));
}

namespace
{
struct AddressConfigCase
{
    const char* name;
    const char* section;
    uint32_t trigger;
    bool finder;
    bool errorBox;
};

class AddressConfig : public AccountRequestsTest, public ::testing::WithParamInterface<AddressConfigCase>
{
};
} // namespace

// Type-1 bodies: BOOL enabled, UINT32 trigger mask.
TEST_P(AddressConfig, OpensTheWizardWithTheFinderOnlyWhenEnabledForTheTrigger)
{
    const AddressConfigCase& c = GetParam();
    startRegulator(c.section);
    logIn();
    UserAccount account;
    account.street = "Old 3";
    regulator().rqAddressConfig(page, DialogParentReference(), account, true, RealMoneyAccWizard::realMoneyDialogId,
                                c.trigger);
    waitForReply(7211);
    EXPECT_EQ(recorded(), std::vector<std::string>{"7210 00000001"});
    auto* wizard = dynamic_cast<RealMoneyAccWizard*>(module->findDialogById(RealMoneyAccWizard::realMoneyDialogId));
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->isAddressSearchAllowed(), c.finder);
    EXPECT_EQ(wizard->getTrigger(), c.trigger);
    EXPECT_TRUE(wizard->isRealMoney());
    EXPECT_EQ(wizard->getAccount().street, PString("Old 3"));
    EXPECT_EQ(wizard->getOwner(), &page);
    EXPECT_EQ(dialogOpen(0), c.errorBox);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddressConfig,
    ::testing::Values(
        AddressConfigCase{"EnabledForTheTrigger", "addressconfig.entries=1,0100000006\n", 4, true, false},
        AddressConfigCase{"EnabledForOtherTriggers", "addressconfig.entries=1,0100000008\n", 4, false, false},
        AddressConfigCase{"Disabled", "addressconfig.entries=1,0000000004\n", 4, false, false},
        AddressConfigCase{"ALaterEntryOverridesAndOtherTypesAreSkipped",
                          "addressconfig.entries=1,0000000004;2,ffff;1,0100000004;3,\n", 4, true, false},
        AddressConfigCase{"NoEntry", "", 4, false, false},
        AddressConfigCase{"EntryCutShort", "addressconfig.entries=1,01\n", 4, false, false},
        AddressConfigCase{"ErrorCode", "addressconfig.error=5\n", 4, false, true}),
    [](const ::testing::TestParamInfo<AddressConfigCase>& info) { return std::string(info.param.name); });

TEST_F(AccountRequestsTest, AConfigurationErrorShowsTheClientsMessageBeforeTheWizard)
{
    startRegulator("addressconfig.error=5\n");
    logIn();
    UserAccount account;
    regulator().rqAddressConfig(page, DialogParentReference(), account, false,
                                RealMoneyAccWizard::verificationDialogId, 1);
    waitForReply(7211);
    PString expected;
    i18nFormat(expected, i18nCurrentLocale, CliMsgId("TXTCLI_Internal_Error_XN0_N1XX_Please_ELL"), "0", "5");
    PString shown;
    CliMsgIdOrString::literal(expected.c_str()).getText(shown);
    EXPECT_EQ(boxText(0), std::string(shown.c_str()));
    EXPECT_EQ(box(0)->getIcon(), msgBoxIconError);
    EXPECT_TRUE(dialogOpen(RealMoneyAccWizard::verificationDialogId));
    EXPECT_FALSE(log.has("MSG_7211 error"));
}

TEST_F(AccountRequestsTest, AWizardAlreadyOpenUnderTheParentIsNotOpenedTwice)
{
    startRegulator("addressconfig.entries=1,0100000004\n");
    logIn();
    UserAccount account;
    RegulatorConnection::openRealMoneyWizard(page, DialogParentReference(), account, true,
                                             RealMoneyAccWizard::realMoneyDialogId, 4, false);
    regulator().rqAddressConfig(page, DialogParentReference(), account, true, RealMoneyAccWizard::realMoneyDialogId,
                                4);
    waitForReply(7211);
    std::vector<Dialog*> open;
    EXPECT_EQ(module->collectDialogsById(RealMoneyAccWizard::realMoneyDialogId, open), 1u);
    EXPECT_FALSE(static_cast<RealMoneyAccWizard*>(open[0])->isAddressSearchAllowed());
}

TEST_F(AccountRequestsTest, AConsentSendsTheUserItsCodeAndStateAndShowsAnErrorUnderTheCallersParent)
{
    startRegulator("consent.error=9\nconsent.text=not saved\n");
    logIn();
    ConsentStruct item;
    item.itemCode = 12;
    item.state = ConsentStruct::approved;
    item.title = "Secret title";
    item.text = "Secret text";
    const DialogParentReference parent = liveParent();
    regulator().requestSaveConsent(parent, item);
    EXPECT_FALSE(regulator().dialogParent().isAlive());
    waitForReply(1110);
    EXPECT_TRUE(openedUnder(0, parent));
    // The user id is empty in this process: its zero, then 12 and 2.
    EXPECT_EQ(recorded(), std::vector<std::string>{"1109 000000000c00000002"});
    EXPECT_EQ(boxText(0), "not saved");
    EXPECT_TRUE(log.has("MSG_1110 error 9 'not saved'"));
}

TEST_F(AccountRequestsTest, APromotionalCodeWithdrawsTheOfferAndTellsTheUserButNeverTheLog)
{
    startRegulator("");
    logIn();
    currentUserAccount.promoCodeOffered = true;
    regulator().rqSetPromoCode(page, DialogParentReference(), PString("WIN-42"));
    waitForReply(7163);
    EXPECT_EQ(recorded(), std::vector<std::string>{"7162 57494e2d343200"});
    EXPECT_FALSE(currentUserAccount.promoCodeOffered);
    PString expected;
    i18nFormat(expected, i18nCurrentLocale, CliMsgId("TXTCLI_You_are_now_registered_under_m_ELL"), "WIN-42");
    PString shown;
    CliMsgIdOrString::literal(expected.c_str()).getText(shown);
    EXPECT_EQ(boxText(0), std::string(shown.c_str()));
    EXPECT_EQ(log.text().find("WIN-42"), std::string::npos);
}

TEST_F(AccountRequestsTest, APromotionalCodeRefusedKeepsTheOffer)
{
    startRegulator("promocode.error=4\npromocode.text=unknown code\n");
    logIn();
    currentUserAccount.promoCodeOffered = true;
    regulator().rqSetPromoCode(page, DialogParentReference(), PString("WIN-42"));
    waitForReply(7163);
    EXPECT_TRUE(currentUserAccount.promoCodeOffered);
    EXPECT_EQ(boxText(0), "unknown code");
}

TEST_F(AccountRequestsTest, ALinkCodeGoesToTheLobbyAndAnErrorOverTheTopMostWindow)
{
    startRegulator("linkcode.code.1=123456\nlinkcode.error.2=3\nlinkcode.text.2=no link\n");
    logIn();
    regulator().getFacebookLinkCode(page, DialogParentReference());
    waitForReply(7115);
    EXPECT_TRUE(log.has("showViewLinkCode not available"));
    regulator().getFacebookLinkCode(page, DialogParentReference());
    EXPECT_TRUE(pumpUntil([&] { return log.has("MSG_7115 error 3 'no link'"); })) << log.text();
    EXPECT_EQ(boxText(0), "no link");
    EXPECT_EQ(recorded(), (std::vector<std::string>{"7114 ", "7114 "}));
}

TEST_F(AccountRequestsTest, TheCasinoSwitchSendsItsValueAndTwoEmptyTexts)
{
    startRegulator("casino.error.2=6\ncasino.text.2=not now\n");
    logIn();
    regulator().rqSetShowCasinoGames(DialogParentReference(), true);
    waitForReply(7207);
    regulator().rqSetShowCasinoGames(DialogParentReference(), false);
    EXPECT_TRUE(pumpUntil([&] { return log.has("MSG_7207 error 6 'not now'"); })) << log.text();
    EXPECT_EQ(recorded(), (std::vector<std::string>{"7206 010000", "7206 000000"}));
    EXPECT_EQ(boxText(0), "not now");
}
