// URI escaping, the redirector's prefix items and the two parameter writers.
#include "gui/uriparserimpl.h"

#include <strings.h>

#include <charconv>
#include <cstring>
#include <string_view>

#include "gui/i18n/i18n_enc.h"
#include "gui/i18n/i18n_str.h"
#include "gui/jsonmemberwriter.h"
#include "gui/wyxpoker.h"
#include "plib/perror.h"

namespace
{
const char* const uriAllowed = "-_.!~*'()";
const char* const hexDigits = "0123456789ABCDEF";

void appendEscapedByte(PString& out, uint8_t byte, const char* allowed, char escape)
{
    const bool plain = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                       (byte != 0 && strchr(allowed, byte) != nullptr);
    if (plain) {
        out.appendChar(static_cast<char>(byte));
        return;
    }
    out.appendChar(escape);
    out.appendChar(hexDigits[byte >> 4]);
    out.appendChar(hexDigits[byte & 15]);
}

void addLiteral(RedirectorUrlHelper::ItemList& items, const char* begin, const char* end)
{
    if (end - begin == 1)
        items.push_back(std::make_unique<RedirectorUrlHelper_Char>(*begin));
    else if (end > begin)
        items.push_back(std::make_unique<RedirectorUrlHelper_String>(PString(begin, end)));
}
}

void uriEscapeChar(PString& out, uint32_t codePoint, const char* allowed, char escape)
{
    char bytes[4];
    size_t count;
    if (codePoint < 0x80) {
        bytes[0] = static_cast<char>(codePoint);
        count = 1;
    } else if (codePoint < 0x800) {
        bytes[0] = static_cast<char>(0xC0 | (codePoint >> 6));
        bytes[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
        count = 2;
    } else if (codePoint < 0x10000) {
        bytes[0] = static_cast<char>(0xE0 | (codePoint >> 12));
        bytes[1] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
        count = 3;
    } else {
        bytes[0] = static_cast<char>(0xF0 | ((codePoint >> 18) & 0x07));
        bytes[1] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        bytes[3] = static_cast<char>(0x80 | (codePoint & 0x3F));
        count = 4;
    }
    for (size_t i = 0; i < count; ++i)
        appendEscapedByte(out, static_cast<uint8_t>(bytes[i]), allowed, escape);
}

void uriEscape(PString& out, const char* text, const char* end)
{
    if (!text || text == end || !*text)
        return;
    PStringEncoding::StringParser parser;
    i18nClientEncoding._createParser(parser);
    parser->init(text, end);
    for (int c = parser->nextChar(); c > 0; c = parser->nextChar())
        uriEscapeChar(out, static_cast<uint32_t>(c), uriAllowed, '%');
}

void uriEscapeWide(PString& out, const uint16_t* text, const uint16_t* end)
{
    for (const uint16_t* p = text; p && p != end && *p; ++p) {
        uint32_t c = *p;
        // A surrogate pair is one code point.
        if (c >= 0xD800 && c < 0xDC00 && p + 1 != end && p[1] >= 0xDC00 && p[1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        }
        uriEscapeChar(out, c, uriAllowed, '%');
    }
}

void uriEscapeBytes(PString& out, const char* text, const char* end)
{
    for (const char* p = text; p && p != end && *p; ++p)
        uriEscapeChar(out, static_cast<uint8_t>(*p), uriAllowed, '%');
}

void uriEscapeOne(PString& out, uint32_t codePoint)
{
    uriEscapeChar(out, codePoint, uriAllowed, '%');
}

void uriUnescape(PString& out, const char* text, const char* end)
{
    if (!text)
        return;
    const char* stop = end ? end : text + strlen(text);
    PString bytes;
    for (const char* p = text; p < stop && *p;) {
        if (*p != '%') {
            bytes.appendChar(*p++);
            continue;
        }
        if (stop - p < 3 || !p[1] || !p[2])
            break;
        // The pair's leading hexadecimal digits; none gives 0.
        int value = 0;
        std::from_chars(p + 1, p + 3, value, 16);
        if (value != 0)
            bytes.appendChar(static_cast<char>(value));
        p += 3;
    }
    i18nAppendUtf8(out, bytes.c_str());
}

void RedirectorUrlHelper_String::append(PString& out, uint32_t) const
{
    out.append(text);
}

void RedirectorUrlHelper_Char::append(PString& out, uint32_t) const
{
    out.appendChar(c);
}

void RedirectorUrlHelper_Locale::append(PString& out, uint32_t locale) const
{
    const LocaleTable& table = i18nLocaleTable();
    if (locale < table.count)
        out.append(table.locales[locale].code);
}

void RedirectorUrlHelper_Country::append(PString& out, uint32_t) const
{
    const PString country = AppModule::instance().getCurrentCountry();
    out.append(country.isEmpty() ? "_" : country.c_str());
}

void RedirectorUrlHelper::setTemplate(ItemList& items, const char* text, int32_t kind)
{
    items.clear();
    if (!text || !*text)
        return;
    if (kind == 0) {
        // The page parameters carry the user's web token and signature: never over plain HTTP.
        items.push_back(std::make_unique<RedirectorUrlHelper_String>(
            PString("https://").append(text).append("/REDIRECTOR/")));
        items.push_back(std::make_unique<RedirectorUrlHelper_Locale>());
        items.push_back(std::make_unique<RedirectorUrlHelper_Char>('/'));
        items.push_back(std::make_unique<RedirectorUrlHelper_Country>());
        items.push_back(std::make_unique<RedirectorUrlHelper_Char>('/'));
        return;
    }
    if (kind != 1)
        return;
    static constexpr std::string_view localeMarker = "locale@";
    static constexpr std::string_view countryMarker = "country@";
    const char* literal = text;
    const char* p = text;
    while ((p = strchr(p, '@')) != nullptr) {
        std::unique_ptr<Item> marker;
        size_t length = 0;
        if (strncasecmp(p + 1, localeMarker.data(), localeMarker.size()) == 0) {
            marker = std::make_unique<RedirectorUrlHelper_Locale>();
            length = 1 + localeMarker.size();
        } else if (strncasecmp(p + 1, countryMarker.data(), countryMarker.size()) == 0) {
            marker = std::make_unique<RedirectorUrlHelper_Country>();
            length = 1 + countryMarker.size();
        } else {
            ++p;
            continue;
        }
        addLiteral(items, literal, p);
        items.push_back(std::move(marker));
        p += length;
        literal = p;
    }
    addLiteral(items, literal, literal + strlen(literal));
}

_UrlParamComposer::_UrlParamComposer(const char* urlSoFar)
{
    const char* query = urlSoFar ? strrchr(urlSoFar, '?') : nullptr;
    if (!query)
        return;
    const std::string_view rest(query + 1);
    size_t start = 0;
    while (start < rest.size()) {
        size_t stop = rest.find('&', start);
        if (stop == std::string_view::npos)
            stop = rest.size();
        const std::string_view piece = rest.substr(start, stop - start);
        const size_t equals = piece.find('=');
        if (equals != std::string_view::npos && equals > 0)
            remember(PString(piece.data(), piece.data() + equals).c_str());
        start = stop + 1;
    }
}

void _UrlParamComposer::addString(PString& out, const char* name, const char* value)
{
    uriEscapeBytes(out, name);
    out.appendChar('=');
    uriEscape(out, value);
}

void _UrlParamComposer::addInt(PString& out, const char* name, int32_t value)
{
    uriEscapeBytes(out, name);
    out.appendChar('=');
    out.appendInt(value);
}

void _UrlParamComposer::separator(PString& out)
{
    out.appendChar('&');
}

void _JsonParamComposer::addString(PString& out, const char* name, const char* value)
{
    if (!name || !*name)
        throw PAssert("name", __FILE__, __LINE__);
    if (!value || !*value)
        throw PAssert(name, __FILE__, __LINE__);
    writeJsonStringMember(out, name, value);
}

void _JsonParamComposer::addInt(PString& out, const char* name, int32_t value)
{
    if (!name || !*name)
        throw PAssert("name", __FILE__, __LINE__);
    writeJsonIntMember(out, name, value);
}

void _JsonParamComposer::separator(PString& out)
{
    out.appendChar(',');
}
