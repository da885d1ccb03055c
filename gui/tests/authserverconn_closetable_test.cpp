#include "gui/authserverconn_closetable.h"

#include <string>

#include <gtest/gtest.h>

#include "gui/i18n/tests/i18ntestutil.h"
#include "gui/sitetablesettings.h"
#include "gui/tests/closebodies.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
using namespace closebody;

struct CloseCase
{
    const char* name;
    int32_t code;
    Body body;        // null: no body at all
    uint32_t ownSite; // the site flag the client is built for
    CloseReport::Step step;
    const char* text;
    uint32_t value;
    bool flag;
};

// Texts that show their arguments, their escaping and their line feeds; site names by row.
class CloseReportTable : public testing::TestWithParam<CloseCase>
{
protected:
    void SetUp() override
    {
        const char* const names[][2] = {{"site2name", "Two.site"},  {"site3name", "Three.site"},
                                        {"site4name", "Four.site"}, {"site5name", "Five.site"},
                                        {"site6name", "Six.site"},  {"site7name", "Seven.site"}};
        for (const auto& [name, value] : names)
            ASSERT_TRUE(SiteTableSettings::set(name, value));
    }
    void TearDown() override { SiteTableSettings::reset(); }

    I18nTextsInstaller texts{{
        {0, "TXTCLI_Internal_Error_XN0_N1XX_Please_ELL", 0, "Internal Error <%0/%1>"},
        {0, "TXTCLI_Due_to_regulatory_requirements_ELL", 0, "Due"},
        {0, "TXTCLI_To_continue_playingX_you_must__ELL", 0, "continue"},
        {0, "TXTCLI_You_will_then_be_able_to_play__ELL", 0, "play at <%0>"},
        {0, "TXTCLI_If_you_have_any_questionsX_ple_ELL_7", 0, "Questions?\nMail & ask"},
        {0, "TXTCLI_Due_to_local_regulatory_requir_ELL", 0, "Only on \"%0\""},
    }};
};
}

TEST_P(CloseReportTable, ReadsTheBodyIntoTheStepAndItsText)
{
    const CloseCase& c = GetParam();
    const std::unique_ptr<CommMsgBody> body = make(c.body);
    const CloseReport report = readCloseReport(c.code, body.get(), c.ownSite);
    EXPECT_EQ(report.step, c.step);
    EXPECT_STREQ(report.text.c_str(), c.text);
    EXPECT_EQ(report.value, c.value);
    EXPECT_EQ(report.flag, c.flag);
}

constexpr uint32_t own = 0x200;
constexpr auto plain = CloseReport::showMessage;

INSTANTIATE_TEST_SUITE_P(
    , CloseReportTable,
    testing::Values(
        CloseCase{"Code2WithoutBody", 2, nullptr, own, plain, "", 0, false},
        CloseCase{"Code2EmptyBody", 2, empty(), own, plain, "", 0, false},
        CloseCase{"InternalErrorNumbers", 2, sub(1, two(7, 4000000000u)), own, plain,
                  "Internal Error &lt;7/4000000000&gt;", 0, false},
        CloseCase{"InternalErrorCutShort", 2, sub(1, one(7)), own, plain, "", 0, false},
        CloseCase{"CredentialsRefused", 2, sub(2), own, CloseReport::authErrorDialog, "", 0, false},
        CloseCase{"SubCode3HasNoText", 2, sub(3), own, plain, "", 0, false},
        CloseCase{"AlreadyLoggedIn", 2, sub(4), own, plain, "TXTCLI_You_are_already_logged_in_from_ELL", 0, false},
        CloseCase{"UserName5", 2, sub(5), own, plain, "TXTCLI_The_username_entered_does_not__ELL", 0, false},
        CloseCase{"UserName6", 2, sub(6), own, plain, "TXTCLI_The_username_entered_does_not__ELL_1", 0, false},
        CloseCase{"UserName7", 2, sub(7), own, plain, "TXTCLI_The_username_entered_does_not__ELL_2", 0, false},
        CloseCase{"SubCode8HasNoText", 2, sub(8), own, plain, "", 0, false},
        CloseCase{"CountryFrance", 2, sub(9, text("FR")), own, CloseReport::translateError, "", 1002, false},
        CloseCase{"CountryItaly", 2, sub(9, text("IT")), own, CloseReport::translateError, "", 1003, false},
        CloseCase{"OtherCountry", 2, sub(9, text("fr")), own, CloseReport::translateError, "", 1001, false},
        CloseCase{"CountryMissing", 2, sub(9), own, plain, "", 0, false},
        CloseCase{"RegulatoryNoticeKeepsItsSeparatorsPlain", 2, sub(10), own, CloseReport::regulatoryNotice,
                  "Due continue play at &lt;Two.site&gt;\nQuestions?<br>Mail &amp; ask", 0, false},
        CloseCase{"AccountClosed", 2, sub(11), own, CloseReport::accountClosed,
                  "TXTCLI_Your_Kestrune_account_has_be_ELL_2", 0, false},
        CloseCase{"MoveToLicence", 2, sub(12, one(0x80)), own, CloseReport::moveToLicence, "", 0x80, false},
        CloseCase{"LicenceMissing", 2, sub(12), own, plain, "", 0, false},
        CloseCase{"LocalSite13", 2, sub(13), own, plain, "Only on &quot;Three.site&quot;", 0, false},
        CloseCase{"LocalSite13OnItsOwnSite", 2, sub(13), 0x20, CloseReport::reconnectLobby, "", 0, false},
        CloseCase{"LocalSite14", 2, sub(14), own, plain, "Only on &quot;Four.site&quot;", 0, false},
        CloseCase{"LocalSite14OnItsOwnSite", 2, sub(14), 0x40, CloseReport::reconnectLobby, "", 0, false},
        CloseCase{"LocalSite16OnThisEdition", 2, sub(16), own, CloseReport::reconnectLobby, "", 0, false},
        CloseCase{"LocalSite16Elsewhere", 2, sub(16), 0x40, plain, "Only on &quot;Five.site&quot;", 0, false},
        CloseCase{"LocalSite18", 2, sub(18), own, plain, "Only on &quot;Six.site&quot;", 0, false},
        CloseCase{"LocalSite18OnItsOwnSite", 2, sub(18), 0x400, CloseReport::reconnectLobby, "", 0, false},
        CloseCase{"LocalSite19", 2, sub(19), own, plain, "Only on &quot;Seven.site&quot;", 0, false},
        CloseCase{"LocalSite19OnItsOwnSite", 2, sub(19), 0x800, CloseReport::reconnectLobby, "", 0, false},
        CloseCase{"CannotPlayHere", 2, sub(15), own, plain, "TXTCLI_SorryX_you_cannot_play_at_this_ELL", 0, false},
        CloseCase{"SubCode17HasNoText", 2, sub(17), own, plain, "", 0, false},
        CloseCase{"SubCode20HasNoText", 2, sub(20), own, plain, "", 0, false},
        CloseCase{"TransferQuestion", 2, sub(21), own, CloseReport::transferQuestion, "", 0, false},
        CloseCase{"TransferNow", 2, sub(22), own, CloseReport::transferNow, "", 0, false},
        CloseCase{"TransferWait", 2, sub(23), own, CloseReport::transferWait, "", 0, false},
        CloseCase{"UnknownSubCode", 2, sub(24), own, plain, "", 0, false},
        CloseCase{"MigrationOffered", 3852, flag(true), own, CloseReport::migrationCheck,
                  "TXTCLI_We_are_sorryX_we_do_not_offer__ELL_1", 0, true},
        CloseCase{"MigrationNotOffered", 3852, flag(false), own, CloseReport::migrationCheck,
                  "TXTCLI_We_are_sorryX_we_do_not_offer__ELL", 0, false},
        CloseCase{"MigrationWithoutBody", 3852, nullptr, own, plain, "", 0, false},
        CloseCase{"MigrationEmptyBody", 3852, empty(), own, plain, "", 0, false},
        CloseCase{"OtherCodeIgnoresItsBody", 3861, sub(4), own, plain, "", 0, false}),
    [](const testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

TEST(CloseReportSite, ClientIsBuiltForTheEditionsSite)
{
    EXPECT_EQ(clientSiteFlag(), 0x200u);
}
