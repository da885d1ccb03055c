#ifndef gui_i18n_uriescape_h_included
#define gui_i18n_uriescape_h_included

#include <cstdint>

#include "plib/pstring.h"

// Percent coding of URL parts. Every form appends to out: ASCII letters, digits and the allowed
// characters stay, every other byte of a code point's UTF-8 form becomes the escape character and
// two upper-case hexadecimal digits. A null end reads up to the terminating zero.
void uriEscapeChar(PString& out, uint32_t codePoint, const char* allowed, char escape);
// Text in the client encoding, with the allowed set "-_.!~*'()" and "%"; a null or empty text
// appends nothing.
void uriEscape(PString& out, const char* text, const char* end = nullptr);
// UTF-16 units, stopping at a 0 unit.
void uriEscapeWide(PString& out, const uint16_t* text, const uint16_t* end = nullptr);
// Every byte taken as a code point of its own.
void uriEscapeBytes(PString& out, const char* text, const char* end = nullptr);
void uriEscapeOne(PString& out, uint32_t codePoint);
// "%" and two hexadecimal digits become their byte (a result of 0 is dropped; the three characters
// go in any case; a "%" with fewer than two characters after it ends the input); the bytes are
// read as UTF-8 and appended in the client encoding.
void uriUnescape(PString& out, const char* text, const char* end = nullptr);

#endif
