#include "gui/i18n/i18n_amount.h"

#include <cstdlib>
#include <iterator>
#include <span>
#include <string>

#include "gui/i18n/i18n_currency.h"
#include "gui/i18n/i18n_str.h"
#include "plib/pstring.h"

namespace
{
// English (India): lakh/crore grouping and magnitudes.
constexpr uint32_t indianLocale = 33;

LazyCliMsgId decimalPoint{"TXTINT_DecimalPoint", {}};
LazyCliMsgId digitsSeparator{"TXTINT_DigitsSeparator", {}};
LazyCliMsgId negativeAmount{"TXTINT_Format_Negative_Amount", {}};
LazyCliMsgId thousandSymbol{"TXTCLI_THOUSAND_SYMBOL", {}};
LazyCliMsgId millionSymbol{"TXTCLI_MILLION_SYMBOL", {}};
LazyCliMsgId billionSymbol{"TXTCLI_BILLION_SYMBOL", {}};
LazyCliMsgId lakhSymbol{"TXTCLI_LAKH_SYMBOL", {}};
LazyCliMsgId croreSymbol{"TXTCLI_CRORE_SYMBOL", {}};

// One magnitude of the short form; searched from the top, the last row (limit 0) takes the rest.
struct ShortRow
{
    int64_t limit; // exclusive, in units
    LazyCliMsgId* symbol;
    int64_t divisor; // in units
    int fractionDigits;
};

const ShortRow westernRows[] = {
    {1000000, &thousandSymbol, 1000, 0},
    {1000000000, &millionSymbol, 1000000, 1},
    {100000000000, &billionSymbol, 1000000000, 1},
    {0, &billionSymbol, 1000000000, 0},
};
const ShortRow indianRows[] = {
    {100000, &thousandSymbol, 1000, 0},
    {10000000, &lakhSymbol, 100000, 1},
    {1000000000, &croreSymbol, 10000000, 1},
    {0, &croreSymbol, 10000000, 0},
};

bool separatorAfter(uint32_t locale, size_t digitsToCome)
{
    if (locale == indianLocale)
        return digitsToCome % 2 == 1 && digitsToCome >= 3;
    return digitsToCome > 0 && digitsToCome % 3 == 0;
}
} // namespace

void i18nFormatDecimal(PString& out, uint32_t locale, uint64_t value, int16_t decimals, bool forceDecimals,
                       bool grouping)
{
    const size_t d = decimals < 0 ? 0 : static_cast<size_t>(decimals);
    const std::string digits = std::to_string(value);
    const size_t integerDigits = digits.size() > d ? digits.size() - d : 0;
    if (integerDigits == 0)
        out.appendChar('0');
    for (size_t i = 0; i < integerDigits; ++i) {
        out.appendChar(digits[i]);
        if (grouping && separatorAfter(locale, integerDigits - i - 1))
            i18nFormat(out, locale, digitsSeparator.get());
    }
    if (d == 0)
        return;
    std::string fraction =
        digits.size() >= d ? digits.substr(integerDigits) : std::string(d - digits.size(), '0') + digits;
    if (!forceDecimals)
        fraction.erase(fraction.find_last_not_of('0') + 1);
    if (fraction.empty())
        return;
    i18nFormat(out, locale, decimalPoint.get());
    out.append(fraction.c_str());
}

void i18nFormatCurrencyAmount(const PCurrencyData& currency, PString& out, uint32_t locale, int64_t cents,
                              unsigned mode, bool forceCents, bool grouping)
{
    const uint64_t magnitude = cents < 0 ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
    PString number;
    i18nFormatDecimal(number, locale, magnitude, 2, forceCents || cents % 100 != 0, grouping);
    PString dressed;
    i18nDecorateAmount(currency, dressed, locale, mode, number.c_str());
    if (cents < 0)
        i18nFormat(out, locale, negativeAmount.get(), dressed.c_str());
    else
        out.append(dressed);
}

void i18nFormatShortAmount(const PCurrencyData& currency, PString& out, uint32_t locale, int64_t amount,
                           unsigned mode, bool isCents, bool mid, bool high)
{
    const int64_t unit = isCents ? 100 : 1;
    const int64_t threshold = high ? 100000 : mid ? 10000 : 1000;
    PString number;
    if (amount < threshold * unit) {
        const int64_t cents = amount * 100 / unit;
        i18nFormatDecimal(number, locale, static_cast<uint64_t>(cents), 2, cents % 100 != 0, true);
    } else {
        const std::span<const ShortRow> rows = locale == indianLocale ? std::span<const ShortRow>(indianRows)
                                                                      : std::span<const ShortRow>(westernRows);
        const ShortRow* row = &rows.back();
        for (const ShortRow& candidate : rows)
            if (candidate.limit != 0 && candidate.limit * unit > amount) {
                row = &candidate;
                break;
            }
        int64_t divisor = row->divisor * unit;
        PString whole;
        whole.appendInt64(amount / divisor);
        int64_t rest = amount % divisor;
        if (row->fractionDigits > 0 && divisor >= 10 && rest != 0) {
            i18nFormat(whole, locale, decimalPoint.get());
            for (int digit = 0; digit < row->fractionDigits && rest != 0 && divisor >= 10; ++digit) {
                divisor /= 10;
                whole.appendInt64(rest / divisor);
                rest %= divisor;
            }
        }
        i18nFormat(number, locale, row->symbol->get(), whole.c_str());
    }
    i18nDecorateAmount(currency, out, locale, mode, number.c_str());
}

void PCurrency::formatAmountAutoShort(PString& out, int64_t amount, bool compact, bool isCents, bool grouping) const
{
    if (compact && amount > 999999999) {
        i18nFormatShortAmount(*data, out, i18nCurrentLocale, amount, 0, isCents, true, false);
        return;
    }
    const int64_t cents = isCents ? amount : amount * 100;
    i18nFormatCurrencyAmount(*data, out, i18nCurrentLocale, cents, compact ? 0 : 1, false, grouping);
}
