#include "plib/pnumber.h"

#include <cctype>
#include <cstring>

namespace
{
// Digits from the lowest upwards into the end of a work buffer, the sign in front, then copied out.
char* writeNumber(uint64_t magnitude, bool negative, unsigned base, char* buf)
{
    static const char digits[] = "0123456789ABCDEF";
    char work[64];
    char* q = work + sizeof work;
    *--q = 0;
    do {
        *--q = digits[magnitude % base];
        magnitude /= base;
    } while (magnitude);
    if (negative)
        *--q = '-';
    memcpy(buf, q, static_cast<size_t>(work + sizeof work - q));
    return buf;
}

// The magnitude of a signed number in unsigned arithmetic, so that the most negative value works.
uint64_t magnitudeOf(int64_t n)
{
    return n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
}

const char* skipSpace(const char* text)
{
    while (isspace(static_cast<unsigned char>(*text)))
        ++text;
    return text;
}

uint64_t decimalValue(const char* text)
{
    uint64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = value * 10 + static_cast<uint64_t>(*text - '0');
    return value;
}
}

char* p_itoa(int32_t n, char* buf)
{
    return writeNumber(magnitudeOf(n), n < 0, 10, buf);
}

char* p_utoa(uint32_t n, char* buf)
{
    return writeNumber(n, false, 10, buf);
}

char* p_i64toa(int64_t n, char* buf)
{
    return writeNumber(magnitudeOf(n), n < 0, 10, buf);
}

char* p_u64toa(uint64_t n, char* buf)
{
    return writeNumber(n, false, 10, buf);
}

char* p_utohex(uint32_t n, char* buf)
{
    return writeNumber(n, false, 16, buf);
}

char* p_u64tohex(uint64_t n, char* buf)
{
    return writeNumber(n, false, 16, buf);
}

int64_t p_atoi64(const char* text)
{
    if (!text)
        return 0;
    text = skipSpace(text);
    bool negative = *text == '-';
    uint64_t value = decimalValue(negative ? text + 1 : text);
    return static_cast<int64_t>(negative ? 0 - value : value);
}

int32_t p_atoi(const char* text)
{
    return static_cast<int32_t>(p_atoi64(text));
}

uint32_t p_atou(const char* text)
{
    return text ? static_cast<uint32_t>(decimalValue(skipSpace(text))) : 0;
}

uint32_t p_atox(const char* text)
{
    if (!text)
        return 0;
    uint64_t value = 0;
    for (text = skipSpace(text); p_hexDigit(*text) >= 0; ++text)
        value = value * 16 + static_cast<uint64_t>(p_hexDigit(*text));
    return static_cast<uint32_t>(value);
}

int p_hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}
