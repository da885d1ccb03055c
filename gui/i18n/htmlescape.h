#ifndef gui_i18n_htmlescape_h_included
#define gui_i18n_htmlescape_h_included

#include <cstdint>

#include "plib/climsgid.h"
#include "plib/pstring.h"

// Text made safe for a dialog page. Each function appends to out by the client rule and never
// clears it. The text is a client-encoding text (a leading 0x10 marks UTF-8, else code page 1252),
// from text to end or to its zero. A null or empty text appends nothing; undecodable bytes are
// skipped; a cut-off UTF-8 sequence ends the text.

// Single line: & " ' < > as "&amp;", "&quot;", "&apos;", "&lt;", "&gt;"; every other character
// unchanged.
void htmlEscape(PString& out, const char* text, const char* end = nullptr);
// As htmlEscape, with line feeds as "<br>" and carriage returns dropped.
void htmlEscapeMultiline(PString& out, const char* text, const char* end = nullptr);
// A single-quoted script string inside an HTML attribute: & < > as "&amp;", "&lt;", "&gt;", " and '
// behind a backslash, a line feed as a space, carriage returns dropped; the rest (the backslash
// too) unchanged.
void htmlEscapeScriptString(PString& out, const char* text, const char* end = nullptr);

// The message of id in the current locale with %0..%4 replaced by the arguments (null ones are
// empty): appended as it is when the message is mark-up, else escaped whole by htmlEscapeMultiline.
void formatMessageHtml(PString& out, const CliMsgId& id, const char* a0 = nullptr, const char* a1 = nullptr,
                       const char* a2 = nullptr, const char* a3 = nullptr, const char* a4 = nullptr);

#endif
