#ifndef gui_i18n_i18n_currency_h_included
#define gui_i18n_i18n_currency_h_included

#include <cstdint>

// Refills the process-wide currency records (codes, names, signs) with the texts of the locale.
// Called by the locale switch once the new client texts are in place.
void i18nReloadCurrencies(uint32_t locale);

#endif
