#ifndef html_cssscanner_h_included
#define html_cssscanner_h_included

#include <cstdint>

class PUniReader;
class PUniString;
struct ShortDecimal;

// Token kinds of the style-sheet scanner; any other kind is the character itself ("{", ";", ":",
// ",", "-" ...). Kind 17 is not used.
enum HtmlCssTokenKind : int16_t
{
    cssTokenEnd = -1,
    cssTokenIdent = 1,
    cssTokenAtKeyword = 2,
    cssTokenNumber = 3,
    cssTokenPercentage = 4,
    cssTokenDimension = 5,
    cssTokenString = 6,
    cssTokenBadString = 7,
    cssTokenHash = 8,
    cssTokenWhitespace = 9,
    cssTokenIncludes = 10,
    cssTokenDashMatch = 11,
    cssTokenNotEqual = 12,
    cssTokenCdo = 13,
    cssTokenCdc = 14,
    cssTokenComment = 15,
    cssTokenFunction = 16,
    cssTokenUri = 18,
    cssTokenBadUri = 19
};

// The kind a scanned number is stored with.
constexpr uint8_t cssNumberKind = cssTokenNumber;

// The next token from the reader: its kind; text receives the name, unit, string contents, hash
// name, function name or URL. A number is stored in number when one is given; without one a plain
// number or a percentage is returned as kind 7.
int cssScanToken(PUniReader& reader, PUniString& text, ShortDecimal* number);
// After a backslash: appends the escaped unit (a hexadecimal code of up to six digits and one
// blank after it, or the character itself; code 0 adds nothing). False at the end of input.
bool cssReadEscape(PUniReader& reader, PUniString& text);
// After the opening quote: the contents up to the matching quote into text. 6, or 7 (bad string)
// when an unescaped line break interrupts it; the end of input ends the string normally.
int cssReadString(PUniReader& reader, PUniString& text, int quote);
// 9 for a run of blanks (consumed); else a quoted string, or the unquoted text up to the next ","
// or ";" (trailing blanks dropped): 6, 7 when a line break interrupts it; -1 at the end of input.
int cssReadValue(PUniReader& reader, PUniString& text);
// Three-way comparison of a text with an ASCII name written in lower case: capitals of the text
// fold to lower case, a unit above 127 makes the text greater.
int cssCompareIdent(const uint16_t* text, const char* name);

#endif
