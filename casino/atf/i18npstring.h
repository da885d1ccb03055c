#ifndef casino_atf_i18npstring_h_included
#define casino_atf_i18npstring_h_included

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plib/climsgid.h"
#include "plib/localetable.h"
#include "plib/pstring.h"

class CommMsgBody;
class CommMsgParser;

// A text that servers send in several languages at once: (locale, text) pairs in insertion order,
// at most one per locale, always one for locale 0. Texts are in the client text form.
class I18nPString
{
public:
    struct Entry
    {
        uint32_t locale;
        PString text;
    };

    // One pair (0, "").
    I18nPString();
    // Locale 0 gives the pair (0, text); any other locale (0, "") followed by (locale, text).
    I18nPString(const char* text, uint32_t locale);

    void swap(I18nPString& other) noexcept { entries.swap(other.entries); }
    // Leaves the one pair (0, "").
    void clear();

    // Replaces the text of the locale's pair, or appends the pair (locale, text).
    void set(const char* text, uint32_t locale);
    // Appends text to the locale's pair's text, or appends the pair (locale, text).
    void append(const char* text, uint32_t locale);
    // Locale 0: its text emptied, the pair kept; any other: its pair removed, order kept. Whether
    // the locale had a pair.
    bool remove(uint32_t locale);
    // Clears, then sets each locale of the table to the message formatted without arguments,
    // where that gives a text.
    void fromMessage(const LocaleTable& locales, const CliMsgId& id);
    // Every text from the client text form to plain UTF-8, and back.
    void toUtf8();
    void fromUtf8();

    // The text of the locale, else of the nearest locale up its fallback chain in the client's
    // locale table (or the given one); a locale past the table's end falls back as locale 0 does.
    // The empty text when no locale of the chain has a pair (only for a moved-from value).
    const PString& find(uint32_t locale) { return lookup(clientLocaleTable(), locale); }
    const PString& get(uint32_t locale) const { return lookup(clientLocaleTable(), locale); }
    const PString& find(const LocaleTable& locales, uint32_t locale) { return lookup(locales, locale); }
    const PString& get(const LocaleTable& locales, uint32_t locale) const { return lookup(locales, locale); }

    // Whether a pair for exactly this locale exists.
    bool has(uint32_t locale) const;
    size_t size() const { return entries.size(); }
    // The pairs in stored order, read in place.
    const std::vector<Entry>& pairs() const { return entries; }
    // The largest locale with a pair; 0 when there is none.
    uint32_t maxLocale() const;
    // The longest text's length; 0 when every text is empty.
    size_t maxLength() const;
    // 32 per pair plus the texts' lengths.
    size_t memorySize() const;
    // The pair at index; locale 0, an empty text and false for an index not below the size.
    bool getAt(size_t index, uint32_t& locale, PString& text) const;

    // The same number of pairs, and for each pair of this side the other side's lookup of its
    // locale gives the same text.
    bool operator==(const I18nPString& other) const;

    // Count, then each locale and zero-terminated text, in pair order; integers big-endian.
    void compose(CommMsgBody& body) const;
    // Clears, then sets each pair read. A parser error propagates and leaves the pairs read so far.
    void parse(CommMsgParser& parser);

    // Appends {"i18n":[{"locale":L,"msg":"T"},...]} (no white space) to target; returns its text.
    const char* toJSONString(PString& target) const;

private:
    const PString& lookup(const LocaleTable& locales, uint32_t locale) const;
    Entry* entryOf(uint32_t locale);

    std::vector<Entry> entries;
};

#endif
