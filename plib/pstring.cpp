#include "plib/pstring.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "plib/perror.h"
#include "plib/pnumber.h"

using namespace PBufferRules;

namespace
{
const char* const freshText = "_PBlock::_alloc, number of bytes requested";
const char* const assignText = "_PBlock::alloc, number of bytes requested";
const char* const reallocText = "_PBlock::_realloc, number of bytes requested";

inline char upperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline int foldedByte(char c)
{
    return static_cast<unsigned char>(upperAscii(c));
}

template <typename T>
PString& appendNumber(PString& s, char* (*toText)(T, char*), T n)
{
    char buf[24];
    return s.append(toText(n, buf));
}

inline size_t boundedLength(const char* text, ptrdiff_t n)
{
    return strnlen(text, static_cast<size_t>(n));
}
}

PString::PString(const char* text)
{
    if (text && *text) {
        size_t len = strlen(text);
        _setFresh(text, len, len + 1);
    }
}

PString::PString(const char* text, int maxLen)
{
    if (text && maxLen > 0)
        _setFresh(text, boundedLength(text, maxLen), static_cast<size_t>(maxLen) + 1);
}

PString::PString(const char* begin, const char* end)
{
    if (begin && begin < end) {
        size_t maxLen = static_cast<size_t>(end - begin);
        _setFresh(begin, strnlen(begin, maxLen), maxLen + 1);
    }
}

PString::PString(const PString& other)
{
    if (other.sz) {
        p = static_cast<char*>(mallocOrThrow(other.sz, "_PBlock::_PBlock( other ), number of bytes requested"));
        memcpy(p, other.p, other.sz);
        sz = reserved = other.sz;
    }
}

PString::PString(PString&& other) noexcept
{
    swap(other);
}

PString::~PString()
{
    free(p);
}

PString& PString::operator=(const PString& other)
{
    if (&other != this)
        assign(other.c_str());
    return *this;
}

PString& PString::operator=(PString&& other) noexcept
{
    if (&other != this) {
        _free();
        swap(other);
    }
    return *this;
}

void PString::_free() noexcept
{
    free(p);
    p = nullptr;
    sz = reserved = 0;
}

void PString::clear()
{
    _free();
}

void PString::swap(PString& other) noexcept
{
    std::swap(p, other.p);
    std::swap(sz, other.sz);
    std::swap(reserved, other.reserved);
}

// Replaces the buffer by a fresh one of capacity bytes holding the first copied bytes of text.
// The new buffer is filled before the old one goes, so text may point into this string.
void PString::_setFresh(const char* text, size_t copied, size_t capacity)
{
    char* q = static_cast<char*>(mallocOrThrow(capacity, p ? assignText : freshText));
    memcpy(q, text, copied);
    q[copied] = 0;
    free(p);
    p = q;
    sz = copied + 1;
    reserved = capacity;
}

PString& PString::assign(const char* text)
{
    if (!text || !*text) {
        _free();
        return *this;
    }
    size_t len = strlen(text);
    if (canReuse(reserved, len + 1)) {
        memmove(p, text, len + 1);
        sz = len + 1;
    }
    else
        _setFresh(text, len, len + 1);
    return *this;
}

PString& PString::assignN(const char* text, ptrdiff_t n)
{
    if (!text || n <= 0) {
        _free();
        return *this;
    }
    size_t copied = boundedLength(text, n);
    size_t need = static_cast<size_t>(n) + 1;
    if (canReuse(reserved, need)) {
        memmove(p, text, copied);
        p[copied] = 0;
        sz = copied + 1;
    }
    else
        _setFresh(text, copied, need);
    return *this;
}

// Adds n to sz, growing the buffer by the growth rule; returns the old end.
char* PString::_grow(size_t n)
{
    if (n > SIZE_MAX - sz)
        throw PSystemMemoryError(reallocText, SIZE_MAX);
    size_t newSize = sz + n;
    if (newSize > reserved) {
        size_t newCap = grownCapacity(newSize);
        p = static_cast<char*>(reallocOrThrow(p, newCap, reallocText));
        reserved = newCap;
    }
    char* oldEnd = p + sz;
    sz = newSize;
    return oldEnd;
}

// Appends the first copied bytes of text, growing the size by growBy (+ 1 for the NUL when sz was 0)
// first; the text may lie in this string's own buffer, which growing can move.
void PString::_appendBytes(const char* text, size_t copied, size_t growBy)
{
    bool own = p && text >= p && text < p + reserved;
    size_t ownOffset = own ? static_cast<size_t>(text - p) : 0;
    bool wasEmpty = sz == 0;
    size_t oldSize = sz;
    _grow(growBy + (wasEmpty ? 1 : 0));
    if (own)
        text = p + ownOffset;
    char* dst = p + (wasEmpty ? 0 : oldSize - 1);
    memmove(dst, text, copied);
    dst[copied] = 0;
    sz = oldSize + copied + (wasEmpty ? 1 : 0);
}

PString& PString::appendN(const char* text, ptrdiff_t n)
{
    if (text && n > 0 && *text)
        _appendBytes(text, boundedLength(text, n), static_cast<size_t>(n));
    return *this;
}

PString& PString::append(const char* text)
{
    if (text && *text) {
        size_t len = strlen(text);
        _appendBytes(text, len, len);
    }
    return *this;
}

PString& PString::appendChar(char c)
{
    if (c == 0)
        return *this;
    bool wasEmpty = sz == 0;
    size_t at = wasEmpty ? 0 : sz - 1;
    _grow(wasEmpty ? 2 : 1);
    p[at] = c;
    p[at + 1] = 0;
    return *this;
}

PString& PString::appendInt(int32_t n)
{
    return appendNumber(*this, p_itoa, n);
}

PString& PString::appendUint(uint32_t n)
{
    return appendNumber(*this, p_utoa, n);
}

PString& PString::appendInt64(int64_t n)
{
    return appendNumber(*this, p_i64toa, n);
}

PString& PString::appendUint64(uint64_t n)
{
    return appendNumber(*this, p_u64toa, n);
}

PString& PString::appendHexInt(uint32_t n)
{
    return appendNumber(*this, p_utohex, n);
}

PString& PString::appendHexInt64(uint64_t n)
{
    return appendNumber(*this, p_u64tohex, n);
}

void PString::moveFrom(_PBlock& block)
{
    if (block.sz == 0) {
        _free();
        block._free();
        return;
    }
    const void* nul = memchr(block.p, 0, block.sz);
    if (nul)
        block.sz = static_cast<size_t>(static_cast<const uint8_t*>(nul) - block.p) + 1;
    else
        *block._realloc(1) = 0;
    free(p);
    p = reinterpret_cast<char*>(block.p);
    sz = block.sz;
    reserved = block.cap;
    block.p = nullptr;
    block.sz = block.cap = 0;
}

void PString::toUpper()
{
    for (char* c = p; c && *c; ++c)
        *c = upperAscii(*c);
}

void PString::toLower()
{
    for (char* c = p; c && *c; ++c)
        *c = lowerAscii(*c);
}

const char* PString::ltrim(const char* text)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    return text;
}

const char* PString::rtrim(const char* text)
{
    const char* end = text;
    for (const char* c = text; *c; ++c)
        if (*c != ' ' && *c != '\t')
            end = c + 1;
    return end;
}

bool PString::startsWith(const char* text, const char* prefix, size_t n)
{
    // strncmp stops at the end of a prefix shorter than n, which then simply does not match.
    return strnlen(text, n) >= n && strncmp(text, prefix, n) == 0;
}

bool PString::endsWith(const char* text, const char* suffix, size_t n)
{
    size_t len = strlen(text);
    return len >= n && strncmp(text + len - n, suffix, n) == 0;
}

int PString::compareIgnoreCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        int d = foldedByte(*a) - foldedByte(*b);
        if (d != 0 || *a == 0)
            return d;
    }
}

int PString::compareIgnoreCaseN(const char* a, const char* b, ptrdiff_t n)
{
    for (; n > 0; --n, ++a, ++b) {
        int d = foldedByte(*a) - foldedByte(*b);
        if (d != 0 || *a == 0)
            return d;
    }
    return 0;
}

const char* PString::findIgnoreCase(const char* text, const char* what)
{
    if (!*what)
        return text;
    for (; *text; ++text) {
        const char* t = text;
        const char* w = what;
        while (*w && upperAscii(*t) == upperAscii(*w)) {
            ++t;
            ++w;
        }
        if (!*w)
            return text;
    }
    return nullptr;
}

const char* PString::findCharIgnoreCase(const char* text, char c)
{
    char folded = upperAscii(c);
    for (;; ++text) {
        if (upperAscii(*text) == folded)
            return text;
        if (!*text)
            return nullptr;
    }
}

// Greedy scan with one backtrack point, the last '*' seen: a later '*' can place the rest of the
// pattern wherever an earlier one could, so retrying earlier stars never finds more matches.
// This keeps the match linear in practice and never exponential.
bool PString::wildcardMatch(const char* pattern, const char* text)
{
    const char* star = nullptr; // pattern position just after the last '*'
    const char* starText = nullptr; // text position that '*' currently stops at
    while (*text) {
        if (*pattern == '*') {
            star = ++pattern;
            if (!*star)
                return true;
            starText = text;
        }
        else if (*pattern && (*pattern == '?' || lowerAscii(*pattern) == lowerAscii(*text))) {
            ++pattern;
            ++text;
        }
        else if (star) {
            pattern = star;
            text = ++starText;
        }
        else
            return false;
    }
    while (*pattern == '*' || *pattern == '?')
        ++pattern;
    return *pattern == 0;
}

bool operator==(const PString& a, const PString& b)
{
    return a.length() == b.length() && memcmp(a.c_str(), b.c_str(), a.length()) == 0;
}

bool operator==(const PString& a, const char* b)
{
    return strcmp(a.c_str(), b ? b : "") == 0;
}

std::strong_ordering operator<=>(const PString& a, const PString& b)
{
    return strcmp(a.c_str(), b.c_str()) <=> 0;
}

const char* formatStringV(PString& s, const char* format, va_list args)
{
    char* text = nullptr;
    if (vasprintf(&text, format, args) < 0)
        return s.c_str();
    std::unique_ptr<char, decltype(&free)> owned(text, &free);
    if (*text)
        s.assign(text);
    return s.c_str();
}

PString formatString(const char* format, ...)
{
    PString s;
    va_list args;
    va_start(args, format);
    formatStringV(s, format, args);
    va_end(args);
    return s;
}
