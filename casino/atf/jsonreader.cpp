#include "casino/atf/jsonreader.h"

#include "casino/atf/atfblanks.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "plib/perror.h"
#include "plib/pnumber.h"
#include "plib/pstringx.h"
#include "plib/stringroutines.h"
#include "rovazuz2a/commsslbase64.h"

namespace
{
using Atf::isBlank;
using Atf::skipBlanks;
using Atf::trimEnd;

// p just after an opening quote; returns the position after the closing quote. A backslash takes
// the character after it.
const char* skipString(const char* p, const char* stop)
{
    const char* const afterQuote = p;
    while (p < stop) {
        if (*p == '"')
            return p + 1;
        p += *p == '\\' ? 2 : 1;
    }
    Atf::throwFormatted("could not find closing quotation mark in '%s'", PString(afterQuote, stop).c_str());
}

char closerOf(char opener)
{
    return opener == '{' ? '}' : ']';
}

// p at '{' or '['; returns the position after its matching closer. A closer of the other kind is
// plain text. Peer texts may nest deeply: the open brackets are kept in a list, not on the stack.
const char* skipNested(const char* p, const char* stop, std::vector<const char*>& open)
{
    open.clear();
    open.push_back(p++);
    while (!open.empty()) {
        if (p >= stop) {
            const char* opener = open.back();
            Atf::throwFormatted("could not find closing bracket '%c' in '%s'", closerOf(*opener),
                                PString(opener + 1, stop).c_str());
        }
        const char c = *p;
        if (c == '"')
            p = skipString(p + 1, stop);
        else {
            if (c == '{' || c == '[')
                open.push_back(p);
            else if (c == closerOf(*open.back()))
                open.pop_back();
            ++p;
        }
    }
    return p;
}

// A number as read: sign and magnitude, so that range checks see the true value.
struct JsonNumber
{
    bool negative = false;
    uint64_t magnitude = 0;

    int64_t value() const { return static_cast<int64_t>(negative ? 0 - magnitude : magnitude); }
    bool within(int64_t lo, uint64_t hi) const
    {
        if (negative)
            return magnitude <= static_cast<uint64_t>(-(lo + 1)) + 1;
        return magnitude <= hi;
    }
};

JsonNumber parseNumber(const char* text, bool quotesAllowed)
{
    if (!text || !*text)
        Atf::throwFormatted("Empty string is found. Expecting a number!");
    const char* p = skipBlanks(text);
    bool quoted = false;
    if (quotesAllowed && *p == '"') {
        quoted = true;
        p = skipBlanks(p + 1);
    }
    JsonNumber n;
    bool overflow = false;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        for (int d; (d = p_hexDigit(*p)) >= 0; ++p) {
            overflow |= (n.magnitude >> 60) != 0;
            n.magnitude = n.magnitude << 4 | static_cast<uint64_t>(d);
        }
    } else {
        if (*p == '-') {
            n.negative = true;
            ++p;
        }
        constexpr uint64_t most = std::numeric_limits<uint64_t>::max();
        for (; *p >= '0' && *p <= '9'; ++p) {
            const uint64_t d = static_cast<uint64_t>(*p - '0');
            overflow |= n.magnitude > (most - d) / 10;
            n.magnitude = n.magnitude * 10 + d;
        }
    }
    p = skipBlanks(p);
    if (quoted && *p == '"')
        p = skipBlanks(p + 1);
    constexpr uint64_t mostNegative = uint64_t(1) << 63;
    if (*p || overflow || (n.negative && n.magnitude > mostNegative))
        Atf::throwFormatted("'%s' is not a valid number string!", text);
    return n;
}

template <class T>
void convertRanged(const char* name, const PString& text, T& out, int64_t lo, uint64_t hi, const char* typeName)
{
    const JsonNumber n = parseNumber(text.c_str(), false);
    if (!n.within(lo, hi))
        Atf::throwFormatted("json field '%s': value %s is not a valid %s string (out of scope)!", name, text.c_str(),
                            typeName);
    out = static_cast<T>(n.value());
}

// The member conversions of the take and next forms; name is the member's name for error texts.
void convert(const char*, const PString& text, bool& out)
{
    out = Atf::jsonParseBool(text.c_str());
}

void convert(const char* name, const PString& text, char& out)
{
    const char* t = text.c_str();
    if (t[0] == '"')
        out = t[1] == '\\' && t[2] ? t[2] : t[1];
    else
        convertRanged(name, text, out, -128, 255, "char");
}

void convert(const char* name, const PString& text, int8_t& out)
{
    convertRanged(name, text, out, -128, 127, "INT8");
}

void convert(const char* name, const PString& text, uint8_t& out)
{
    convertRanged(name, text, out, -128, 255, "BYTE");
}

void convert(const char* name, const PString& text, int16_t& out)
{
    convertRanged(name, text, out, -32768, 32767, "INT16");
}

void convert(const char* name, const PString& text, uint16_t& out)
{
    convertRanged(name, text, out, -32768, 65535, "UINT16");
}

void convert(const char* name, const PString& text, int32_t& out)
{
    convertRanged(name, text, out, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), "INT32");
}

void convert(const char* name, const PString& text, uint32_t& out)
{
    convertRanged(name, text, out, std::numeric_limits<int32_t>::min(), std::numeric_limits<uint32_t>::max(),
                  "UINT32");
}

void convert(const char*, const PString& text, int64_t& out)
{
    out = Atf::jsonParseNumber(text.c_str(), true);
}

void convert(const char*, const PString& text, uint64_t& out)
{
    out = static_cast<uint64_t>(Atf::jsonParseNumber(text.c_str(), true));
}

void convert(const char*, const PString& text, PString& out)
{
    Atf::jsonUnescape(text.c_str(), out);
}

void convert(const char*, const PString& text, PBlock& out)
{
    const char* p = text.c_str();
    ptrdiff_t n = static_cast<ptrdiff_t>(text.length());
    if (n >= 2 && p[0] == '"' && p[n - 1] == '"') {
        ++p;
        n -= 2;
    }
    out.alloc(0);
    CommSSLBase64::decode(out, p, n);
}

bool isEmptyDateText(const PString& text)
{
    return text.isEmpty() || text == "\"\"";
}

void convert(const char*, const PString& text, CommSrvTime& out)
{
    if (isEmptyDateText(text)) {
        out = CommSrvTime();
        return;
    }
    unsigned v[6];
    const int got = sscanf(text.c_str(), "\"%u-%u-%u %u:%u:%u\"", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    // Fields the text did not fill keep their values.
    uint8_t* const bytes[] = {&out._month, &out._day, &out._hour, &out._minute, &out._second};
    if (got >= 1)
        out._year = static_cast<uint16_t>(v[0]);
    for (int i = 1; i < got; ++i)
        *bytes[i - 1] = static_cast<uint8_t>(v[i]);
}

void convert(const char*, const PString& text, CommSrvDate& out)
{
    if (isEmptyDateText(text)) {
        out = CommSrvDate();
        return;
    }
    unsigned v[3];
    const int got = sscanf(text.c_str(), "\"%u-%u-%u\"", &v[0], &v[1], &v[2]);
    if (got >= 1)
        out._year = static_cast<uint16_t>(v[0]);
    if (got >= 2)
        out._month = static_cast<uint8_t>(v[1]);
    if (got >= 3)
        out._day = static_cast<uint8_t>(v[2]);
}

// Four hexadecimal digits of a \u escape at p, which moves past them.
uint32_t takeHexUnit(const char*& p, const char* end, const char* whole)
{
    uint32_t unit = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = p + i < end ? p[i] : 0;
        const int d = p_hexDigit(c);
        if (d < 0)
            Atf::throwFormatted("invalid json string: expecting 4 hex digits (%d/%d/%x) after \\u: '%s'", i,
                                static_cast<unsigned char>(c), unit, whole);
        unit = unit << 4 | static_cast<uint32_t>(d);
    }
    p += 4;
    return unit;
}

// The character of a \u escape (p after the 'u'), a surrogate pair taken whole.
uint32_t takeUnicodeEscape(const char*& p, const char* end, const char* whole)
{
    const uint32_t unit = takeHexUnit(p, end, whole);
    if (unit >= 0xDC00 && unit <= 0xDFFF)
        Atf::throwFormatted("invalid json string: low surrogate(%x) must follow high surrogate: '%s'", unit, whole);
    if (unit < 0xD800 || unit > 0xDBFF)
        return unit;
    if (p >= end || *p != '\\')
        Atf::throwFormatted("invalid json string: expecting low surrogate in \\u format: '%s'", whole);
    if (p + 1 >= end || p[1] != 'u')
        Atf::throwFormatted("invalid json string: expecting low surrogate in \\u: '%s'", whole);
    p += 2;
    const uint32_t low = takeHexUnit(p, end, whole);
    if (low < 0xDC00 || low > 0xDFFF)
        Atf::throwFormatted("invalid json string: expecting low surrogate(%x) in range [0xdc00, 0xdfff]: '%s'", low,
                            whole);
    return 0x10000 + (unit - 0xD800) * 0x400 + (low - 0xDC00);
}

uint32_t shortEscape(int c)
{
    switch (c) {
    case 'b':
        return 8;
    case 'f':
        return 12;
    case 'n':
        return 10;
    case 'r':
        return 13;
    case 't':
        return 9;
    default:
        return static_cast<uint32_t>(c);
    }
}

bool validate(const char*& p, uint32_t depth);

bool validateString(const char*& p)
{
    for (++p; *p != '"'; ++p) {
        if (!*p)
            return false;
        if (*p == '\\' && !*++p)
            return false;
    }
    ++p;
    return true;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool skipDigits(const char*& p)
{
    if (!isDigit(*p))
        return false;
    while (isDigit(*p))
        ++p;
    return true;
}

bool validateNumber(const char*& p)
{
    if (*p == '-')
        ++p;
    if (*p == '0')
        ++p;
    else if (!skipDigits(p))
        return false;
    if (*p == '.' && !skipDigits(++p))
        return false;
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        if (!skipDigits(p))
            return false;
    }
    // Valid only inside an array or object.
    p = skipBlanks(p);
    return *p == ',' || *p == ']' || *p == '}';
}

bool validateArray(const char*& p, uint32_t depth)
{
    p = skipBlanks(p + 1);
    if (*p == ']') {
        ++p;
        return true;
    }
    for (;;) {
        if (!validate(p, depth))
            return false;
        p = skipBlanks(p);
        if (*p == ']') {
            ++p;
            return true;
        }
        if (*p++ != ',')
            return false;
    }
}

bool validateObject(const char*& p, uint32_t depth)
{
    p = skipBlanks(p + 1);
    if (*p == '}') {
        ++p;
        return true;
    }
    std::unordered_set<std::string_view> names;
    for (;;) {
        p = skipBlanks(p);
        const char* nameStart = p;
        if (*p != '"' || !validateString(p))
            return false;
        const std::string_view name(nameStart, static_cast<size_t>(p - nameStart));
        if (!names.insert(name).second)
            return false;
        p = skipBlanks(p);
        if (*p++ != ':' || !validate(p, depth))
            return false;
        p = skipBlanks(p);
        if (*p == '}') {
            ++p;
            return true;
        }
        if (*p++ != ',')
            return false;
    }
}

// depth: the arrays and objects around the value.
bool validate(const char*& p, uint32_t depth)
{
    p = skipBlanks(p);
    switch (*p) {
    case 't':
    case 'n':
        if (strncmp(p, *p == 't' ? "true" : "null", 4) != 0)
            return false;
        p += 4;
        return true;
    case 'f':
        if (strncmp(p, "false", 5) != 0)
            return false;
        p += 5;
        return true;
    case '"':
        return validateString(p);
    case '[':
    case '{':
        if (depth >= Atf::JsonSettings::maxDepth)
            return false;
        return *p == '[' ? validateArray(p, depth + 1) : validateObject(p, depth + 1);
    default:
        return (*p == '-' || isDigit(*p)) && validateNumber(p);
    }
}
}

namespace Atf
{
uint32_t JsonSettings::maxDepth = JsonSettings::defaultMaxDepth;
uint64_t JsonSettings::maxInflatedText = JsonSettings::defaultMaxInflatedText;

void throwFormatted(const char* format, ...)
{
    char text[8192];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    throw PError(text);
}

JsonReader::JsonReader(const char* text)
{
    if (!text || !*text)
        return;
    const char* begin = skipBlanks(text);
    const char* end = trimEnd(begin, begin + strlen(begin));
    if (end - begin < 2 || !((*begin == '{' && end[-1] == '}') || (*begin == '[' && end[-1] == ']')))
        throwFormatted("not a valid JSON string '%s': expecting {...} or [...] format", text);
    isArray = *begin == '[';

    std::vector<const char*> open;
    const char* const stop = end - 1;
    for (const char* p = begin + 1; p < stop;) {
        p = skipBlanks(p);
        const char* memberStart = p;
        while (p < stop && *p != ',') {
            if (*p == '"')
                p = skipString(p + 1, stop);
            else if (*p == '{' || *p == '[')
                p = skipNested(p, stop, open);
            else
                ++p;
        }
        const char* memberEnd = trimEnd(memberStart, std::min(p, stop));
        if (memberEnd > memberStart)
            members.emplace_back(memberStart, memberEnd);
        ++p; // the comma
    }
}

int JsonReader::findField(const char* name) const
{
    const size_t n = strlen(name);
    auto colonFollows = [](const char* p) { return *skipBlanks(p) == ':'; };
    for (size_t i = 0; i < members.size(); ++i) {
        const char* m = members[i].c_str();
        if (m[0] == '"' && strncmp(m + 1, name, n) == 0 && m[n + 1] == '"' && colonFollows(m + n + 2))
            return static_cast<int>(i);
        if (strncmp(m, name, n) == 0 && colonFollows(m + n))
            return static_cast<int>(i);
    }
    return -1;
}

bool JsonReader::_takeValue(const char* name, PString& value)
{
    const int at = findField(name);
    if (at < 0)
        return false;
    // Taken out first: a member that fails to convert is gone.
    const PString member = std::move(members[static_cast<size_t>(at)]);
    members.erase(members.begin() + at);
    if (member.c_str()[0] == '"') {
        PString memberName;
        parsePair(member.c_str(), memberName, value);
    } else {
        // A bare name: the value after its colon.
        const char* v = skipBlanks(strchr(member.c_str(), ':') + 1);
        value.assignN(v, trimEnd(v, v + strlen(v)) - v);
    }
    return true;
}

bool JsonReader::_nextValue(PString& name, PString& value)
{
    if (members.empty())
        return false;
    const PString member = std::move(members.front());
    members.pop_front();
    parsePair(member.c_str(), name, value);
    return true;
}

template <class T>
bool JsonReader::_take(const char* name, T& value)
{
    PString text;
    if (!_takeValue(name, text))
        return false;
    convert(name, text, value);
    return true;
}

template <class T>
bool JsonReader::_next(PString& name, T& value)
{
    PString text;
    if (!_nextValue(name, text))
        return false;
    convert(name.c_str(), text, value);
    return true;
}

bool JsonReader::takeField(const char* name, PString& value)
{
    return _takeValue(name, value);
}

// clang-format off
bool JsonReader::takeBool(const char* name, bool& value) { return _take(name, value); }
bool JsonReader::takeChar(const char* name, char& value) { return _take(name, value); }
bool JsonReader::takeINT8(const char* name, int8_t& value) { return _take(name, value); }
bool JsonReader::takeBYTE(const char* name, uint8_t& value) { return _take(name, value); }
bool JsonReader::takeINT16(const char* name, int16_t& value) { return _take(name, value); }
bool JsonReader::takeUINT16(const char* name, uint16_t& value) { return _take(name, value); }
bool JsonReader::takeINT32(const char* name, int32_t& value) { return _take(name, value); }
bool JsonReader::takeUINT32(const char* name, uint32_t& value) { return _take(name, value); }
bool JsonReader::takeINT64(const char* name, int64_t& value) { return _take(name, value); }
bool JsonReader::takeUINT64(const char* name, uint64_t& value) { return _take(name, value); }
bool JsonReader::takeString(const char* name, PString& value) { return _take(name, value); }
bool JsonReader::takePBlock(const char* name, PBlock& value) { return _take(name, value); }
bool JsonReader::takeSrvTime(const char* name, CommSrvTime& value) { return _take(name, value); }
bool JsonReader::takeSrvDate(const char* name, CommSrvDate& value) { return _take(name, value); }

bool JsonReader::nextBool(PString& name, bool& value) { return _next(name, value); }
bool JsonReader::nextChar(PString& name, char& value) { return _next(name, value); }
bool JsonReader::nextINT8(PString& name, int8_t& value) { return _next(name, value); }
bool JsonReader::nextBYTE(PString& name, uint8_t& value) { return _next(name, value); }
bool JsonReader::nextINT16(PString& name, int16_t& value) { return _next(name, value); }
bool JsonReader::nextUINT16(PString& name, uint16_t& value) { return _next(name, value); }
bool JsonReader::nextINT32(PString& name, int32_t& value) { return _next(name, value); }
bool JsonReader::nextUINT32(PString& name, uint32_t& value) { return _next(name, value); }
bool JsonReader::nextINT64(PString& name, int64_t& value) { return _next(name, value); }
bool JsonReader::nextUINT64(PString& name, uint64_t& value) { return _next(name, value); }
bool JsonReader::nextString(PString& name, PString& value) { return _next(name, value); }
bool JsonReader::nextPBlock(PString& name, PBlock& value) { return _next(name, value); }
bool JsonReader::nextSrvTime(PString& name, CommSrvTime& value) { return _next(name, value); }
bool JsonReader::nextSrvDate(PString& name, CommSrvDate& value) { return _next(name, value); }
// clang-format on

bool JsonReader::nextPair(PString& name, PString& value)
{
    return _nextValue(name, value);
}

bool JsonReader::nextArrayMember(PString& value)
{
    PString name;
    if (!_nextValue(name, value))
        return false;
    if (!name.isEmpty())
        throwFormatted("array member must not be a name:value pair -- '%s' : '%s'", name.c_str(), value.c_str());
    return true;
}

void JsonReader::remainingText(PString& out) const
{
    for (size_t i = 0; i < members.size(); ++i) {
        if (i)
            out.append(", ");
        out.append(members[i]);
    }
}

void parsePair(const char* member, PString& name, PString& value)
{
    const char* p = skipBlanks(member);
    name.assign("");
    const char* colon = *p == '"' ? strchr(p, ':') : nullptr;
    if (colon) {
        const char* nameEnd = trimEnd(p, colon);
        // The name text must be exactly one JSON string.
        const char* q = p + 1;
        while (q < nameEnd && *q != '"')
            q += *q == '\\' ? 2 : 1;
        if (q == nameEnd - 1) {
            jsonUnescape(PString(p, nameEnd).c_str(), name);
            const char* v = skipBlanks(colon + 1);
            value.assignN(v, trimEnd(v, v + strlen(v)) - v);
            return;
        }
    }
    value.assign(p);
}

void jsonUnescape(const char* text, PString& out)
{
    const char* const whole = text;
    const char* p = text;
    if (*p == PStringX::utf8Marker)
        ++p;
    const char* end = p + strlen(p);
    if (end - p >= 2 && *p == '"' && end[-1] == '"') {
        ++p;
        --end;
    }
    PString result;
    auto put = [&result](uint32_t ch) {
        if (ch)
            PStringX::appendValue(result, ch);
    };
    for (int ch; p < end && (ch = PUtf8::nextChar(p, end)) > 0;) {
        if (ch == '\\') {
            if (p >= end) {
                put('\\');
                break;
            }
            const int e = PUtf8::nextChar(p, end);
            if (e <= 0)
                break;
            put(e == 'u' ? takeUnicodeEscape(p, end, whole) : shortEscape(e));
        } else if (ch == '"') {
            // A raw nested text: its strings pass through untouched.
            put('"');
            for (int prev = 0, c; p < end && (c = PUtf8::nextChar(p, end)) > 0; prev = c) {
                put(static_cast<uint32_t>(c));
                if (c == '"' && prev != '\\')
                    break;
            }
        } else
            put(static_cast<uint32_t>(ch));
    }
    out = std::move(result);
}

int64_t jsonParseNumber(const char* text, bool quotesAllowed)
{
    return parseNumber(text, quotesAllowed).value();
}

bool jsonParseBool(const char* text)
{
    if (strcmp(text, "true") == 0)
        return true;
    if (strcmp(text, "false") == 0)
        return false;
    throwFormatted("'%s' is not a valid boolean string!", text);
}

bool jsonValidateValue(const char*& cursor)
{
    return validate(cursor, 0);
}

bool isJsonObjectText(const char* text)
{
    const char* p = skipBlanks(text);
    return *p == '{' && jsonValidateValue(p) && !*skipBlanks(p);
}

void checkJsonObjectText(const char* text)
{
    if (!isJsonObjectText(text))
        throwFormatted("Invalid json string '%s'", text);
}
}
