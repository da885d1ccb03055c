#ifndef gui_i18n_i18n_locale_h_included
#define gui_i18n_i18n_locale_h_included

#include <cstdint>
#include <span>

#include "plib/pinifile.h"

struct LocaleTable;
class PString;

// Locale 33 (English (India)) formats numbers but is never a client language.
constexpr uint32_t i18nNumbersOnlyLocale = 33;

// The locale is a client language: not 33, known, its status passes and it is not withdrawn.
bool i18nIsLocaleEnabled(uint32_t locale);
// The usable locale (withdrawn ones too with includeHidden) of the smallest list order, the lower
// number on equal orders. Assertion of gui/i18n_str when there is none.
uint32_t i18nDefaultLocale(bool includeHidden);
// The locale the game views render in: the current one, or the default locale when the current
// locale shows the default locale's texts there (flag bit 8).
uint32_t i18nTextLocale();
// The first locale whose code equals code ignoring ASCII case; -1 when none.
int32_t i18nLocaleFromCode(const char* code);
// Appends the code of locales 0 to 33; nothing for others.
void i18nAppendLocaleCode(uint32_t locale, PString& out);
// The locale walked up its parent chain until it is in available; 0 when the chain ends without.
// A locale not below the count counts as 0.
uint32_t i18nResolveLocale(const LocaleTable& table, uint32_t locale, std::span<const uint32_t> available);
// out := the value of "name_code" in the section, retried along the parent chain; locale 0 uses
// the plain name; empty when none.
void i18nGetLocalizedIniValue(PString& out, const LocaleTable& table, uint32_t locale,
                              const _PIniSections::Section& section, const char* name);
// Appends the locale's name written in that same locale.
void i18nFormatLocaleName(PString& out, uint32_t locale);
// The platform lets the locale name be shown in the locale's own language (always on this platform).
bool localeNameInOwnLanguageAllowed();

// One locale of a language list or selector.
class LocaleChoice
{
public:
    explicit LocaleChoice(bool includeHidden_ = false) { init(includeHidden_); }

    void init(bool includeHidden_);
    // Keeps a usable locale (a withdrawn one only with includeHidden), else takes the default.
    void set(uint32_t locale_, bool includeHidden_);
    // The same; the level bits of a kept locale, or the default locale's number when replaced.
    uint32_t setWithLevel(uint32_t locale_, bool includeHidden_);
    // The next locale in list order; the count after the last.
    void next();

    void appendNumber(PString& out) const;
    void appendCodeUpper(PString& out) const;
    void getName(PString& out) const;

    bool includeHidden = false;
    uint32_t locale = 0;
};

#endif
