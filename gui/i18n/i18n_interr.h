#ifndef gui_i18n_i18n_interr_h_included
#define gui_i18n_i18n_interr_h_included

#include <cstdint>

struct LocaleTable;
class PString;

// Internal-error texts: the error numbers for support in the user's locale, optionally preceded
// by the same text in locale 0 and a line feed (withBaseLocale, for a locale other than 0), so that
// support staff can read it. Each appends, writes one log line, and exists in a reporting form
// that formats with the base-locale copy and then tells the caller's reporter. Main thread only.

// Receives the numbers of a reported internal error.
class I18nErrorReporter
{
public:
    virtual ~I18nErrorReporter() = default;
    virtual void reportError(uint32_t locale, int32_t code, int32_t subCode) = 0;
    virtual void reportErrorNamespace(uint32_t locale, int32_t code, int32_t subCode, uint32_t nameSpace) = 0;
};

void formatInternalError(PString& out, const LocaleTable& locales, uint32_t locale, int32_t code, int32_t subCode,
                         bool withBaseLocale);
void formatInternalError(PString& out, const LocaleTable& locales, uint32_t locale, int32_t code, int32_t subCode,
                         I18nErrorReporter& reporter);

// The code is taken as a signed 16-bit number; namespace 0 gives formatInternalError.
void formatInternalErrorNamespace(PString& out, const LocaleTable& locales, uint32_t locale, int32_t code,
                                  int32_t subCode, uint32_t nameSpace, bool withBaseLocale);
void formatInternalErrorNamespace(PString& out, const LocaleTable& locales, uint32_t locale, int32_t code,
                                  int32_t subCode, uint32_t nameSpace, I18nErrorReporter& reporter);

// With a detail text (null: empty).
void formatInternalErrorEx(PString& out, const LocaleTable& locales, uint32_t locale, int32_t code, int32_t subCode,
                           const char* detail, bool withBaseLocale);
void formatInternalErrorEx(PString& out, const LocaleTable& locales, uint32_t locale, int32_t code, int32_t subCode,
                           const char* detail, I18nErrorReporter& reporter);

// The code is taken as a signed 16-bit number; namespace 0 gives formatInternalErrorEx.
void formatInternalErrorExNamespace(PString& out, const LocaleTable& locales, uint32_t locale, int32_t code,
                                    int32_t subCode, uint32_t nameSpace, const char* detail, bool withBaseLocale);
void formatInternalErrorExNamespace(PString& out, const LocaleTable& locales, uint32_t locale, int32_t code,
                                    int32_t subCode, uint32_t nameSpace, const char* detail,
                                    I18nErrorReporter& reporter);

#endif
