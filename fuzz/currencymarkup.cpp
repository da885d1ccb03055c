// Texts with the rupee sign and "[#" ... "#]" mark-up: every expansion form over arbitrary bytes,
// with and without a link resolver, in any current locale and passed locale.
#include <string>

#include "fuzz/fuzzinput.h"
#include "gui/i18n/i18n_hooks.h"
#include "gui/i18n/i18n_markup.h"
#include "gui/i18n/i18n_str.h"
#include "gui/i18n/tests/i18ntextsinstaller.h"
#include "gui/i18n/ustring.h"
#include "plib/pstring.h"

namespace
{
// Gives the content back, mark-up characters and all: a result is never expanded again.
void echoResolver(PString& out, const char* link, uint32_t locale)
{
    out.append("[#").append(link).append("#]").appendUint(locale);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Rupee texts in a code-page and a UTF-8 form, so that either form meets the expansion.
    static const I18nTextsInstaller texts{{
        {0, "TXTCLI_CurrSign_INR", 0, "Rs."},
        {3, "TXTCLI_CurrSign_INR", 0, "\x10\xe2\x82\xb9"},
    }};
    static I18nHooks hooks;
    FuzzInput in(data, size);
    const uint8_t choice = in.byte();
    const uint32_t locale = in.byte();
    const std::string text(in.bytes(in.left()));
    const uint32_t savedLocale = i18nCurrentLocale;
    i18nCurrentLocale = (choice >> 1) % i18nLocaleTable().count;
    hooks.resolveLinkText = (choice & 1) ? echoResolver : nullptr;
    i18nSetHooks(&hooks);

    fuzzRun([&] {
        ustring units;
        expandCurrencySigns(units, text.c_str(), locale);
        PString appended;
        appendWithCurrencyMarkup(appended, text.c_str(), locale);
        PString assigned;
        assignWithCurrencyMarkup(assigned, text.c_str(), locale);
        PString applied(text.c_str());
        applyCurrencyMarkup(applied, locale);
        localizedCurrencyText(text.c_str());
    });
    i18nSetHooks(nullptr);
    i18nCurrentLocale = savedLocale;
    return 0;
}
