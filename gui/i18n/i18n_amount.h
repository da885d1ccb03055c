#ifndef gui_i18n_i18n_amount_h_included
#define gui_i18n_i18n_amount_h_included

#include <cstdint>

struct PCurrencyData;
class PString;

// Numbers and money amounts in the locale's decimal point and digit grouping (groups of three,
// or the lakh/crore grouping of English (India)). Every result is appended. Main thread only.

// The value with the decimals (a negative count is 0): the fraction's trailing zeros dropped
// unless forced; no decimal point when nothing of it is left.
void i18nFormatDecimal(PString& out, uint32_t locale, uint64_t value, int16_t decimals, bool forceDecimals,
                       bool grouping);
// Cents with the currency's display mode (0: the number alone); cents forced when asked or not
// whole; a negative amount inside the locale's negative-amount pattern.
void i18nFormatCurrencyAmount(const PCurrencyData& currency, PString& out, uint32_t locale, int64_t cents,
                              unsigned mode, bool forceCents, bool grouping);
// Below the threshold (1,000 units; 10,000 with mid, 100,000 with high) the full amount; above,
// the amount in thousands, millions or billions (lakhs and crores in English (India)) with the
// magnitude's symbol, fraction digits truncated. An amount in units unless isCents.
void i18nFormatShortAmount(const PCurrencyData& currency, PString& out, uint32_t locale, int64_t amount,
                           unsigned mode, bool isCents, bool mid, bool high);

#endif
