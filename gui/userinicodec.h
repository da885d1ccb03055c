#ifndef gui_userinicodec_h_included
#define gui_userinicodec_h_included

#include <cstddef>
#include <cstdint>

#include "plib/encinifile.h"
#include "plib/pblock.h"
#include "plib/pstring.h"

// The value forms of user.ini.

// The largest block a stored value may unpack to.
constexpr uint64_t userIniMaxBlock = 16 * 1024 * 1024;
// Blocks up to this size are stored as plain Base64, longer ones packed.
constexpr size_t userIniPlainBlockLimit = 64;

// A number: unsigned decimal (all 64 bits; a leading "-" wraps as the C library does), or hexadecimal
// after a leading "x" or "0x"; text that is no number reads as 0.
// False, value untouched, for a missing (null) or empty value.
bool userIniNumber(const char* text, int64_t& value);

// A block: up to 64 bytes its Base64 text; longer ones "#" + the Base64 text of their gzip stream
// without its first two bytes (the magic 0x1F 0x8B).
void userIniEncodeBlock(PString& out, const uint8_t* data, size_t length);
// The reverse; false for a value that does not decode (a packed value that unpacks to nothing).
bool userIniDecodeBlock(const char* value, PBlock& out);

// The salvage of a damaged file: whole lines, cut at their first CR or LF; a line "[user]" (any case)
// starts the user part, any other line holding "[" or "]" ends it; inside it every line holding "="
// is split at the first "=" into section "user" (a repeated key replaces the earlier value).
void userIniSalvage(const char* text, size_t length, EncIniFile& into);

#endif
