#ifndef gui_i18n_i18n_amount_h_included
#define gui_i18n_i18n_amount_h_included

#include <cstdint>

struct LocaleTable;
struct PCurrencyData;
class PString;

// Numbers and money amounts in the locale's decimal point and digit grouping (groups of three,
// or the lakh/crore grouping of English (India)). Every result is appended; the current locale
// unless a locale is passed. A negative amount outside the currency form is a minus sign, then
// the number of its magnitude. Main thread only.

// The value with the decimals (a negative count is 0): the fraction's trailing zeros dropped
// unless forced; no decimal point when nothing of it is left. The separator and point are the
// messages of the locales table.
void i18nFormatDecimalImpl(PString& out, const LocaleTable& locales, uint32_t locale, uint64_t value,
                           int16_t decimals, bool forceDecimals, bool grouping);
// The same on the client's locale table (two entry points, one behaviour).
void i18nFormatDecimal(PString& out, uint32_t locale, uint64_t value, int16_t decimals, bool forceDecimals,
                       bool grouping);
void i18nFormatDecimalUnits(PString& out, uint32_t locale, uint64_t value, int16_t decimals, bool forceDecimals,
                            bool grouping);
// A minus sign first for a negative value, then the value's magnitude.
void i18nFormatDecimalSigned(PString& out, uint32_t locale, int64_t value, int16_t decimals, bool forceDecimals,
                             bool grouping);

// Cents with two decimals: the fraction when forced or not whole.
void i18nFormatCentsImpl(PString& out, const LocaleTable& locales, uint32_t locale, int64_t cents, bool grouping,
                         bool forceCents);
void i18nFormatCents(PString& out, uint32_t locale, int64_t cents, bool grouping, bool forceCents);
// Grouped, the fraction only when not whole.
void i18nFormatCentsGrouped(PString& out, int64_t cents);
// A grouped whole number.
void i18nFormatWholeAmount(PString& out, uint32_t units);
void i18nFormatWholeAmount64(PString& out, int64_t units);
// Grouped, no fraction: cents are truncated to units when isCents.
void i18nFormatUnits(PString& out, int64_t amount, bool isCents);
// The plain number below a thousand, else the thousands, millions or billions (thousands, lakhs
// or crores in English (India)) truncated with the magnitude's symbol; nothing for 0 unless
// showZero.
void i18nFormatShortNumber(PString& out, int64_t value, bool showZero);
// Up to 99,999,999,999 cents as i18nFormatCents; above, millions (crores in English (India))
// with two decimals and the magnitude's symbol.
void i18nFormatAmountMillions(PString& out, int64_t cents, bool grouping, bool forceCents);

// Cents with the currency's display mode (0: the number alone); cents forced when asked or not
// whole; a negative amount inside the locale's negative-amount pattern.
void i18nFormatCurrencyAmount(const PCurrencyData& currency, PString& out, uint32_t locale, int64_t cents,
                              unsigned mode, bool forceCents, bool grouping);
// Below the threshold (1,000 units; 10,000 with mid, 100,000 with high) the full amount; above,
// the amount in thousands, millions or billions (lakhs and crores in English (India)) with the
// magnitude's symbol, fraction digits truncated. An amount in units unless isCents.
void i18nFormatShortAmount(const PCurrencyData& currency, PString& out, uint32_t locale, int64_t amount,
                           unsigned mode, bool isCents, bool mid, bool high);
// The lobby's compact form: with isShort the short number without currency (cents below a unit
// as a fraction); otherwise the amount with its sign, cents cut off, no grouping.
void i18nFormatCurrencyCompact(const PCurrencyData& currency, PString& out, int64_t amount, bool isShort,
                               bool isCents, bool showZero);
// The cents (plain: without currency) when not zero, else the loyalty coins when not zero.
void i18nFormatCoins(const PCurrencyData& currency, PString& out, int64_t cents, int64_t coins, bool plain);

// The amount operations of PCurrency on a record. An amount in units is brought to cents
// (saturating at the ends of the 64-bit range).
// Cents always shown.
void i18nFormatAmountWithCents(const PCurrencyData& currency, PString& out, int64_t amount, unsigned mode,
                               bool isCents, bool grouping);
// Cents only when not zero, in the locale given.
void i18nFormatAmountForLocale(const PCurrencyData& currency, PString& out, uint32_t locale, int64_t amount,
                               unsigned mode, bool isCents, bool grouping);
// With the sign (mode 1) unless noSign (mode 0); cents always shown.
void i18nFormatAmountOptSign(const PCurrencyData& currency, PString& out, int64_t amount, bool noSign, bool isCents,
                             bool grouping);
// With compact, an amount (as passed) above 999,999,999 in the short form without currency;
// otherwise the amount without currency (compact) or with its sign, cents only when not zero.
void i18nFormatAmountAutoShort(const PCurrencyData& currency, PString& out, int64_t amount, bool compact,
                               bool isCents, bool grouping);
// isShort: the short form without currency; otherwise with its sign, cents only when not zero.
void i18nFormatAmountOrShort(const PCurrencyData& currency, PString& out, int64_t amount, bool isShort,
                             bool isCents, bool grouping);

#endif
