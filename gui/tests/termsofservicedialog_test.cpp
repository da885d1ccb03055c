#include "gui/termsofservicedialog.h"

#include <string>
#include <vector>

#include "gui/lobbymodule.h"
#include "gui/regulatorconnection.h"
#include "gui/sitetablesettings.h"
#include "gui/tests/logindialogtestutil.h"

namespace
{
class TermsOfServiceTest : public LogInDialogTest
{
protected:
    TermsOfServiceDialog& showTerms()
    {
        return show(std::make_unique<TermsOfServiceDialog>(&owner, nullptr, TermsOfServiceDialog::dialogIdValue));
    }
};
} // namespace

TEST_F(TermsOfServiceTest, NextIsEnabledExactlyWhileBothTermsAreTicked)
{
    TermsOfServiceDialog& d = showTerms();
    EXPECT_FALSE(enabled("next"));
    const struct
    {
        const char* element;
        int32_t state;
        bool eula;
        bool privacy;
        bool nextEnabled;
    } steps[] = {
        {"eula", 1, true, false, false},          {"privacy-policy", 1, true, true, true},
        {"eula", 0, false, true, false},          {"eula", 1, true, true, true},
        {"privacy-policy", 0, true, false, false},
    };
    for (const auto& step : steps) {
        tick(step.element, step.state);
        click(step.element);
        EXPECT_EQ(d.isEulaAccepted(), step.eula) << step.element << " " << step.state;
        EXPECT_EQ(d.isPrivacyAccepted(), step.privacy) << step.element << " " << step.state;
        EXPECT_EQ(enabled("next"), step.nextEnabled) << step.element << " " << step.state;
    }
    EXPECT_TRUE(owner.results.empty());
}

TEST_F(TermsOfServiceTest, NextAcceptsAndCancelDeclinesAndTheSiteIsNamed)
{
    const struct
    {
        const char* element;
        std::vector<int32_t> results;
    } rows[] = {{"next", {1}}, {"cancel", {0}}, {"other", {}}};
    for (const auto& row : rows) {
        showTerms();
        owner.results.clear();
        click(row.element);
        EXPECT_EQ(owner.results, row.results) << row.element;
    }

    // Site flag 512 is the table's row 5.
    ASSERT_TRUE(SiteTableSettings::set("site5name", "Terms.site"));
    PString site;
    showTerms().resolveVariable(site, "THIS_SITE", nullptr);
    PString other;
    static_cast<TermsOfServiceDialog&>(*dialog).resolveVariable(other, "OTHER", nullptr);
    SiteTableSettings::reset();
    EXPECT_STREQ(site.c_str(), "Terms.site");
    EXPECT_STREQ(other.c_str(), "");
    EXPECT_STREQ(dialog->getTemplateId(), "TERM-OF-SERVICE");
}

TEST_F(TermsOfServiceTest, TheDialogHoldsTheStatusCheckPendingUntilItGoesUnlessDetached)
{
    RegulatorConnection& regulator = AppModule::getLobbyModule().getRegulatorConnection();
    ASSERT_FALSE(regulator.isStatusCheckPending());
    TermsOfServiceDialog& held =
        show(std::make_unique<TermsOfServiceDialog>(&owner, &regulator, TermsOfServiceDialog::dialogIdValue));
    EXPECT_EQ(held.getRegulator(), &regulator);
    EXPECT_TRUE(regulator.isStatusCheckPending());
    close();
    EXPECT_FALSE(regulator.isStatusCheckPending());

    TermsOfServiceDialog& accepted =
        show(std::make_unique<TermsOfServiceDialog>(&owner, &regulator, TermsOfServiceDialog::dialogIdValue));
    EXPECT_EQ(accepted.detachRegulator(), &regulator);
    EXPECT_EQ(accepted.getRegulator(), nullptr);
    close();
    EXPECT_TRUE(regulator.isStatusCheckPending());
    regulator.endStatusCheck();
}
