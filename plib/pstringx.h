#ifndef plib_pstringx_h_included
#define plib_pstringx_h_included

#include <cstdint>

#include "plib/pstring.h"

// The client's usual text form: a PString holding Windows-1252 bytes, or the marker byte 0x10
// followed by UTF-8 once a character outside Windows-1252 was added. An empty text is in the
// Windows-1252 form.
namespace PStringX
{
constexpr char utf8Marker = 0x10;

inline bool isUtf8Form(const char* text)
{
    return text && *text == utf8Marker;
}

// Appends one unit, converting s to the UTF-8 form when Windows-1252 cannot hold it. A unit 0
// adds nothing.
void appendChar(PString& s, uint16_t unit);
// Appends a whole character value (also above U+FFFF, which needs the UTF-8 form).
void appendValue(PString& s, uint32_t value);
// Converts a Windows-1252-form text to the UTF-8 form (undefined bytes are dropped); a text
// already in the UTF-8 form stays as it is.
void toUtf8Form(PString& s);
}

#endif
