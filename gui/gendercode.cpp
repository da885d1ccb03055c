#include "gui/gendercode.h"

#include <cstring>

#include "gui/i18n/i18n_str.h"
#include "plib/pstring.h"

namespace
{
bool isCode(const char* code, const char* expected)
{
    return code && PString::compareIgnoreCase(code, expected) == 0;
}
}

bool isGenderMale(const char* code)
{
    return isCode(code, "M");
}

bool isGenderFemale(const char* code)
{
    return isCode(code, "F");
}

bool isKnownGender(const char* code)
{
    return isGenderMale(code) || isGenderFemale(code);
}

void genderText(PString& out, const char* code)
{
    const char* key = !code ? nullptr : strcmp(code, "M") == 0 ? "TXTCLI_Male" : strcmp(code, "F") == 0 ? "TXTCLI_Female" : nullptr;
    if (!key)
        return;
    out.clear();
    i18nFormat(out, i18nCurrentLocale, CliMsgId(key));
}
