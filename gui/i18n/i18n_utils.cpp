#include "gui/i18n/i18n_utils.h"


#include <algorithm>
#include <cstring>
#include <iterator>

#include "gui/i18n/i18n_chars.h"
#include "gui/i18n/i18n_enc.h"
#include "gui/i18n/i18n_str.h"
#include "gui/i18n/ustring.h"
#include "plib/perror.h"
#include "plib/stringroutines.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
constexpr int32_t unreadable = 0xFFFE;
constexpr int32_t characterMode = 3;

struct SpaceRow
{
    uint16_t code;
    uint8_t quarters;
};
// Sorted by code.
constexpr SpaceRow spaceTable[] = {
    {0x0009, 4}, {0x000A, 0}, {0x000B, 0}, {0x000C, 0}, {0x000D, 0}, {0x0020, 4}, {0x00A0, 4},
    {0x1680, 4}, {0x2000, 4}, {0x2001, 8}, {0x2002, 2}, {0x2003, 4}, {0x2004, 12}, {0x2005, 16},
    {0x2006, 24}, {0x2007, 4}, {0x2008, 4}, {0x2009, 2}, {0x200A, 1}, {0x200B, 0}, {0x200C, 0},
    {0x200D, 0}, {0x2028, 0}, {0x2029, 0}, {0x202F, 2}, {0x2060, 0}, {0x3000, 4},
};
static_assert(std::size(spaceTable) == 27);

bool isBlank(uint32_t c)
{
    return c == 9 || c == 10 || c == 13 || c == 32;
}

bool isWordSeparator(uint32_t c)
{
    return c == ' ' || c == '\t';
}

// The characters of a client text.
std::vector<uint32_t> charsOf(const char* text, I18nBadChar bad)
{
    std::vector<uint32_t> chars;
    i18nForEachChar(i18nClientEncoding, text, nullptr, bad, [&](int c) {
        chars.push_back(c < 0 ? static_cast<uint32_t>(unreadable) : static_cast<uint32_t>(c));
    });
    return chars;
}

void appendChars(PString& out, const uint32_t* begin, const uint32_t* end)
{
    for (const uint32_t* p = begin; p < end; ++p)
        i18nAddCharVia(i18nClientEncoding, out, *p);
}

// Replaces text by the result of build, which appends to an empty text.
template <class Build>
const char* rebuild(PString& text, Build build)
{
    PString result;
    build(result, text.c_str());
    text = std::move(result);
    return text.c_str();
}

void appendTrimmed(PString& out, const char* text, bool left, bool right)
{
    const std::vector<uint32_t> chars = charsOf(text, right ? I18nBadChar::stop : I18nBadChar::skip);
    auto begin = chars.begin();
    auto end = chars.end();
    if (left)
        begin = std::find_if_not(begin, end, isBlank);
    if (right)
        while (end != begin && isBlank(*(end - 1)))
            --end;
    appendChars(out, chars.data() + (begin - chars.begin()), chars.data() + (end - chars.begin()));
}

bool inSet(const uint16_t* set, uint32_t c)
{
    for (; *set; ++set)
        if (*set == c)
            return true;
    return false;
}

void appendWhere(PString& out, const char* text, const uint16_t* set, bool keepMembers)
{
    i18nForEachChar(i18nClientEncoding, text, nullptr, I18nBadChar::skip, [&](int c) {
        if (inSet(set, static_cast<uint32_t>(c)) == keepMembers)
            i18nAddCharVia(i18nClientEncoding, out, static_cast<uint32_t>(c));
    });
}

ustring unitsOf(const char* text)
{
    ustring units;
    i18nToUni(units, text);
    return units;
}

// Case-free byte match of a prefix byte x and a subject byte y.
bool sameNoCase(uint8_t x, uint8_t y)
{
    const unsigned xs = x + ((y >= 'a' && y <= 'z') ? 32u : 0u);
    const unsigned ys = y + ((x >= 'a' && x <= 'z') ? 32u : 0u);
    return xs == ys;
}

const char* skipPrefix(const char* subject, const char* prefix, bool noCase)
{
    if (!prefix || !*prefix)
        return subject;
    if (!subject)
        return nullptr;
    const char* s = subject;
    for (const char* p = prefix; *p; ++p, ++s)
    {
        const uint8_t x = static_cast<uint8_t>(*p);
        const uint8_t y = static_cast<uint8_t>(*s);
        if (!y || !(noCase ? sameNoCase(x, y) : x == y))
            return nullptr;
    }
    return s;
}

const char* nonEmpty(const char* rest)
{
    return rest && *rest ? rest : nullptr;
}

const char* pathRest(const char* rest)
{
    if (!rest)
        return nullptr;
    if (!*rest)
        return rest;
    return *rest == '/' ? rest + 1 : nullptr;
}

int digitValue(uint32_t c)
{
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'z')
        return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'Z')
        return static_cast<int>(c - 'A' + 10);
    return 99;
}

int64_t parseChars(const std::vector<uint32_t>& chars, uint32_t base, uint32_t separator)
{
    size_t i = 0;
    while (i < chars.size() && isBlank(chars[i]))
        ++i;
    bool negative = false;
    if (i < chars.size() && (chars[i] == '+' || chars[i] == '-'))
        negative = chars[i++] == '-';
    if (base == 0)
    {
        base = 10;
        if (i < chars.size() && chars[i] == '0')
            base = 8, ++i;
        else if (i < chars.size() && (chars[i] == 'x' || chars[i] == 'X'))
            base = 16, ++i;
    }
    // Unsigned accumulation with a ceiling: a long typed number never wraps into a small one.
    const uint64_t limit = negative ? uint64_t{1} << 63 : static_cast<uint64_t>(INT64_MAX);
    uint64_t value = 0;
    for (; i < chars.size(); ++i)
    {
        if (separator && chars[i] == separator)
            continue;
        const int digit = digitValue(chars[i]);
        if (digit >= static_cast<int>(base))
            break;
        if (value > (limit - static_cast<uint64_t>(digit)) / base)
            value = limit;
        else
            value = value * base + static_cast<uint64_t>(digit);
    }
    return negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
}

std::vector<uint32_t> charsVia(const PStringEncoding& enc, const char* text)
{
    std::vector<uint32_t> chars;
    i18nForEachChar(enc, text, nullptr, I18nBadChar::stop,
                    [&](int c) { chars.push_back(static_cast<uint32_t>(c)); });
    return chars;
}
}

void i18nAppendUpper(PString& out, const char* text)
{
    i18nAppendStringUpper(out, text, nullptr, true);
}

void i18nAppendLower(PString& out, const char* text)
{
    i18nAppendStringLower(out, text, nullptr, true);
}

const char* i18nToUpperInPlace(PString& text)
{
    return rebuild(text, i18nAppendUpper);
}

const char* i18nToLowerInPlace(PString& text)
{
    return rebuild(text, i18nAppendLower);
}

void i18nAppendTrimmedLeft(PString& out, const char* text)
{
    appendTrimmed(out, text, true, false);
}

void i18nAppendTrimmedRight(PString& out, const char* text)
{
    appendTrimmed(out, text, false, true);
}

void i18nAppendTrimmed(PString& out, const char* text)
{
    appendTrimmed(out, text, true, true);
}

const char* i18nTrimLeft(PString& text)
{
    return rebuild(text, i18nAppendTrimmedLeft);
}

const char* i18nTrimRight(PString& text)
{
    return rebuild(text, i18nAppendTrimmedRight);
}

const char* i18nTrim(PString& text)
{
    return rebuild(text, i18nAppendTrimmed);
}

const char* i18nRemoveChars(PString& text, const uint16_t* set)
{
    if (!set || !*set)
        return text.c_str();
    return rebuild(text, [set](PString& out, const char* source) { appendWhere(out, source, set, false); });
}

const char* i18nRemoveCharsText(PString& text, const char* set)
{
    return i18nRemoveChars(text, unitsOf(set).c_str());
}

const char* i18nKeepChars(PString& text, const uint16_t* set)
{
    if (!set || !*set)
    {
        text.clear();
        return text.c_str();
    }
    return rebuild(text, [set](PString& out, const char* source) { appendWhere(out, source, set, true); });
}

const char* i18nKeepCharsText(PString& text, const char* set)
{
    return i18nKeepChars(text, unitsOf(set).c_str());
}

void i18nSplitWords(const char* text, std::vector<PString>& words)
{
    PString word;
    i18nForEachChar(i18nClientEncoding, text, nullptr, I18nBadChar::stop, [&](int c) {
        if (!isWordSeparator(static_cast<uint32_t>(c)))
            i18nAddCharVia(i18nClientEncoding, word, static_cast<uint32_t>(c));
        else if (!word.isEmpty())
            words.push_back(std::move(word)), word.clear();
    });
    if (!word.isEmpty())
        words.push_back(std::move(word));
}

void i18nSplitFirstWord(const char* text, PString& first, PString& rest)
{
    first.clear();
    rest.clear();
    std::vector<PString> words;
    i18nSplitWords(text, words);
    for (size_t i = 0; i < words.size(); ++i)
    {
        if (i == 0)
        {
            first = std::move(words[0]);
            continue;
        }
        if (i > 1)
            rest.appendChar(' ');
        i18nAppendString(rest, words[i].c_str());
    }
}

bool i18nSpaceWidth(uint16_t c, int64_t* quarters)
{
    const SpaceRow* row = std::lower_bound(std::begin(spaceTable), std::end(spaceTable), c,
                                           [](const SpaceRow& r, uint16_t code) { return r.code < code; });
    if (row == std::end(spaceTable) || row->code != c)
        return false;
    if (quarters)
        *quarters = row->quarters;
    return true;
}

void i18nExpandSpacesVia(const PStringEncoding& enc, PString& out, const char* begin, const char* end,
                         uint16_t replacement)
{
    i18nForEachChar(i18nClientEncoding, begin, end, I18nBadChar::skip, [&](int c) {
        int64_t quarters = 0;
        if (c > 0xFFFF || !i18nSpaceWidth(static_cast<uint16_t>(c), &quarters))
        {
            i18nAddCharVia(enc, out, static_cast<uint32_t>(c));
            return;
        }
        for (int64_t copies = (quarters + 3) / 4; copies > 0; --copies)
            i18nAddCharVia(enc, out, replacement);
    });
}

void i18nExpandSpaces(PString& out, const char* begin, const char* end, uint16_t replacement)
{
    i18nExpandSpacesVia(i18nClientEncoding, out, begin, end, replacement);
}

void i18nExpandSpacesUni(ustring& out, const char* begin, const char* end, uint16_t replacement)
{
    PString utf8;
    i18nExpandSpacesVia(i18nUtf8Encoding, utf8, begin, end, replacement);
    out.appendDecoded(utf8.c_str(), i18nUtf8Encoding);
}

const char* i18nSkipPrefix(const char* subject, const char* prefix)
{
    return skipPrefix(subject, prefix, false);
}

const char* i18nSkipPrefixNoCase(const char* subject, const char* prefix)
{
    return skipPrefix(subject, prefix, true);
}

const char* i18nSkipPrefixNonEmpty(const char* subject, const char* prefix)
{
    return nonEmpty(skipPrefix(subject, prefix, false));
}

const char* i18nSkipPrefixNonEmptyNoCase(const char* subject, const char* prefix)
{
    return nonEmpty(skipPrefix(subject, prefix, true));
}

const char* i18nSkipPathPrefix(const char* subject, const char* prefix)
{
    return pathRest(skipPrefix(subject, prefix, false));
}

const char* i18nSkipPathPrefixNoCase(const char* subject, const char* prefix)
{
    return pathRest(skipPrefix(subject, prefix, true));
}

int64_t parseIntegerCharsVia(const PStringEncoding& enc, const char* text, uint32_t base, uint32_t separator)
{
    return parseChars(charsVia(enc, text), base, separator);
}

int64_t parseIntegerChars(const char* text, uint32_t base, uint32_t separator)
{
    return parseIntegerCharsVia(i18nClientEncoding, text, base, separator);
}

int64_t i18nParseInt(const char* text, uint32_t base, bool separator)
{
    uint32_t separatorChar = 0;
    if (separator)
    {
        PString message;
        i18nFormat(message, i18nCurrentLocale, CliMsgId("TXTINT_DigitsSeparator"));
        const std::vector<uint32_t> chars = charsVia(i18nClientEncoding, message.c_str());
        if (!chars.empty())
            separatorChar = chars.front();
    }
    return parseIntegerChars(text, base, separatorChar);
}

int64_t i18nParseNumberVia(const PStringEncoding& enc, const char* text, int64_t defaultValue, uint32_t base)
{
    if (!text || !*text)
        return defaultValue;
    return parseIntegerCharsVia(enc, text, base, 0);
}

int64_t i18nParseNumber(const char* text, const PStringEncoding& enc, int64_t defaultValue, uint32_t base)
{
    return i18nParseNumberVia(enc, text, defaultValue, base);
}

bool i18nAllChars(const char* text, bool (*predicate)(uint32_t c))
{
    bool all = true;
    i18nForEachChar(i18nClientEncoding, text, nullptr, I18nBadChar::pass, [&](int c) {
        all = predicate(c < 0 ? static_cast<uint32_t>(unreadable) : static_cast<uint32_t>(c));
        return all;
    });
    return all;
}

void i18nAppendFiltered(PString& out, const char* text, const I18nCharClassifier& classifier)
{
    i18nForEachChar(i18nClientEncoding, text, nullptr, I18nBadChar::skip, [&](int c) {
        if (classifier.test(c) > 0)
            i18nAddCharVia(i18nClientEncoding, out, static_cast<uint32_t>(c));
    });
}

bool i18nAllCharsValid(const char* text, const I18nCharClassifier& classifier)
{
    bool valid = true;
    i18nForEachChar(i18nClientEncoding, text, nullptr, I18nBadChar::skip, [&](int c) {
        valid = classifier.test(c) >= 0;
        return valid;
    });
    return valid;
}

int32_t i18nCompareText(const char* a, const char* b, int32_t mode)
{
    if (mode != characterMode)
        return strcmp(a ? a : "", b ? b : "");
    const std::vector<uint32_t> x = charsOf(a, I18nBadChar::pass);
    const std::vector<uint32_t> y = charsOf(b, I18nBadChar::pass);
    for (size_t i = 0;; ++i)
    {
        const int32_t cx = i < x.size() && x[i] != unreadable ? static_cast<int32_t>(x[i]) : 0;
        const int32_t cy = i < y.size() && y[i] != unreadable ? static_cast<int32_t>(y[i]) : 0;
        if (i >= x.size() && i >= y.size())
            return 0;
        if (cx != cy)
            return cx - cy;
    }
}

int32_t i18nCompareCodes(int32_t a, int32_t b, int32_t mode)
{
    if (mode != characterMode)
        throw PAssert("", "gui/i18n_str", 2);
    return (a & 0xFFFF) - (b & 0xFFFF);
}

uint32_t stringCharSum(const char* text)
{
    uint32_t sum = 0;
    for (const char* p = text; p && *p; ++p)
        sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
    return sum;
}

void i18nParseNamedText(CommMsgParser& parser, I18nNamedText& record)
{
    parser.parseStringP(record.text);
    record.fingerprint = static_cast<int32_t>(stringCharSum(record.text.c_str()));
}
