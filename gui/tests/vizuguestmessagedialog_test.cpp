#include "gui/vizuguestmessagedialog.h"

#include <string>
#include <vector>

#include "gui/tests/logindialogtestutil.h"

namespace
{
class GuestMessageTest : public LogInDialogTest
{
protected:
    I18nTextsInstaller guestTexts{{
        {0, "TXTCLI_SorryX_guest_accounts_are_limi_ELL", 0, "Guests may open %0 tables"},
        {0, "TXTCLI_The_feature_you_have_requested_ELL_1", 0, "Not for guests"},
    }};
};
} // namespace

TEST_F(GuestMessageTest, OkAndExitLobbyPostInAnyLetterCaseAndOtherClicksAreLeftAlone)
{
    const struct
    {
        int32_t event;
        const char* element;
        std::vector<int32_t> results;
    } rows[] = {
        {6, "ok", {1}},         {6, "OK", {1}},        {6, "exit-lobby", {256}}, {6, "Exit-Lobby", {256}},
        {6, "more", {}},        {11, "ok", {}},        {8, "ok", {}},            {6, "cancel", {0}},
    };
    for (const auto& row : rows) {
        show(std::make_unique<VizuGuestMessageDialog>(&owner, "GUEST-MESSAGE-LOGIN-IN-GUEST-MODE", 4104));
        owner.results.clear();
        dialog->onElementEvent(row.event, row.element);
        EXPECT_EQ(owner.results, row.results) << row.event << " " << row.element;
    }
    show(std::make_unique<VizuGuestFNAMessageDialog>(&owner, 0, VizuGuestFNAMessageDialog::dialogIdValue));
    owner.results.clear();
    click("EXIT-LOBBY");
    EXPECT_EQ(owner.results, std::vector<int32_t>{256});
}

TEST_F(GuestMessageTest, FeatureMessageNamesTheLimitOrThatTheFeatureIsClosed)
{
    const struct
    {
        uint32_t limit;
        const char* message;
    } rows[] = {{3, "Guests may open 3 tables"}, {0, "Not for guests"}, {4000000000u, "Guests may open 4000000000 tables"}};
    for (const auto& row : rows) {
        auto& d = show(std::make_unique<VizuGuestFNAMessageDialog>(&owner, row.limit,
                                                                   VizuGuestFNAMessageDialog::dialogIdValue));
        EXPECT_EQ(d.getLimit(), row.limit);
        for (const char* name : {"MESSAGE", "message"}) {
            PString out;
            d.resolveVariable(out, name, nullptr);
            EXPECT_STREQ(out.c_str(), row.message);
        }
        PString other;
        d.resolveVariable(other, "CAPTION", nullptr);
        EXPECT_STREQ(other.c_str(), "");
        EXPECT_TRUE(log.has("Headless dialog 4103 (GUEST-MESSAGE-FEATURE-NOT-AVAILABLE) shown: text '" +
                            std::string(row.message) + "', caption '', buttons , icon 0"))
            << log.text();
    }
}
