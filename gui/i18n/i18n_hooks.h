#ifndef gui_i18n_i18n_hooks_h_included
#define gui_i18n_i18n_hooks_h_included

#include <cstdint>

class PString;

// What the text core needs from the application above it. The application module installs one
// record at its start and removes it when it goes; without a record the locale switch finds no
// message file, skips telling anyone of the new locale and resolves mark-up to nothing. Main
// thread only.
struct I18nHooks
{
    // The path of the localised message file "i18n.msg_cli.txt".
    const char* (*messageFilePath)() = nullptr;
    // The locale is now locale: save the option "Locale", tell the embedded browsers.
    void (*localeChanged)(uint32_t locale) = nullptr;
    // The link resolver: appends the text that the content of "[#" ... "#]" mark-up stands for (a
    // brand text, an application setting or a deep link), in the locale's language.
    void (*resolveLinkText)(PString& out, const char* link, uint32_t locale) = nullptr;
};

// The installed record, or null. The record is not copied: it must outlive its installation.
const I18nHooks* i18nHooks();
// Installs a record, or none with null.
void i18nSetHooks(const I18nHooks* hooks);

#endif
