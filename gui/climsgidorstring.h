#ifndef gui_climsgidorstring_h_included
#define gui_climsgidorstring_h_included

#include "plib/climsgid.h"
#include "plib/pstring.h"
#include "plib/punistring.h"

// A text to show given as a text key (looked up once, on first use), a resolved text id, or a
// literal text; when several are set the id wins over the literal.
class CliMsgIdOrString
{
public:
    CliMsgIdOrString() = default;
    // A text key such as "TXTCLI_OK"; null or empty gives an empty record.
    CliMsgIdOrString(const char* key_) : key(key_ ? key_ : "") {}
    CliMsgIdOrString(const CliMsgId& id_) : id(id_) {}
    CliMsgIdOrString(const PUniString& text_) : text(text_) {}
    // A literal given as UTF-8.
    static CliMsgIdOrString literal(const char* utf8);

    // Appends the text to show: an id formatted in the current locale, HTML-escaped, line feeds as
    // "<br>"; else the literal (false, nothing appended, when it is empty).
    bool getText(PString& out);
    // The text to show as a 16-bit string.
    PUniString& resolveKey(PUniString& out);
    // A literal (no key, no id) containing "Internal Error ".
    bool isInternalError() const;
    // Appends what the record names: its key (looked up or not), else the literal as UTF-8.
    void describe(PString& out) const;

    const PString& getKey() const { return key; }
    const CliMsgId& getId() const { return id; }
    const PUniString& getLiteral() const { return text; }

private:
    void lookUpKey();

    PString key;
    CliMsgId id;
    PUniString text;
    PString lookedUpKey; // the key the id came from, for describe
};

// UTF-8 <-> UTF-16 of the literal texts (invalid sequences end the conversion).
void cliAppendUtf8(PString& out, const PUniString& text);
PUniString cliUniFromUtf8(const char* utf8);

#endif
