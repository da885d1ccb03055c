#ifndef gui_i18n_i18n_enc_h_included
#define gui_i18n_i18n_enc_h_included

#include <cstdarg>
#include <cstdint>

#include "plib/pstringencoding.h"

class PString;
class ustring;

// The four encodings of the client's texts. i18nClientEncoding: code page 1252, or the marker 0x10
// and UTF-8 once a character outside code page 1252 is added (the client text encoding).
extern const PStringEncodingPStringX& i18nClientEncoding;
extern const PStringEncodingWin1252& i18nDefaultEncoding;
extern const PStringEncodingAscii& i18nAsciiEncoding;
// Plain UTF-8, no marker.
extern const PStringEncodingUtf8& i18nUtf8Encoding;

// Converts a client text to the UTF-8 form (the marker, then the UTF-8 of every character).
void reencodePString(PString& text);

// Appenders: each adds characters to out by the client rule and never clears it. Ranges are
// begin..end, a null end meaning up to the 0; a null begin appends nothing.
void i18nAppendString(PString& out, const char* begin, const char* end = nullptr);
void i18nAppendStringUpper(PString& out, const char* begin, const char* end, bool upper);
void i18nAppendStringLower(PString& out, const char* begin, const char* end, bool lower);
// length -1: up to the 0; otherwise the first length bytes.
void i18nAppendText(PString& out, const char* text, int32_t length);
// Source: plain UTF-8.
void i18nAppendUtf8(PString& out, const char* begin, const char* end = nullptr);
// Source: 16-bit units, stopping at a 0 unit.
void i18nAppendUniString(PString& out, const uint16_t* begin, const uint16_t* end = nullptr);
void i18nAppendUniStringUpper(PString& out, const uint16_t* begin, const uint16_t* end, bool convert);
void i18nAppendUniStringLower(PString& out, const uint16_t* begin, const uint16_t* end, bool convert);
void i18nAppendUniChars(PString& out, const uint16_t* units, uint32_t count);
void i18nAppendUniChar(PString& out, uint16_t c);
// Bytes as characters (byte b is U+00bb).
void i18nAppendChar(PString& out, uint8_t c);
void i18nAppendAscii(PString& out, const char* begin, const char* end = nullptr);
void i18nAppendAsciiUpper(PString& out, const char* begin, const char* end = nullptr);
void i18nAppendAsciiLower(PString& out, const char* begin, const char* end = nullptr);
// Digits 0-9 then lower-case letters; bases 2 to 36.
void i18nAppendUInt(PString& out, uint64_t v, uint32_t base);
// A minus sign for negative values in base 10 only; other bases write the two's complement.
void i18nAppendInt(PString& out, int64_t v, uint32_t base);
// Base 10 decimal, base 16 upper-case hexadecimal; any other base appends nothing.
void i18nAppendUInt64(PString& out, uint64_t v, uint32_t base);
void i18nAppendInt64(PString& out, int64_t v, uint32_t base);

// The same through a given encoding: text sources read with its parser, characters added with it.
void i18nAppendDecoded(const PStringEncoding& enc, PString& out, const char* begin, const char* end = nullptr);
void i18nAppendDecodedUpper(const PStringEncoding& enc, PString& out, const char* begin, const char* end, bool upper);
void i18nAppendDecodedLower(const PStringEncoding& enc, PString& out, const char* begin, const char* end, bool lower);
void i18nAppendUnitsVia(const PStringEncoding& enc, PString& out, const uint16_t* begin, const uint16_t* end = nullptr);
void i18nAppendUnitsUpperVia(const PStringEncoding& enc, PString& out, const uint16_t* begin, const uint16_t* end,
                             bool convert);
void i18nAppendUnitsLowerVia(const PStringEncoding& enc, PString& out, const uint16_t* begin, const uint16_t* end,
                             bool convert);
void i18nAppendBytesUpperVia(const PStringEncoding& enc, PString& out, const char* begin, const char* end = nullptr);
void i18nAppendBytesLowerVia(const PStringEncoding& enc, PString& out, const char* begin, const char* end = nullptr);
void i18nAppendAsciiVia(const PStringEncoding& enc, PString& out, const char* begin, const char* end = nullptr);
void i18nAppendByteVia(const PStringEncoding& enc, PString& out, uint8_t c);
void i18nAddCharVia(const PStringEncoding& enc, PString& out, uint32_t c);

// Plain UTF-8 output (out must be plain UTF-8).
void i18nAppendUtf8Text(PString& out, const char* begin, const char* end = nullptr);
void i18nAppendUniStringUtf8(PString& out, const uint16_t* begin, const uint16_t* end = nullptr);
void i18nAppendUniCharUtf8(PString& out, uint16_t c);
void i18nAppendCharUtf8(PString& out, uint8_t c);
void i18nAppendAsciiUtf8(PString& out, const char* text);
void i18nAppendUInt64Utf8(PString& out, uint64_t v, uint32_t base);
void i18nAppendInt64Utf8(PString& out, int64_t v, uint32_t base);
void i18nAppendUIntUtf8(PString& out, uint64_t v, uint32_t base);
void i18nAppendIntUtf8(PString& out, int64_t v, uint32_t base);

// The client rule without an encoding object (same results as the client forms).
void i18nAppendUtf8Aware(PString& out, const char* text);
void i18nAppendUniCharAware(PString& out, int32_t c);
void i18nAppendCharAware(PString& out, uint8_t c);
void i18nAppendUInt32Aware(PString& out, uint32_t v);
void i18nAppendInt32Aware(PString& out, int32_t v);
void i18nAppendUInt64Aware(PString& out, uint64_t v);
void i18nAppendInt64Aware(PString& out, int64_t v);

// Conversions.
void i18nToUtf8(PString& out, const char* text);
// At most count characters; the number written. A bad sequence stops it.
uint32_t i18nToUtf8Prefix(PString& out, const char* text, uint32_t count);
// A bad or cut sequence ends the conversion.
void i18nFromUtf8(PString& out, const char* utf8);
// True when the whole text was read.
bool i18nAppendFromUtf8(PString& out, const char* utf8);
void i18nToUni(ustring& out, const char* text);
void i18nUtf8ToUni(ustring& out, const char* utf8);
// Reads a whole file (a BOM: UTF-8, else code page 1252) into out by the client rule; false when
// it cannot be opened.
bool i18nReadTextFile(PString& out, const char* path);

// Composition.
const char* i18nConcat(PString& out, const char* a, const char* b);
const char* i18nComposeNumbered(PString& out, const char* prefix, uint64_t n, const char* suffix);
// a, b, then "." and the current locale's number unless it is 0.
const char* i18nComposeLocaleName(PString& out, const char* a, const char* b);
// Into a function-static text the next call overwrites (main thread only).
const char* i18nConcatStatic(const char* a, const char* b);
const char* i18nMakeNumberedName(const char* prefix, uint64_t n, const char* suffix);
// printf-style into a temporary, then its bytes added to out as characters.
void i18nAppendFormatted(PString& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Digits of v in the base (2 to 36), 0-9 then lower-case letters, appended as ASCII.
void formatUnsignedRadix(PString& out, uint64_t v, uint32_t base);

#endif
