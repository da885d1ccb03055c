#include "gui/i18n/i18n_curr.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/i18n/tests/i18ntestutil.h"
#include "plib/perror.h"
#include "plib/pstring.h"

namespace
{
constexpr uint32_t english = 0;
constexpr uint32_t french = 3;

// The rupee's signs and the loyalty-point units as the message file gives them; the current-locale
// records refilled from them in the locale of each test, then in the locale it found.
class CurrencyTest : public testing::Test
{
protected:
    void SetUp() override { i18nReloadCurrencies(); }
    void TearDown() override
    {
        i18nCurrentLocale = savedLocale;
        i18nReloadCurrencies();
    }

    I18nTextsInstaller texts{{
        {english, "TXTCLI_CurrSign_INR", 0, "\x10\xE2\x82\xB9"},
        {english, "TXTCLI_CurrSign2_INR", 0, "Rs."},
        {english, "TXTCLI_N0_Poker_VPP", 0, "%0 Poker VPP"},
        {english, "TXTCLI_N0_Casino_FPP", 0, "%0 Casino FPP"},
        {english, "TXTCLI_N0_Sports_XP", 0, "%0 Sports XP"},
        {english, "TXTCLI_N0_Poker_VPP_or_Casino_FPP", 0, "%0 Poker VPP or Casino FPP"},
        {english, "TXTCLI_N0_Poker_VPP_or_Sports_XP", 0, "%0 Poker VPP or Sports XP"},
        {english, "TXTCLI_N0_Casino_FPP_or_Sports_XP", 0, "%0 Casino FPP or Sports XP"},
        {english, "TXTCLI_N0_Poker_VPPX_Sports_XP_or_Cas_ELL", 0, "%0 Poker VPP Sports XP or Cas..."},
    }};
    uint32_t savedLocale = i18nCurrentLocale;
};

struct ModeCase
{
    const char* name;
    const char* code;
    unsigned mode;
    const char* text;
};

class DisplayMode : public CurrencyTest, public testing::WithParamInterface<ModeCase>
{
};

TEST_P(DisplayMode, DressesTwelveFiftyInEnglish)
{
    const ModeCase& c = GetParam();
    PString out("=");
    PCurrency(c.code).formatAmount(out, 1250, c.mode, false, true);
    EXPECT_STREQ(out.c_str(), c.text);
}

// 1250 cents in each currency and display mode; the points units ignore the currency.
#define EURO "\x80"
#define POUND "\xA3"
#define RUPEE "\xE2\x82\xB9"
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayMode,
    testing::Values(
        ModeCase{"Usd0", "USD", 0, "=12.50"}, ModeCase{"Usd1", "USD", 1, "=$12.50"},
        ModeCase{"Usd2", "USD", 2, "=$12.50"}, ModeCase{"Usd3", "USD", 3, "=USD 12.50"},
        ModeCase{"Usd4", "USD", 4, "=$12.50 USD"}, ModeCase{"Usd5", "USD", 5, "=T$12.50"},
        ModeCase{"Usd6", "USD", 6, "=T$12.50"}, ModeCase{"Usd7", "USD", 7, "=T$12.50 USD"},
        ModeCase{"Usd8", "USD", 8, "=12.50 Poker VPP"}, ModeCase{"Usd9", "USD", 9, "=12.50 Casino FPP"},
        ModeCase{"Usd10", "USD", 10, "=12.50 Sports XP"},
        ModeCase{"Usd11", "USD", 11, "=12.50 Poker VPP or Casino FPP"},
        ModeCase{"Usd12", "USD", 12, "=12.50 Poker VPP or Sports XP"},
        ModeCase{"Usd13", "USD", 13, "=12.50 Casino FPP or Sports XP"},
        ModeCase{"Usd14", "USD", 14, "=12.50 Poker VPP Sports XP or Cas..."},
        ModeCase{"Usd15", "USD", 15, "=12.50"},
        ModeCase{"Eur0", "EUR", 0, "=12.50"}, ModeCase{"Eur1", "EUR", 1, "=" EURO "12.50"},
        ModeCase{"Eur2", "EUR", 2, "=" EURO "12.50"}, ModeCase{"Eur3", "EUR", 3, "=EUR 12.50"},
        ModeCase{"Eur4", "EUR", 4, "=" EURO "12.50 EUR"}, ModeCase{"Eur5", "EUR", 5, "=T" EURO "12.50"},
        ModeCase{"Eur6", "EUR", 6, "=T" EURO "12.50"}, ModeCase{"Eur7", "EUR", 7, "=T" EURO "12.50 EUR"},
        ModeCase{"Eur8", "EUR", 8, "=12.50 Poker VPP"}, ModeCase{"Eur9", "EUR", 9, "=12.50 Casino FPP"},
        ModeCase{"Eur10", "EUR", 10, "=12.50 Sports XP"},
        ModeCase{"Eur11", "EUR", 11, "=12.50 Poker VPP or Casino FPP"},
        ModeCase{"Eur12", "EUR", 12, "=12.50 Poker VPP or Sports XP"},
        ModeCase{"Eur13", "EUR", 13, "=12.50 Casino FPP or Sports XP"},
        ModeCase{"Eur14", "EUR", 14, "=12.50 Poker VPP Sports XP or Cas..."},
        ModeCase{"Gbp0", "GBP", 0, "=12.50"}, ModeCase{"Gbp1", "GBP", 1, "=" POUND "12.50"},
        ModeCase{"Gbp2", "GBP", 2, "=" POUND "12.50"}, ModeCase{"Gbp3", "GBP", 3, "=GBP 12.50"},
        ModeCase{"Gbp4", "GBP", 4, "=" POUND "12.50 GBP"}, ModeCase{"Gbp5", "GBP", 5, "=T" POUND "12.50"},
        ModeCase{"Gbp6", "GBP", 6, "=T" POUND "12.50"}, ModeCase{"Gbp7", "GBP", 7, "=T" POUND "12.50 GBP"},
        ModeCase{"Gbp8", "GBP", 8, "=12.50 Poker VPP"}, ModeCase{"Gbp9", "GBP", 9, "=12.50 Casino FPP"},
        ModeCase{"Gbp10", "GBP", 10, "=12.50 Sports XP"},
        ModeCase{"Gbp11", "GBP", 11, "=12.50 Poker VPP or Casino FPP"},
        ModeCase{"Gbp12", "GBP", 12, "=12.50 Poker VPP or Sports XP"},
        ModeCase{"Gbp13", "GBP", 13, "=12.50 Casino FPP or Sports XP"},
        ModeCase{"Gbp14", "GBP", 14, "=12.50 Poker VPP Sports XP or Cas..."},
        ModeCase{"Cad0", "CAD", 0, "=12.50"}, ModeCase{"Cad1", "CAD", 1, "=$12.50"},
        ModeCase{"Cad2", "CAD", 2, "=C$12.50"}, ModeCase{"Cad3", "CAD", 3, "=CAD 12.50"},
        ModeCase{"Cad4", "CAD", 4, "=$12.50 CAD"}, ModeCase{"Cad5", "CAD", 5, "=T$12.50"},
        ModeCase{"Cad6", "CAD", 6, "=TC$12.50"}, ModeCase{"Cad7", "CAD", 7, "=T$12.50 CAD"},
        ModeCase{"Cad8", "CAD", 8, "=12.50 Poker VPP"}, ModeCase{"Cad9", "CAD", 9, "=12.50 Casino FPP"},
        ModeCase{"Cad10", "CAD", 10, "=12.50 Sports XP"},
        ModeCase{"Cad11", "CAD", 11, "=12.50 Poker VPP or Casino FPP"},
        ModeCase{"Cad12", "CAD", 12, "=12.50 Poker VPP or Sports XP"},
        ModeCase{"Cad13", "CAD", 13, "=12.50 Casino FPP or Sports XP"},
        ModeCase{"Cad14", "CAD", 14, "=12.50 Poker VPP Sports XP or Cas..."},
        ModeCase{"Inr0", "INR", 0, "=12.50"}, ModeCase{"Inr1", "INR", 1, "\x10=" RUPEE "12.50"},
        ModeCase{"Inr2", "INR", 2, "=Rs.12.50"}, ModeCase{"Inr3", "INR", 3, "=INR 12.50"},
        ModeCase{"Inr4", "INR", 4, "\x10=" RUPEE "12.50 INR"}, ModeCase{"Inr5", "INR", 5, "\x10=T" RUPEE "12.50"},
        ModeCase{"Inr6", "INR", 6, "=TRs.12.50"}, ModeCase{"Inr7", "INR", 7, "\x10=T" RUPEE "12.50 INR"},
        ModeCase{"Inr8", "INR", 8, "=12.50 Poker VPP"}, ModeCase{"Inr9", "INR", 9, "=12.50 Casino FPP"},
        ModeCase{"Inr10", "INR", 10, "=12.50 Sports XP"},
        ModeCase{"Inr11", "INR", 11, "=12.50 Poker VPP or Casino FPP"},
        ModeCase{"Inr12", "INR", 12, "=12.50 Poker VPP or Sports XP"},
        ModeCase{"Inr13", "INR", 13, "=12.50 Casino FPP or Sports XP"},
        ModeCase{"Inr14", "INR", 14, "=12.50 Poker VPP Sports XP or Cas..."},
        ModeCase{"Unknown0", "XYZ", 0, "=12.50"}, ModeCase{"Unknown1", "XYZ", 1, "=XYZ 12.50"},
        ModeCase{"Unknown2", "XYZ", 2, "=XYZ 12.50"}, ModeCase{"Unknown3", "XYZ", 3, "=XYZ 12.50"},
        ModeCase{"Unknown4", "XYZ", 4, "=12.50 XYZ"}, ModeCase{"Unknown5", "XYZ", 5, "=T12.50"},
        ModeCase{"Unknown6", "XYZ", 6, "=T12.50"}, ModeCase{"Unknown7", "XYZ", 7, "=T12.50 XYZ"},
        ModeCase{"Unknown8", "XYZ", 8, "=12.50 Poker VPP"}, ModeCase{"Unknown9", "XYZ", 9, "=12.50 Casino FPP"},
        ModeCase{"Unknown10", "XYZ", 10, "=12.50 Sports XP"},
        ModeCase{"Unknown11", "XYZ", 11, "=12.50 Poker VPP or Casino FPP"},
        ModeCase{"Unknown12", "XYZ", 12, "=12.50 Poker VPP or Sports XP"},
        ModeCase{"Unknown13", "XYZ", 13, "=12.50 Casino FPP or Sports XP"},
        ModeCase{"Unknown14", "XYZ", 14, "=12.50 Poker VPP Sports XP or Cas..."},
        ModeCase{"UnknownAbove14", "XYZ", 1000, "=12.50"}),
    [](const testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST_F(CurrencyTest, AnEmptyOrNullCodeIsTheEuroAndHandlesOfOneRecordAreEqual)
{
    const PCurrency empty("");
    const PCurrency null(static_cast<const char*>(nullptr));
    const PCurrency euro(PString("EUR"));
    EXPECT_TRUE(empty == null);
    EXPECT_TRUE(empty == euro);
    EXPECT_STREQ(empty.getCode(), "EUR");
    EXPECT_EQ(empty.getNumber(), 20);
    EXPECT_TRUE(PCurrency(nullptr, true) == PCurrency("EUR", true));
}

TEST_F(CurrencyTest, TheTwoSetsHoldDifferentRecordsOfTheSameNumber)
{
    const PCurrency current("GBP");
    const PCurrency independent("GBP", true);
    EXPECT_FALSE(current == independent);
    EXPECT_TRUE(current.isSameNumber(independent));
    EXPECT_FALSE(current != independent);
    EXPECT_STREQ(independent.getName(), "British Pounds");
}

TEST_F(CurrencyTest, EachTableRowGivesItsTextsNumberAndIndex)
{
    const struct
    {
        const char* code;
        int32_t number;
        int32_t index;
        const char* name;
        const char* sign;
        const char* tableSign;
    } rows[] = {
        {"CAD", 40, 2, "Canadian Dollars", "$", "T$"},     {"EUR", 20, 1, "Euro", EURO, "T" EURO},
        {"GBP", 30, 3, "British Pounds", POUND, "T" POUND}, {"INR", 50, 4, "Indian Rupee", "\x10" RUPEE, "\x10T" RUPEE},
        {"USD", 10, 0, "US Dollars", "$", "T$"},
    };
    for (const auto& row : rows) {
        const PCurrency currency(row.code);
        EXPECT_STREQ(currency.getCode(), row.code);
        EXPECT_STREQ(currency.getCodeText(), row.code);
        EXPECT_EQ(currency.getNumber(), row.number) << row.code;
        EXPECT_STREQ(currency.getName(), row.name);
        EXPECT_STREQ(currency.getSign(), row.sign);
        EXPECT_STREQ(currency.getTableSign(), row.tableSign);
        EXPECT_EQ(currency.getIndexUnlessUsd(), row.number == 10 ? -1 : row.index) << row.code;
        EXPECT_EQ(currency.getIndexUnlessEur(), row.number == 20 ? -1 : row.index) << row.code;
        EXPECT_TRUE(currency.equalsCode(row.code));
    }
}

TEST_F(CurrencyTest, ACodeOutsideTheTableStandsForItselfAndSortsFirst)
{
    const PCurrency other("XYZ");
    EXPECT_STREQ(other.getCodeText(), "XYZ");
    EXPECT_STREQ(other.getName(), "XYZ");
    EXPECT_STREQ(other.getSign(), "");
    EXPECT_STREQ(other.getTableSign(), "T");
    EXPECT_EQ(other.getNumber(), 0);
    EXPECT_EQ(other.getIndexUnlessUsd(), -1);
    EXPECT_EQ(other.getIndexUnlessEur(), -1);
    EXPECT_FALSE(other != PCurrency("ABC"));
    EXPECT_TRUE(other != PCurrency("USD"));
    EXPECT_FALSE(other.equalsCode("XY"));
}

TEST_F(CurrencyTest, CurrenciesOrderByTheirNumbers)
{
    const char* const ordered[] = {"XYZ", "USD", "EUR", "GBP", "CAD", "INR"};
    for (size_t i = 0; i + 1 < std::size(ordered); ++i) {
        EXPECT_TRUE(PCurrency(ordered[i]) < PCurrency(ordered[i + 1])) << ordered[i];
        EXPECT_TRUE(PCurrency(ordered[i + 1]) > PCurrency(ordered[i])) << ordered[i];
        EXPECT_FALSE(PCurrency(ordered[i]) > PCurrency(ordered[i + 1])) << ordered[i];
    }
}

TEST_F(CurrencyTest, ACopyAndAnAssignmentShareTheRecord)
{
    const PCurrency dollars("USD");
    PCurrency copy(dollars);
    EXPECT_TRUE(copy == dollars);
    PCurrency assigned("EUR");
    assigned = dollars;
    EXPECT_TRUE(assigned == dollars);
}

TEST_F(CurrencyTest, ALocaleSwitchRenamesExistingHandlesButNotTheLocaleIndependentOnes)
{
    const PCurrency current("USD");
    const PCurrency independent("USD", true);
    i18nCurrentLocale = french;
    i18nReloadCurrencies();
    EXPECT_STREQ(current.getName(), "Dollars am\xE9ricains");
    EXPECT_STREQ(independent.getName(), "US Dollars");
    PString out;
    current.formatAmount(out, 123456, 1, false, true);
    EXPECT_STREQ(out.c_str(), "1 234,56\xA0$");
}

TEST_F(CurrencyTest, DecorateDressesAnyNumberTextInTheCurrentLocale)
{
    PString out("=");
    PCurrency("USD").decorate(out, 4, "7");
    EXPECT_STREQ(out.c_str(), "=$7 USD");
    PString direct;
    i18nDecorateAmount(i18nFindCurrency(i18nLocaleIndependentCurrencies(), "CAD", 0), direct, english, 6, "7");
    EXPECT_STREQ(direct.c_str(), "TC$7");
}

TEST_F(CurrencyTest, TemplateVariablesAreMatchedIgnoringCaseAndEscaped)
{
    const struct
    {
        const char* code;
        const char* name;
        const char* text;
    } cases[] = {
        {"USD", "CODE", "=USD"},     {"USD", "name", "=US Dollars"}, {"USD", "sign", "=$"},
        {"USD", "TSign", "=T$"},     {"A<B", "CODE", "=A&lt;B"},     {"A&B", "Name", "=A&amp;B"},
    };
    for (const auto& c : cases) {
        PString out("=");
        EXPECT_TRUE(PCurrency(c.code).getTemplateVariable(out, c.name)) << c.name;
        EXPECT_STREQ(out.c_str(), c.text);
    }
    PString out("=");
    EXPECT_FALSE(PCurrency("USD").getTemplateVariable(out, "SYMBOL"));
    EXPECT_FALSE(PCurrency("USD").getTemplateVariable(out, "SIGN2"));
    EXPECT_STREQ(out.c_str(), "=");
}
} // namespace
