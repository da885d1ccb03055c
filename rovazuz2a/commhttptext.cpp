#include "rovazuz2a/commhttptext.h"

#include <cstring>

#include "plib/perror.h"

bool CommHttpText::readLineCRLF(PString& line, const uint8_t*& p, size_t n)
{
    if (n == 0)
        return false;
    const void* lf = std::memchr(p, '\n', n);
    // A text ends at a NUL: a line holding one would arrive cut short.
    const size_t span = lf ? static_cast<size_t>(static_cast<const uint8_t*>(lf) - p) : n;
    if (std::memchr(p, 0, span))
        throw PInternalError("CommHttpText: NUL in a line");
    if (!lf) {
        line.appendN(reinterpret_cast<const char*>(p), static_cast<ptrdiff_t>(n));
        p += n;
        return false;
    }
    const uint8_t* end = static_cast<const uint8_t*>(lf);
    line.appendN(reinterpret_cast<const char*>(p), end - p);
    p = end + 1;
    size_t len = line.length();
    if (len > 0 && line.c_str()[len - 1] == '\r') {
        PString shorter;
        shorter.appendN(line.c_str(), static_cast<ptrdiff_t>(len - 1));
        line.swap(shorter);
    }
    return true;
}

namespace
{
int digitValue(char c, uint32_t base)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (base == 16) {
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
    }
    return -1;
}

const char* parseNumber(const char* text, uint32_t base, uint32_t max, uint32_t& value)
{
    uint64_t v = 0;
    const char* s = text;
    for (int d; (d = digitValue(*s, base)) >= 0; ++s) {
        v = v * base + static_cast<uint32_t>(d);
        if (v > max)
            return nullptr;
    }
    if (s == text)
        return nullptr;
    value = static_cast<uint32_t>(v);
    return s;
}
}

const char* CommHttpText::parseDecimal(const char* text, uint32_t max, uint32_t& value)
{
    return parseNumber(text, 10, max, value);
}

const char* CommHttpText::parseHex(const char* text, uint32_t max, uint32_t& value)
{
    return parseNumber(text, 16, max, value);
}

void CommHttpText::checkLineText(const char* owner, const char* what, const PString& text)
{
    if (std::strpbrk(text.c_str(), "\r\n"))
        throw PInternalError(formatString("%s: CR or LF in %s", owner, what).c_str());
    if (std::memchr(text.c_str(), 0, text.length()))
        throw PInternalError(formatString("%s: NUL in %s", owner, what).c_str());
}
