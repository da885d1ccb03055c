#ifndef gui_i18n_i18n_markup_h_included
#define gui_i18n_i18n_markup_h_included

#include <cstdint>

#include "plib/pstring.h"

class ustring;

// Texts of servers and message tables with the rupee sign U+20B9 and "[#" content "#]" mark-up in
// them. A rupee sign becomes the client text "TXTCLI_CurrSign_INR" of the current locale; the
// content of mark-up (printable ASCII and rupee texts, other characters dropped) goes to the link
// resolver of the installed I18nHooks with the locale, which appends its result. Without a
// resolver mark-up resolves to nothing. Mark-up that never closes vanishes with its content.
// Texts are in the client text encoding; bytes that cannot be decoded are skipped. Main thread only.

// Appends the expanded text; a null or empty text appends nothing.
void expandCurrencySigns(ustring& out, const char* text, uint32_t locale);
// The same, appended in the client text encoding.
void appendWithCurrencyMarkup(PString& out, const char* text, uint32_t locale);
// A text holding "[#" or the UTF-8 bytes of U+20B9 is expanded and appended (callers pass an empty
// out); any other, a null one too, is assigned unchanged.
void assignWithCurrencyMarkup(PString& out, const char* text, uint32_t locale);
// Replaces a text holding "[#" or the UTF-8 bytes of U+20B9 by its expansion; others stay.
void applyCurrencyMarkup(PString& text, uint32_t locale);
// The text without its tags (plain form), expanded for the current locale.
PString localizedCurrencyText(const char* text);

#endif
