#include "gui/i18n/i18n_scaled.h"

#include <iterator>
#include <limits>
#include <span>

#include "gui/i18n/i18n_locale.h"
#include "gui/i18n/i18n_str.h"
#include "plib/pstring.h"

namespace
{
LazyCliMsgId decimalPoint{"TXTINT_DecimalPoint", {}};
LazyCliMsgId thousandSymbol{"TXTCLI_THOUSAND_SYMBOL", {}};
LazyCliMsgId millionSymbol{"TXTCLI_MILLION_SYMBOL", {}};
LazyCliMsgId billionSymbol{"TXTCLI_BILLION_SYMBOL", {}};
LazyCliMsgId lakhSymbol{"TXTCLI_LAKH_SYMBOL", {}};
LazyCliMsgId croreSymbol{"TXTCLI_CRORE_SYMBOL", {}};

// Largest unit last.
const I18nScaleUnit westernUnits[] = {
    {1, nullptr},
    {1000, &thousandSymbol},
    {1000000, &millionSymbol},
    {1000000000, &billionSymbol},
};
const I18nScaleUnit indianUnits[] = {
    {1, nullptr},
    {1000, &thousandSymbol},
    {100000, &lakhSymbol},
    {10000000, &croreSymbol},
};

const I18nScaleUnit& unitFor(uint64_t value, uint32_t locale, bool exact)
{
    const std::span<const I18nScaleUnit> units = locale == i18nNumbersOnlyLocale ? indianUnits : westernUnits;
    for (size_t row = units.size() - 1; row > 0; --row) {
        const uint64_t divisor = static_cast<uint64_t>(units[row].divisor);
        if (divisor <= value && (!exact || value % (divisor / 10) == 0))
            return units[row];
    }
    return units[0];
}

// The unit of a letter; "B" only where billions are known.
const I18nScaleUnit* fixedUnit(char letter, bool withBillion)
{
    switch (letter) {
    case 'K': return &westernUnits[1];
    case 'M': return &westernUnits[2];
    case 'B': return withBillion ? &westernUnits[3] : nullptr;
    default: return nullptr;
    }
}

uint64_t magnitude(int64_t value)
{
    return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

// Appends the point and the first digits of rest / divisor by long division, at most limit of
// them, trailing zeros left out; nothing when no digit is left. The divisors are powers of ten up
// to a billion, so their fractions end within the buffer.
void appendFraction(PString& number, uint64_t rest, uint64_t divisor, int32_t limit)
{
    char digits[std::numeric_limits<uint64_t>::digits10];
    size_t count = 0;
    size_t significant = 0;
    while (count < std::size(digits) && static_cast<int64_t>(count) < limit && rest != 0) {
        rest *= 10;
        digits[count++] = static_cast<char>('0' + rest / divisor);
        rest %= divisor;
        if (digits[count - 1] != '0')
            significant = count;
    }
    if (significant == 0)
        return;
    i18nFormat(number, i18nCurrentLocale, decimalPoint.get());
    number.appendN(digits, static_cast<ptrdiff_t>(significant));
}
} // namespace

const I18nScaleUnit& i18nScaleUnitFor(int64_t value, uint32_t locale, bool exact)
{
    return unitFor(value < 0 ? 0 : static_cast<uint64_t>(value), locale, exact);
}

void i18nFormatScaledWithUnit(PString& out, const I18nScaleUnit& unit, uint64_t value, int32_t decimals)
{
    if (!unit.symbol || unit.symbol->isNull()) {
        out.appendUint64(value);
        return;
    }
    const uint64_t divisor = static_cast<uint64_t>(unit.divisor);
    PString number;
    number.appendUint64(value / divisor);
    const int32_t limit = decimals == -1 ? std::numeric_limits<int32_t>::max() : decimals;
    if (limit > 0)
        appendFraction(number, value % divisor, divisor, limit);
    i18nFormat(out, i18nCurrentLocale, unit.symbol->get(), number.c_str());
}

void i18nFormatScaledWithUnitSigned(PString& out, const I18nScaleUnit& unit, int64_t value, int32_t decimals)
{
    if (value < 0)
        out.appendChar('-');
    i18nFormatScaledWithUnit(out, unit, magnitude(value), decimals);
}

void i18nFormatScaled(PString& out, uint64_t value, int32_t decimals, bool exact)
{
    i18nFormatScaledWithUnit(out, unitFor(value, i18nCurrentLocale, exact), value, decimals);
}

void i18nFormatScaledSigned64(PString& out, int64_t value, int32_t decimals, bool exact)
{
    if (value < 0)
        out.appendChar('-');
    i18nFormatScaled(out, magnitude(value), decimals, exact);
}

void i18nFormatScaledPair(PString& out, int64_t value, int64_t other, int32_t decimals, bool exact)
{
    const I18nScaleUnit& own = i18nScaleUnitFor(value, i18nCurrentLocale, exact);
    const I18nScaleUnit& others = i18nScaleUnitFor(other, i18nCurrentLocale, exact);
    i18nFormatScaledWithUnitSigned(out, others.divisor < own.divisor ? others : own, value, decimals);
}

void i18nFormatScaledFixed(PString& out, uint64_t value, char unit, int32_t decimals)
{
    if (const I18nScaleUnit* row = fixedUnit(unit, false))
        i18nFormatScaledWithUnit(out, *row, value, decimals);
}

void i18nFormatScaledFixedSigned(PString& out, int64_t value, char unit, int32_t decimals)
{
    if (const I18nScaleUnit* row = fixedUnit(unit, true))
        i18nFormatScaledWithUnitSigned(out, *row, value, decimals);
}
