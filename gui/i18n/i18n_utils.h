#ifndef gui_i18n_i18n_utils_h_included
#define gui_i18n_i18n_utils_h_included

#include <cstdint>
#include <vector>

#include "plib/pstring.h"

class CommMsgParser;
class PStringEncoding;
class ustring;

// Case: each character mapped by PUnicode.
void i18nAppendUpper(PString& out, const char* text);
void i18nAppendLower(PString& out, const char* text);
const char* i18nToUpperInPlace(PString& text);
const char* i18nToLowerInPlace(PString& text);

// Blanks here: tab, line feed, carriage return and space.
void i18nAppendTrimmedLeft(PString& out, const char* text);
void i18nAppendTrimmedRight(PString& out, const char* text);
void i18nAppendTrimmed(PString& out, const char* text);
const char* i18nTrimLeft(PString& text);
const char* i18nTrimRight(PString& text);
const char* i18nTrim(PString& text);

// Character sets: 0-terminated 16-bit characters, or a client text. Unreadable characters go.
const char* i18nRemoveChars(PString& text, const uint16_t* set);
const char* i18nRemoveCharsText(PString& text, const char* set);
// A null or empty set empties the text.
const char* i18nKeepChars(PString& text, const uint16_t* set);
const char* i18nKeepCharsText(PString& text, const char* set);

// Words are separated by runs of spaces and tabs; a 0 or a bad sequence ends the split.
void i18nSplitWords(const char* text, std::vector<PString>& words);
// first := the first word; rest := the other words joined by single spaces.
void i18nSplitFirstWord(const char* text, PString& first, PString& rest);

// Unicode spaces: true when c is in the space table, with its width in quarters of a space.
bool i18nSpaceWidth(uint16_t c, int64_t* quarters);
// Copies the text with each listed space turned into quarters / 4 (rounded up) replacements.
void i18nExpandSpaces(PString& out, const char* begin, const char* end, uint16_t replacement);
void i18nExpandSpacesVia(const PStringEncoding& enc, PString& out, const char* begin, const char* end,
                         uint16_t replacement);
void i18nExpandSpacesUni(ustring& out, const char* begin, const char* end, uint16_t replacement);

// Prefixes: the rest of subject after prefix, or null.
const char* i18nSkipPrefix(const char* subject, const char* prefix);
const char* i18nSkipPrefixNoCase(const char* subject, const char* prefix);
const char* i18nSkipPrefixNonEmpty(const char* subject, const char* prefix);
const char* i18nSkipPrefixNonEmptyNoCase(const char* subject, const char* prefix);
// After the prefix the subject ends or goes on with "/" (the rest is what follows the "/").
const char* i18nSkipPathPrefix(const char* subject, const char* prefix);
const char* i18nSkipPathPrefixNoCase(const char* subject, const char* prefix);

// The integer reader: leading blanks, one optional sign, digits of the base (base 0: a leading "0"
// means 8, "x" or "X" 16, else 10); a separator character other than 0 is skipped among the digits.
// A value beyond the 64-bit range saturates at INT64_MAX (INT64_MIN with "-").
int64_t parseIntegerChars(const char* text, uint32_t base, uint32_t separator);
int64_t parseIntegerCharsVia(const PStringEncoding& enc, const char* text, uint32_t base, uint32_t separator);
// With separator, the first character of "TXTINT_DigitsSeparator" in the current locale is skipped.
int64_t i18nParseInt(const char* text, uint32_t base, bool separator);
// An empty or null text gives the default.
int64_t i18nParseNumber(const char* text, const PStringEncoding& enc, int64_t defaultValue, uint32_t base);
int64_t i18nParseNumberVia(const PStringEncoding& enc, const char* text, int64_t defaultValue, uint32_t base);

// Tests and filters. An unreadable character reaches the predicate as 0xFFFE.
bool i18nAllChars(const char* text, bool (*predicate)(uint32_t c));

// Sorts characters: positive keeps, negative is invalid.
class I18nCharClassifier
{
public:
    virtual ~I18nCharClassifier() = default;
    virtual int32_t test(int32_t c) const = 0;
};
void i18nAppendFiltered(PString& out, const char* text, const I18nCharClassifier& classifier);
bool i18nAllCharsValid(const char* text, const I18nCharClassifier& classifier);

// Mode 3 compares characters (unreadable ones as 0); any other mode compares bytes.
int32_t i18nCompareText(const char* a, const char* b, int32_t mode);
// Mode 3: the difference of the low 16 bits; any other mode is an assertion of gui/i18n_str.
int32_t i18nCompareCodes(int32_t a, int32_t b, int32_t mode);

// The sum of the bytes as signed 8-bit values; 0 for null.
uint32_t stringCharSum(const char* text);

// A text of a message record with its fingerprint.
struct I18nNamedText
{
    PString text;
    int32_t fingerprint = 0;
};
void i18nParseNamedText(CommMsgParser& parser, I18nNamedText& record);

#endif
