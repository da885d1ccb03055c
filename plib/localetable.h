#ifndef plib_localetable_h_included
#define plib_localetable_h_included

#include <cstdint>

class PStreamEncoding;
class PStringEncoding;

// One locale of the client, in locale-number order. Read-only static data.
struct LocaleEntry
{
    // Locale whose texts are borrowed when this one has none; a locale that is its own parent
    // ends the fallback chain. Never a higher number than the locale itself.
    uint32_t parent;
    uint32_t reserved;  // 0 in every row
    const char* name;   // English name of the language
    const char* code;   // language code, e.g. "pt-BR"
    const char* extra;  // "" in every row
    const PStreamEncoding* streamEncoding;
    uint32_t listOrder; // rank in lists of languages; equal ranks allowed
    uint32_t flags;     // status bits 0..2, level bits 3..5, see the localisation layer
};

// The table of the client's locales that the message catalogue formats with.
struct LocaleTable
{
    const LocaleEntry* locales;
    uint32_t count;
    // Formats the message texts (the client text encoding).
    const PStringEncoding* encoding;
};

// The client's 34 locales, numbered 0 to 33; locale 0 (English) ends every fallback chain. The
// texts are formatted in the client text encoding.
const LocaleTable& clientLocaleTable();

#endif
