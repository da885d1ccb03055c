#include "gui/i18n/i18n_scaled.h"

#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "gui/i18n/i18n_amount.h"
#include "gui/i18n/i18n_curr.h"
#include "gui/i18n/tests/i18ntestutil.h"
#include "plib/pstring.h"

namespace
{
constexpr uint32_t english = 0;
constexpr uint32_t french = 3;
constexpr uint32_t englishIndia = 33;

// The unit symbols as "<number><letter>"; the current locale put back after each test.
class ScaledTest : public testing::Test
{
protected:
    void TearDown() override { i18nCurrentLocale = savedLocale; }

    I18nTextsInstaller texts{I18nTextsInstaller::withMagnitudeSymbols()};
    uint32_t savedLocale = i18nCurrentLocale;
};

// One scaled form in a locale: what it writes into an output that already holds "=".
struct ScaledCase
{
    const char* name;
    uint32_t locale;
    std::function<void(PString&)> write;
    const char* text;
};

class Scaled : public ScaledTest, public testing::WithParamInterface<ScaledCase>
{
};

TEST_P(Scaled, AppendsTheValueInItsUnit)
{
    const ScaledCase& c = GetParam();
    i18nCurrentLocale = c.locale;
    PString out("=");
    c.write(out);
    EXPECT_STREQ(out.c_str(), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Scaled,
    testing::Values(
        ScaledCase{"AsManyDecimalsAsNeeded", english, [](PString& o) { i18nFormatScaled(o, 1500, -1, false); },
                   "=1.5K"},
        ScaledCase{"LeadingZeroOfTheFraction", english, [](PString& o) { i18nFormatScaled(o, 1050, -1, false); },
                   "=1.05K"},
        ScaledCase{"OneDecimalDropsAZeroFraction", english, [](PString& o) { i18nFormatScaled(o, 1050, 1, false); },
                   "=1K"},
        ScaledCase{"DigitsAreTruncated", english, [](PString& o) { i18nFormatScaled(o, 1999, 1, false); }, "=1.9K"},
        ScaledCase{"NoDecimals", english, [](PString& o) { i18nFormatScaled(o, 1999, 0, false); }, "=1K"},
        ScaledCase{"OtherNegativeDecimalsAreNone", english, [](PString& o) { i18nFormatScaled(o, 1999, -2, false); },
                   "=1K"},
        ScaledCase{"ManyDecimalsStopAtTheLastDigit", english,
                   [](PString& o) { i18nFormatScaled(o, 1234567, 40, false); }, "=1.234567M"},
        ScaledCase{"BelowAThousandIsPlain", english, [](PString& o) { i18nFormatScaled(o, 999, 2, false); }, "=999"},
        ScaledCase{"ExactKeepsThousands", english, [](PString& o) { i18nFormatScaled(o, 1050000, -1, true); },
                   "=1050K"},
        ScaledCase{"NotExactTakesMillions", english, [](PString& o) { i18nFormatScaled(o, 1050000, -1, false); },
                   "=1.05M"},
        ScaledCase{"Billions", english, [](PString& o) { i18nFormatScaled(o, 7250000000, -1, false); }, "=7.25B"},
        ScaledCase{"TheLocalesDecimalPoint", french, [](PString& o) { i18nFormatScaled(o, 1500, -1, false); },
                   "=1,5K"},
        ScaledCase{"Lakhs", englishIndia, [](PString& o) { i18nFormatScaled(o, 250000, -1, false); }, "=2.5L"},
        ScaledCase{"Crores", englishIndia, [](PString& o) { i18nFormatScaled(o, 35000000, -1, false); }, "=3.5C"},
        ScaledCase{"Signed64", english, [](PString& o) { i18nFormatScaledSigned64(o, 1500, -1, false); }, "=1.5K"},
        ScaledCase{"PairSharesTheSmallerUnit", english,
                   [](PString& o) { i18nFormatScaledPair(o, 2500000, 1200, -1, true); }, "=2500K"},
        ScaledCase{"PairWithAPlainOtherIsPlain", english,
                   [](PString& o) { i18nFormatScaledPair(o, 2500000, 900, -1, true); }, "=2500000"},
        ScaledCase{"PairWithALargerOtherKeepsItsOwn", english,
                   [](PString& o) { i18nFormatScaledPair(o, 2500000, 9000000000, -1, false); }, "=2.5M"},
        ScaledCase{"FixedThousands", englishIndia, [](PString& o) { i18nFormatScaledFixed(o, 2500000, 'K', 1); },
                   "=2500K"},
        ScaledCase{"FixedMillionsInEnglishIndia", englishIndia,
                   [](PString& o) { i18nFormatScaledFixed(o, 2500000, 'M', 1); }, "=2.5M"},
        ScaledCase{"FixedBillionsAppendNothing", english,
                   [](PString& o) { i18nFormatScaledFixed(o, 2500000000, 'B', 1); }, "="},
        ScaledCase{"FixedOtherLetterAppendsNothing", english,
                   [](PString& o) { i18nFormatScaledFixed(o, 2500, 'k', 1); }, "="},
        ScaledCase{"FixedSignedBillions", english,
                   [](PString& o) { i18nFormatScaledFixedSigned(o, 2500000000, 'B', 1); }, "=2.5B"},
        ScaledCase{"FixedSignedOtherLetterAppendsNothing", english,
                   [](PString& o) { i18nFormatScaledFixedSigned(o, 2500, 'X', 1); }, "="}),
    [](const testing::TestParamInfo<ScaledCase>& info) { return std::string(info.param.name); });

// A negative value: a minus sign, then its magnitude as the positive value would be written.
INSTANTIATE_TEST_SUITE_P(
    Negatives, Scaled,
    testing::Values(
        ScaledCase{"Signed64", english, [](PString& o) { i18nFormatScaledSigned64(o, -1500, -1, false); }, "=-1.5K"},
        ScaledCase{"Signed64Smallest", english,
                   [](PString& o) { i18nFormatScaledSigned64(o, std::numeric_limits<int64_t>::min(), -1, false); },
                   "=-9223372036.854775808B"},
        ScaledCase{"Signed64Plain", english, [](PString& o) { i18nFormatScaledSigned64(o, -999, -1, false); },
                   "=-999"},
        ScaledCase{"WithUnitSigned", english,
                   [](PString& o) {
                       i18nFormatScaledWithUnitSigned(o, i18nScaleUnitFor(1000000, english, false), -1250000, 1);
                   },
                   "=-1.2M"},
        ScaledCase{"FixedSigned", english, [](PString& o) { i18nFormatScaledFixedSigned(o, -2500000000, 'B', -1); },
                   "=-2.5B"},
        ScaledCase{"PairTakesThePlainUnitOfANegativeValue", english,
                   [](PString& o) { i18nFormatScaledPair(o, -2500000, 1200, -1, true); }, "=-2500000"},
        ScaledCase{"DecimalSigned", english,
                   [](PString& o) { i18nFormatDecimalSigned(o, english, -1234567, 2, true, true); }, "=-12,345.67"}),
    [](const testing::TestParamInfo<ScaledCase>& info) { return std::string(info.param.name); });

TEST_F(ScaledTest, TheUnitIsChosenFromTheValue)
{
    const struct
    {
        int64_t value;
        uint32_t locale;
        bool exact;
        int64_t divisor;
    } cases[] = {
        {999, english, false, 1},
        {1000, english, false, 1000},
        {1050000, english, true, 1000},
        {1050000, english, false, 1000000},
        {1100000, english, true, 1000000},
        {5000000000, english, false, 1000000000},
        {1001, english, true, 1},
        {-5000, english, false, 1},
        {250000, englishIndia, false, 100000},
        {99999, englishIndia, false, 1000},
        {10000000, englishIndia, true, 10000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(i18nScaleUnitFor(c.value, c.locale, c.exact).divisor, c.divisor) << c.value;
}

TEST_F(ScaledTest, ALakhWrittenWithItsRow)
{
    PString out;
    i18nFormatScaledWithUnit(out, i18nScaleUnitFor(250000, englishIndia, false), 250000, -1);
    EXPECT_STREQ(out.c_str(), "2.5L");
}

TEST_F(ScaledTest, AUnitWhoseSymbolIsNotInTheTablesWritesThePlainValue)
{
    LazyCliMsgId missing{"TXTCLI_NO_SUCH_SYMBOL", {}};
    const I18nScaleUnit unit{1000, &missing};
    PString out;
    i18nFormatScaledWithUnit(out, unit, 1500, -1);
    EXPECT_STREQ(out.c_str(), "1500");
}

// The scaled form drops a zero fraction; the short amount keeps the digit it has.
TEST_F(ScaledTest, TheTwoShortRulesSideBySide)
{
    PString scaled;
    i18nFormatScaled(scaled, 1050, 1, false);
    EXPECT_STREQ(scaled.c_str(), "1K");
    PString shortAmount;
    i18nFormatShortAmount(i18nFindCurrency(i18nLocaleIndependentCurrencies(), "USD", 0), shortAmount, english,
                          1050000, 0, false, false, false);
    EXPECT_STREQ(shortAmount.c_str(), "1.0M");
}
} // namespace
