#include "gui/i18n/ustring.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "gui/i18n/i18n_chars.h"
#include "gui/i18n/i18n_enc.h"
#include "plib/perror.h"

namespace
{
constexpr const char* assertSource = "gui/ustring";

// Units of a source: up to count units, stopping at a 0 unit.
size_t sourceLength(const uint16_t* units, uint64_t count)
{
    size_t n = 0;
    while (n < count && units[n])
        ++n;
    return n;
}

// Bytes widened to units, up to count bytes, stopping at a 0 byte.
std::vector<uint16_t> widened(const char* bytes, uint64_t count)
{
    std::vector<uint16_t> units;
    for (uint64_t i = 0; i < count && bytes[i]; ++i)
        units.push_back(static_cast<uint8_t>(bytes[i]));
    units.push_back(0);
    return units;
}

bool isBlank(uint16_t u)
{
    return u == 9 || u == 10 || u == 13 || u == 32;
}

bool inSet(const uint16_t* set, uint16_t u)
{
    for (; set && *set; ++set)
        if (*set == u)
            return true;
    return false;
}

bool inAsciiSet(const char* set, uint16_t u)
{
    for (; set && *set; ++set)
        if (static_cast<uint8_t>(*set) == u)
            return true;
    return false;
}
}

uint16_t* ustring::_data()
{
    return reinterpret_cast<uint16_t*>(block().ptr());
}

void ustring::_setLength(size_t units)
{
    _data()[units] = 0;
    block().cut(2 * units + 2);
}

uint16_t ustring::operator[](size_t index) const
{
    if (index > length())
        throw PAssert("", assertSource, 1);
    return c_str()[index];
}

ustring& ustring::assign(const uint16_t* units, uint64_t count)
{
    if (!units || !*units || count == 0)
    {
        block().alloc(0);
        return *this;
    }
    if (units == c_str() && count == npos)
        return *this;
    const size_t n = sourceLength(units, count);
    PUniString fresh(units, units + n);
    block().moveFrom(fresh.block());
    return *this;
}

ustring& ustring::assignAscii(const char* bytes, uint64_t count)
{
    if (!bytes)
        return assign(nullptr);
    return assign(widened(bytes, count).data());
}

uint32_t ustring::assignText(const char* text, const PStringEncoding* encoding)
{
    block().alloc(0);
    appendDecoded(text, encoding ? *encoding : i18nClientEncoding);
    return static_cast<uint32_t>(length());
}

ustring& ustring::append(const uint16_t* units, uint64_t count)
{
    if (size() == 0)
        return assign(units, count);
    if (units && count)
        appendN(units, static_cast<int>(std::min<size_t>(sourceLength(units, count), INT32_MAX)));
    return *this;
}

ustring& ustring::appendAscii(const char* bytes, uint64_t count)
{
    if (!bytes)
        return *this;
    return append(widened(bytes, count).data());
}

ustring& ustring::appendDecoded(const char* text, const PStringEncoding& encoding)
{
    if (!text || !*text)
        return *this;
    // Every character takes at least one byte and gives one unit: room for all of them at once.
    const size_t start = length();
    const size_t room = 2 * strlen(text) + (size() ? 0 : 2);
    block().reserve(size() + room);
    block()._realloc(room);
    uint16_t* const first = _data() + start;
    uint16_t* out = first;
    i18nForEachChar(encoding, text, nullptr, I18nBadChar::skip,
                    I18nOverloaded{[&](int c) {
                                       // One unit each; a 0 unit adds nothing.
                                       if (const uint16_t unit = static_cast<uint16_t>(c))
                                           *out++ = unit;
                                   },
                                   [&](const char* p, size_t n) {
                                       for (size_t i = 0; i < n; ++i)
                                           *out++ = static_cast<unsigned char>(p[i]);
                                   }});
    _setLength(start + static_cast<size_t>(out - first));
    return *this;
}

ustring& ustring::insert(uint64_t position, const uint16_t* units, uint64_t count)
{
    if (!units || position >= length())
        return append(units, count);
    // The source may lie in this string's own buffer, which the gap moves.
    PUniString copy(units, units + sourceLength(units, count));
    const size_t n = PUniString::length(copy.c_str());
    if (n == 0)
        return *this;
    block()._insert(2 * position, 2 * n);
    memcpy(_data() + position, copy.c_str(), 2 * n);
    return *this;
}

ustring& ustring::insertAscii(uint64_t position, const char* bytes, uint64_t count)
{
    if (!bytes)
        return *this;
    return insert(position, widened(bytes, count).data());
}

void ustring::truncate(uint64_t index)
{
    if (size() && index <= length())
        _setLength(index);
}

void ustring::erase(uint64_t start, uint64_t count)
{
    const size_t len = length();
    if (start >= len)
        return;
    const size_t removed = std::min<uint64_t>(count, len - start);
    uint16_t* units = _data();
    std::copy(units + start + removed, units + len, units + start);
    _setLength(len - removed);
}

uint16_t* ustring::reverse()
{
    if (size())
        std::reverse(_data(), _data() + length());
    return _data();
}

uint16_t* ustring::newlinesToSpaces()
{
    if (size())
        std::replace(_data(), _data() + length(), uint16_t{10}, uint16_t{32});
    return _data();
}

void ustring::trimLeft()
{
    const size_t len = length();
    size_t blanks = 0;
    while (blanks < len && isBlank(c_str()[blanks]))
        ++blanks;
    erase(0, blanks);
}

void ustring::trimRight()
{
    size_t len = length();
    while (len > 0 && isBlank(c_str()[len - 1]))
        --len;
    truncate(len);
}

void ustring::replaceChar(uint16_t from, uint16_t to, uint64_t start)
{
    if (start < length())
        std::replace(_data() + start, _data() + length(), from, to);
}

void ustring::replaceAll(const uint16_t* from, const uint16_t* to, uint64_t start)
{
    const size_t len = length();
    if (!from || !*from || start >= len)
        return;
    const size_t fromLength = PUniString::length(from);
    const size_t toLength = to ? PUniString::length(to) : 0;
    const uint16_t* units = c_str();
    size_t found = 0;
    for (size_t i = start; i + fromLength <= len;)
    {
        if (memcmp(units + i, from, 2 * fromLength) == 0)
        {
            ++found;
            i += fromLength;
        }
        else
            ++i;
    }
    if (found == 0)
        return;
    const size_t newLength = len - found * fromLength + found * toLength;
    PBlock fresh(2 * newLength + 2);
    uint16_t* out = reinterpret_cast<uint16_t*>(fresh.ptr());
    out = std::copy(units, units + start, out);
    for (size_t i = start; i < len;)
    {
        if (i + fromLength <= len && memcmp(units + i, from, 2 * fromLength) == 0)
        {
            out = std::copy(to, to + toLength, out);
            i += fromLength;
        }
        else
            *out++ = units[i++];
    }
    *out = 0;
    block().moveFrom(fresh);
}

template <class Keep>
void ustring::_keepIf(uint64_t start, Keep keep)
{
    const size_t len = length();
    if (start >= len)
        return;
    uint16_t* units = _data();
    const uint16_t* end = std::copy_if(units + start, units + len, units + start, keep);
    _setLength(static_cast<size_t>(end - units));
}

void ustring::removeChar(uint16_t c, uint64_t start)
{
    _keepIf(start, [c](uint16_t u) { return u != c; });
}

void ustring::removeAnyOf(const uint16_t* set, uint64_t start)
{
    _keepIf(start, [set](uint16_t u) { return !inSet(set, u); });
}

void ustring::removeAnyOfAscii(const char* set, uint64_t start)
{
    _keepIf(start, [set](uint16_t u) { return !inAsciiSet(set, u); });
}

void ustring::keepOnly(const uint16_t* set, uint64_t start)
{
    _keepIf(start, [set](uint16_t u) { return inSet(set, u); });
}

uint64_t ustring::keepOnlyAscii(const char* set, uint64_t start)
{
    _keepIf(start, [set](uint16_t u) { return inAsciiSet(set, u); });
    return size();
}

void ustring::swap(ustring& other) noexcept
{
    block().swap(other.block());
}
