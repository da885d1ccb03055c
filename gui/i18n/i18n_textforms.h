#ifndef gui_i18n_i18n_textforms_h_included
#define gui_i18n_i18n_textforms_h_included

#include <cstdint>

#include "plib/pstring.h"

class ustring;

// Client texts in the forms they leave the client in: cut to a byte limit, without mark-up,
// escaped for XML, as a file URL, with break opportunities in long words, percent-coded. Main
// thread only.

// Cuts the text to at most maxBytes bytes without splitting a character; false when nothing had to
// be cut. A code-page text is ended at maxBytes (a negative limit leaves it as it is and still
// answers true); a UTF-8 text keeps the characters whose client form, marker included, fits, so
// that it comes out in code-page form when all of those exist in code page 1252. log writes the
// original text to the log.
bool i18nCut(PString& text, int32_t maxBytes, bool log);

// Appends the text without its tags: a tab as a space, a line feed as "<br>" (html) or a space,
// carriage returns dropped, a "br" tag (any case) as "<br>" (html) or a space, other tags dropped.
// A ">" outside a tag repeats what the last tag's end did. Answers the text of out.
const char* i18nStripTags(PString& out, const char* text, bool html);

// Appends the text as plain UTF-8 (no marker) with " & ' < > as "&quot;", "&amp;", "&apos;",
// "&lt;", "&gt;". A null or empty text appends nothing.
void i18nXmlEscape(PString& out, const char* text);

// Rebuilds the text so that each word of more than maxUnits 16-bit units carries U+200B between
// each two of its characters (never inside a surrogate pair); separators (tab, line feed, carriage
// return, space, U+200B) and shorter words stay. Answers the new text.
const char* i18nBreakLongWords(PString& text, uint64_t maxUnits);

// Appends "file:///" and the path with "/" and "\" as "/", ":" as it is and every other character
// percent-encoded.
void i18nFileUrl(const PString& path, PString& out);

// Percent-coded copies (uriEscape, uriEscapeWide, uriUnescape); a null end reads up to the 0.
PString urlEncode(const char* begin, const char* end = nullptr);
PString urlEncodeString(const PString& text);
PString urlEncodeUnits(const uint16_t* begin, const uint16_t* end = nullptr);
PString urlEncodeUstring(const ustring& text);
PString urlDecode(const char* begin, const char* end = nullptr);
PString urlDecodeString(const PString& text);

#endif
