#include "plib/punistring.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>

#include "plib/perror.h"
#include "plib/stringroutines.h"

namespace
{
const uint16_t emptyText[1] = {0};

// Bytes of n units and a terminator.
size_t bytesFor(size_t n)
{
    if (n > (SIZE_MAX - 2) / 2)
        throw PSystemMemoryError("PUniString, number of bytes requested", SIZE_MAX);
    return 2 * n + 2;
}

// Copies at most n units, stopping at a zero unit; returns the number copied.
size_t copyUnits(uint16_t* to, const uint16_t* from, size_t n)
{
    size_t i = 0;
    for (; i < n && from[i]; ++i)
        to[i] = from[i];
    return i;
}

uint16_t sameUnit(uint16_t unit)
{
    return unit;
}

int compareUnits(const uint16_t* a, const uint16_t* b, size_t n, uint16_t (*map)(uint16_t))
{
    for (size_t i = 0; i < n; ++i) {
        int d = int(map(a[i])) - int(map(b[i]));
        if (d || !a[i])
            return d;
    }
    return 0;
}
}

PUniString::PUniString(const uint16_t* text)
{
    size_t n = text ? length(text) : 0;
    if (n)
        memcpy(b.alloc(2 * n + 2), text, 2 * n + 2);
}

PUniString::PUniString(const uint16_t* text, int n)
{
    if (text && n > 0)
        _fill(text, static_cast<size_t>(n));
}

PUniString::PUniString(const uint16_t* begin, const uint16_t* end)
{
    if (begin && begin < end)
        _fill(begin, static_cast<size_t>(end - begin));
}

void PUniString::_fill(const uint16_t* text, size_t n)
{
    uint16_t* units = reinterpret_cast<uint16_t*>(b.alloc(bytesFor(n)));
    size_t copied = copyUnits(units, text, n);
    units[copied] = 0;
    b.cut(2 * copied + 2);
}

const uint16_t* PUniString::c_str() const
{
    return b.size() ? reinterpret_cast<const uint16_t*>(b.ptr()) : emptyText;
}

bool PUniString::_holds(const uint16_t* text) const
{
    const uint16_t* start = c_str();
    const uint16_t* end = start + b.capacity() / 2;
    return !std::less<const uint16_t*>()(text, start) && std::less<const uint16_t*>()(text, end);
}

PUniString& PUniString::assignText(const uint16_t* text)
{
    PUniString fresh(text);
    b.moveFrom(fresh.b);
    return *this;
}

PUniString& PUniString::assignN(const uint16_t* text, int n)
{
    PUniString fresh(text, n);
    b.moveFrom(fresh.b);
    return *this;
}

PUniString& PUniString::appendUnit(uint16_t unit)
{
    if (!unit)
        return *this;
    size_t at = b.size() ? b.size() / 2 - 1 : 0;
    b._realloc(b.size() ? 2 : 4);
    _units()[at] = unit;
    _units()[at + 1] = 0;
    return *this;
}

PUniString& PUniString::appendText(const uint16_t* text)
{
    if (text)
        _append(text, length(text));
    return *this;
}

PUniString& PUniString::appendN(const uint16_t* text, int n)
{
    if (text && n > 0)
        _append(text, static_cast<size_t>(n));
    return *this;
}

void PUniString::_append(const uint16_t* text, size_t n)
{
    if (!*text)
        return;
    if (_holds(text)) { // growing may move the buffer the units come from
        PUniString copy(text, text + n);
        _append(copy.c_str(), n);
        return;
    }
    size_t oldUnits = b.size() ? b.size() / 2 - 1 : 0;
    b._realloc(bytesFor(n) - (b.size() ? 2 : 0));
    size_t copied = copyUnits(_units() + oldUnits, text, n);
    _units()[oldUnits + copied] = 0;
    b.cut(2 * (oldUnits + copied) + 2);
}

void PUniString::_mapUnits(uint16_t (*map)(uint16_t))
{
    uint16_t* units = _units();
    for (size_t i = 0, n = b.size() / 2; i < n && units[i]; ++i)
        units[i] = map(units[i]);
}

void PUniString::toUpper()
{
    _mapUnits(PUnicode::toUpper);
}

void PUniString::toLower()
{
    _mapUnits(PUnicode::toLower);
}

size_t PUniString::length(const uint16_t* text)
{
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

const uint16_t* PUniString::skipBlanks(const uint16_t* text)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    return text;
}

const uint16_t* PUniString::trimmedEnd(const uint16_t* text)
{
    const uint16_t* end = text;
    for (const uint16_t* p = text; *p; ++p) {
        if (*p != ' ' && *p != '\t')
            end = p + 1;
    }
    return end;
}

int PUniString::compare(const uint16_t* a, const uint16_t* b)
{
    return compareUnits(a, b, SIZE_MAX, sameUnit);
}

int PUniString::compareN(const uint16_t* a, const uint16_t* b, size_t n)
{
    return compareUnits(a, b, n, sameUnit);
}

int PUniString::compareIgnoreCase(const uint16_t* a, const uint16_t* b)
{
    return compareUnits(a, b, SIZE_MAX, PUnicode::toUpper);
}

int PUniString::compareNIgnoreCase(const uint16_t* a, const uint16_t* b, int n)
{
    return n <= 0 ? 0 : compareUnits(a, b, static_cast<size_t>(n), PUnicode::toUpper);
}

bool PUniString::startsWith(const uint16_t* text, const uint16_t* prefix, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (!text[i] || text[i] != prefix[i])
            return false;
    }
    return true;
}

bool PUniString::endsWith(const uint16_t* text, const uint16_t* suffix, size_t n)
{
    size_t len = length(text);
    return len >= n && std::equal(suffix, suffix + n, text + len - n);
}
