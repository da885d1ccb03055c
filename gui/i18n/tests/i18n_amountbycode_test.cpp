#include "gui/i18n/i18n_amountbycode.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "gui/i18n/i18n_curr.h"
#include "gui/i18n/i18n_str.h"
#include "plib/pstring.h"

namespace
{
constexpr uint32_t english = 0;
constexpr uint32_t german = 4;

// One form for an ISO code: what it writes into an output that already holds "=".
struct ByCodeCase
{
    const char* name;
    std::function<void(PString&, const LocaleTable&)> write;
    const char* text;
};

class ByCode : public testing::TestWithParam<ByCodeCase>
{
};

TEST_P(ByCode, AppendsItsText)
{
    const ByCodeCase& c = GetParam();
    PString out("=");
    c.write(out, i18nLocaleTable());
    EXPECT_STREQ(out.c_str(), c.text);
}

#define EURO "\x80"
#define RUPEE "\xE2\x82\xB9"
INSTANTIATE_TEST_SUITE_P(
    Cases, ByCode,
    testing::Values(
        ByCodeCase{"SignBare",
                   [](PString& o, const LocaleTable& t) {
                       i18nCurrencySignByCode(o, t, english, "EUR", 0);
                   },
                   "=" EURO},
        ByCodeCase{"SignOfAnEmptyCodeIsTheDollars",
                   [](PString& o, const LocaleTable& t) { i18nCurrencySignByCode(o, t, english, "", 0); }, "=$"},
        ByCodeCase{"SignOfANullCodeIsTheDollars",
                   [](PString& o, const LocaleTable& t) { i18nCurrencySignByCode(o, t, english, nullptr, 1); }, "=T$"},
        ByCodeCase{"RupeeSignOfTheInternalTable",
                   [](PString& o, const LocaleTable& t) { i18nCurrencySignByCode(o, t, english, "INR", 0); },
                   "\x10=" RUPEE},
        ByCodeCase{"SignTableWrap",
                   [](PString& o, const LocaleTable& t) { i18nCurrencySignByCode(o, t, english, "GBP", 1); },
                   "=T\xA3"},
        ByCodeCase{"SignWWrap",
                   [](PString& o, const LocaleTable& t) {
                       i18nCurrencySignByCode(o, t, english, "CAD", 2);
                   },
                   "=W$"},
        ByCodeCase{"SignOfAnotherCodeIsTheCode",
                   [](PString& o, const LocaleTable& t) { i18nCurrencySignByCode(o, t, english, "XYZ", 1); }, "=TXYZ"},
        ByCodeCase{"CodeTableWrap",
                   [](PString& o, const LocaleTable& t) { i18nCurrencyCodeByCode(o, t, english, "USD", 1); }, "=T-USD"},
        ByCodeCase{"CodeWWrap",
                   [](PString& o, const LocaleTable& t) {
                       i18nCurrencyCodeByCode(o, t, english, "EUR", 2);
                   },
                   "=W-EUR"},
        ByCodeCase{"CodeOtherWrapKindIsBare",
                   [](PString& o, const LocaleTable& t) { i18nCurrencyCodeByCode(o, t, english, "EUR", 7); }, "=EUR"},
        ByCodeCase{"Name", [](PString& o, const LocaleTable& t) { i18nCurrencyNameByCode(o, t, english, "CAD", 0); },
                   "=Canadian Dollars"},
        ByCodeCase{"NameOfAnotherCode",
                   [](PString& o, const LocaleTable& t) { i18nCurrencyNameByCode(o, t, english, "XYZ", 2); }, "=W-XYZ"},
        ByCodeCase{"KindCode",
                   
                              [](PString& o, const LocaleTable& t) {
                                  i18nCurrencyTextByKind(o, t, english, "USD", 0, 1);
                              }, "=USD"},
        ByCodeCase{"KindCodeAndSign",
                   [](PString& o, const LocaleTable& t) { i18nCurrencyTextByKind(o, t, english, "USD", 1, 2); },
                   "=T-USDT$"},
        ByCodeCase{"KindName",
                   [](PString& o, const LocaleTable& t) { i18nCurrencyTextByKind(o, t, english, "USD", 0, 3); },
                   "=US Dollars"},
        ByCodeCase{"KindOtherIsTheSign",
                   [](PString& o, const LocaleTable& t) { i18nCurrencyTextByKind(o, t, english, "USD", 0, 9); }, "=$"},
        ByCodeCase{"PatternSign",
                   [](PString& o, const LocaleTable& t) { i18nFormatMoneyPattern(o, t, english, "$", 0, "5"); }, "=$5"},
        ByCodeCase{"PatternCode",
                   [](PString& o, const LocaleTable& t) { i18nFormatMoneyPattern(o, t, english, "USD", 1, "5"); },
                   "=USD 5"},
        ByCodeCase{"PatternSignWithCode",
                   [](PString& o, const LocaleTable& t) { i18nFormatMoneyPattern(o, t, english, "USD", 2, "$5"); },
                   "=$5 USD"},
        ByCodeCase{"PatternName",
                   [](PString& o, const LocaleTable& t) { i18nFormatMoneyPattern(o, t, english, "Euro", 3, "5"); },
                   "=5 Euro"},
        ByCodeCase{"PatternOtherIsTheSign",
                   [](PString& o, const LocaleTable& t) { i18nFormatMoneyPattern(o, t, english, "$", -1, "5"); },
                   "=$5"},
        ByCodeCase{"AmountPattern",
                   [](PString& o, const LocaleTable& t) {
                       i18nFormatAmountPattern(o, t, german, 123456, "Euro", 3, false, true);
                   },
                   "=1.234,56 Euro"},
        ByCodeCase{"AmountWithSign",
                   
                              [](PString& o, const LocaleTable& t) {
                                  i18nFormatAmountWithSign(o, t, english, 500, "$", true, true);
                              },
                   "=$5.00"},
        ByCodeCase{"ByCodeSign",
                   [](PString& o, const LocaleTable& t) {
                       i18nFormatAmountByCode(o, t, english, 123456, "GBP", 0, 0, false, true);
                   },
                   "=\xA3" "1,234.56"},
        ByCodeCase{"ByCodeEmptyCodeIsTheDollars",
                   
                              [](PString& o, const LocaleTable& t) {
                                  i18nFormatAmountByCode(o, t, english, 1250, "", 0, 0, false, true);
                              },
                   "=$12.50"},
        ByCodeCase{"ByCodeAnotherCodeInPlaceOfTheSign",
                   [](PString& o, const LocaleTable& t) {
                       i18nFormatAmountByCode(o, t, english, 1250, "XYZ", 0, 0, false, true);
                   },
                   "=XYZ12.50"},
        ByCodeCase{"ByCodePatternAbove3IsTheSign",
                   [](PString& o, const LocaleTable& t) {
                       i18nFormatAmountByCode(o, t, english, 100, "USD", 1, 4, true, true);
                   },
                   "=T$1.00"},
        ByCodeCase{"ByCodeCode",
                   [](PString& o, const LocaleTable& t) {
                       i18nFormatAmountByCode(o, t, english, 1250, "CAD", 1, 1, false, true);
                   },
                   "=T-CAD 12.50"},
        ByCodeCase{"ByCodeSignWithCode",
                   [](PString& o, const LocaleTable& t) {
                       i18nFormatAmountByCode(o, t, english, 1250, "EUR", 2, 2, false, true);
                   },
                   "=W" EURO "12.50 W-EUR"},
        ByCodeCase{"ByCodeName",
                   [](PString& o, const LocaleTable& t) {
                       i18nFormatAmountByCode(o, t, english, 1250, "USD", 0, 3, false, true);
                   },
                   "=12.50 US Dollars"},
        ByCodeCase{"ByCodeNegativeIsAMinusSignBeforeTheNumber",
                   [](PString& o, const LocaleTable& t) {
                       i18nFormatAmountByCode(o, t, english, -1250, "USD", 0, 0, false, true);
                   },
                   "=$-12.50"}),
    [](const testing::TestParamInfo<ByCodeCase>& info) { return std::string(info.param.name); });

TEST(ByCodeDefaults, AnEmptyCodeIsTheDollarsHereButTheEuroForACurrency)
{
    PString byCode;
    i18nFormatAmountByCode(byCode, i18nLocaleTable(), english, 100, "", 0, 1, false, true);
    EXPECT_STREQ(byCode.c_str(), "USD 1");
    EXPECT_STREQ(PCurrency("", true).getCode(), "EUR");
}
} // namespace
