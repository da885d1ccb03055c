#ifndef plib_climsgid_h_included
#define plib_climsgid_h_included

#include <cstdint>

struct LocaleTable;
struct PMsgDataTable;
class PString;

// The id of one localised message: its string table and its number there. Index 0 is each
// table's reserved message and, like the null id {null, 0}, yields no text.
class CliMsgId
{
public:
    CliMsgId() = default;
    CliMsgId(const PMsgDataTable* table_, uint32_t index_) : table(table_), index(index_) {}
    // The id of a message key such as "TXTCLI_Cancel"; the null id for a null, empty or unknown
    // key. Defined by the localisation layer (gui/i18n), which holds the key indexes.
    CliMsgId(const char* const& key);

    // Binary search of the key in the index of the table its prefix names; the null id when the
    // key is not there. The second form tells whether the key was found.
    static CliMsgId find(const char* key);
    static bool find(CliMsgId& id, const char* key);
    // The id of the first slot (all locales, locale 0 first) whose text equals text bytewise; false
    // with the null id when there is none.
    static bool fromText(CliMsgId& out, const LocaleTable& locales, PMsgDataTable& table, const PString& text);

    bool operator==(const CliMsgId&) const = default;

    const PMsgDataTable* table = nullptr;
    uint32_t index = 0;
};

#endif
