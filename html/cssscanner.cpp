#include "html/cssscanner.h"

#include "html/shortdecimal.h"
#include "plib/punireader.h"
#include "plib/punistring.h"

namespace {

constexpr int lineFeed = 10;
constexpr int formFeed = 12;
constexpr int carriageReturn = 13;
// Digits accumulate while the mantissa does not exceed this: seven significant digits.
constexpr int32_t mantissaDigitsLimit = 999999;

bool isBlank(int c) { return c == 9 || c == lineFeed || c == formFeed || c == carriageReturn || c == ' '; }
bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isLineBreak(int c) { return c == lineFeed || c == formFeed || c == carriageReturn; }
bool isNameStart(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c > 127; }
bool isNameChar(int c) { return isNameStart(c) || isDigit(c) || c == '-'; }
// A backslash starts an escape, which always counts as a name character.
bool startsName(int c) { return isNameStart(c) || c == '\\'; }

int hexValue(int c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void clearText(PUniString& text) { text.block().cut(0); }

// Appends name characters and escapes while they follow.
void readName(PUniReader& reader, PUniString& text)
{
    for (;;) {
        const int c = reader.getChar();
        if (c == '\\') {
            if (!cssReadEscape(reader, text))
                return;
        } else if (isNameChar(c)) {
            text.appendUnit(static_cast<uint16_t>(c));
        } else {
            reader.ungetChar(c);
            return;
        }
    }
}

void skipBlanks(PUniReader& reader)
{
    int c;
    while (isBlank(c = reader.getChar())) {
    }
    reader.ungetChar(c);
}

// After "url(": the URL up to ")" into text.
int readUrl(PUniReader& reader, PUniString& text)
{
    clearText(text);
    skipBlanks(reader);
    int c = reader.getChar();
    if (c == '"' || c == '\'') {
        if (cssReadString(reader, text, c) == cssTokenBadString)
            return cssTokenBadString;
        skipBlanks(reader);
        return reader.getChar() == ')' ? cssTokenUri : cssTokenBadUri;
    }
    for (;; c = reader.getChar()) {
        switch (c) {
        case ')':
            return cssTokenUri;
        case -1:
        case '"':
        case '\'':
        case '(':
        case ',':
        case '[':
        case ']':
        case '{':
        case '}':
            return cssTokenBadUri;
        case '\\':
            if (!cssReadEscape(reader, text))
                return cssTokenBadUri;
            continue;
        default:
            break;
        }
        if (isBlank(c)) {
            skipBlanks(reader);
            return reader.getChar() == ')' ? cssTokenUri : cssTokenBadUri;
        }
        text.appendUnit(static_cast<uint16_t>(c));
    }
}

// An identifier, function or URL whose first character is still in the reader; text may already
// hold a leading "-".
int readIdentifier(PUniReader& reader, PUniString& text)
{
    readName(reader, text);
    const int c = reader.getChar();
    if (c != '(') {
        reader.ungetChar(c);
        return cssTokenIdent;
    }
    if (cssCompareIdent(text.c_str(), "url") == 0)
        return readUrl(reader, text);
    return cssTokenFunction;
}

// Digits with at most one fraction point; the first character is still in the reader.
void readNumber(PUniReader& reader, ShortDecimal* number)
{
    int32_t mantissa = 0;
    int exponent = 0;
    bool fraction = false;
    for (;;) {
        const int c = reader.getChar();
        if (isDigit(c)) {
            if (mantissa <= mantissaDigitsLimit) {
                mantissa = mantissa * 10 + (c - '0');
                exponent -= fraction ? 1 : 0;
            } else if (!fraction) {
                ++exponent;
            }
            continue;
        }
        if (c == '.' && !fraction) {
            const int next = reader.getChar();
            reader.ungetChar(next);
            if (isDigit(next)) {
                fraction = true;
                continue;
            }
        }
        reader.ungetChar(c);
        break;
    }
    if (number)
        number->normalize(cssNumberKind, mantissa, exponent);
}

int scanNumber(PUniReader& reader, PUniString& text, ShortDecimal* number)
{
    readNumber(reader, number);
    const int c = reader.getChar();
    if (c == '%')
        return number ? cssTokenPercentage : cssTokenBadString;
    reader.ungetChar(c);
    if (startsName(c)) {
        readName(reader, text);
        return cssTokenDimension;
    }
    return number ? cssTokenNumber : cssTokenBadString;
}

// "!=", "~=", "|=" or the character alone.
int scanMatchOperator(PUniReader& reader, int first)
{
    const int c = reader.getChar();
    if (c == '=')
        return first == '!' ? cssTokenNotEqual : first == '~' ? cssTokenIncludes : cssTokenDashMatch;
    reader.ungetChar(c);
    return first;
}

int scanMinus(PUniReader& reader, PUniString& text)
{
    const int c = reader.getChar();
    if (c == '-') {
        const int c2 = reader.getChar();
        if (c2 == '>')
            return cssTokenCdc;
        reader.ungetChar(c2);
    } else if (startsName(c)) {
        reader.ungetChar(c);
        text.appendUnit('-');
        return readIdentifier(reader, text);
    }
    reader.ungetChar(c);
    return '-';
}

int scanAt(PUniReader& reader, PUniString& text)
{
    const int c = reader.getChar();
    if (c == '-') {
        const int c2 = reader.getChar();
        reader.ungetChar(c2);
        if (startsName(c2)) {
            text.appendUnit('-');
            readName(reader, text);
            return cssTokenAtKeyword;
        }
    } else if (startsName(c)) {
        reader.ungetChar(c);
        readName(reader, text);
        return cssTokenAtKeyword;
    }
    reader.ungetChar(c);
    return '@';
}

int scanComment(PUniReader& reader)
{
    int previous = 0;
    for (int c; (c = reader.getChar()) >= 0; previous = c)
        if (previous == '*' && c == '/')
            break;
    return cssTokenComment;
}

int scanCdo(PUniReader& reader)
{
    static constexpr char rest[] = "!--";
    int read[3];
    for (int i = 0; i < 3; ++i) {
        read[i] = reader.getChar();
        if (read[i] != rest[i]) {
            for (int j = i; j >= 0; --j)
                reader.ungetChar(read[j]);
            return '<';
        }
    }
    return cssTokenCdo;
}

} // namespace

bool cssReadEscape(PUniReader& reader, PUniString& text)
{
    int c = reader.getChar();
    if (c < 0)
        return false;
    int digit = hexValue(c);
    if (digit < 0) {
        text.appendUnit(static_cast<uint16_t>(c));
        return true;
    }
    uint32_t code = static_cast<uint32_t>(digit);
    for (int digits = 1; digits < 6 && (digit = hexValue(c = reader.getChar())) >= 0; ++digits)
        code = code * 16 + static_cast<uint32_t>(digit);
    if (digit >= 0)
        c = reader.getChar();
    if (c == carriageReturn) {
        const int next = reader.getChar();
        if (next != lineFeed)
            reader.ungetChar(next);
    } else if (!isBlank(c)) {
        reader.ungetChar(c);
    }
    text.appendUnit(static_cast<uint16_t>(code & 0xFFFF));
    return true;
}

int cssReadString(PUniReader& reader, PUniString& text, int quote)
{
    for (;;) {
        const int c = reader.getChar();
        if (c < 0 || c == quote)
            return cssTokenString;
        if (isLineBreak(c)) {
            reader.ungetChar(c);
            return cssTokenBadString;
        }
        if (c != '\\') {
            text.appendUnit(static_cast<uint16_t>(c));
            continue;
        }
        const int next = reader.getChar();
        if (next < 0)
            return cssTokenString;
        if (next == lineFeed || next == formFeed)
            continue;
        if (next == carriageReturn) {
            const int after = reader.getChar();
            if (after != lineFeed)
                reader.ungetChar(after);
            continue;
        }
        reader.ungetChar(next);
        cssReadEscape(reader, text);
    }
}

int cssReadValue(PUniReader& reader, PUniString& text)
{
    clearText(text);
    int c = reader.getChar();
    if (c < 0)
        return cssTokenEnd;
    if (isBlank(c)) {
        skipBlanks(reader);
        return cssTokenWhitespace;
    }
    if (c == '"' || c == '\'')
        return cssReadString(reader, text, c);
    int blanks = 0; // trailing blanks held back until another character follows
    for (; c >= 0 && c != ',' && c != ';'; c = reader.getChar()) {
        if (isLineBreak(c))
            return cssTokenBadString;
        if (isBlank(c)) {
            ++blanks;
            continue;
        }
        for (; blanks > 0; --blanks)
            text.appendUnit(' ');
        text.appendUnit(static_cast<uint16_t>(c));
    }
    reader.ungetChar(c);
    return cssTokenString;
}

int cssCompareIdent(const uint16_t* text, const char* name)
{
    for (;; ++text, ++name) {
        int a = *text;
        const int b = static_cast<unsigned char>(*name);
        if (a > 127)
            return 1;
        if (a >= 'A' && a <= 'Z')
            a += 'a' - 'A';
        if (a != b)
            return a < b ? -1 : 1;
        if (a == 0)
            return 0;
    }
}

int cssScanToken(PUniReader& reader, PUniString& text, ShortDecimal* number)
{
    clearText(text);
    const int c = reader.getChar();
    if (c < 0)
        return cssTokenEnd;
    if (isDigit(c)) {
        reader.ungetChar(c);
        return scanNumber(reader, text, number);
    }
    if (isBlank(c)) {
        skipBlanks(reader);
        return cssTokenWhitespace;
    }
    if (startsName(c)) {
        if (c == '\\') {
            const int next = reader.getChar();
            if (next < 0)
                return cssTokenEnd;
            reader.ungetChar(next);
        }
        reader.ungetChar(c);
        return readIdentifier(reader, text);
    }
    switch (c) {
    case '@':
        return scanAt(reader, text);
    case '-':
        return scanMinus(reader, text);
    case '.': {
        const int next = reader.getChar();
        reader.ungetChar(next);
        if (!isDigit(next))
            return '.';
        reader.ungetChar(c);
        return scanNumber(reader, text, number);
    }
    case '"':
    case '\'':
        return cssReadString(reader, text, c);
    case '#': {
        const int next = reader.getChar();
        reader.ungetChar(next);
        if (!isNameChar(next) && next != '\\')
            return '#';
        readName(reader, text);
        return cssTokenHash;
    }
    case '/': {
        const int next = reader.getChar();
        if (next == '*')
            return scanComment(reader);
        reader.ungetChar(next);
        return '/';
    }
    case '<':
        return scanCdo(reader);
    case '!':
    case '~':
    case '|':
        return scanMatchOperator(reader, c);
    default:
        return c;
    }
}
