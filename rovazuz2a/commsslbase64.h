#ifndef rovazuz2a_commsslbase64_h_included
#define rovazuz2a_commsslbase64_h_included

#include <cstddef>
#include <cstdint>

#include "plib/pblock.h"
#include "plib/pstring.h"

// Base64 in the standard alphabet ('+', '/') or the URL-safe one ('-', '_'), '=' padding in both.
class CommSSLBase64
{
public:
    // Appends the text of the bytes to out (nothing for no bytes). lineLen > 0 puts "\r\n" after each
    // line of at least that many characters, never after the last group.
    static void encode(PString& out, const uint8_t* data, size_t len, int lineLen = 0, bool urlSafe = false);
    // Appends the bytes of a text in either alphabet to out. len is the characters to read, -1 up to the
    // terminating zero; a zero inside an explicit length is an assertion. Characters outside the alphabets
    // are skipped; the first '=' ends the data (padding may also be left out).
    static void decode(PBlock& out, const char* text, ptrdiff_t len = -1);
    // Writes the text (no line breaks) and a terminating zero into buffer; a buffer too small for both is
    // an assertion.
    static void encodeToBuffer(char* buffer, size_t bufferSize, const uint8_t* data, size_t len, bool urlSafe = false);
};

#endif
