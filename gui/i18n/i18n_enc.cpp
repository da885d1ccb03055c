#include "gui/i18n/i18n_enc.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "gui/i18n/i18n_chars.h"
#include "gui/i18n/i18n_str.h"
#include "gui/i18n/i18n_textout.h"
#include "gui/i18n/ustring.h"
#include "plib/pfopen.h"
#include "plib/pnumber.h"
#include "plib/pstring.h"
#include "plib/pstringx.h"
#include "plib/stringroutines.h"

namespace
{
// The encodings live as long as the program; the first flag byte (traits) is the library's 15.
const PStringEncodingPStringX clientEncoding;
const PStringEncodingWin1252 defaultEncoding;
const PStringEncodingAscii asciiEncoding;
const PStringEncodingUtf8 utf8Encoding;

// The case of the characters below U+0800 (Latin, Greek, Cyrillic and more) from an array filled
// on first use (also by code that runs before main); the rest from the base library's tables. A
// mapping holds its array, so that a loop reads it inline.
constexpr uint32_t caseArraySize = 0x800;

template <uint16_t (*mapUnit)(uint16_t)>
struct CaseMap
{
    static const std::array<uint16_t, caseArraySize>& filled()
    {
        static const auto units = [] {
            std::array<uint16_t, caseArraySize> mapped{};
            for (uint32_t unit = 0; unit < caseArraySize; ++unit)
                mapped[unit] = mapUnit(static_cast<uint16_t>(unit));
            return mapped;
        }();
        return units;
    }

    uint32_t operator()(uint32_t c) const
    {
        if (c < caseArraySize)
            return units[c];
        return c <= 0xFFFF ? mapUnit(static_cast<uint16_t>(c)) : c;
    }

    const std::array<uint16_t, caseArraySize>& units = filled();
};

uint32_t upper(uint32_t c)
{
    return CaseMap<PUnicode::toUpper>()(c);
}

uint32_t lower(uint32_t c)
{
    return CaseMap<PUnicode::toLower>()(c);
}

uint32_t same(uint32_t c)
{
    return c;
}

// Calls f with the mapping as a callable of its own type, so that the walk's loop holds it inline.
template <class F>
void withMapping(uint32_t (*map)(uint32_t), F f)
{
    if (map == upper)
        f(CaseMap<PUnicode::toUpper>());
    else if (map == lower)
        f(CaseMap<PUnicode::toLower>());
    else if (map == same)
        f(I18nSameChar());
    else
        f(map);
}

// Adds characters to out through an encoding of the caller, one by one.
struct AppendThrough
{
    const PStringEncoding& enc;
    PString& out;

    void put(uint32_t c) { i18nAddCharVia(enc, out, c); }
    template <class Map>
    void putRun(const char* p, size_t n, Map map)
    {
        for (size_t i = 0; i < n; ++i)
            put(map(static_cast<unsigned char>(p[i])));
    }
    void putUtf8(const char* p, size_t n)
    {
        i18nDecodeUtf8Run(I18nUtf8Run{p, n}, [this](uint32_t c) { put(c); });
    }
    void finish() {}
};

// Hands walk the appender that adds whole characters to out through the encoding (put, putRun);
// the client and UTF-8 forms gather their bytes first.
template <class Walk>
void appendVia(const PStringEncoding& to, PString& out, Walk walk)
{
    auto run = [&](auto&& sink) {
        walk(sink);
        sink.finish();
    };
    if (&to == &clientEncoding)
        run(I18nClientOut(out));
    else if (&to == &utf8Encoding)
        run(I18nUtf8Out(out));
    else
        run(AppendThrough{to, out});
}

// Reads a text through one encoding and adds its characters through another.
void transcode(const PStringEncoding& from, const PStringEncoding& to, PString& out, const char* begin,
               const char* end, uint32_t (*map)(uint32_t))
{
    withMapping(map, [&](auto mapped) {
        appendVia(to, out, [&](auto& sink) {
            auto onChar = [&](int c) { sink.put(mapped(static_cast<uint32_t>(c))); };
            auto onAscii = [&](const char* p, size_t n) { sink.putRun(p, n, mapped); };
            // A mapped text reads faster character by character than checked first as a run.
            if constexpr (std::is_same_v<decltype(mapped), I18nSameChar>)
                i18nForEachChar(from, begin, end, I18nBadChar::skip,
                                I18nOverloaded{onChar, onAscii,
                                               [&](I18nUtf8Run run) { sink.putUtf8(run.first, run.count); }});
            else
                i18nForEachChar(from, begin, end, I18nBadChar::skip, I18nOverloaded{onChar, onAscii});
        });
    });
}

void appendMapped(const PStringEncoding& enc, PString& out, const char* begin, const char* end, uint32_t (*map)(uint32_t))
{
    transcode(enc, enc, out, begin, end, map);
}

void appendUnits(const PStringEncoding& enc, PString& out, const uint16_t* begin, const uint16_t* end,
                 uint32_t (*map)(uint32_t))
{
    if (!begin)
        return;
    appendVia(enc, out, [&](auto& sink) {
        for (const uint16_t* p = begin; (!end || p < end) && *p; ++p)
            sink.put(map(*p));
    });
}

void appendBytes(const PStringEncoding& enc, PString& out, const char* begin, const char* end, uint32_t (*map)(uint32_t))
{
    if (!begin)
        return;
    appendVia(enc, out, [&](auto& sink) {
        for (const char* p = begin; (!end || p < end) && *p; ++p)
            sink.put(map(static_cast<uint8_t>(*p)));
    });
}

constexpr uint32_t decimal = 10;
constexpr uint32_t hexadecimal = 16;

void appendUInt64Form(const PStringEncoding& enc, PString& out, uint64_t v, uint32_t base)
{
    char digits[24];
    if (base == decimal)
        i18nAppendAsciiVia(enc, out, p_u64toa(v, digits));
    else if (base == hexadecimal)
        i18nAppendAsciiVia(enc, out, p_u64tohex(v, digits));
}

void appendInt64Form(const PStringEncoding& enc, PString& out, int64_t v, uint32_t base)
{
    char digits[24];
    if (base == decimal)
        i18nAppendAsciiVia(enc, out, p_i64toa(v, digits));
    else if (base == hexadecimal)
        i18nAppendAsciiVia(enc, out, p_u64tohex(static_cast<uint64_t>(v), digits));
}

void appendIntForm(PString& out, int64_t v, uint32_t base)
{
    if (base == decimal && v < 0)
    {
        out.appendChar('-');
        formatUnsignedRadix(out, 0 - static_cast<uint64_t>(v), base);
        return;
    }
    formatUnsignedRadix(out, static_cast<uint64_t>(v), base);
}
}

const PStringEncodingPStringX& i18nClientEncoding = clientEncoding;
const PStringEncodingWin1252& i18nDefaultEncoding = defaultEncoding;
const PStringEncodingAscii& i18nAsciiEncoding = asciiEncoding;
const PStringEncodingUtf8& i18nUtf8Encoding = utf8Encoding;

void reencodePString(PString& text)
{
    PStringX::toUtf8Form(text);
}

void formatUnsignedRadix(PString& out, uint64_t v, uint32_t base)
{
    if (base < 2 || base > 36)
        return;
    char digits[65];
    char* p = digits + sizeof digits;
    *--p = 0;
    do
    {
        const uint32_t digit = static_cast<uint32_t>(v % base);
        *--p = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
        v /= base;
    } while (v);
    out.append(p);
}

void i18nAddCharVia(const PStringEncoding& enc, PString& out, uint32_t c)
{
    // The encodings take one 16-bit unit; the two UTF-8 forms keep a larger character whole.
    if (c > 0xFFFF && &enc == &clientEncoding)
        PStringX::appendValue(out, c);
    else if (c > 0xFFFF && &enc == &utf8Encoding)
        PUtf8::appendChar(out, c);
    else
        enc.append(out, c);
}

void i18nAppendString(PString& out, const char* begin, const char* end)
{
    appendMapped(clientEncoding, out, begin, end, same);
}

void i18nAppendStringUpper(PString& out, const char* begin, const char* end, bool convert)
{
    appendMapped(clientEncoding, out, begin, end, convert ? upper : same);
}

void i18nAppendStringLower(PString& out, const char* begin, const char* end, bool convert)
{
    appendMapped(clientEncoding, out, begin, end, convert ? lower : same);
}

void i18nAppendText(PString& out, const char* text, int32_t length)
{
    if (!text || length == 0)
        return;
    i18nAppendString(out, text, length < 0 ? nullptr : text + length);
}

void i18nAppendUtf8(PString& out, const char* begin, const char* end)
{
    transcode(utf8Encoding, clientEncoding, out, begin, end, same);
}

void i18nAppendUniString(PString& out, const uint16_t* begin, const uint16_t* end)
{
    appendUnits(clientEncoding, out, begin, end, same);
}

void i18nAppendUniStringUpper(PString& out, const uint16_t* begin, const uint16_t* end, bool convert)
{
    appendUnits(clientEncoding, out, begin, end, convert ? upper : same);
}

void i18nAppendUniStringLower(PString& out, const uint16_t* begin, const uint16_t* end, bool convert)
{
    appendUnits(clientEncoding, out, begin, end, convert ? lower : same);
}

void i18nAppendUniChars(PString& out, const uint16_t* units, uint32_t count)
{
    if (units)
        appendUnits(clientEncoding, out, units, units + count, same);
}

void i18nAppendUniChar(PString& out, uint16_t c)
{
    clientEncoding.append(out, c);
}

void i18nAppendChar(PString& out, uint8_t c)
{
    clientEncoding.append(out, c);
}

void i18nAppendAscii(PString& out, const char* begin, const char* end)
{
    appendBytes(clientEncoding, out, begin, end, same);
}

void i18nAppendAsciiUpper(PString& out, const char* begin, const char* end)
{
    appendBytes(clientEncoding, out, begin, end, upper);
}

void i18nAppendAsciiLower(PString& out, const char* begin, const char* end)
{
    appendBytes(clientEncoding, out, begin, end, lower);
}

void i18nAppendUInt(PString& out, uint64_t v, uint32_t base)
{
    formatUnsignedRadix(out, v, base);
}

void i18nAppendInt(PString& out, int64_t v, uint32_t base)
{
    appendIntForm(out, v, base);
}

void i18nAppendUInt64(PString& out, uint64_t v, uint32_t base)
{
    appendUInt64Form(clientEncoding, out, v, base);
}

void i18nAppendInt64(PString& out, int64_t v, uint32_t base)
{
    appendInt64Form(clientEncoding, out, v, base);
}

void i18nAppendDecoded(const PStringEncoding& enc, PString& out, const char* begin, const char* end)
{
    appendMapped(enc, out, begin, end, same);
}

void i18nAppendDecodedUpper(const PStringEncoding& enc, PString& out, const char* begin, const char* end, bool convert)
{
    appendMapped(enc, out, begin, end, convert ? upper : same);
}

void i18nAppendDecodedLower(const PStringEncoding& enc, PString& out, const char* begin, const char* end, bool convert)
{
    appendMapped(enc, out, begin, end, convert ? lower : same);
}

void i18nAppendUnitsVia(const PStringEncoding& enc, PString& out, const uint16_t* begin, const uint16_t* end)
{
    appendUnits(enc, out, begin, end, same);
}

void i18nAppendUnitsUpperVia(const PStringEncoding& enc, PString& out, const uint16_t* begin, const uint16_t* end,
                             bool convert)
{
    appendUnits(enc, out, begin, end, convert ? upper : same);
}

void i18nAppendUnitsLowerVia(const PStringEncoding& enc, PString& out, const uint16_t* begin, const uint16_t* end,
                             bool convert)
{
    appendUnits(enc, out, begin, end, convert ? lower : same);
}

void i18nAppendBytesUpperVia(const PStringEncoding& enc, PString& out, const char* begin, const char* end)
{
    appendBytes(enc, out, begin, end, upper);
}

void i18nAppendBytesLowerVia(const PStringEncoding& enc, PString& out, const char* begin, const char* end)
{
    appendBytes(enc, out, begin, end, lower);
}

void i18nAppendAsciiVia(const PStringEncoding& enc, PString& out, const char* begin, const char* end)
{
    appendBytes(enc, out, begin, end, same);
}

void i18nAppendByteVia(const PStringEncoding& enc, PString& out, uint8_t c)
{
    enc.append(out, c);
}

void i18nAppendUtf8Text(PString& out, const char* begin, const char* end)
{
    transcode(clientEncoding, utf8Encoding, out, begin, end, same);
}

void i18nAppendUniStringUtf8(PString& out, const uint16_t* begin, const uint16_t* end)
{
    appendUnits(utf8Encoding, out, begin, end, same);
}

void i18nAppendUniCharUtf8(PString& out, uint16_t c)
{
    utf8Encoding.append(out, c);
}

void i18nAppendCharUtf8(PString& out, uint8_t c)
{
    utf8Encoding.append(out, c);
}

void i18nAppendAsciiUtf8(PString& out, const char* text)
{
    appendBytes(utf8Encoding, out, text, nullptr, same);
}

void i18nAppendUInt64Utf8(PString& out, uint64_t v, uint32_t base)
{
    appendUInt64Form(utf8Encoding, out, v, base);
}

void i18nAppendInt64Utf8(PString& out, int64_t v, uint32_t base)
{
    appendInt64Form(utf8Encoding, out, v, base);
}

void i18nAppendUIntUtf8(PString& out, uint64_t v, uint32_t base)
{
    formatUnsignedRadix(out, v, base);
}

void i18nAppendIntUtf8(PString& out, int64_t v, uint32_t base)
{
    appendIntForm(out, v, base);
}

void i18nAppendUtf8Aware(PString& out, const char* text)
{
    i18nAppendString(out, text);
}

void i18nAppendUniCharAware(PString& out, int32_t c)
{
    if (c > 0)
        PStringX::appendValue(out, static_cast<uint32_t>(c));
}

void i18nAppendCharAware(PString& out, uint8_t c)
{
    i18nAppendUniCharAware(out, c);
}

void i18nAppendUInt32Aware(PString& out, uint32_t v)
{
    out.appendUint(v);
}

void i18nAppendInt32Aware(PString& out, int32_t v)
{
    out.appendInt(v);
}

void i18nAppendUInt64Aware(PString& out, uint64_t v)
{
    out.appendUint64(v);
}

void i18nAppendInt64Aware(PString& out, int64_t v)
{
    out.appendInt64(v);
}

void i18nToUtf8(PString& out, const char* text)
{
    transcode(clientEncoding, utf8Encoding, out, text, nullptr, same);
}

uint32_t i18nToUtf8Prefix(PString& out, const char* text, uint32_t count)
{
    uint32_t written = 0;
    i18nForEachChar(clientEncoding, text, nullptr, I18nBadChar::stop, [&](int c) {
        if (written == count)
            return false;
        PUtf8::appendChar(out, static_cast<uint32_t>(c));
        ++written;
        return true;
    });
    return written;
}

void i18nFromUtf8(PString& out, const char* utf8)
{
    i18nAppendFromUtf8(out, utf8);
}

bool i18nAppendFromUtf8(PString& out, const char* utf8)
{
    I18nClientOut gathered(out);
    const bool whole = i18nForEachChar(
        utf8Encoding, utf8, nullptr, I18nBadChar::stop,
        I18nOverloaded{[&](int c) { gathered.put(static_cast<uint32_t>(c)); },
                       [&](const char* p, size_t n) { gathered.putRun(p, n, I18nSameChar()); },
                       [&](I18nUtf8Run run) { gathered.putUtf8(run.first, run.count); }});
    gathered.finish();
    return whole;
}

void i18nToUni(ustring& out, const char* text)
{
    out.appendDecoded(text, clientEncoding);
}

void i18nUtf8ToUni(ustring& out, const char* utf8)
{
    out.appendDecoded(utf8, utf8Encoding);
}

bool i18nReadTextFile(PString& out, const char* path)
{
    std::unique_ptr<FILE, decltype(&fclose)> file(plib_fopen(path, "rb", &clientEncoding), &fclose);
    if (!file)
        return false;
    PString text;
    char chunk[4096];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, file.get())) > 0;)
        text.appendN(chunk, static_cast<ptrdiff_t>(n)); // the text ends at the first 0 byte
    static const char bom[] = "\xEF\xBB\xBF";
    if (PString::startsWith(text.c_str(), bom, 3))
        i18nAppendUtf8(out, text.c_str() + 3);
    else
        i18nAppendDecoded(defaultEncoding, out, text.c_str());
    return true;
}

const char* i18nConcat(PString& out, const char* a, const char* b)
{
    PString result;
    i18nAppendAscii(result, a);
    i18nAppendAscii(result, b);
    out = std::move(result);
    return out.c_str();
}

const char* i18nComposeNumbered(PString& out, const char* prefix, uint64_t n, const char* suffix)
{
    PString result;
    i18nAppendAscii(result, prefix);
    result.appendUint64(n);
    i18nAppendAscii(result, suffix);
    out = std::move(result);
    return out.c_str();
}

const char* i18nComposeLocaleName(PString& out, const char* a, const char* b)
{
    i18nConcat(out, a, b);
    if (i18nCurrentLocale != 0)
        out.appendChar('.').appendUint(i18nCurrentLocale);
    return out.c_str();
}

const char* i18nConcatStatic(const char* a, const char* b)
{
    static PString text;
    return i18nConcat(text, a, b);
}

const char* i18nMakeNumberedName(const char* prefix, uint64_t n, const char* suffix)
{
    static PString text;
    return i18nComposeNumbered(text, prefix, n, suffix);
}

void i18nAppendFormatted(PString& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PString formatted;
    formatStringV(formatted, format, args);
    va_end(args);
    i18nAppendAscii(out, formatted.c_str());
}
