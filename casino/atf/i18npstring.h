#ifndef casino_atf_i18npstring_h_included
#define casino_atf_i18npstring_h_included

#include <cstddef>
#include <cstdint>
#include <vector>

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
    // Whether a pair for exactly this locale exists.
    bool has(uint32_t locale) const;
    size_t size() const { return entries.size(); }
    // The pair at index; locale 0, an empty text and false for an index not below the size.
    bool getAt(size_t index, uint32_t& locale, PString& text) const;

    // Count, then each locale and zero-terminated text, in pair order; integers big-endian.
    void compose(CommMsgBody& body) const;
    // Clears, then sets each pair read. A parser error propagates and leaves the pairs read so far.
    void parse(CommMsgParser& parser);

    // Appends {"i18n":[{"locale":L,"msg":"T"},...]} (no white space) to target; returns its text.
    const char* toJSONString(PString& target) const;

private:
    std::vector<Entry> entries;
};

#endif
