#include "gui/i18n/i18n_currency.h"

void i18nReloadCurrencies(uint32_t)
{
    // No currency record exists yet: the records are built with the currencies themselves.
}
