#ifndef casino_atf_jsoncomposer_h_included
#define casino_atf_jsoncomposer_h_included

#include <cstdint>

#include "plib/commsrvtime.h"
#include "plib/pblock.h"
#include "plib/pstring.h"

class I18nPString;

namespace Atf
{
// Writes compact JSON into a text the caller owns, one member or element at a time. In object form
// the target ends with the object's closing '}' between calls, so the caller may stop anywhere
// with a complete object; in element form it writes the comma-separated members or elements of a
// list whose brackets the caller writes. Lives for one rendering; never owns the target.
class JsonComposer
{
public:
    // In object form appends "{}" at once.
    JsonComposer(PString& target, bool closeObject);

    // Each value operation: nextMember, the name (none for a null or empty name), the value, and
    // in object form the closing '}'.
    JsonComposer& composeString(const char* name, const char* value);
    JsonComposer& composeBool(const char* name, bool value);
    // The byte itself between quotes, only a quote or backslash escaped; null for 0.
    JsonComposer& composeChar(const char* name, char value);
    JsonComposer& composeInt(const char* name, int32_t value);
    JsonComposer& composeUint(const char* name, uint32_t value);
    // 64-bit numbers go as decimal texts in quotes.
    JsonComposer& composeInt64(const char* name, int64_t value);
    JsonComposer& composeUint64(const char* name, uint64_t value);
    // Standard Base64 in quotes.
    JsonComposer& composePBlock(const char* name, const _PBlock& value);
    // "YYYY-MM-DD hh:mm:ss" (year padded with blanks), "" while the year is 0; no weekday.
    JsonComposer& composeSrvTime(const char* name, const CommSrvTime& value);
    // "YYYY-MM-DD", "" while the year is 0.
    JsonComposer& composeSrvDate(const char* name, const CommSrvDate& value);
    JsonComposer& composeNull(const char* name);
    JsonComposer& composeI18nPString(const char* name, const I18nPString& value);
    JsonComposer& composeI18n(const char* name, const I18nPString& value) { return composeI18nPString(name, value); }

    // Object form: reopens the object and adds the separating comma after its first member.
    // Element form: adds a comma unless the target is empty or its last character that is not
    // white space is '[' or '{'.
    void nextMember();
    // The escaped name and ':'; nothing for a null or empty name.
    void composeName(const char* name);

    // Appends text, in the client text form, as a JSON string in double quotes. Every character
    // outside ASCII and every control character becomes a \u escape; a bad UTF-8 sequence ends
    // the text there.
    static void appendEscaped(const char* text, PString& out);

private:
    // nextMember, the name, the value written by writeValue, and the closing '}' in object form.
    template <class F>
    JsonComposer& _member(const char* name, F&& writeValue);

    PString* target;
    bool closeObject;
    bool firstMember = true;
};
}

#endif
