#include "casino/atf/i18npstring.h"

#include <algorithm>

#include "casino/atf/jsoncomposer.h"
#include "plib/ppmsg.h"
#include "plib/pstringencoding.h"
#include "plib/pstringx.h"
#include "plib/stringroutines.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
constexpr size_t memoryPerPair = 32;

// Plain UTF-8 of a client text: its characters up to the first bad or cut sequence.
PString utf8Of(const char* text)
{
    PString out;
    PStringEncoding::StringParser parser;
    PStringEncodingPStringX()._createParser(parser);
    parser->init(text, nullptr);
    for (int c = parser->nextChar(); c > 0; c = parser->nextChar())
        PUtf8::appendChar(out, static_cast<uint32_t>(c));
    return out;
}

// The client text of plain UTF-8, up to the first bad or cut sequence.
PString clientTextOf(const char* text)
{
    PString out;
    const char* pos = text;
    for (int c = PUtf8::nextChar(pos, nullptr); c > 0; c = PUtf8::nextChar(pos, nullptr))
        PStringX::appendValue(out, static_cast<uint32_t>(c));
    return out;
}
}

I18nPString::I18nPString()
{
    entries.push_back({0, PString()});
}

I18nPString::I18nPString(const char* text, uint32_t locale) : I18nPString()
{
    set(text, locale);
}

void I18nPString::clear()
{
    entries.clear();
    entries.push_back({0, PString()});
}

I18nPString::Entry* I18nPString::entryOf(uint32_t locale)
{
    const auto it = std::ranges::find(entries, locale, &Entry::locale);
    return it != entries.end() ? &*it : nullptr;
}

void I18nPString::set(const char* text, uint32_t locale)
{
    if (Entry* e = entryOf(locale))
        e->text.assign(text);
    else
        entries.push_back({locale, PString(text)});
}

void I18nPString::append(const char* text, uint32_t locale)
{
    if (Entry* e = entryOf(locale))
        e->text.append(text);
    else
        entries.push_back({locale, PString(text)});
}

bool I18nPString::remove(uint32_t locale)
{
    const auto it = std::ranges::find(entries, locale, &Entry::locale);
    if (it == entries.end())
        return false;
    if (locale == 0)
        it->text.clear();
    else
        entries.erase(it);
    return true;
}

void I18nPString::fromMessage(const LocaleTable& locales, const CliMsgId& id)
{
    clear();
    for (uint32_t locale = 0; locale < locales.count; ++locale)
    {
        PString text;
        PMsg(text, locales, locale, id);
        if (!text.isEmpty())
            set(text.c_str(), locale);
    }
}

void I18nPString::toUtf8()
{
    for (Entry& e : entries)
        e.text = utf8Of(e.text.c_str());
}

void I18nPString::fromUtf8()
{
    for (Entry& e : entries)
        e.text = clientTextOf(e.text.c_str());
}

const PString& I18nPString::lookup(const LocaleTable& locales, uint32_t locale) const
{
    static const PString none;
    // Parents never lie above their locale, so a chain ends within count + 1 steps.
    for (uint32_t step = 0; step <= locales.count; ++step)
    {
        const auto it = std::ranges::find(entries, locale, &Entry::locale);
        if (it != entries.end())
            return it->text;
        const uint32_t parent = locales.locales[locale < locales.count ? locale : 0].parent;
        if (parent == locale)
            break;
        locale = parent;
    }
    return none;
}

bool I18nPString::has(uint32_t locale) const
{
    return std::ranges::find(entries, locale, &Entry::locale) != entries.end();
}

uint32_t I18nPString::maxLocale() const
{
    uint32_t largest = 0;
    for (const Entry& e : entries)
        largest = std::max(largest, e.locale);
    return largest;
}

size_t I18nPString::maxLength() const
{
    size_t longest = 0;
    for (const Entry& e : entries)
        longest = std::max(longest, e.text.length());
    return longest;
}

size_t I18nPString::memorySize() const
{
    size_t total = 0;
    for (const Entry& e : entries)
        total += memoryPerPair + e.text.length();
    return total;
}

bool I18nPString::operator==(const I18nPString& other) const
{
    return entries.size() == other.entries.size() &&
           std::ranges::all_of(entries, [&](const Entry& e) { return e.text == other.get(e.locale); });
}

bool I18nPString::getAt(size_t index, uint32_t& locale, PString& text) const
{
    if (index >= entries.size())
    {
        locale = 0;
        text.clear();
        return false;
    }
    locale = entries[index].locale;
    text.assign(entries[index].text);
    return true;
}

void I18nPString::compose(CommMsgBody& body) const
{
    body.composeUINT32(static_cast<uint32_t>(entries.size()));
    for (const Entry& e : entries)
        body.composeUINT32(e.locale).composeString(e.text.c_str());
}

void I18nPString::parse(CommMsgParser& parser)
{
    clear();
    uint32_t count;
    parser.parseUINT32(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t locale;
        const char* text;
        parser.parseUINT32(locale).parseString(text);
        set(text, locale);
    }
}

const char* I18nPString::toJSONString(PString& target) const
{
    target.appendChar('{');
    Atf::JsonComposer list(target, false);
    list.composeName("i18n");
    target.appendChar('[');
    for (const Entry& e : entries)
    {
        list.nextMember();
        Atf::JsonComposer(target, true).composeUint("locale", e.locale).composeString("msg", e.text.c_str());
    }
    target.append("]}");
    return target.c_str();
}
