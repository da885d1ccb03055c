#ifndef gui_i18n_i18n_scaled_h_included
#define gui_i18n_i18n_scaled_h_included

#include <cstdint>

struct LazyCliMsgId;
class PString;

// Large counts and chip amounts divided by a unit (thousand, million, billion; thousand, lakh,
// crore in English (India)) with the unit's symbol. Decimals: -1 as many as the remainder needs,
// 0 none, a positive count at most that many; digits are truncated. Negative values are a minus
// sign, then the magnitude. Every result is appended in the current locale. Main thread only.

// One unit: row 0 (divisor 1) has no symbol and writes the plain number.
struct I18nScaleUnit
{
    int64_t divisor;
    LazyCliMsgId* symbol;
};

// The largest unit (of the locale's table) not above the value; with exact, only a unit of which
// a tenth divides the value. Row 0 when none fits, so for every value below 1,000.
const I18nScaleUnit& i18nScaleUnitFor(int64_t value, uint32_t locale, bool exact);

void i18nFormatScaledWithUnit(PString& out, const I18nScaleUnit& unit, uint64_t value, int32_t decimals);
void i18nFormatScaledWithUnitSigned(PString& out, const I18nScaleUnit& unit, int64_t value, int32_t decimals);
// The unit chosen for the value.
void i18nFormatScaled(PString& out, uint64_t value, int32_t decimals, bool exact);
void i18nFormatScaledSigned64(PString& out, int64_t value, int32_t decimals, bool exact);
// The value in the smaller of the units chosen for value and other, so the ends of a range share
// one unit.
void i18nFormatScaledPair(PString& out, int64_t value, int64_t other, int32_t decimals, bool exact);
// The unit given by its letter: "K" thousand, "M" million (the signed form also "B" billion);
// any other letter appends nothing.
void i18nFormatScaledFixed(PString& out, uint64_t value, char unit, int32_t decimals);
void i18nFormatScaledFixedSigned(PString& out, int64_t value, char unit, int32_t decimals);

#endif
