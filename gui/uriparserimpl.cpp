// The redirector's prefix items and the two parameter writers.
#include "gui/uriparserimpl.h"

#include <strings.h>

#include <cstring>
#include <string_view>

#include "gui/i18n/i18n_str.h"
#include "gui/i18n/uriescape.h"
#include "gui/jsonmemberwriter.h"
#include "gui/wyxpoker.h"
#include "plib/perror.h"

namespace
{
void addLiteral(RedirectorUrlHelper::ItemList& items, const char* begin, const char* end)
{
    if (end - begin == 1)
        items.push_back(std::make_unique<RedirectorUrlHelper_Char>(*begin));
    else if (end > begin)
        items.push_back(std::make_unique<RedirectorUrlHelper_String>(PString(begin, end)));
}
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
