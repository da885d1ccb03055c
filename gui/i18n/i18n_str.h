#ifndef gui_i18n_i18n_str_h_included
#define gui_i18n_i18n_str_h_included

#include <cstdint>
#include <span>

#include "gui/i18n/i18n_keyhash.h"
#include "plib/climsgid.h"
#include "plib/localetable.h"
#include "plib/ppmsg.h"

class PString;

// The client's string tables: "TXTCLI" (texts loaded from the localised message file by the
// locale switch), "TXTINT" (texts built in, installed before any other code runs) and "TXTHHY"
// (texts built in, installed by the module's start-up). Main thread only.
extern PMsgDataTable i18nClientTable;
extern PMsgDataTable i18nInternalTable;
extern PMsgDataTable i18nHandHistoryTable;

// The key index of one string table: the rows sorted by name in strcmp order, each naming its
// message in the table, with the hash index that finds them.
class I18nKeyIndex
{
public:
    I18nKeyIndex(const char* prefix_, std::span<const PMsgKey> rows) : prefix(prefix_), hash(rows) {}

    std::span<const PMsgKey> keys() const { return hash.rows(); }
    // Puts other rows in place (borrowed, as the constructor's) and indexes them.
    void setKeys(std::span<const PMsgKey> rows) { hash = I18nKeyHash(rows); }
    const I18nKeyHash& keyHash() const { return hash; }

    const char* prefix; // the first six characters of every key of the table

private:
    I18nKeyHash hash;
};
// The key indexes of the three tables, in the order CliMsgId::find tries their prefixes. They hold
// the program's key data; tests may put their own in place for a while.
std::span<I18nKeyIndex, 3> i18nKeyIndexes();
// The program's own key index of a table (the client, internal or hand-history table).
std::span<const PMsgKey> i18nBuiltInKeys(const PMsgDataTable& table);

// The client's locales (clientLocaleTable of the base library).
const LocaleTable& i18nLocaleTable();

// The locale the client shows its texts in; 0 until the first locale switch. Main thread only.
extern uint32_t i18nCurrentLocale;

// A text id kept at a place of use: the key is searched on first use only, then cleared.
struct LazyCliMsgId
{
    const char* key;
    CliMsgId id;

    const CliMsgId& get();
    bool isNull();
    int32_t flags();
};

// Appends the message of id in the locale, borrowed along the locale's parents when it has no
// text of its own, with %0..%4 replaced by the arguments (null ones are empty texts). Appends
// nothing for a null id or index 0; never clears out. A client text before any texts are
// installed is an assertion.
void i18nFormat(PString& out, uint32_t locale, const CliMsgId& id, const char* a0 = nullptr,
                const char* a1 = nullptr, const char* a2 = nullptr, const char* a3 = nullptr,
                const char* a4 = nullptr);
// The client text of a key in the current locale with its argument; the key itself while no
// message file gives it, also before any texts are installed.
PString localised(const char* key, const char* a0 = nullptr);
// The flags of the id's slot in the current locale (bit 0: the text is mark-up); 0 for an id that
// is not usable or a table without slots.
int32_t i18nMessageFlags(const CliMsgId& id);

// Installs the built-in hand-history slots (owns slots false); done by the module's start-up after
// the first successful locale switch.
void i18nInstallHandHistoryTexts();

#endif
