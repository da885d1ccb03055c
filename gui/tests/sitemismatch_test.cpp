#include "gui/sitemismatch.h"

#include <string>
#include <vector>

#include "gui/clientmismatcherrordialog.h"
#include "gui/simplesignal.h"
#include "gui/sitetablesettings.h"
#include "gui/tests/appmoduletestutil.h"
#include "plib/perror.h"

namespace
{
constexpr const char* downloadText = "kestrune-world-setup";

// Site names and texts whose arguments show, so that each line names what it was formatted with.
class SiteMismatchTest : public AppModuleTest
{
protected:
    void SetUp() override
    {
        AppModuleTest::SetUp();
        ASSERT_TRUE(SiteTableSettings::set("editionsitename", "Edition.site"));
        ASSERT_TRUE(SiteTableSettings::set("site0name", "Play.site"));
        ASSERT_TRUE(SiteTableSettings::set("site1name", "World.site"));
        ASSERT_TRUE(SiteTableSettings::set("site5name", "Five.site"));
        ASSERT_TRUE(SiteTableSettings::set("site16name", "Separate.site"));
        ASSERT_TRUE(SiteTableSettings::set("site18name", "Eighteen.site"));
        start();
        module->setCaption("Kestrune");
        module->setAuthUserName("alice", nullptr);
    }

    void TearDown() override
    {
        AppModuleTest::TearDown();
        SiteTableSettings::reset();
    }

    static std::string dialogLine(const std::string& message, const std::string& accountSite)
    {
        return "Headless dialog 4119 (USER-CLIENT-MISMATCH-ERROR) shown: text '" + message +
               "', caption 'Log-in error on Edition.site', buttons 1:Upgrade to " + accountSite + ", icon 0";
    }

    static std::string reportLine(const std::string& message)
    {
        return "Headless dialog 0 (MSGBOX) shown: text '" + message +
               "', caption 'Kestrune', buttons 1:TXTCLI_OK, icon 16";
    }

    I18nTextsInstaller formats{{
        {0, "TXTCLI_Your_N0_account_can_only_be_us_ELL", 0, "[%0|%1|%2|%3]"},
        {0, "TXTCLI_This_version_of_the_Kestrune_ELL", 0, "This version\nof <Kestrune> & co"},
        {0, "TXTCLI_N0_Log_In_Error", 0, "Log-in error on %0"},
        {0, "TXTCLI_Upgrade_to_N0", 0, "Upgrade to %0"},
    }};
};

struct MismatchCase
{
    const char* name;
    uint32_t licenceFlag;
    const char* message;
    const char* accountSite;
};

class SiteMismatchByLicence : public SiteMismatchTest, public testing::WithParamInterface<MismatchCase>
{
};
}

TEST_P(SiteMismatchByLicence, NoticeNamesTheAccountsSiteInTheDialogAndInTheErrorReport)
{
    const MismatchCase& c = GetParam();
    reportSiteMismatch(DialogParentReference(), c.licenceFlag, downloadText);
    EXPECT_TRUE(log.has(dialogLine(c.message, c.accountSite))) << log.text();
    auto* dialog = dynamic_cast<ClientMismatchErrorDialog*>(module->findDialogById(4119));
    ASSERT_NE(dialog, nullptr);
    EXPECT_STREQ(dialog->getPackageName().c_str(), downloadText);

    reportSiteMismatch(DialogParentReference(), c.licenceFlag, nullptr);
    EXPECT_TRUE(log.has(reportLine(c.message))) << log.text();
}

INSTANTIATE_TEST_SUITE_P(
    , SiteMismatchByLicence,
    testing::Values(MismatchCase{"InternationalForZero", 0, "[alice|World.site|Edition.site|World.site]", "World.site"},
                    MismatchCase{"EditionsOwnSite", 0x40, "[alice|Five.site|Edition.site|Five.site]", "Five.site"},
                    MismatchCase{"LastRow", 0x80000, "[alice|Eighteen.site|Edition.site|Eighteen.site]",
                                 "Eighteen.site"},
                    MismatchCase{"GenericOutsideTheTable", 0x400, "This version<br>of &lt;Kestrune&gt; &amp; co",
                                 "World.site"}),
    [](const testing::TestParamInfo<MismatchCase>& info) { return std::string(info.param.name); });

TEST_F(SiteMismatchTest, DownloadTextWithoutAFirstCharacterGivesThePlainReport)
{
    const char* const texts[] = {nullptr, "", "\x10", "\x10\xff\x41"};
    const std::string report = reportLine("[alice|Five.site|Edition.site|Five.site]");
    size_t reports = 0;
    for (const char* text : texts) {
        reportSiteMismatch(DialogParentReference(), 0x40, text);
        EXPECT_EQ(log.count(report), ++reports) << (text ? text : "null");
        EXPECT_EQ(module->findDialogById(4119), nullptr);
    }
    reportSiteMismatch(DialogParentReference(), 0x40, "\x10\xc3\xa9t\xc3\xa9");
    EXPECT_NE(module->findDialogById(4119), nullptr);
}

TEST_F(SiteMismatchTest, SecondNoticeIsDroppedWhileTheDialogIsOpenButAnErrorStillReports)
{
    reportSiteMismatch(DialogParentReference(), 0, downloadText);
    const size_t open = openDialogs();
    reportSiteMismatch(DialogParentReference(), 0x40, "other-setup");
    EXPECT_EQ(openDialogs(), open);
    EXPECT_EQ(log.count("Headless dialog 4119 (USER-CLIENT-MISMATCH-ERROR) shown"), 1u);
    EXPECT_STREQ(dynamic_cast<ClientMismatchErrorDialog&>(*module->findDialogById(4119)).getPackageName().c_str(),
                 downloadText);

    reportSiteMismatch(DialogParentReference(), 0x40, nullptr);
    EXPECT_EQ(openDialogs(), open + 1);
}

TEST_F(SiteMismatchTest, CancelRemovesTheDialogSoTheNextNoticeOpensOneAgain)
{
    reportSiteMismatch(DialogParentReference(), 0, downloadText);
    ASSERT_TRUE(engine().click(4119, "cancel"));
    htmltest::pumpMainLoop();
    EXPECT_EQ(module->findDialogById(4119), nullptr);
    EXPECT_TRUE(log.has("Headless dialog 4119 (USER-CLIENT-MISMATCH-ERROR) destroyed"));

    reportSiteMismatch(DialogParentReference(), 0, downloadText);
    EXPECT_EQ(log.count("Headless dialog 4119 (USER-CLIENT-MISMATCH-ERROR) shown"), 2u);
}

TEST_F(SiteMismatchTest, DialogShowsItsTextsAsGivenAndAnswersItsOwner)
{
    struct Owner : SimpleSignal
    {
        const char* className() const override { return "Owner"; }
        bool ProcessDialogSignal(Dialog*, int32_t code) override
        {
            answers.push_back(code);
            return false;
        }
        std::vector<int32_t> answers;
    } owner;
    for (const char* button : {"ok", "cancel"}) {
        auto* dialog = new ClientMismatchErrorDialog(&owner, "pkg", "<b>Cap</b>", "Msg", "Go", 4119);
        PString caption, message, update, other;
        dialog->resolveVariable(caption, "CAPTION", nullptr);
        dialog->resolveVariable(message, "MESSAGE", nullptr);
        dialog->resolveVariable(update, "UPDATE-BUTTON", nullptr);
        dialog->resolveVariable(other, "OTHER", nullptr);
        EXPECT_STREQ(caption.c_str(), "<b>Cap</b>");
        EXPECT_STREQ(message.c_str(), "Msg");
        EXPECT_STREQ(update.c_str(), "Go");
        EXPECT_STREQ(other.c_str(), "");
        ASSERT_TRUE(openOverLobby(dialog));
        ASSERT_TRUE(engine().click(4119, "other"));
        ASSERT_TRUE(engine().click(4119, button));
        htmltest::pumpMainLoop();
        EXPECT_EQ(module->findDialogById(4119), nullptr);
    }
    EXPECT_EQ(owner.answers, (std::vector<int32_t>{1, 0}));
}

TEST_F(SiteMismatchTest, NoticeWithoutApplicationModuleIsAnAssertion)
{
    module.reset();
    EXPECT_THROW(reportSiteMismatch(DialogParentReference(), 0, downloadText), PAssert);
}

TEST_F(SiteMismatchTest, MismatchDialogThatCannotBeOpenedIsDestroyed)
{
    // A parent without a window of its own has no place for a child window.
    ClientMismatchErrorDialog windowless(nullptr, "", "", "", "", 4200);
    reportSiteMismatch(windowless.getParentReference(), 0, downloadText);
    EXPECT_EQ(module->findDialogById(4119), nullptr);
    EXPECT_EQ(log.count("Headless dialog 4119"), 0u);
}
