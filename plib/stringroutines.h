#ifndef plib_stringroutines_h_included
#define plib_stringroutines_h_included

#include <cstdint>
#include <span>
#include <vector>

#include "plib/pstring.h"

// UTF-8 characters of 8-bit texts. Wherever `end` may be null, null means "up to the terminating zero".
namespace PUtf8
{
// Decodes one sequence and advances pos: 0 at the end or at a zero byte (pos not moved), -2 for a
// bad sequence, -1 for a sequence cut off by end (pos left on its lead byte). Overlong forms,
// surrogates and values above 0x10FFFF come back as they decode (up to 31 bits).
// Stop reading at the first result of 0 or below.
int nextChar(const char*& pos, const char* end);

// Bytes encode writes for value: 1 to 6, 0 when bit 31 is set.
int charSize(uint32_t value);
// Writes value's bytes at cursor and advances it; false, writing nothing, when they do not fit.
// A value with bit 31 set writes nothing and succeeds.
bool encode(char*& cursor, const char* bufferEnd, uint32_t value);

// Every character up to end (or the zero) decodes; a cut-off sequence is not valid.
bool isValid(const char* text, const char* end = nullptr);
// Characters before the zero or the first coding error.
int length(const char* text);
// Position after at most n characters; stops at the zero or in front of a coding error.
const char* skipChars(const char* text, int n);
// The character after n skipped characters; 0 at the end or at a coding error.
int charAt(const char* text, int n);
// First character that is neither space nor tab.
const char* ltrim(const char* text);
// Start of the trailing run of spaces and tabs, or the end of the text.
const char* rtrim(const char* text);
// Keeps the first n characters of s (none when n <= 0).
void truncate(PString& s, int n);
// Replace, or extend, s with the bytes from begin to end; a zero byte in the range ends the copy.
// The range may lie inside s.
void assign(PString& s, const char* begin, const char* end = nullptr);
void append(PString& s, const char* begin, const char* end = nullptr);
// Appends the UTF-8 bytes of value (nothing for 0 or a value with bit 31 set).
void appendChar(PString& s, uint32_t value);
// Rebuild s through the case tables; conversion stops at the first zero or coding error and s keeps
// what was converted up to there. Characters above U+FFFF have no case and stay as they are.
void toUpper(PString& s);
void toLower(PString& s);
}

struct PUnicodeCasePair
{
    uint16_t from;
    uint16_t to;
};

// Simple case mapping of one UTF-16 unit; a unit without an entry is returned unchanged.
namespace PUnicode
{
uint16_t toLower(uint16_t unit);
uint16_t toUpper(uint16_t unit);
// The tables, sorted by source unit.
std::span<const PUnicodeCasePair> lowerCaseTable();
std::span<const PUnicodeCasePair> upperCaseTable();
}

// Appends the pieces of text between separators to items. With trim each piece loses its leading
// and trailing spaces and tabs; empty pieces (after trimming) are kept only with keepEmpty.
// A null text adds nothing; an empty text adds one empty item only with keepEmpty.
void splitString(const char* text, std::vector<PString>& items, char separator, bool keepEmpty, bool trim);

// Appends the contents of the top-level bracket groups of text to groups (an empty group adds
// nothing). On failure returns false with the reason in error; groups found before stay.
bool extractBracketed(const char* text, std::vector<PString>& groups, PString& error, bool allowNested);

#endif
