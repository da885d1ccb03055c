#ifndef gui_i18n_i18n_chars_h_included
#define gui_i18n_i18n_chars_h_included

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <typeinfo>

#include "plib/pstringencoding.h"
#include "plib/pstringx.h"
#include "plib/stringroutines.h"

// How a text walk treats a bad sequence.
enum class I18nBadChar
{
    skip, // the bad sequence is left out and the walk goes on
    stop, // the walk ends there
    pass, // the walk hands it on as the value -2
};

// A walk's callable that also takes runs of ASCII characters (bytes 0x01 to 0x7F, each the
// character of its value) as (first, count), which it must take whole.
template <class OnChar>
concept I18nTakesAsciiRuns = std::is_invocable_v<OnChar&, const char*, size_t>;

// One callable of several, for a walk that takes characters and ASCII runs apart.
template <class... Calls>
struct I18nOverloaded : Calls...
{
    using Calls::operator()...;
};

// A run of whole UTF-8 sequences that read back as the same bytes (no overlong form, nothing cut
// or bad): a walk's callable that takes it as one, whole, gets these in place of their characters.
struct I18nUtf8Run
{
    const char* first;
    size_t count;
};

template <class OnChar>
concept I18nTakesUtf8Runs = std::is_invocable_v<OnChar&, I18nUtf8Run>;

// Hands each character of such a run to onChar.
template <class OnChar>
void i18nDecodeUtf8Run(I18nUtf8Run run, OnChar&& onChar)
{
    const auto* p = reinterpret_cast<const unsigned char*>(run.first);
    for (const auto* end = p + run.count; p < end;)
    {
        const uint32_t b = *p;
        if (b < 0x80)
        {
            onChar(b);
            ++p;
        }
        else if (b < 0xE0)
        {
            onChar(((b & 0x1F) << 6) | (p[1] & 0x3Fu));
            p += 2;
        }
        else if (b < 0xF0)
        {
            onChar(((b & 0x0F) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu));
            p += 3;
        }
        else
        {
            onChar(((b & 0x07) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu));
            p += 4;
        }
    }
}

namespace i18n_chars_detail
{
// The end of the run of bytes 0x01..0x7F at pos (null end: up to the 0), eight bytes at a time
// while the end lies that far.
inline const char* asciiRunEnd(const char* pos, const char* end)
{
    constexpr uint64_t ones = 0x0101010101010101ull;
    constexpr uint64_t highs = 0x8080808080808080ull;
    if (end)
        for (; end - pos >= 8; pos += 8)
        {
            uint64_t word;
            memcpy(&word, pos, 8);
            if ((word & highs) || ((word - ones) & ~word & highs)) // a byte above 0x7F, or a 0
                break;
        }
    while ((!end || pos < end) && static_cast<unsigned char>(*pos) - 1u < 0x7Fu)
        ++pos;
    return pos;
}

inline bool isContinuation(const char* p)
{
    return (static_cast<unsigned char>(*p) & 0xC0) == 0x80;
}

// The end of the run of such sequences at pos.
inline const char* utf8RunEnd(const char* pos, const char* end)
{
    while (pos < end)
    {
        const unsigned b = static_cast<unsigned char>(*pos);
        const size_t left = static_cast<size_t>(end - pos);
        if (b - 1u < 0x7Fu)
        {
            pos = left >= 8 ? asciiRunEnd(pos, end) : pos + 1;
            continue;
        }
        size_t length;
        if (b >= 0xC2 && b <= 0xDF)
            length = 2;
        else if (b >= 0xE0 && b <= 0xEF)
            length = 3;
        else if (b >= 0xF0 && b <= 0xF7)
            length = 4;
        else
            break;
        if (left < length)
            break;
        bool whole = true;
        for (size_t i = 1; i < length; ++i)
            whole &= isContinuation(pos + i);
        const unsigned second = static_cast<unsigned char>(pos[1]);
        if (!whole || (b == 0xE0 && second < 0xA0) || (b == 0xF0 && second < 0x90)) // bad or overlong
            break;
        pos += length;
    }
    return pos;
}

// Hands c to onChar; false when onChar asks to stop.
template <class OnChar>
bool deliver(OnChar& onChar, int c)
{
    if constexpr (std::is_same_v<decltype(onChar(c)), bool>)
        return onChar(c);
    else
    {
        onChar(c);
        return true;
    }
}

// A value the parser read: 0 ends the walk (true), -1 ends it (false), others as the walk's rule
// says. Returns 1 to go on, 0 / -1 for the walk's result true / false.
template <class OnChar>
int take(OnChar& onChar, int c, I18nBadChar bad)
{
    if (c == 0)
        return 0;
    if (c == -1)
        return -1;
    if (c < 0)
    {
        if (bad == I18nBadChar::stop)
            return -1;
        if (bad == I18nBadChar::skip)
            return 1;
    }
    return deliver(onChar, c) ? 1 : -1;
}

// UTF-8 as PUtf8::nextChar reads it (null end: up to the 0), with the common forms decoded here.
// A soft end is where the 0 lies: a sequence cut there reads on as with a null end.
template <class OnChar>
bool walkUtf8(const char* pos, const char* end, bool softEnd, I18nBadChar bad, OnChar& onChar)
{
    for (;;)
    {
        int c;
        const bool more = end ? pos < end : true;
        const unsigned b = more ? static_cast<unsigned char>(*pos) : 0;
        if constexpr (I18nTakesUtf8Runs<OnChar>)
            if (b != 0 && end)
                if (const char* runEnd = utf8RunEnd(pos, end); runEnd != pos)
                {
                    onChar(I18nUtf8Run{pos, static_cast<size_t>(runEnd - pos)});
                    pos = runEnd;
                    continue;
                }
        if (b != 0 && b < 0x80)
        {
            if constexpr (I18nTakesAsciiRuns<OnChar>)
            {
                const char* runEnd = asciiRunEnd(pos, end);
                onChar(pos, static_cast<size_t>(runEnd - pos));
                pos = runEnd;
                continue;
            }
            c = static_cast<int>(b);
            ++pos;
        }
        else if ((b & 0xE0) == 0xC0 && (!end || end - pos >= 2) && (static_cast<unsigned char>(pos[1]) & 0xC0) == 0x80)
        {
            c = static_cast<int>(((b & 0x1F) << 6) | (static_cast<unsigned char>(pos[1]) & 0x3F));
            pos += 2;
        }
        else
        {
            c = PUtf8::nextChar(pos, end);
            if (c == -1 && softEnd)
            {
                end = nullptr;
                c = PUtf8::nextChar(pos, end);
            }
        }
        if (const int step = take(onChar, c, bad); step <= 0)
            return step == 0;
    }
}

// Single bytes through a code page's table of 0x80..0xFF: a byte the page leaves undefined is
// passed over, and a text ending in such bytes ends in a bad sequence.
template <class OnChar>
bool walkCodePage(const uint16_t* table, const char* pos, const char* end, I18nBadChar bad, OnChar& onChar)
{
    bool skipped = false;
    for (; pos < end; ++pos)
    {
        const unsigned b = static_cast<unsigned char>(*pos);
        if constexpr (I18nTakesAsciiRuns<OnChar>)
            if (b != 0 && b < 0x80)
            {
                const char* runEnd = asciiRunEnd(pos, end);
                onChar(pos, static_cast<size_t>(runEnd - pos));
                pos = runEnd - 1;
                skipped = false;
                continue;
            }
        const uint16_t unit = b < 0x80 ? static_cast<uint16_t>(b) : table[b - 0x80];
        skipped = b >= 0x80 && unit == 0;
        if (skipped)
            continue;
        if (const int step = take(onChar, unit, bad); step <= 0)
            return step == 0;
    }
    if (skipped)
        if (const int step = take(onChar, -2, bad); step < 0)
            return false;
    return true;
}
}

// Reads the characters of begin..end (null end: up to the 0) through the encoding's parser and
// hands each to onChar; a null begin is an empty text. A cut sequence always ends the walk, and so
// does an onChar that returns false. Returns true when the whole text was read up to its end.
// The base library's client, UTF-8 and Windows-1252 parsers are read here directly, with the same
// results.
template <class OnChar>
bool i18nForEachChar(const PStringEncoding& encoding, const char* begin, const char* end, I18nBadChar bad,
                     OnChar&& onChar)
{
    using namespace i18n_chars_detail;
    if (!begin)
        return true;
    const std::type_info& type = typeid(encoding);
    if (type == typeid(PStringEncodingUtf8))
        return end ? walkUtf8(begin, end, false, bad, onChar) : walkUtf8(begin, begin + strlen(begin), true, bad, onChar);
    if (type == typeid(PStringEncodingPStringX) || type == typeid(PStringEncodingWin1252))
    {
        const char* stop = end ? end : begin + strlen(begin);
        if (type == typeid(PStringEncodingPStringX) && begin < stop && PStringX::isUtf8Form(begin))
            return walkUtf8(begin + 1, stop, false, bad, onChar);
        return walkCodePage(PStringEncodingWin1252::decodeTable().data(), begin, stop, bad, onChar);
    }
    PStringEncoding::StringParser parser;
    encoding._createParser(parser);
    parser->init(begin, end);
    for (;;)
        if (const int step = take(onChar, parser->nextChar(), bad); step <= 0)
            return step == 0;
}

#endif
