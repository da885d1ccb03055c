#include "gui/i18n/i18n_interr.h"

#include <initializer_list>

#include "plib/climsgid.h"
#include "plib/plog.h"
#include "plib/ppmsg.h"
#include "plib/pstring.h"

namespace
{
const char* const plainKey = "TXTINT_INTERNAL_ERR";
const char* const namespaceKey = "TXTINT_Internal_Error_XN0_N1_N2XX__Pl_ELL";
const char* const detailKey = "TXTINT_Internal_Error_XN0_N1XX_Please_ELL";
const char* const namespaceDetailKey = "TXTINT_Internal_Error_XN0_N1_N2XX_Ple_ELL";

PString decimal(int64_t n)
{
    PString text;
    text.appendInt64(n);
    return text;
}

// The message in the locale; with the base-locale copy, the locale-0 text and a line feed go in
// front of all of out.
void appendMessage(PString& out, const LocaleTable& locales, uint32_t locale, const char* key,
                   std::initializer_list<const char*> args, bool withBaseLocale)
{
    const CliMsgId id(key);
    const int argc = static_cast<int>(args.size());
    _PMsg(out, locales, locale, id, argc, args.begin());
    if (locale == 0 || !withBaseLocale)
        return;
    PString base;
    _PMsg(base, locales, 0, id, argc, args.begin());
    base.appendChar('\n');
    base.append(out);
    out = std::move(base);
}

int32_t code16(int32_t code)
{
    return static_cast<int16_t>(code);
}

void reportNamespaced(I18nErrorReporter& reporter, uint32_t locale, int32_t code, int32_t subCode, uint32_t nameSpace)
{
    if (nameSpace == 0)
        reporter.reportError(locale, code, subCode);
    else
        reporter.reportErrorNamespace(locale, code, subCode, nameSpace);
}
}

void formatInternalError(PString& out, const LocaleTable& locales, uint32_t locale, int32_t code, int32_t subCode,
                         bool withBaseLocale)
{
    appendMessage(out, locales, locale, plainKey, {decimal(code).c_str(), decimal(subCode).c_str()}, withBaseLocale);
    PLog("formatInternalError ... Internal Error (%d/%d)", code, subCode);
}

void formatInternalError(PString& out, const LocaleTable& locales, uint32_t locale, int32_t code, int32_t subCode,
                         I18nErrorReporter& reporter)
{
    formatInternalError(out, locales, locale, code, subCode, true);
    reporter.reportError(locale, code, subCode);
}

void formatInternalErrorNamespace(PString& out, const LocaleTable& locales, uint32_t locale, int32_t code,
                                  int32_t subCode, uint32_t nameSpace, bool withBaseLocale)
{
    code = code16(code);
    if (nameSpace == 0) {
        formatInternalError(out, locales, locale, code, subCode, withBaseLocale);
        return;
    }
    appendMessage(out, locales, locale, namespaceKey,
                  {decimal(code).c_str(), decimal(subCode).c_str(), decimal(nameSpace).c_str()}, withBaseLocale);
    PLog("formatInternalErrorNamespace ... Internal Error (%d/%d/%d)", code, subCode, static_cast<int32_t>(nameSpace));
}

void formatInternalErrorNamespace(PString& out, const LocaleTable& locales, uint32_t locale, int32_t code,
                                  int32_t subCode, uint32_t nameSpace, I18nErrorReporter& reporter)
{
    formatInternalErrorNamespace(out, locales, locale, code, subCode, nameSpace, true);
    reportNamespaced(reporter, locale, code16(code), subCode, nameSpace);
}

void formatInternalErrorEx(PString& out, const LocaleTable& locales, uint32_t locale, int32_t code, int32_t subCode,
                           const char* detail, bool withBaseLocale)
{
    detail = detail ? detail : "";
    appendMessage(out, locales, locale, detailKey, {decimal(code).c_str(), decimal(subCode).c_str(), detail},
                  withBaseLocale);
    PLog("formatInternalErrorEx ... Internal Error (%d/%d) '%s'", code, subCode, detail);
}

void formatInternalErrorEx(PString& out, const LocaleTable& locales, uint32_t locale, int32_t code, int32_t subCode,
                           const char* detail, I18nErrorReporter& reporter)
{
    formatInternalErrorEx(out, locales, locale, code, subCode, detail, true);
    reporter.reportError(locale, code, subCode);
}

void formatInternalErrorExNamespace(PString& out, const LocaleTable& locales, uint32_t locale, int32_t code,
                                    int32_t subCode, uint32_t nameSpace, const char* detail, bool withBaseLocale)
{
    code = code16(code);
    if (nameSpace == 0) {
        formatInternalErrorEx(out, locales, locale, code, subCode, detail, withBaseLocale);
        return;
    }
    detail = detail ? detail : "";
    appendMessage(out, locales, locale, namespaceDetailKey,
                  {decimal(code).c_str(), decimal(subCode).c_str(), decimal(nameSpace).c_str(), detail},
                  withBaseLocale);
    PLog("formatInternalErrorExNamespace ... Internal Error (%d/%d/%d) '%s'", code, subCode,
         static_cast<int32_t>(nameSpace), detail);
}

void formatInternalErrorExNamespace(PString& out, const LocaleTable& locales, uint32_t locale, int32_t code,
                                    int32_t subCode, uint32_t nameSpace, const char* detail,
                                    I18nErrorReporter& reporter)
{
    formatInternalErrorExNamespace(out, locales, locale, code, subCode, nameSpace, detail, true);
    reportNamespaced(reporter, locale, code16(code), subCode, nameSpace);
}
