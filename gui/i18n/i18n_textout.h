#ifndef gui_i18n_i18n_textout_h_included
#define gui_i18n_i18n_textout_h_included

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "gui/i18n/i18n_chars.h"
#include "plib/pstring.h"
#include "plib/pstringencoding.h"
#include "plib/pstringx.h"
#include "plib/stringroutines.h"

// Appenders of whole characters to a PString that gather the bytes and add them in pieces rather
// than one character at a time. Call finish() when done: until then the bytes may not be in out.

// The mapping that keeps every character.
struct I18nSameChar
{
    uint32_t operator()(uint32_t c) const { return c; }
};

// The UTF-8 bytes of each value, as PUtf8::appendChar adds them; also single bytes.
class I18nUtf8Out
{
public:
    explicit I18nUtf8Out(PString& out_) : out(out_) {}
    I18nUtf8Out(const I18nUtf8Out&) = delete;
    I18nUtf8Out& operator=(const I18nUtf8Out&) = delete;

    void put(uint32_t value)
    {
        char8_t* cursor = room();
        if (value < 0x80)
        {
            if (value) // a 0 adds nothing
                *cursor++ = static_cast<char8_t>(value);
        }
        else if (value < 0x800)
        {
            cursor[0] = static_cast<char8_t>(0xC0 | (value >> 6));
            cursor[1] = static_cast<char8_t>(0x80 | (value & 0x3F));
            cursor += 2;
        }
        else if (value < 0x10000)
        {
            cursor[0] = static_cast<char8_t>(0xE0 | (value >> 12));
            cursor[1] = static_cast<char8_t>(0x80 | ((value >> 6) & 0x3F));
            cursor[2] = static_cast<char8_t>(0x80 | (value & 0x3F));
            cursor += 3;
        }
        else
        {
            char wide[maxCharBytes];
            char* end = wide;
            PUtf8::encode(end, wide + sizeof wide, value);
            for (const char* p = wide; p < end; ++p)
                *cursor++ = static_cast<char8_t>(*p);
        }
        used = static_cast<size_t>(cursor - buffer);
    }
    // A byte other than 0.
    void putByte(char byte) { room()[0] = static_cast<char8_t>(byte), ++used; }
    // The characters map gives for n bytes 0x01..0x7F.
    template <class Map>
    void putRun(const char* p, size_t n, Map map)
    {
        if constexpr (std::is_same_v<Map, I18nSameChar>)
        {
            if (n > sizeof buffer - used)
            {
                finish();
                out.appendN(p, static_cast<ptrdiff_t>(n));
                return;
            }
            memcpy(buffer + used, p, n);
            used += n;
        }
        else
            for (size_t i = 0; i < n; ++i)
                if (const uint32_t c = map(static_cast<unsigned char>(p[i])); !putAscii(c))
                    put(c);
    }
    // The characters of whole UTF-8 sequences that read back as the same bytes.
    void putUtf8(const char* p, size_t n) { putRun(p, n, I18nSameChar()); }
    // Adds c when it is a character 0x01..0x7F and there is room; false otherwise.
    bool putAscii(uint32_t c)
    {
        if (c - 1u >= 0x7Fu || used == sizeof buffer)
            return false;
        buffer[used++] = static_cast<char8_t>(c);
        return true;
    }
    void finish()
    {
        out.appendN(reinterpret_cast<const char*>(buffer), static_cast<ptrdiff_t>(used));
        used = 0;
    }
    // Nothing added to out yet, and out empty.
    bool isEmpty() const { return used == 0 && out.isEmpty(); }

private:
    static constexpr size_t maxCharBytes = 6;

    char8_t* room()
    {
        if (used > sizeof buffer - maxCharBytes)
            finish();
        return buffer + used;
    }

    PString& out;
    size_t used = 0;
    // char8_t, unlike char, cannot alias the counters, which so stay in registers in the loops.
    char8_t buffer[1024];
};

// The client text form of each value, as PStringX::appendValue adds it: Windows-1252 bytes while
// the text holds no character outside the code page, then the marker and UTF-8.
class I18nClientOut
{
public:
    explicit I18nClientOut(PString& out_) : out(out_), bytes(out_), utf8(PStringX::isUtf8Form(out_.c_str())) {}

    void put(uint32_t value)
    {
        if (!utf8)
        {
            const int byte = codePageByte(value);
            // A first byte 0x10 would read as the marker.
            if (byte >= 0 && !(byte == PStringX::utf8Marker && bytes.isEmpty()))
            {
                if (byte)
                    bytes.putByte(static_cast<char>(byte));
                return;
            }
            bytes.finish();
            PStringX::toUtf8Form(out);
            utf8 = true;
        }
        bytes.put(value);
    }
    template <class Map>
    void putRun(const char* p, size_t n, Map map)
    {
        if constexpr (std::is_same_v<Map, I18nSameChar>)
        {
            if (!utf8 && n && *p == PStringX::utf8Marker && bytes.isEmpty())
            {
                put(static_cast<unsigned char>(*p++));
                --n;
            }
            bytes.putRun(p, n, map); // ASCII: the same bytes in both forms
        }
        else
            for (size_t i = 0; i < n; ++i)
                // ASCII is the same byte in both forms, but for the marker.
                if (const uint32_t c = map(static_cast<unsigned char>(p[i]));
                    c == static_cast<uint32_t>(PStringX::utf8Marker) || !bytes.putAscii(c))
                    put(c);
    }
    void putUtf8(const char* p, size_t n)
    {
        // Code-page form: ASCII whole, other characters one by one, until one turns the text to
        // the UTF-8 form; from there the bytes as they are.
        const char* const end = p + n;
        while (p < end && !utf8)
        {
            if (const char* ascii = i18n_chars_detail::asciiRunEnd(p, end); ascii != p)
            {
                putRun(p, static_cast<size_t>(ascii - p), I18nSameChar());
                p = ascii;
                continue;
            }
            const unsigned lead = static_cast<unsigned char>(*p);
            const size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            i18nDecodeUtf8Run(I18nUtf8Run{p, length}, [this](uint32_t c) { put(c); });
            p += length;
        }
        bytes.putUtf8(p, static_cast<size_t>(end - p));
    }
    void finish() { bytes.finish(); }

private:
    static int codePageByte(uint32_t value)
    {
        if (value < 0x80 || (value >= 0xA0 && value <= 0xFF)) // where the code page is Latin-1
            return static_cast<int>(value);
        return value <= 0xFFFF ? PStringEncodingCodePage::encodeChar(static_cast<uint16_t>(value)) : -1;
    }

    PString& out;
    I18nUtf8Out bytes;
    bool utf8;
};

#endif
