#ifndef gui_i18n_i18n_str_h_included
#define gui_i18n_i18n_str_h_included

#include <cstdint>
#include <span>

#include "plib/climsgid.h"
#include "plib/localetable.h"
#include "plib/ppmsg.h"

class PString;

// The client's string tables: "TXTCLI" (texts loaded from the localised message file by the
// locale switch), "TXTINT" and "TXTHHY" (texts built in). Main thread only.
extern PMsgDataTable i18nClientTable;
extern PMsgDataTable i18nInternalTable;
extern PMsgDataTable i18nHandHistoryTable;

// The key index of one string table: the rows sorted by name in strcmp order, each naming its
// message in the table. The indexes are data supplied with the program, installed at start-up.
struct I18nKeyIndex
{
    const char* prefix; // the first six characters of every key of the table
    std::span<const PMsgKey> keys;
};
// The key indexes of the three tables, in the order CliMsgId::find tries their prefixes.
std::span<I18nKeyIndex, 3> i18nKeyIndexes();

// The client's locales (clientLocaleTable of the base library).
const LocaleTable& i18nLocaleTable();

// The locale the client shows its texts in; 0 until the first locale switch. Main thread only.
extern uint32_t i18nCurrentLocale;

// Appends the message of id in the locale, borrowed along the locale's parents when it has no
// text of its own, with %0..%4 replaced by the arguments (null ones are empty texts). Appends
// nothing for a null id or index 0; never clears out.
void i18nFormat(PString& out, uint32_t locale, const CliMsgId& id, const char* a0 = nullptr,
                const char* a1 = nullptr, const char* a2 = nullptr, const char* a3 = nullptr,
                const char* a4 = nullptr);
// The message's attribute number (bit 0: the text is mark-up) in the current locale; 0 for a null
// id or an index outside its table.
int32_t i18nMessageAttribute(const CliMsgId& id);

#endif
