#include "casino/atf/i18npstring.h"

#include <algorithm>

#include "casino/atf/jsoncomposer.h"
#include "rovazuz2a/commmsgbody.h"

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

void I18nPString::set(const char* text, uint32_t locale)
{
    const auto it = std::ranges::find(entries, locale, &Entry::locale);
    if (it != entries.end())
        it->text.assign(text);
    else
        entries.push_back({locale, PString(text)});
}

bool I18nPString::has(uint32_t locale) const
{
    return std::ranges::find(entries, locale, &Entry::locale) != entries.end();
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
