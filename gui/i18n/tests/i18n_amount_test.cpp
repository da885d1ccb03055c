#include "gui/i18n/i18n_amount.h"

#include <string>

#include <gtest/gtest.h>

#include "gui/i18n/i18n_currency.h"
#include "gui/i18n/tests/i18ntestutil.h"
#include "plib/pstring.h"

namespace
{
constexpr uint32_t english = 0;
constexpr uint32_t french = 3;
constexpr uint32_t englishIndia = 33;

// The magnitude symbols as "<number><letter>" in every locale the tests use.
class AmountTest : public testing::Test
{
protected:
    I18nTextsInstaller texts{{
        {english, "TXTCLI_THOUSAND_SYMBOL", 0, "%0K"},
        {english, "TXTCLI_MILLION_SYMBOL", 0, "%0M"},
        {english, "TXTCLI_BILLION_SYMBOL", 0, "%0B"},
        {english, "TXTCLI_LAKH_SYMBOL", 0, "%0L"},
        {english, "TXTCLI_CRORE_SYMBOL", 0, "%0C"},
        {english, "TXTCLI_None", 0, "None"},
    }};
    const PCurrencyData& usd() { return i18nFindCurrency(i18nLocaleIndependentCurrencies(), "USD", 0); }
};

struct DecimalCase
{
    const char* name;
    uint32_t locale;
    uint64_t value;
    bool force;
    bool grouping;
    const char* text;
};

class Decimal : public AmountTest, public testing::WithParamInterface<DecimalCase>
{
};

TEST_P(Decimal, WritesTheValueWithTwoDecimals)
{
    const DecimalCase& c = GetParam();
    PString out("=");
    i18nFormatDecimal(out, c.locale, c.value, 2, c.force, c.grouping);
    EXPECT_STREQ(out.c_str(), c.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, Decimal,
                         testing::Values(DecimalCase{"HalfUnforced", english, 150, false, false, "=1.5"},
                                         DecimalCase{"HalfForced", english, 150, true, false, "=1.50"},
                                         DecimalCase{"WholeUnforced", english, 100, false, false, "=1"},
                                         DecimalCase{"WholeForced", english, 100, true, false, "=1.00"},
                                         DecimalCase{"CentsOnly", english, 5, false, false, "=0.05"},
                                         DecimalCase{"Zero", english, 0, false, false, "=0"},
                                         DecimalCase{"ZeroForced", english, 0, true, false, "=0.00"},
                                         DecimalCase{"WesternGroups", english, 1234567, false, true, "=12,345.67"},
                                         DecimalCase{"FrenchGroups", french, 1234567, false, true, "=12 345,67"},
                                         DecimalCase{"IndianGroups", englishIndia, 1234567800, false, true,
                                                     "=1,23,45,678"}),
                         [](const testing::TestParamInfo<DecimalCase>& info) { return std::string(info.param.name); });

struct ShortCase
{
    const char* name;
    uint32_t locale;
    int64_t units;
    const char* text;
};

class ShortAmount : public AmountTest, public testing::WithParamInterface<ShortCase>
{
};

TEST_P(ShortAmount, WritesTheMagnitudeWithItsSymbol)
{
    const ShortCase& c = GetParam();
    PString out;
    i18nFormatShortAmount(usd(), out, c.locale, c.units, 0, false, false, false);
    EXPECT_STREQ(out.c_str(), c.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShortAmount,
                         testing::Values(ShortCase{"BelowAThousand", english, 999, "999"},
                                         ShortCase{"Thousands", english, 1500, "1K"},
                                         ShortCase{"MillionsTruncated", english, 1250000, "1.2M"},
                                         ShortCase{"LeadingZeroDigit", english, 1050000, "1.0M"},
                                         ShortCase{"WholeMillions", english, 2000000, "2M"},
                                         ShortCase{"LastRowNoFraction", english, 150000000000, "150B"},
                                         ShortCase{"Lakhs", englishIndia, 250000, "2.5L"},
                                         ShortCase{"IndianThousands", englishIndia, 50000, "50K"}),
                         [](const testing::TestParamInfo<ShortCase>& info) { return std::string(info.param.name); });

TEST_F(AmountTest, CurrencyAmountsAreDressedByModeAndNegativesWrapped)
{
    const struct
    {
        int64_t cents;
        unsigned mode;
        const char* text;
    } cases[] = {
        {1250, 0, "12.50"}, {1250, 1, "$12.50"}, {1250, 3, "USD 12.50"}, {1250, 4, "$12.50 USD"},
        {1250, 5, "T$12.50"}, {-1250, 0, "(12.50)"}, {-1250, 1, "($12.50)"}, {1200, 1, "$12"},
    };
    for (const auto& c : cases) {
        PString out;
        i18nFormatCurrencyAmount(usd(), out, english, c.cents, c.mode, false, true);
        EXPECT_STREQ(out.c_str(), c.text) << c.cents << " mode " << c.mode;
    }
}

TEST_F(AmountTest, AnUnknownCodeStandsForItselfWithoutSigns)
{
    const PCurrencyData& xyz = i18nFindCurrency(i18nLocaleIndependentCurrencies(), "XYZ", 0);
    EXPECT_EQ(xyz.number, 0);
    EXPECT_EQ(xyz.index, -1);
    PString out;
    i18nFormatCurrencyAmount(xyz, out, english, 1250, 1, false, true);
    EXPECT_STREQ(out.c_str(), "XYZ 12.50");
    EXPECT_EQ(&i18nFindCurrency(i18nLocaleIndependentCurrencies(), "", 0),
              &i18nFindCurrency(i18nLocaleIndependentCurrencies(), "EUR", 0));
}

TEST_F(AmountTest, AutoShortIsPlainUpToABillionAndShortAbove)
{
    const PCurrency dollars("USD", true);
    const struct
    {
        int64_t cents;
        const char* text;
    } cases[] = {{150000, "1,500"}, {999999999, "9,999,999.99"}, {1000000000, "10M"}, {1250000000, "12.5M"}};
    for (const auto& c : cases) {
        PString out;
        dollars.formatAmountAutoShort(out, c.cents, true, true, true);
        EXPECT_STREQ(out.c_str(), c.text) << c.cents;
    }
}
} // namespace
