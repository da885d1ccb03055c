#include "gui/i18n/i18n_amount.h"

#include <charconv>
#include <iterator>
#include <limits>
#include <span>

#include "gui/i18n/i18n_curr.h"
#include "gui/i18n/i18n_locale.h"
#include "gui/i18n/i18n_str.h"
#include "plib/ppmsg.h"
#include "plib/pstring.h"

namespace
{
LazyCliMsgId decimalPoint{"TXTINT_DecimalPoint", {}};
LazyCliMsgId digitsSeparator{"TXTINT_DigitsSeparator", {}};
LazyCliMsgId negativeAmount{"TXTINT_Format_Negative_Amount", {}};
LazyCliMsgId thousandSymbol{"TXTCLI_THOUSAND_SYMBOL", {}};
LazyCliMsgId millionSymbol{"TXTCLI_MILLION_SYMBOL", {}};
LazyCliMsgId billionSymbol{"TXTCLI_BILLION_SYMBOL", {}};
LazyCliMsgId lakhSymbol{"TXTCLI_LAKH_SYMBOL", {}};
LazyCliMsgId croreSymbol{"TXTCLI_CRORE_SYMBOL", {}};
LazyCliMsgId coinUnit{"TXTCLI_N0_OrvelCoin", {}};

// One magnitude of the short amount; searched from the top, the last row (limit 0) takes the rest.
struct ShortAmountRow
{
    int64_t limit; // exclusive, in units
    LazyCliMsgId* symbol;
    int64_t divisor; // in units
    int fractionDigits;
};

const ShortAmountRow westernAmountRows[] = {
    {1000000, &thousandSymbol, 1000, 0},
    {1000000000, &millionSymbol, 1000000, 1},
    {100000000000, &billionSymbol, 1000000000, 1},
    {0, &billionSymbol, 1000000000, 0},
};
const ShortAmountRow indianAmountRows[] = {
    {100000, &thousandSymbol, 1000, 0},
    {10000000, &lakhSymbol, 100000, 1},
    {1000000000, &croreSymbol, 10000000, 1},
    {0, &croreSymbol, 10000000, 0},
};

// One magnitude of the short number, searched the same way; no symbol: the plain number.
struct ShortNumberRow
{
    int64_t limit;
    LazyCliMsgId* symbol;
    int64_t divisor;
};

const ShortNumberRow westernNumberRows[] = {
    {1000, nullptr, 1},
    {1000000, &thousandSymbol, 1000},
    {1000000000, &millionSymbol, 1000000},
    {0, &billionSymbol, 1000000000},
};
const ShortNumberRow indianNumberRows[] = {
    {1000, nullptr, 1},
    {100000, &thousandSymbol, 1000},
    {10000000, &lakhSymbol, 100000},
    {0, &croreSymbol, 10000000},
};

// The first row whose limit is above the value, else the last.
template <class Row>
const Row& rowFor(std::span<const Row> rows, int64_t value, int64_t unit)
{
    for (const Row& row : rows)
        if (row.limit != 0 && row.limit * unit > value)
            return row;
    return rows.back();
}

template <class Row>
std::span<const Row> rowsOf(uint32_t locale, std::span<const Row> western, std::span<const Row> indian)
{
    return locale == i18nNumbersOnlyLocale ? indian : western;
}

bool separatorAfter(uint32_t locale, size_t digitsToCome)
{
    if (locale == i18nNumbersOnlyLocale)
        return digitsToCome % 2 == 1 && digitsToCome >= 3;
    return digitsToCome > 0 && digitsToCome % 3 == 0;
}

uint64_t magnitude(int64_t value)
{
    return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

void appendSignedDecimal(PString& out, const LocaleTable& locales, uint32_t locale, int64_t value, int16_t decimals,
                         bool forceDecimals, bool grouping)
{
    if (value < 0)
        out.appendChar('-');
    i18nFormatDecimalImpl(out, locales, locale, magnitude(value), decimals, forceDecimals, grouping);
}

// Units times 100, held at the ends of the range rather than wrapping.
int64_t toCents(int64_t amount, bool isCents)
{
    int64_t cents = 0;
    if (isCents)
        return amount;
    if (__builtin_mul_overflow(amount, int64_t{100}, &cents))
        return amount < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return cents;
}
} // namespace

void i18nFormatDecimalImpl(PString& out, const LocaleTable& locales, uint32_t locale, uint64_t value,
                           int16_t decimals, bool forceDecimals, bool grouping)
{
    const size_t d = decimals < 0 ? 0 : static_cast<size_t>(decimals);
    char digits[std::numeric_limits<uint64_t>::digits10 + 1];
    const size_t length = static_cast<size_t>(std::to_chars(std::begin(digits), std::end(digits), value).ptr - digits);
    const size_t integerDigits = length > d ? length - d : 0;
    if (integerDigits == 0)
        out.appendChar('0');
    size_t written = 0;
    for (size_t i = 1; grouping && i < integerDigits; ++i)
        if (separatorAfter(locale, integerDigits - i)) {
            out.appendN(digits + written, static_cast<ptrdiff_t>(i - written));
            PMsg(out, locales, locale, digitsSeparator.get());
            written = i;
        }
    out.appendN(digits + written, static_cast<ptrdiff_t>(integerDigits - written));
    if (d == 0)
        return;
    // The fraction: zeros where the value has fewer digits than decimals, then its last digits.
    const size_t valueDigits = length - integerDigits;
    size_t kept = valueDigits;
    if (!forceDecimals)
        while (kept > 0 && digits[integerDigits + kept - 1] == '0')
            --kept;
    if (kept == 0 && !forceDecimals)
        return;
    PMsg(out, locales, locale, decimalPoint.get());
    for (size_t zeros = d - valueDigits; zeros > 0; --zeros)
        out.appendChar('0');
    out.appendN(digits + integerDigits, static_cast<ptrdiff_t>(kept));
}

void i18nFormatDecimal(PString& out, uint32_t locale, uint64_t value, int16_t decimals, bool forceDecimals,
                       bool grouping)
{
    i18nFormatDecimalImpl(out, i18nLocaleTable(), locale, value, decimals, forceDecimals, grouping);
}

void i18nFormatDecimalUnits(PString& out, uint32_t locale, uint64_t value, int16_t decimals, bool forceDecimals,
                            bool grouping)
{
    i18nFormatDecimalImpl(out, i18nLocaleTable(), locale, value, decimals, forceDecimals, grouping);
}

void i18nFormatDecimalSigned(PString& out, uint32_t locale, int64_t value, int16_t decimals, bool forceDecimals,
                             bool grouping)
{
    appendSignedDecimal(out, i18nLocaleTable(), locale, value, decimals, forceDecimals, grouping);
}

void i18nFormatCentsImpl(PString& out, const LocaleTable& locales, uint32_t locale, int64_t cents, bool grouping,
                         bool forceCents)
{
    appendSignedDecimal(out, locales, locale, cents, 2, forceCents || cents % 100 != 0, grouping);
}

void i18nFormatCents(PString& out, uint32_t locale, int64_t cents, bool grouping, bool forceCents)
{
    i18nFormatCentsImpl(out, i18nLocaleTable(), locale, cents, grouping, forceCents);
}

void i18nFormatCentsGrouped(PString& out, int64_t cents)
{
    i18nFormatCents(out, i18nCurrentLocale, cents, true, false);
}

void i18nFormatWholeAmount(PString& out, uint32_t units)
{
    i18nFormatWholeAmount64(out, units);
}

void i18nFormatWholeAmount64(PString& out, int64_t units)
{
    i18nFormatCentsGrouped(out, toCents(units, false));
}

void i18nFormatUnits(PString& out, int64_t amount, bool isCents)
{
    i18nFormatDecimalSigned(out, i18nCurrentLocale, isCents ? amount / 100 : amount, 0, false, true);
}

void i18nFormatShortNumber(PString& out, int64_t value, bool showZero)
{
    if (value == 0 && !showZero)
        return;
    const ShortNumberRow& row = rowFor(
        rowsOf<ShortNumberRow>(i18nCurrentLocale, westernNumberRows, indianNumberRows), value, 1);
    if (!row.symbol) {
        out.appendInt64(value);
        return;
    }
    PString number;
    number.appendInt64(value / row.divisor);
    i18nFormat(out, i18nCurrentLocale, row.symbol->get(), number.c_str());
}

void i18nFormatAmountMillions(PString& out, int64_t cents, bool grouping, bool forceCents)
{
    if (cents <= 99999999999) {
        i18nFormatCents(out, i18nCurrentLocale, cents, grouping, forceCents);
        return;
    }
    const bool indian = i18nCurrentLocale == i18nNumbersOnlyLocale;
    const int64_t value = cents / (indian ? 10000000 : 1000000);
    PString number;
    i18nFormatDecimal(number, i18nCurrentLocale, static_cast<uint64_t>(value), 2, forceCents || value % 100 != 0,
                      grouping);
    i18nFormat(out, i18nCurrentLocale, (indian ? croreSymbol : millionSymbol).get(), number.c_str());
}

void i18nFormatCurrencyAmount(const PCurrencyData& currency, PString& out, uint32_t locale, int64_t cents,
                              unsigned mode, bool forceCents, bool grouping)
{
    PString number;
    i18nFormatDecimal(number, locale, magnitude(cents), 2, forceCents || cents % 100 != 0, grouping);
    if (cents >= 0) {
        i18nDecorateAmount(currency, out, locale, mode, number.c_str());
        return;
    }
    PString dressed;
    i18nDecorateAmount(currency, dressed, locale, mode, number.c_str());
    i18nFormat(out, locale, negativeAmount.get(), dressed.c_str());
}

void i18nFormatShortAmount(const PCurrencyData& currency, PString& out, uint32_t locale, int64_t amount,
                           unsigned mode, bool isCents, bool mid, bool high)
{
    const int64_t unit = isCents ? 100 : 1;
    const int64_t threshold = high ? 100000 : mid ? 10000 : 1000;
    PString number;
    if (amount < threshold * unit) {
        const int64_t cents = toCents(amount, isCents);
        appendSignedDecimal(number, i18nLocaleTable(), locale, cents, 2, cents % 100 != 0, true);
    } else {
        const ShortAmountRow& row =
            rowFor(rowsOf<ShortAmountRow>(locale, westernAmountRows, indianAmountRows), amount, unit);
        int64_t divisor = row.divisor * unit;
        PString whole;
        whole.appendInt64(amount / divisor);
        int64_t rest = amount % divisor;
        if (row.fractionDigits > 0 && divisor >= 10 && rest != 0) {
            i18nFormat(whole, locale, decimalPoint.get());
            for (int digit = 0; digit < row.fractionDigits && rest != 0 && divisor >= 10; ++digit) {
                divisor /= 10;
                whole.appendInt64(rest / divisor);
                rest %= divisor;
            }
        }
        i18nFormat(number, locale, row.symbol->get(), whole.c_str());
    }
    i18nDecorateAmount(currency, out, locale, mode, number.c_str());
}

void i18nFormatCurrencyCompact(const PCurrencyData& currency, PString& out, int64_t amount, bool isShort,
                               bool isCents, bool showZero)
{
    if (amount == 0 && !showZero)
        return;
    if (isShort) {
        if (isCents && amount <= 99)
            i18nFormatDecimalSigned(out, i18nCurrentLocale, amount, 2, amount % 100 != 0, false);
        else
            i18nFormatShortNumber(out, isCents ? amount / 100 : amount, showZero);
        return;
    }
    const int64_t cents = isCents && amount >= 100 ? amount / 100 * 100 : toCents(amount, isCents);
    i18nFormatCurrencyAmount(currency, out, i18nCurrentLocale, cents, 1, false, false);
}

void i18nFormatCoins(const PCurrencyData& currency, PString& out, int64_t cents, int64_t coins, bool plain)
{
    if (cents != 0) {
        if (plain)
            i18nFormatDecimalSigned(out, i18nCurrentLocale, cents, 2, cents % 100 != 0, false);
        else
            i18nFormatCurrencyAmount(currency, out, i18nCurrentLocale, cents, 1, true, true);
        return;
    }
    if (coins == 0)
        return;
    PString whole;
    i18nFormatDecimalSigned(whole, i18nCurrentLocale, coins, 0, false, true);
    i18nFormat(out, i18nCurrentLocale, coinUnit.get(), whole.c_str());
}

void i18nFormatAmountWithCents(const PCurrencyData& currency, PString& out, int64_t amount, unsigned mode,
                               bool isCents, bool grouping)
{
    i18nFormatCurrencyAmount(currency, out, i18nCurrentLocale, toCents(amount, isCents), mode, true, grouping);
}

void i18nFormatAmountForLocale(const PCurrencyData& currency, PString& out, uint32_t locale, int64_t amount,
                               unsigned mode, bool isCents, bool grouping)
{
    i18nFormatCurrencyAmount(currency, out, locale, toCents(amount, isCents), mode, false, grouping);
}

void i18nFormatAmountOptSign(const PCurrencyData& currency, PString& out, int64_t amount, bool noSign, bool isCents,
                             bool grouping)
{
    i18nFormatAmountWithCents(currency, out, amount, noSign ? 0 : 1, isCents, grouping);
}

void i18nFormatAmountAutoShort(const PCurrencyData& currency, PString& out, int64_t amount, bool compact,
                               bool isCents, bool grouping)
{
    if (compact && amount > 999999999) {
        i18nFormatShortAmount(currency, out, i18nCurrentLocale, amount, 0, isCents, true, false);
        return;
    }
    i18nFormatCurrencyAmount(currency, out, i18nCurrentLocale, toCents(amount, isCents), compact ? 0 : 1, false,
                             grouping);
}

void i18nFormatAmountOrShort(const PCurrencyData& currency, PString& out, int64_t amount, bool isShort,
                             bool isCents, bool grouping)
{
    if (isShort) {
        i18nFormatShortAmount(currency, out, i18nCurrentLocale, amount, 0, isCents, true, false);
        return;
    }
    i18nFormatAmountForLocale(currency, out, i18nCurrentLocale, amount, 1, isCents, grouping);
}
