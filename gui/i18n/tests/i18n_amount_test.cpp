#include "gui/i18n/i18n_amount.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "gui/i18n/i18n_curr.h"
#include "gui/i18n/tests/i18ntestutil.h"
#include "plib/pstring.h"

namespace
{
constexpr uint32_t english = 0;
constexpr uint32_t french = 3;
constexpr uint32_t german = 4;
constexpr uint32_t englishIndia = 33;

template <class Case>
std::string caseName(const testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

// The magnitude symbols as "<number><letter>" in every locale the tests use; the current locale
// put back after each test.
class AmountTest : public testing::Test
{
protected:
    void TearDown() override { i18nCurrentLocale = savedLocale; }

    I18nTextsInstaller texts{I18nTextsInstaller::withMagnitudeSymbols({
        {english, "TXTCLI_N0_OrvelCoin", 0, "%0 OrvelCoin"},
        {english, "TXTCLI_None", 0, "None"},
    })};
    uint32_t savedLocale = i18nCurrentLocale;
    const PCurrencyData& usd() { return i18nFindCurrency(i18nLocaleIndependentCurrencies(), "USD", 0); }
};

struct DecimalCase
{
    const char* name;
    uint32_t locale;
    uint64_t value;
    int16_t decimals;
    bool force;
    bool grouping;
    const char* text;
};

class Decimal : public AmountTest, public testing::WithParamInterface<DecimalCase>
{
};

TEST_P(Decimal, WritesTheValueWithItsDecimals)
{
    const DecimalCase& c = GetParam();
    PString out("=");
    i18nFormatDecimal(out, c.locale, c.value, c.decimals, c.force, c.grouping);
    EXPECT_STREQ(out.c_str(), c.text);
    PString units("=");
    i18nFormatDecimalUnits(units, c.locale, c.value, c.decimals, c.force, c.grouping);
    EXPECT_STREQ(units.c_str(), c.text);
}

constexpr uint64_t maxValue = std::numeric_limits<uint64_t>::max();
INSTANTIATE_TEST_SUITE_P(
    Cases, Decimal,
    testing::Values(DecimalCase{"HalfUnforced", english, 150, 2, false, false, "=1.5"},
                    DecimalCase{"HalfForced", english, 150, 2, true, false, "=1.50"},
                    DecimalCase{"WholeUnforced", english, 100, 2, false, false, "=1"},
                    DecimalCase{"WholeForced", english, 100, 2, true, false, "=1.00"},
                    DecimalCase{"CentsOnly", english, 5, 2, false, false, "=0.05"},
                    DecimalCase{"Zero", english, 0, 2, false, false, "=0"},
                    DecimalCase{"ZeroForced", english, 0, 2, true, false, "=0.00"},
                    DecimalCase{"FewerDigitsThanDecimals", english, 7, 4, false, true, "=0.0007"},
                    DecimalCase{"NegativeDecimalsCountAsNone", english, 1234, -3, true, true, "=1,234"},
                    DecimalCase{"NoDecimals", english, 1000, 0, true, true, "=1,000"},
                    DecimalCase{"ThreeDigitsNoSeparator", english, 999, 0, false, true, "=999"},
                    DecimalCase{"WesternGroups", english, 1234567, 2, false, true, "=12,345.67"},
                    DecimalCase{"UngroupedWhenOff", english, 1234567, 2, false, false, "=12345.67"},
                    DecimalCase{"FrenchGroups", french, 1234567, 2, false, true, "=12 345,67"},
                    DecimalCase{"GermanGroups", german, 123456789, 2, true, true, "=1.234.567,89"},
                    DecimalCase{"IndianGroups", englishIndia, 1234567800, 2, false, true, "=1,23,45,678"},
                    DecimalCase{"IndianThousands", englishIndia, 12345, 0, false, true, "=12,345"},
                    DecimalCase{"IndianLakhs", englishIndia, 123456, 0, false, true, "=1,23,456"},
                    DecimalCase{"LargestValue", english, maxValue, 0, false, true, "=18,446,744,073,709,551,615"},
                    DecimalCase{"LargestValueIndian", englishIndia, maxValue, 2, true, true,
                                "=1,84,46,74,40,73,70,95,516.15"}),
    caseName<DecimalCase>);

struct ShortCase
{
    const char* name;
    uint32_t locale;
    int64_t units;
    const char* text;
};

class ShortAmountRows : public AmountTest, public testing::WithParamInterface<ShortCase>
{
};

TEST_P(ShortAmountRows, WritesTheMagnitudeWithItsSymbolInUnitsAndInCents)
{
    const ShortCase& c = GetParam();
    PString units;
    i18nFormatShortAmount(usd(), units, c.locale, c.units, 0, false, false, false);
    EXPECT_STREQ(units.c_str(), c.text);
    PString cents;
    i18nFormatShortAmount(usd(), cents, c.locale, c.units * 100, 0, true, false, false);
    EXPECT_STREQ(cents.c_str(), c.text);
}

// Each row of both tables at its first and last amount.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShortAmountRows,
    testing::Values(ShortCase{"BelowTheThreshold", english, 999, "999"},
                    ShortCase{"ThousandsFrom", english, 1000, "1K"},
                    ShortCase{"Thousands", english, 1500, "1K"},
                    ShortCase{"ThousandsTo", english, 999999, "999K"},
                    ShortCase{"MillionsFrom", english, 1000000, "1M"},
                    ShortCase{"MillionsTruncated", english, 1250000, "1.2M"},
                    ShortCase{"LeadingZeroDigit", english, 1050000, "1.0M"},
                    ShortCase{"WholeMillions", english, 2000000, "2M"},
                    ShortCase{"MillionsTo", english, 999999999, "999.9M"},
                    ShortCase{"BillionsFrom", english, 1000000000, "1B"},
                    ShortCase{"BillionsTo", english, 99999999999, "99.9B"},
                    ShortCase{"LastRowFrom", english, 100000000000, "100B"},
                    ShortCase{"LastRowNoFraction", english, 150500000000, "150B"},
                    ShortCase{"IndianBelowTheThreshold", englishIndia, 999, "999"},
                    ShortCase{"IndianThousandsFrom", englishIndia, 1000, "1K"},
                    ShortCase{"IndianThousands", englishIndia, 50000, "50K"},
                    ShortCase{"IndianThousandsTo", englishIndia, 99999, "99K"},
                    ShortCase{"LakhsFrom", englishIndia, 100000, "1L"},
                    ShortCase{"Lakhs", englishIndia, 250000, "2.5L"},
                    ShortCase{"LakhsTo", englishIndia, 9999999, "99.9L"},
                    ShortCase{"CroresFrom", englishIndia, 10000000, "1C"},
                    ShortCase{"CroresTo", englishIndia, 999999999, "99.9C"},
                    ShortCase{"IndianLastRowFrom", englishIndia, 1000000000, "100C"},
                    ShortCase{"IndianLastRowNoFraction", englishIndia, 1055000000, "105C"}),
    caseName<ShortCase>);

TEST_F(AmountTest, TheShortAmountThresholdsKeepSmallerAmountsWhole)
{
    const struct
    {
        int64_t amount;
        bool isCents;
        bool mid;
        bool high;
        const char* text;
    } cases[] = {
        {9999, false, true, false, "9,999"},   {10000, false, true, false, "10K"},
        {99999, false, false, true, "99,999"}, {100000, false, true, true, "100K"},
        {99999, true, false, false, "999.99"}, {1250, true, false, false, "12.50"},
        {1200, true, false, false, "12"},      {100000, true, false, false, "1K"},
    };
    for (const auto& c : cases) {
        PString out;
        i18nFormatShortAmount(usd(), out, english, c.amount, 1, c.isCents, c.mid, c.high);
        EXPECT_STREQ(out.c_str(), ("$" + std::string(c.text)).c_str()) << c.amount;
    }
}

struct ShortNumberCase
{
    const char* name;
    uint32_t locale;
    int64_t value;
    bool showZero;
    const char* text;
};

class ShortNumberRows : public AmountTest, public testing::WithParamInterface<ShortNumberCase>
{
};

TEST_P(ShortNumberRows, WritesTheTruncatedMagnitude)
{
    const ShortNumberCase& c = GetParam();
    i18nCurrentLocale = c.locale;
    PString out("=");
    i18nFormatShortNumber(out, c.value, c.showZero);
    EXPECT_STREQ(out.c_str(), c.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShortNumberRows,
                         testing::Values(ShortNumberCase{"ZeroHidden", english, 0, false, "="},
                                         ShortNumberCase{"ZeroShown", english, 0, true, "=0"},
                                         ShortNumberCase{"PlainTo", english, 999, false, "=999"},
                                         ShortNumberCase{"ThousandsFrom", english, 1000, false, "=1K"},
                                         ShortNumberCase{"ThousandsTruncated", english, 1999, false, "=1K"},
                                         ShortNumberCase{"ThousandsTo", english, 999999, false, "=999K"},
                                         ShortNumberCase{"MillionsFrom", english, 1000000, false, "=1M"},
                                         ShortNumberCase{"MillionsTo", english, 999999999, false, "=999M"},
                                         ShortNumberCase{"BillionsFrom", english, 1000000000, false, "=1B"},
                                         ShortNumberCase{"BillionsOpenEnded", english, 5000000000000, false,
                                                         "=5000B"},
                                         ShortNumberCase{"IndianPlainTo", englishIndia, 999, false, "=999"},
                                         ShortNumberCase{"IndianThousandsFrom", englishIndia, 1000, false, "=1K"},
                                         ShortNumberCase{"IndianThousandsTo", englishIndia, 99999, false, "=99K"},
                                         ShortNumberCase{"LakhsFrom", englishIndia, 100000, false, "=1L"},
                                         ShortNumberCase{"LakhsTo", englishIndia, 9999999, false, "=99L"},
                                         ShortNumberCase{"CroresFrom", englishIndia, 10000000, false, "=1C"},
                                         ShortNumberCase{"CroresOpenEnded", englishIndia, 5000000000, false,
                                                         "=500C"}),
                         caseName<ShortNumberCase>);

// One amount form: what it writes into an output that already holds "=".
struct FormCase
{
    const char* name;
    std::function<void(PString&)> write;
    const char* text;
};

class AmountForms : public AmountTest, public testing::WithParamInterface<FormCase>
{
};

TEST_P(AmountForms, AppendTheirText)
{
    const FormCase& c = GetParam();
    PString out("=");
    c.write(out);
    EXPECT_STREQ(out.c_str(), c.text);
}

const PCurrency& dollars()
{
    static const PCurrency currency("USD", true);
    return currency;
}

const PCurrencyData& usdRecord()
{
    return i18nFindCurrency(i18nLocaleIndependentCurrencies(), "USD", 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AmountForms,
    testing::Values(
        FormCase{"CentsFractionOnlyWhenNotWhole", [](PString& o) { i18nFormatCents(o, english, 123400, true, false); },
                 "=1,234"},
        FormCase{"CentsForced", [](PString& o) { i18nFormatCents(o, english, 123400, true, true); }, "=1,234.00"},
        FormCase{"CentsUngrouped", [](PString& o) { i18nFormatCents(o, english, 123456, false, false); }, "=1234.56"},
        FormCase{"CentsGrouped", [](PString& o) { i18nFormatCentsGrouped(o, 123450); }, "=1,234.50"},
        FormCase{"WholeAmount", [](PString& o) { i18nFormatWholeAmount(o, 4000000000u); }, "=4,000,000,000"},
        FormCase{"WholeAmount64", [](PString& o) { i18nFormatWholeAmount64(o, 12345678901); }, "=12,345,678,901"},
        FormCase{"UnitsFromCentsTruncated", [](PString& o) { i18nFormatUnits(o, 123499, true); }, "=1,234"},
        FormCase{"Units", [](PString& o) { i18nFormatUnits(o, 123499, false); }, "=123,499"},
        FormCase{"MillionsUpToTheLimitAsCents",
                 [](PString& o) { i18nFormatAmountMillions(o, 99999999999, true, false); }, "=999,999,999.99"},
        FormCase{"MillionsAboveTheLimit", [](PString& o) { i18nFormatAmountMillions(o, 123456789012, true, false); },
                 "=1,234.56M"},
        FormCase{"MillionsWholeUnforced", [](PString& o) { i18nFormatAmountMillions(o, 100000000000, false, false); },
                 "=1000M"},
        FormCase{"MillionsWholeForced", [](PString& o) { i18nFormatAmountMillions(o, 100000000000, true, true); },
                 "=1,000.00M"},
        FormCase{"CroresAboveTheLimit",
                 [](PString& o) {
                     i18nCurrentLocale = englishIndia;
                     i18nFormatAmountMillions(o, 123456789012, true, false);
                 },
                 "=123.45C"},
        FormCase{"WithCentsFromUnits", [](PString& o) { dollars().formatAmountWithCents(o, 1234, 1, false, true); },
                 "=$1,234.00"},
        FormCase{"WithCentsFromCents", [](PString& o) { dollars().formatAmountWithCents(o, 1234, 3, true, false); },
                 "=USD 12.34"},
        FormCase{"ForLocaleCentsOnlyWhenNotZero",
                 [](PString& o) { dollars().formatAmountForLocale(o, german, 123400, 1, true, true); }, "=$1.234"},
        FormCase{"ForLocaleFromUnits",
                 [](PString& o) { dollars().formatAmountForLocale(o, french, 1234, 0, false, true); }, "=1 234"},
        FormCase{"OptSignWithSign", [](PString& o) { dollars().formatAmountOptSign(o, 5, false, false, true); },
                 "=$5.00"},
        FormCase{"OptSignWithout", [](PString& o) { dollars().formatAmountOptSign(o, 5, true, false, true); },
                 "=5.00"},
        FormCase{"AutoShortNotCompact",
                 [](PString& o) { dollars().formatAmountAutoShort(o, 2000000000, false, false, true); },
                 "=$2,000,000,000"},
        FormCase{"AutoShortCompactAtTheLimit",
                 [](PString& o) { dollars().formatAmountAutoShort(o, 999999999, true, false, true); },
                 "=999,999,999"},
        FormCase{"AutoShortCompactAbove",
                 [](PString& o) { dollars().formatAmountAutoShort(o, 1000000000, true, false, true); }, "=1B"},
        FormCase{"AutoShortCompactAboveInCents",
                 [](PString& o) { dollars().formatAmountAutoShort(o, 1250000000, true, true, true); }, "=12.5M"},
        FormCase{"AutoShortCompactCents",
                 [](PString& o) { dollars().formatAmountAutoShort(o, 999999999, true, true, true); },
                 "=9,999,999.99"},
        FormCase{"OrShortShort", [](PString& o) { dollars().formatAmountOrShort(o, 15000, true, false, true); },
                 "=15K"},
        FormCase{"OrShortShortBelowMid", [](PString& o) { dollars().formatAmountOrShort(o, 9999, true, false, true); },
                 "=9,999"},
        FormCase{"OrShortLong", [](PString& o) { dollars().formatAmountOrShort(o, 15000, false, false, true); },
                 "=$15,000"},
        FormCase{"ShortAmountWithLocale",
                 [](PString& o) { dollars().formatShortAmount(o, german, 1250000, 1, false, false, false); },
                 "=$1,2M"},
        FormCase{"CompactShortCentsBelowAUnit", [](PString& o) { dollars().formatCompact(o, 50, true, true, false); },
                 "=0.50"},
        FormCase{"CompactShortZeroHidden", [](PString& o) { dollars().formatCompact(o, 0, true, true, false); }, "="},
        FormCase{"CompactShortZeroShown", [](PString& o) { dollars().formatCompact(o, 0, true, true, true); }, "=0"},
        FormCase{"CompactShortCents", [](PString& o) { dollars().formatCompact(o, 150000, true, true, false); },
                 "=1K"},
        FormCase{"CompactShortUnits", [](PString& o) { dollars().formatCompact(o, 999, true, false, false); },
                 "=999"},
        FormCase{"CompactCentsCutOff", [](PString& o) { dollars().formatCompact(o, 150099, false, true, false); },
                 "=$1500"},
        FormCase{"CompactCentsBelowAUnit", [](PString& o) { dollars().formatCompact(o, 50, false, true, false); },
                 "=$0.50"},
        FormCase{"CompactUnits", [](PString& o) { dollars().formatCompact(o, 1500, false, false, false); },
                 "=$1500"},
        FormCase{"CompactZeroHidden", [](PString& o) { dollars().formatCompact(o, 0, false, false, false); }, "="},
        FormCase{"CompactZeroShown", [](PString& o) { dollars().formatCompact(o, 0, false, false, true); }, "=$0"},
        FormCase{"CoinsPlainCents", [](PString& o) { dollars().formatCoins(o, 123450, 7, true); }, "=1234.50"},
        FormCase{"CoinsPlainWholeCents", [](PString& o) { dollars().formatCoins(o, 100, 7, true); }, "=1"},
        FormCase{"CoinsCentsWithSign", [](PString& o) { dollars().formatCoins(o, 123400, 7, false); },
                 "=$1,234.00"},
        FormCase{"CoinsWhenNoCents", [](PString& o) { dollars().formatCoins(o, 0, 1500, false); },
                 "=1,500 OrvelCoin"},
        FormCase{"CoinsNothing", [](PString& o) { dollars().formatCoins(o, 0, 0, true); }, "="},
        FormCase{"FreeTwinWithCents", [](PString& o) { i18nFormatAmountWithCents(usdRecord(), o, 7, 1, false, true); },
                 "=$7.00"},
        FormCase{"FreeTwinForLocale",
                 [](PString& o) { i18nFormatAmountForLocale(usdRecord(), o, english, 7, 1, false, true); }, "=$7"},
        FormCase{"FreeTwinOptSign",
                 [](PString& o) { i18nFormatAmountOptSign(usdRecord(), o, 7, true, false, true); }, "=7.00"},
        FormCase{"FreeTwinAutoShort",
                 [](PString& o) { i18nFormatAmountAutoShort(usdRecord(), o, 7, false, false, true); }, "=$7"},
        FormCase{"FreeTwinOrShort",
                 [](PString& o) { i18nFormatAmountOrShort(usdRecord(), o, 70000, true, false, true); }, "=70K"}),
    caseName<FormCase>);

// A negative amount outside the currency form: a minus sign, then the magnitude as the positive
// amount would be written; the currency form keeps its own negative pattern.
INSTANTIATE_TEST_SUITE_P(
    Negatives, AmountForms,
    testing::Values(
        FormCase{"DecimalSigned", [](PString& o) { i18nFormatDecimalSigned(o, english, -150, 2, false, true); },
                 "=-1.5"},
        FormCase{"DecimalSignedSmallest",
                 [](PString& o) {
                     i18nFormatDecimalSigned(o, english, std::numeric_limits<int64_t>::min(), 0, false, true);
                 },
                 "=-9,223,372,036,854,775,808"},
        FormCase{"Cents", [](PString& o) { i18nFormatCents(o, english, -123456, true, false); }, "=-1,234.56"},
        FormCase{"CentsSmallest",
                 [](PString& o) { i18nFormatCents(o, english, std::numeric_limits<int64_t>::min(), true, false); },
                 "=-92,233,720,368,547,758.08"},
        FormCase{"CentsGrouped", [](PString& o) { i18nFormatCentsGrouped(o, -100); }, "=-1"},
        FormCase{"WholeAmount64", [](PString& o) { i18nFormatWholeAmount64(o, -1500); }, "=-1,500"},
        FormCase{"WholeAmount64Smallest",
                 [](PString& o) { i18nFormatWholeAmount64(o, std::numeric_limits<int64_t>::min()); },
                 "=-92,233,720,368,547,758.08"},
        FormCase{"UnitsFromCents", [](PString& o) { i18nFormatUnits(o, -123456, true); }, "=-1,234"},
        FormCase{"Units", [](PString& o) { i18nFormatUnits(o, -1500, false); }, "=-1,500"},
        FormCase{"ShortNumber", [](PString& o) { i18nFormatShortNumber(o, -1500, false); }, "=-1500"},
        FormCase{"Millions", [](PString& o) { i18nFormatAmountMillions(o, -200000000000, true, false); },
                 "=-2,000,000,000"},
        FormCase{"ShortAmountUnits",
                 [](PString& o) { i18nFormatShortAmount(usdRecord(), o, english, -5000, 0, false, false, false); },
                 "=-5,000"},
        FormCase{"ShortAmountCents",
                 [](PString& o) { i18nFormatShortAmount(usdRecord(), o, english, -1250, 1, true, false, false); },
                 "=$-12.50"},
        FormCase{"CompactShortCents", [](PString& o) { dollars().formatCompact(o, -50, true, true, false); }, "=-0.50"},
        FormCase{"CompactShortUnits", [](PString& o) { dollars().formatCompact(o, -1500, true, false, false); },
                 "=-1500"},
        FormCase{"CompactLong", [](PString& o) { dollars().formatCompact(o, -150050, false, true, false); },
                 "=($1500.50)"},
        FormCase{"CoinsPlain", [](PString& o) { dollars().formatCoins(o, -150, 0, true); }, "=-1.50"},
        FormCase{"CoinsWithSign", [](PString& o) { dollars().formatCoins(o, -150, 0, false); }, "=($1.50)"},
        FormCase{"CoinsOnly", [](PString& o) { dollars().formatCoins(o, 0, -1500, false); }, "=-1,500 OrvelCoin"},
        FormCase{"CurrencyAmountMode0", [](PString& o) { dollars().formatAmount(o, -1250, 0, false, true); },
                 "=(12.50)"},
        FormCase{"CurrencyAmountMode1", [](PString& o) { dollars().formatAmount(o, -1250, 1, false, true); },
                 "=($12.50)"},
        FormCase{"CurrencyAmountSmallest",
                 [](PString& o) { dollars().formatAmount(o, std::numeric_limits<int64_t>::min(), 1, false, true); },
                 "=($92,233,720,368,547,758.08)"},
        FormCase{"WithCents", [](PString& o) { dollars().formatAmountWithCents(o, -12, 1, false, true); },
                 "=($12.00)"},
        FormCase{"WithCentsSaturates",
                 [](PString& o) {
                     dollars().formatAmountWithCents(o, std::numeric_limits<int64_t>::min() / 10, 0, false, true);
                 },
                 "=(92,233,720,368,547,758.08)"},
        FormCase{"ForLocale", [](PString& o) { dollars().formatAmountForLocale(o, german, -1234567, 1, true, true); },
                 "=($12.345,67)"},
        FormCase{"OptSign", [](PString& o) { dollars().formatAmountOptSign(o, -12, true, false, true); }, "=(12.00)"},
        FormCase{"AutoShort", [](PString& o) { dollars().formatAmountAutoShort(o, -5, true, false, true); }, "=(5)"},
        FormCase{"OrShortShort", [](PString& o) { dollars().formatAmountOrShort(o, -50000, true, false, true); },
                 "=-50,000"},
        FormCase{"OrShortLong", [](PString& o) { dollars().formatAmountOrShort(o, -50000, false, false, true); },
                 "=($50,000)"}),
    caseName<FormCase>);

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

TEST_F(AmountTest, NegativeAmountsTakeTheLocalesPattern)
{
    const struct
    {
        uint32_t locale;
        const char* text;
    } cases[] = {{english, "($12.50)"}, {8, "-$12,50"}, {20, "- $12,50"}};
    for (const auto& c : cases) {
        PString out;
        i18nFormatCurrencyAmount(usd(), out, c.locale, -1250, 1, false, true);
        EXPECT_STREQ(out.c_str(), c.text) << c.locale;
    }
}
} // namespace
