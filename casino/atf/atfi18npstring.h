#ifndef casino_atf_atfi18npstring_h_included
#define casino_atf_atfi18npstring_h_included

#include "casino/atf/i18npstring.h"
#include "protocols/atffield.h"
#include "rovazuz2a/commmsgbody.h"

// The forms of a localised string as a field of generated messages.
namespace Atf
{
// Appends "{i18n=[{locale=L,msg=T},...]}" (pairs in stored order) and returns out's text.
const char* i18nToTraceString(const I18nPString& value, PString& out);

// Binary form: count, then locale and text of each pair. The validating read walks the pairs in
// place with the reads of the parse (so the same errors), keeps nothing and reports nothing.
template <>
struct FieldForms<I18nPString>
{
    static constexpr ValidateKind validateKind = ValidateKind::silent;
    static constexpr size_t wireWidth = 0;

    static void compose(CommMsgBody& body, const I18nPString& v) { v.compose(body); }
    static void parse(CommMsgParser& parser, I18nPString& v, const char*) { v.parse(parser); }
    static void trace(PString& out, const I18nPString& v) { i18nToTraceString(v, out); }
    static bool equals(const I18nPString& a, const I18nPString& b) { return a == b; }
    static void clear(I18nPString& v, const I18nPString&) { v.clear(); }
    static void validateSkip(CommMsgParser& parser)
    {
        uint32_t count;
        parser.parseUINT32(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            uint32_t locale;
            const char* text;
            parser.parseUINT32(locale).parseString(text);
        }
    }
};
}

#endif
