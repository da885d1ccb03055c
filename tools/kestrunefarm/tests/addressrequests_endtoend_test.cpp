// The migration step, the address search and its configuration, the consent, the promotional code,
// the link code and the casino switch over TLS against the farm in a child process, logged in
// through the prompt: the bytes the farm recorded and what the replies lead to.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/addresslistdialog.h"
#include "gui/consentstruct.h"
#include "gui/migration.h"
#include "gui/realmoneyaccwizard.h"
#include "gui/tests/logindialogtestutil.h"
#include "gui/useraccount.h"
#include "tools/kestrunefarm/tests/farmloginfixture.h"

namespace
{
// A migration whose hooks record the replies they get.
class HookRecorder : public Migration
{
public:
    explicit HookRecorder(RegulatorConnection& connection_) : Migration(&connection_, DialogParentReference()) {}
    void start() override {}
    void decline() override {}
    bool onDialogSignal(Dialog*, int32_t) override { return false; }
    void onPerformReply(CommMsgParser&, int32_t code, const char* text) override { add("perform", code, text); }
    void onDeclineReply(CommMsgParser&, int32_t code, const char* text) override { add("first", code, text); }

    std::vector<std::string> replies;

private:
    void add(const char* hook, int32_t code, const char* text)
    {
        replies.push_back(std::string(hook) + " " + std::to_string(code) + (text ? " '" + std::string(text) + "'" : ""));
    }
};

class AccountRequestsEndToEndTest : public FarmLogInFixture
{
protected:
    ResultRecorder page;
};
} // namespace

TEST_F(AccountRequestsEndToEndTest, EveryRequestReachesTheFarmByteForByteAndEndsAsItsReplySays)
{
    startFarm("migration.error=7\n"
              "findaddress.error.2=204\nfindaddress.text.2=busy\n"
              "addressconfig.entries=1,0100000008\n"
              "consent.error=0\n"
              "linkcode.code=4242\n"
              "casino.error=0\n");
    logIn();
    RegulatorConnection& regulator = this->regulator();

    HookRecorder migration(regulator);
    regulator.performMigration(page, DialogParentReference(), &migration, 0, 0x40, false);
    ASSERT_TRUE(waitFor("-> MSG_7105"));
    EXPECT_EQ(migration.replies, std::vector<std::string>{"first 7"});
    EXPECT_EQ(records().back(), "7104 0000000000000040");

    // No match, then code 204: the prompt with the client's own texts both times.
    regulator.rqFindAddressRequest(page, DialogParentReference(), "Main 1", "1000", "BE");
    ASSERT_TRUE(waitFor("-> MSG_7181"));
    EXPECT_TRUE(dialogOpen(RealMoneyAccWizard::searchPromptDialogId));
    EXPECT_FALSE(dialogOpen(AddressListDialog::dialogIdValue));
    EXPECT_EQ(records().back(), "7180 4d61696e2031003130303000424500");
    regulator.rqFindAddressRequest(page, DialogParentReference(), "Main 1", "1000", "BE");
    ASSERT_TRUE(waitFor("MSG_7181 error 204 'busy'"));

    // The finder is enabled for trigger 8 only: the wizard of trigger 4 opens without it.
    UserAccount account;
    regulator.rqAddressConfig(page, DialogParentReference(), account, true, RealMoneyAccWizard::realMoneyDialogId, 4);
    ASSERT_TRUE(waitFor("-> MSG_7211"));
    auto* wizard = dynamic_cast<RealMoneyAccWizard*>(AppModuleFacade::findDialogById(RealMoneyAccWizard::realMoneyDialogId));
    ASSERT_NE(wizard, nullptr);
    EXPECT_FALSE(wizard->isAddressSearchAllowed());
    EXPECT_EQ(records().back(), "7210 00000001");

    ConsentStruct item;
    item.itemCode = 3;
    item.state = ConsentStruct::notApproved;
    item.title = "Consent title";
    item.text = "Consent text";
    regulator.requestSaveConsent(DialogParentReference(), item);
    ASSERT_TRUE(waitFor("-> MSG_1110"));
    const std::string consent = records().back();
    EXPECT_EQ(consent.substr(0, 5), "1109 ");
    EXPECT_EQ(consent.substr(consent.size() - 16), "0000000300000001");
    EXPECT_EQ(consent.find("436f6e73656e74"), std::string::npos); // "Consent" is never sent

    currentUserAccount.promoCodeOffered = true;
    regulator.rqSetPromoCode(page, DialogParentReference(), PString("PROMO-77"));
    ASSERT_TRUE(waitFor("-> MSG_7163"));
    EXPECT_EQ(records().back(), "7162 50524f4d4f2d373700");
    EXPECT_FALSE(currentUserAccount.promoCodeOffered);

    regulator.getFacebookLinkCode(page, DialogParentReference());
    ASSERT_TRUE(waitFor("showViewLinkCode not available"));
    EXPECT_EQ(records().back(), "7114 ");

    regulator.rqSetShowCasinoGames(DialogParentReference(), false);
    ASSERT_TRUE(waitFor("-> MSG_7207"));
    EXPECT_EQ(records().back(), "7206 000000");

    // Neither log holds the promotional code.
    EXPECT_EQ(log->text().find("PROMO-77"), std::string::npos);
    EXPECT_EQ(farm->log().find("PROMO-77"), std::string::npos);
}
