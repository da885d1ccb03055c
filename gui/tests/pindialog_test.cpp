#include "gui/pindialog.h"

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "gui/tests/logindialogtestutil.h"

namespace
{
class PinDialogTest : public LogInDialogTest
{
protected:
    PinDialog& showPin(bool showError = false)
    {
        return show(std::make_unique<PinDialog>(&owner, showError, PinDialog::dialogIdValue));
    }

    static std::vector<DialogSection> sections(PinDialog& d, const char* variable)
    {
        DialogSections out;
        d.includedSections(variable, out);
        return out;
    }

    static std::string sectionIds(PinDialog& d, const char* variable)
    {
        std::string joined;
        for (const DialogSection& section : sections(d, variable))
            joined += std::string(section.id.c_str()) + ";";
        return joined;
    }
};
} // namespace

TEST_F(PinDialogTest, KeypadHoldsEachDigitOnceInTwoRowsOfFiveAndIsShuffledAtEachDrawing)
{
    PinDialog& d = showPin();
    srand(7);
    std::vector<std::string> orders;
    for (int drawing = 0; drawing < 2; ++drawing) {
        const std::vector<DialogSection> keypad = sections(d, "KEYPAD");
        ASSERT_EQ(keypad.size(), 11u);
        std::set<int32_t> digits;
        std::string order;
        for (size_t i = 0; i < keypad.size(); ++i) {
            if (i == 5) {
                EXPECT_STREQ(keypad[i].id.c_str(), "PIN.BR");
                continue;
            }
            EXPECT_STREQ(keypad[i].id.c_str(), "PIN.KEY");
            digits.insert(keypad[i].value);
            PString key;
            d.resolveVariable(key, "KEY", &keypad[i]);
            order += key.c_str();
        }
        EXPECT_EQ(digits, (std::set<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
        orders.push_back(order);
    }
    EXPECT_NE(orders[0], orders[1]);
}

TEST_F(PinDialogTest, KeysBuildAPinOfFourToSevenDigitsShownAsAsterisks)
{
    showPin();
    EXPECT_FALSE(enabled("ok"));
    const struct
    {
        const char* element;
        const char* shown;
        bool okEnabled;
    } steps[] = {
        {"clear", "", false},       {"key#3", "*", false},       {"KEY#5", "**", false},
        {"key#12", "***", false},   {"key#0", "****", true},     {"clear", "***", false},
        {"key#9", "****", true},    {"key#1", "*****", true},    {"key#1", "******", true},
        {"key#4", "*******", true}, {"key#8", "*******", true},
    };
    for (const auto& step : steps) {
        click(step.element);
        EXPECT_EQ(text("pin"), step.shown) << step.element;
        EXPECT_EQ(enabled("ok"), step.okEnabled) << step.element;
    }
    click("ok");
    EXPECT_EQ(owner.results, std::vector<int32_t>{1});
    EXPECT_STREQ(static_cast<PinDialog&>(*dialog).getPin().c_str(), "3529114");
}

TEST_F(PinDialogTest, ShowPinCharsIsKeptInTheOptionsAndShowsThePinInClear)
{
    showPin();
    int32_t ticked = -1;
    dialog->itemMessage("show-pin-chars", 2, &ticked);
    EXPECT_EQ(ticked, 0);
    for (const char* key : {"key#1", "key#2", "key#3", "key#4", "key#5"})
        click(key);
    EXPECT_EQ(text("pin"), "*****");
    tick("show-pin-chars", 1);
    click("show-pin-chars");
    EXPECT_EQ(module->getVizuOptionInt("ShowPinChars", 0), 1);
    EXPECT_EQ(text("pin"), "12345");

    showPin();
    dialog->itemMessage("show-pin-chars", 2, &ticked);
    EXPECT_EQ(ticked, 1);
    click("key#6");
    EXPECT_EQ(text("pin"), "6");
    EXPECT_EQ(log.count("12345"), 0u);
}

TEST_F(PinDialogTest, CommandsPostTheirResults)
{
    const struct
    {
        int32_t event;
        const char* element;
        int32_t result;
    } rows[] = {{6, "ok", 1}, {6, "cancel", 0}, {11, "recover", 256}, {6, "recover", 256}};
    for (const auto& row : rows) {
        showPin();
        owner.results.clear();
        dialog->onElementEvent(row.event, row.element);
        EXPECT_EQ(owner.results, std::vector<int32_t>{row.result}) << row.element;
    }
}

TEST_F(PinDialogTest, WarningShowsOnceAfterTheKeyWasSetForThatUser)
{
    module->setAuthUserName("alice", nullptr);
    PinDialog& plain = showPin(false);
    EXPECT_EQ(sectionIds(plain, "ERROR"), "");

    module->setUserIniInt("User", "rqSidbob", 1);
    EXPECT_EQ(sectionIds(plain, "ERROR"), "");
    module->setUserIniInt("User", "rqSidalice", 1);
    PinDialog& refused = showPin(true);
    EXPECT_EQ(sectionIds(refused, "ERROR"), "PIN.ERROR;PIN.WARNING;");
    EXPECT_EQ(module->getUserIniInt("User", "rqSidalice", -1), -1);
    EXPECT_EQ(sectionIds(refused, "ERROR"), "PIN.ERROR;");
    EXPECT_EQ(module->getUserIniInt("User", "rqSidbob", 0), 1);
    EXPECT_EQ(sectionIds(refused, "OTHER"), "");
}
