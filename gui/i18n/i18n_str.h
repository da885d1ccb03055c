#ifndef gui_i18n_i18n_str_h_included
#define gui_i18n_i18n_str_h_included

#include <cstdint>

#include "plib/climsgid.h"
#include "plib/localetable.h"

class PString;

// The client's 34 locales, numbered 0 to 33; locale 0 (English) ends every fallback chain. The
// texts are formatted in the client text encoding.
const LocaleTable& i18nLocaleTable();

// The locale the client shows its texts in; 0 until the first locale switch. Main thread only.
extern uint32_t i18nCurrentLocale;

#endif
