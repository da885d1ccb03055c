#include "gui/i18n/i18n_amountbycode.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "gui/i18n/i18n_amount.h"
#include "gui/i18n/i18n_enc.h"
#include "gui/i18n/i18n_str.h"
#include "plib/ppmsg.h"
#include "plib/pstring.h"

namespace
{
enum TextKind
{
    signText,
    codeText,
    nameText,
};

// The currencies with messages of their own, texts by TextKind.
struct CodeRow
{
    const char* code;
    LazyCliMsgId texts[3];
};

CodeRow codeRows[] = {
    {"CAD", {{"TXTINT_CurrSign_CAD", {}}, {"TXTINT_CurrCode_CAD", {}}, {"TXTINT_CurrNameC_pl_CAD", {}}}},
    {"EUR", {{"TXTINT_CurrSign_EUR", {}}, {"TXTINT_CurrCode_EUR", {}}, {"TXTINT_CurrNameC_pl_EUR", {}}}},
    {"GBP", {{"TXTINT_CurrSign_GBP", {}}, {"TXTINT_CurrCode_GBP", {}}, {"TXTINT_CurrNameC_pl_GBP", {}}}},
    {"INR", {{"TXTINT_CurrSign_INR", {}}, {"TXTINT_CurrCode_INR", {}}, {"TXTINT_CurrNameC_pl_INR", {}}}},
    {"USD", {{"TXTINT_CurrSign_USD", {}}, {"TXTINT_CurrCode_USD", {}}, {"TXTINT_CurrNameC_pl_USD", {}}}},
};

// Wrappers of wrap kinds 1 and 2: for a sign, and for a code text or name.
LazyCliMsgId signWraps[] = {{"TXTINT_TN0", {}}, {"TXTINT_WN0", {}}};
LazyCliMsgId codeWraps[] = {{"TXTINT_Format_Money_T_Code", {}}, {"TXTINT_Format_Money_W_Code", {}}};

// Money patterns by number; any other number is pattern 0.
LazyCliMsgId moneyPatterns[] = {
    {"TXTINT_Format_Money_Sign", {}},
    {"TXTINT_Format_Money_Code", {}},
    {"TXTINT_Format_Money_Sign_With_Code", {}},
    {"TXTINT_Format_Money_Name", {}},
};
constexpr int signPattern = 0;
constexpr int codePattern = 1;
constexpr int signWithCodePattern = 2;
constexpr int namePattern = 3;

void appendText(PString& out, const LocaleTable& locales, uint32_t locale, const char* code, int wrapKind,
                TextKind kind)
{
    const char* iso = code && *code ? code : "USD";
    PString text;
    CodeRow* row = std::find_if(std::begin(codeRows), std::end(codeRows),
                                [iso](const CodeRow& r) { return strcmp(r.code, iso) == 0; });
    if (row != std::end(codeRows))
        PMsg(text, locales, locale, row->texts[kind].get());
    else
        text.assign(iso);
    if (wrapKind != 1 && wrapKind != 2) {
        i18nAppendString(out, text.c_str());
        return;
    }
    LazyCliMsgId* wraps = kind == signText ? signWraps : codeWraps;
    PMsg1(out, locales, locale, wraps[wrapKind - 1].get(), text.c_str());
}
} // namespace

void i18nCurrencySignByCode(PString& out, const LocaleTable& locales, uint32_t locale, const char* code, int wrapKind)
{
    appendText(out, locales, locale, code, wrapKind, signText);
}

void i18nCurrencyCodeByCode(PString& out, const LocaleTable& locales, uint32_t locale, const char* code, int wrapKind)
{
    appendText(out, locales, locale, code, wrapKind, codeText);
}

void i18nCurrencyNameByCode(PString& out, const LocaleTable& locales, uint32_t locale, const char* code, int wrapKind)
{
    appendText(out, locales, locale, code, wrapKind, nameText);
}

void i18nCurrencyTextByKind(PString& out, const LocaleTable& locales, uint32_t locale, const char* code, int wrapKind,
                            int kind)
{
    switch (kind) {
    case 1: appendText(out, locales, locale, code, wrapKind, codeText); return;
    case 2:
        appendText(out, locales, locale, code, wrapKind, codeText);
        appendText(out, locales, locale, code, wrapKind, signText);
        return;
    case 3: appendText(out, locales, locale, code, wrapKind, nameText); return;
    default: appendText(out, locales, locale, code, wrapKind, signText); return;
    }
}

void i18nFormatMoneyPattern(PString& out, const LocaleTable& locales, uint32_t locale, const char* currencyText,
                            int pattern, const char* number)
{
    const int used = pattern >= 0 && pattern < static_cast<int>(std::size(moneyPatterns)) ? pattern : signPattern;
    PMsg2(out, locales, locale, moneyPatterns[used].get(), currencyText, number);
}

void i18nFormatAmountPattern(PString& out, const LocaleTable& locales, uint32_t locale, int64_t cents,
                             const char* currencyText, int pattern, bool forceCents, bool grouping)
{
    PString number;
    i18nFormatCentsImpl(number, locales, locale, cents, grouping, forceCents);
    i18nFormatMoneyPattern(out, locales, locale, currencyText, pattern, number.c_str());
}

void i18nFormatAmountWithSign(PString& out, const LocaleTable& locales, uint32_t locale, int64_t cents,
                              const char* sign, bool forceCents, bool grouping)
{
    i18nFormatAmountPattern(out, locales, locale, cents, sign, signPattern, forceCents, grouping);
}

void i18nFormatAmountByCode(PString& out, const LocaleTable& locales, uint32_t locale, int64_t cents,
                            const char* code, int wrapKind, int pattern, bool forceCents, bool grouping)
{
    PString number;
    i18nFormatCentsImpl(number, locales, locale, cents, grouping, forceCents);
    PString text;
    switch (pattern) {
    case codePattern:
    case namePattern:
        appendText(text, locales, locale, code, wrapKind, pattern == codePattern ? codeText : nameText);
        i18nFormatMoneyPattern(out, locales, locale, text.c_str(), pattern, number.c_str());
        return;
    case signWithCodePattern: {
        appendText(text, locales, locale, code, wrapKind, signText);
        PString signedNumber;
        i18nFormatMoneyPattern(signedNumber, locales, locale, text.c_str(), signPattern, number.c_str());
        PString codeTextOnly;
        appendText(codeTextOnly, locales, locale, code, wrapKind, codeText);
        i18nFormatMoneyPattern(out, locales, locale, codeTextOnly.c_str(), signWithCodePattern,
                               signedNumber.c_str());
        return;
    }
    default:
        appendText(text, locales, locale, code, wrapKind, signText);
        i18nFormatMoneyPattern(out, locales, locale, text.c_str(), signPattern, number.c_str());
        return;
    }
}
