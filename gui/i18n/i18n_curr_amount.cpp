// The amount operations of PCurrency: each is the twin on its record, in the current locale
// unless a locale is passed.
#include "gui/i18n/i18n_amount.h"
#include "gui/i18n/i18n_curr.h"
#include "gui/i18n/i18n_str.h"

void PCurrency::formatAmount(PString& out, int64_t cents, unsigned mode, bool forceCents, bool grouping) const
{
    i18nFormatCurrencyAmount(*data, out, i18nCurrentLocale, cents, mode, forceCents, grouping);
}

void PCurrency::formatAmountWithCents(PString& out, int64_t amount, unsigned mode, bool isCents, bool grouping) const
{
    i18nFormatAmountWithCents(*data, out, amount, mode, isCents, grouping);
}

void PCurrency::formatAmountForLocale(PString& out, uint32_t locale, int64_t amount, unsigned mode, bool isCents,
                                      bool grouping) const
{
    i18nFormatAmountForLocale(*data, out, locale, amount, mode, isCents, grouping);
}

void PCurrency::formatAmountOptSign(PString& out, int64_t amount, bool noSign, bool isCents, bool grouping) const
{
    i18nFormatAmountOptSign(*data, out, amount, noSign, isCents, grouping);
}

void PCurrency::formatAmountAutoShort(PString& out, int64_t amount, bool compact, bool isCents, bool grouping) const
{
    i18nFormatAmountAutoShort(*data, out, amount, compact, isCents, grouping);
}

void PCurrency::formatAmountOrShort(PString& out, int64_t amount, bool isShort, bool isCents, bool grouping) const
{
    i18nFormatAmountOrShort(*data, out, amount, isShort, isCents, grouping);
}

void PCurrency::formatShortAmount(PString& out, uint32_t locale, int64_t amount, unsigned mode, bool isCents, bool mid,
                                  bool high) const
{
    i18nFormatShortAmount(*data, out, locale, amount, mode, isCents, mid, high);
}

void PCurrency::formatCompact(PString& out, int64_t amount, bool isShort, bool isCents, bool showZero) const
{
    i18nFormatCurrencyCompact(*data, out, amount, isShort, isCents, showZero);
}

void PCurrency::formatCoins(PString& out, int64_t cents, int64_t coins, bool plain) const
{
    i18nFormatCoins(*data, out, cents, coins, plain);
}
