#ifndef gui_i18n_i18n_amountbycode_h_included
#define gui_i18n_i18n_amountbycode_h_included

#include <cstdint>

struct LocaleTable;
class PString;

// Amounts for which only an ISO code is known (hand histories, game descriptors): no currency
// record; an empty or null code means "USD". USD, EUR, CAD, GBP and INR have their messages; any
// other code stands for itself. Wrap kind 1 puts a currency text in the table form ("T"), 2 in
// the "W" form, others leave it bare. Every result is appended. Main thread only.

void i18nCurrencySignByCode(PString& out, const LocaleTable& locales, uint32_t locale, const char* code, int wrapKind);
void i18nCurrencyCodeByCode(PString& out, const LocaleTable& locales, uint32_t locale, const char* code, int wrapKind);
void i18nCurrencyNameByCode(PString& out, const LocaleTable& locales, uint32_t locale, const char* code, int wrapKind);
// Kind 1 the code text; 2 the code text followed by the sign; 3 the name; others the sign.
void i18nCurrencyTextByKind(PString& out, const LocaleTable& locales, uint32_t locale, const char* code, int wrapKind,
                            int kind);
// Pattern 0 sign, 1 code, 2 sign with code, 3 name (others: sign) with %0 the currency text and
// %1 the number text.
void i18nFormatMoneyPattern(PString& out, const LocaleTable& locales, uint32_t locale, const char* currencyText,
                            int pattern, const char* number);
// The cents as i18nFormatCents, then the money pattern.
void i18nFormatAmountPattern(PString& out, const LocaleTable& locales, uint32_t locale, int64_t cents,
                             const char* currencyText, int pattern, bool forceCents, bool grouping);
void i18nFormatAmountWithSign(PString& out, const LocaleTable& locales, uint32_t locale, int64_t cents,
                              const char* sign, bool forceCents, bool grouping);
// The cents with the code's sign (pattern 0 and above 3), code text (1), sign and code text (2)
// or name (3), each currency text wrapped by the wrap kind.
void i18nFormatAmountByCode(PString& out, const LocaleTable& locales, uint32_t locale, int64_t cents,
                            const char* code, int wrapKind, int pattern, bool forceCents, bool grouping);

#endif
