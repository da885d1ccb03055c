#include "gui/i18n/i18n_locale.h"

#include <algorithm>

#include "gui/i18n/i18n_enc.h"
#include "gui/i18n/i18n_str.h"
#include "plib/localetable.h"
#include "plib/perror.h"
#include "plib/pstring.h"

namespace
{
constexpr uint32_t levelMask = 0x38;
constexpr uint32_t levelWithdrawn = 0x08;
constexpr uint32_t flagDefaultTextLocale = 0x100;
constexpr const char* assertSource = "gui/i18n_str";

const LocaleEntry& entryOf(uint32_t locale)
{
    return i18nLocaleTable().locales[locale];
}

bool statusPasses(uint32_t flags)
{
    return (flags & 0x4) != 0 || (flags & 0x7) == 2;
}

// A locale a list may offer.
bool offered(uint32_t locale, bool includeHidden)
{
    if (locale == i18nNumbersOnlyLocale || locale >= i18nLocaleTable().count)
        return false;
    const uint32_t flags = entryOf(locale).flags;
    return statusPasses(flags) && (includeHidden || (flags & levelMask) != levelWithdrawn);
}

// The names of the locales in their own language, by locale number.
constexpr const char* localeNameKeys[] = {
    "TXTINT_Lang_English",         "TXTINT_Lang_English_UK",         "TXTINT_Lang_English_US",
    "TXTINT_Lang_French",          "TXTINT_Lang_German",             "TXTINT_Lang_Spanish",
    "TXTINT_Lang_Russian",         "TXTINT_Lang_Portuguese",         "TXTINT_Lang_Dutch",
    "TXTINT_Lang_Italian",         "TXTINT_Lang_Polish",             "TXTINT_Lang_Hungarian",
    "TXTINT_Lang_Danish",          "TXTINT_Lang_Swedish",            "TXTINT_Lang_Finnish",
    "TXTINT_Lang_Norwegian",       "TXTINT_Lang_Japanese",           "TXTINT_Lang_Simplified_Chinese",
    "TXTINT_Lang_Traditional_Chinese", "TXTINT_Lang_Bulgarian",      "TXTINT_Lang_Czech",
    "TXTINT_Lang_Romanian",        "TXTINT_Lang_Slovenian",          "TXTINT_Lang_Ukrainian",
    "TXTINT_Lang_Greek",           "TXTINT_Lang_Estonian",           "TXTINT_Lang_Lithuanian",
    "TXTINT_Lang_Latvian",         "TXTINT_Lang_Portuguese_XBrazilX", "TXTINT_Lang_Croatian",
    "TXTINT_Lang_Korean",          "TXTINT_Lang_Spanish_419",        "TXTINT_Lang_Slovak",
    "TXTINT_Lang_English_IN",
};
}

bool i18nIsLocaleEnabled(uint32_t locale)
{
    return offered(locale, false);
}

uint32_t i18nDefaultLocale(bool includeHidden)
{
    const uint32_t count = i18nLocaleTable().count;
    uint32_t best = count;
    for (uint32_t locale = 0; locale < count; ++locale)
        if (offered(locale, includeHidden) && (best == count || entryOf(locale).listOrder < entryOf(best).listOrder))
            best = locale;
    if (best == count)
        throw PAssert("", assertSource, 1);
    return best;
}

uint32_t i18nTextLocale()
{
    if (i18nCurrentLocale >= i18nLocaleTable().count || !(entryOf(i18nCurrentLocale).flags & flagDefaultTextLocale))
        return i18nCurrentLocale;
    static const uint32_t defaultLocale = i18nDefaultLocale(false);
    return defaultLocale;
}

int32_t i18nLocaleFromCode(const char* code)
{
    if (!code)
        return -1;
    const LocaleTable& table = i18nLocaleTable();
    for (uint32_t locale = 0; locale < table.count; ++locale)
        if (PString::compareIgnoreCase(code, table.locales[locale].code) == 0)
            return static_cast<int32_t>(locale);
    return -1;
}

void i18nAppendLocaleCode(uint32_t locale, PString& out)
{
    if (locale < i18nLocaleTable().count)
        out.append(entryOf(locale).code);
}

uint32_t i18nResolveLocale(const LocaleTable& table, uint32_t locale, std::span<const uint32_t> available)
{
    uint32_t current = locale < table.count ? locale : 0;
    for (;;)
    {
        if (std::find(available.begin(), available.end(), current) != available.end())
            return current;
        const uint32_t parent = table.locales[current].parent;
        if (current == 0 || parent == current || parent >= table.count)
            return 0;
        current = parent;
    }
}

void i18nGetLocalizedIniValue(PString& out, const LocaleTable& table, uint32_t locale,
                              const _PIniSections::Section& section, const char* name)
{
    uint32_t current = locale < table.count ? locale : 0;
    for (;;)
    {
        PString key(name);
        if (current != 0)
            key.appendChar('_').append(table.locales[current].code);
        const char* value = section.getValue(key.c_str());
        if (value && *value)
        {
            out.assign(value);
            return;
        }
        const uint32_t parent = table.locales[current].parent;
        if (current == 0)
            break;
        current = parent < current ? parent : 0;
    }
    out.clear();
}

bool localeNameInOwnLanguageAllowed()
{
    return true;
}

void i18nFormatLocaleName(PString& out, uint32_t locale)
{
    if (locale >= std::size(localeNameKeys))
        return;
    const uint32_t shownIn = localeNameInOwnLanguageAllowed() ? locale : 0;
    i18nFormat(out, shownIn, CliMsgId(localeNameKeys[locale]));
}

void LocaleChoice::init(bool includeHidden_)
{
    includeHidden = includeHidden_;
    locale = i18nDefaultLocale(includeHidden);
}

void LocaleChoice::set(uint32_t locale_, bool includeHidden_)
{
    setWithLevel(locale_, includeHidden_);
}

uint32_t LocaleChoice::setWithLevel(uint32_t locale_, bool includeHidden_)
{
    includeHidden = includeHidden_;
    if (offered(locale_, includeHidden))
    {
        locale = locale_;
        return entryOf(locale).flags & levelMask;
    }
    locale = i18nDefaultLocale(includeHidden);
    return locale;
}

void LocaleChoice::next()
{
    const uint32_t count = i18nLocaleTable().count;
    const uint32_t order = locale < count ? entryOf(locale).listOrder : 0;
    uint32_t best = count;
    for (uint32_t candidate = 0; candidate < count; ++candidate)
    {
        if (candidate == locale || !offered(candidate, includeHidden))
            continue;
        const uint32_t candidateOrder = entryOf(candidate).listOrder;
        if (candidate > locale && candidateOrder == order)
        {
            best = candidate;
            break;
        }
        if (candidateOrder > order && (best == count || candidateOrder < entryOf(best).listOrder))
            best = candidate;
    }
    locale = best;
}

void LocaleChoice::appendNumber(PString& out) const
{
    out.appendUint(locale);
}

void LocaleChoice::appendCodeUpper(PString& out) const
{
    if (locale < i18nLocaleTable().count)
        i18nAppendAsciiUpper(out, entryOf(locale).code, nullptr);
}

void LocaleChoice::getName(PString& out) const
{
    i18nFormatLocaleName(out, locale);
}
