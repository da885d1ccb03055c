#include "gui/realmoneyaccwizard.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/addresslistdialog.h"
#include "gui/msgbox.h"
#include "gui/tests/logindialogtestutil.h"

namespace
{
class RealMoneyAccWizardTest : public LogInDialogTest
{
protected:
    // The wizard opened over the lobby as the regulator connection opens it.
    RealMoneyAccWizard& openWizard()
    {
        UserAccount account;
        account.country = "FR";
        auto* made = new RealMoneyAccWizard(&owner, account, true, RealMoneyAccWizard::realMoneyDialogId, 4, true);
        EXPECT_TRUE(openOverLobby(made));
        wizard = made;
        return *made;
    }
    void typeInWizard(const char* element, const char* text)
    {
        engine().setItemText(wizard->getDialogId(), element, text);
    }

    RealMoneyAccWizard* wizard = nullptr;
};
} // namespace

TEST_F(RealMoneyAccWizardTest, KeepsItsConstructionArguments)
{
    UserAccount account;
    account.street = "Old 3";
    for (const int32_t id : {RealMoneyAccWizard::realMoneyDialogId, RealMoneyAccWizard::verificationDialogId}) {
        const bool realMoney = id == RealMoneyAccWizard::realMoneyDialogId;
        RealMoneyAccWizard made(&owner, account, realMoney, id, 0x20, !realMoney);
        EXPECT_EQ(made.getDialogId(), id);
        EXPECT_EQ(made.isRealMoney(), realMoney);
        EXPECT_EQ(made.getTrigger(), 0x20u);
        EXPECT_EQ(made.isAddressSearchAllowed(), !realMoney);
        EXPECT_EQ(made.getAccount().street, PString("Old 3"));
        EXPECT_STREQ(made.getTemplateId(), "REALMONEYACC-PAGE1");
        EXPECT_EQ(made.getOwner(), &owner);
    }
}

TEST_F(RealMoneyAccWizardTest, ASearchWithoutStreetAndPostalCodeAsksHowToGoOn)
{
    RealMoneyAccWizard& made = openWizard();
    typeInWizard("street-find", "  \t ");
    engine().click(made.getDialogId(), "find-address");
    auto* prompt = dynamic_cast<MsgBox*>(module->findDialogById(RealMoneyAccWizard::searchPromptDialogId));
    ASSERT_NE(prompt, nullptr);
    PString message, caption;
    prompt->getMessage().describe(message);
    prompt->getCaption().describe(caption);
    EXPECT_EQ(message, PString("TXTCLI_Please_enter_your_street_addre_ELL"));
    EXPECT_EQ(caption, PString("TXTCLI_Address_Search"));
    EXPECT_EQ(prompt->getOwner(), &made);
    EXPECT_TRUE(prompt->hasButton(0) && prompt->hasButton(1));
    EXPECT_FALSE(engine().isItemEnabled(made.getDialogId(), "find-address"));
    EXPECT_FALSE(log.has("<- MSG_7180"));
    EXPECT_EQ(made.getAccount().country, PString("FR"));
}

TEST_F(RealMoneyAccWizardTest, ASearchStoresTheTrimmedFieldsAndTheCountryBeforeAsking)
{
    RealMoneyAccWizard& made = openWizard();
    typeInWizard("street-find", "  Main 1\t");
    typeInWizard("zip-find", "");
    typeInWizard("country-find", "BE");
    engine().click(made.getDialogId(), "find-address");
    EXPECT_EQ(made.getAccount().street, PString("Main 1"));
    EXPECT_EQ(made.getAccount().postalCode, PString(""));
    EXPECT_EQ(made.getAccount().country, PString("BE"));
    EXPECT_FALSE(module->findDialogById(RealMoneyAccWizard::searchPromptDialogId));
}

TEST_F(RealMoneyAccWizardTest, APickedAddressGoesIntoTheAccountAndTheSearchResult)
{
    RealMoneyAccWizard& made = openWizard();
    auto* list = new AddressListDialog(&made, {{"1 Sun St", "LA", "ca", "US", "90001"}},
                                       AddressListDialog::dialogIdValue);
    ASSERT_TRUE(module->openDialog(list, made.getParentReference(), 1, 0, nullptr, 1,
                                   HtmlDialogCreateParam::defaultPlacement));
    engine().setItemCheck(list->getDialogId(), "address", 0);
    engine().click(list->getDialogId(), "address");
    htmltest::pumpMainLoop();
    EXPECT_TRUE(made.isAddressFromSearch());
    EXPECT_EQ(made.getAccount().street, PString("1 Sun St"));
    EXPECT_EQ(made.getAccount().city, PString("LA"));
    EXPECT_EQ(made.getAccount().state, PString("CA"));
    EXPECT_EQ(made.getAccount().postalCode, PString("90001"));
    EXPECT_EQ(made.getAccount().country, PString("US"));
    EXPECT_EQ(made.getSearchResult().province, PString("CA"));
    EXPECT_FALSE(module->findDialogById(AddressListDialog::dialogIdValue));
}
