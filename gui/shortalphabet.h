#ifndef gui_shortalphabet_h_included
#define gui_shortalphabet_h_included

#include "plib/pstring.h"

// The program's own re-encoding of values between its two symbol alphabets (AppConnectSettings
// "alphabet64" and "alphabet32"): every six bits of the clear text become five-bit symbols, the text
// read from its end. Both append to out; ASCII upper case is folded on input.

// n clear characters give n + n / 5 + 1 symbols, the last one "0" or the symbol of the partial group.
// False (out keeps what was written) at a character outside the 64-symbol alphabet.
bool encodeToShortAlphabet(PString& out, const char* text, const char* end);
// The reverse; false at a character outside the 32-symbol alphabet, or when the symbols do not make
// whole clear characters.
bool decodeFromShortAlphabet(PString& out, const char* text, const char* end);
// A Fibre value of user.ini: out = its decoded text; false (out empty) when it does not decode.
bool decodeFibreValue(PString& out, const char* value);

#endif
