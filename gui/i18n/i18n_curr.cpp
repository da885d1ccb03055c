#include "gui/i18n/i18n_curr.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "gui/i18n/htmlescape.h"
#include "gui/i18n/i18n_enc.h"
#include "gui/i18n/i18n_str.h"
#include "plib/perror.h"

namespace
{
struct CurrencyRow
{
    const char* code;
    int32_t number;
    LazyCliMsgId codeText;
    LazyCliMsgId name;
    LazyCliMsgId sign;
    LazyCliMsgId sign2;
    int32_t index;
};

// Sorted by ISO code.
CurrencyRow currencyRows[] = {
    {"CAD", 40, {"TXTINT_CurrCode_CAD", {}}, {"TXTINT_CurrNameC_pl_CAD", {}}, {"TXTINT_CurrSign_CAD", {}},
     {"TXTINT_CurrSign2_CAD", {}}, 2},
    {"EUR", 20, {"TXTINT_CurrCode_EUR", {}}, {"TXTINT_CurrNameC_pl_EUR", {}}, {"TXTINT_CurrSign_EUR", {}},
     {"TXTINT_CurrSign2_EUR", {}}, 1},
    {"GBP", 30, {"TXTINT_CurrCode_GBP", {}}, {"TXTINT_CurrNameC_pl_GBP", {}}, {"TXTINT_CurrSign_GBP", {}},
     {"TXTINT_CurrSign2_GBP", {}}, 3},
    {"INR", 50, {"TXTINT_CurrCode_INR", {}}, {"TXTINT_CurrNameC_pl_INR", {}}, {"TXTCLI_CurrSign_INR", {}},
     {"TXTCLI_CurrSign2_INR", {}}, 4},
    {"USD", 10, {"TXTINT_CurrCode_USD", {}}, {"TXTINT_CurrNameC_pl_USD", {}}, {"TXTINT_CurrSign_USD", {}},
     {"TXTINT_CurrSign2_USD", {}}, 0},
};

// The loyalty-point units of display modes 8 to 14.
LazyCliMsgId pointUnits[] = {
    {"TXTCLI_N0_Poker_VPP", {}},
    {"TXTCLI_N0_Casino_FPP", {}},
    {"TXTCLI_N0_Sports_XP", {}},
    {"TXTCLI_N0_Poker_VPP_or_Casino_FPP", {}},
    {"TXTCLI_N0_Poker_VPP_or_Sports_XP", {}},
    {"TXTCLI_N0_Casino_FPP_or_Sports_XP", {}},
    {"TXTCLI_N0_Poker_VPPX_Sports_XP_or_Cas_ELL", {}},
};
constexpr unsigned firstPointMode = 8;

LazyCliMsgId moneySign{"TXTINT_Format_Money_Sign", {}};
LazyCliMsgId moneyCode{"TXTINT_Format_Money_Code", {}};
LazyCliMsgId moneySignWithCode{"TXTINT_Format_Money_Sign_With_Code", {}};
LazyCliMsgId tableSignPattern{"TXTINT_TN0", {}};

PString formatted(uint32_t locale, LazyCliMsgId& id, const char* a0 = nullptr)
{
    PString text;
    i18nFormat(text, locale, id.get(), a0);
    return text;
}

void fill(PCurrencyData& data, uint32_t locale)
{
    const std::string code = data.code.c_str();
    data = PCurrencyData();
    data.code.assign(code.c_str());
    const CurrencyRow* row = std::lower_bound(std::begin(currencyRows), std::end(currencyRows), code,
                                              [](const CurrencyRow& r, const std::string& c) { return r.code < c; });
    if (row == std::end(currencyRows) || code != row->code) {
        data.codeText.assign(code.c_str());
        data.name.assign(code.c_str());
    } else {
        CurrencyRow& found = currencyRows[row - std::begin(currencyRows)];
        data.number = found.number;
        data.codeText = formatted(locale, found.codeText);
        data.name = formatted(locale, found.name);
        data.sign = formatted(locale, found.sign);
        data.sign2 = formatted(locale, found.sign2);
        data.index = found.index;
    }
    data.tableSign = formatted(locale, tableSignPattern, data.sign.c_str());
    data.tableSign2 = formatted(locale, tableSignPattern, data.sign2.c_str());
}
} // namespace

PCurrencySet& i18nCurrentLocaleCurrencies()
{
    static PCurrencySet set;
    return set;
}

PCurrencySet& i18nLocaleIndependentCurrencies()
{
    static PCurrencySet set;
    return set;
}

PCurrencyData& i18nFindCurrency(PCurrencySet& set, const char* code, uint32_t locale)
{
    const std::string key = code && *code ? code : "EUR";
    auto [entry, inserted] = set.try_emplace(key);
    if (inserted) {
        entry->second.code.assign(key.c_str());
        fill(entry->second, locale);
    }
    return entry->second;
}

void i18nReloadCurrencies()
{
    for (auto& [code, data] : i18nCurrentLocaleCurrencies())
        fill(data, i18nCurrentLocale);
}

namespace
{
void dress(PString& out, uint32_t locale, LazyCliMsgId& pattern, const PString& text, const char* number)
{
    i18nFormat(out, locale, pattern.get(), text.c_str(), number);
}
} // namespace

void i18nDecorateAmount(const PCurrencyData& c, PString& out, uint32_t locale, unsigned mode, const char* number)
{
    if (mode >= firstPointMode && mode < firstPointMode + std::size(pointUnits)) {
        i18nFormat(out, locale, pointUnits[mode - firstPointMode].get(), number);
        return;
    }
    const bool hasSign = c.sign.length() != 0;
    PString signedNumber; // the inner text of the modes that add the code after the sign
    switch (mode) {
    case 1:
        if (hasSign)
            dress(out, locale, moneySign, c.sign, number);
        else
            dress(out, locale, moneyCode, c.codeText, number);
        return;
    case 2:
        if (c.sign2.length() != 0)
            dress(out, locale, moneySign, c.sign2, number);
        else
            dress(out, locale, moneyCode, c.codeText, number);
        return;
    case 3: dress(out, locale, moneyCode, c.codeText, number); return;
    case 4:
        if (!hasSign) {
            dress(out, locale, moneySignWithCode, c.codeText, number);
            return;
        }
        dress(signedNumber, locale, moneySign, c.sign, number);
        dress(out, locale, moneySignWithCode, c.codeText, signedNumber.c_str());
        return;
    case 5: dress(out, locale, moneySign, c.tableSign, number); return;
    case 6: dress(out, locale, moneySign, c.tableSign2, number); return;
    case 7:
        dress(signedNumber, locale, moneySign, c.tableSign, number);
        dress(out, locale, moneySignWithCode, c.codeText, signedNumber.c_str());
        return;
    default: i18nAppendString(out, number); return;
    }
}

namespace
{
// Assertions name the currency unit of the system's sources.
constexpr const char* assertSource = "gui/i18n_curr";

PCurrencyData* checked(PCurrencyData* data, int line)
{
    if (!data)
        throw PAssert("", assertSource, line);
    return data;
}

PCurrencyData* currentLocaleRecord(const char* code, int line)
{
    return checked(&i18nFindCurrency(i18nCurrentLocaleCurrencies(), code, i18nCurrentLocale), line);
}
} // namespace

PCurrency::PCurrency(const char* code) : data(currentLocaleRecord(code, 538)) {}

PCurrency::PCurrency(const PString& code) : data(currentLocaleRecord(code.c_str(), 575)) {}

PCurrency::PCurrency(const char* code, bool localeIndependent)
    : data(localeIndependent ? checked(&i18nFindCurrency(i18nLocaleIndependentCurrencies(), code, 0), 525)
                             : currentLocaleRecord(code, 525))
{
}

PCurrency::PCurrency(const PCurrency& other) : data(checked(other.data, 519)) {}

PCurrency& PCurrency::operator=(const PCurrency& other)
{
    data = checked(other.data, 531);
    return *this;
}

int32_t PCurrency::getIndexUnlessUsd() const
{
    return equalsCode("USD") ? -1 : data->index;
}

int32_t PCurrency::getIndexUnlessEur() const
{
    return equalsCode("EUR") ? -1 : data->index;
}

bool PCurrency::equalsCode(const char* code) const
{
    return strcmp(data->code.c_str(), code ? code : "") == 0;
}

namespace
{
// The template variables of a currency ("CURR." and the name in a template).
const struct
{
    const char* name;
    PString PCurrencyData::*text;
} templateVariables[] = {
    {"CODE", &PCurrencyData::codeText},
    {"NAME", &PCurrencyData::name},
    {"SIGN", &PCurrencyData::sign},
    {"TSIGN", &PCurrencyData::tableSign},
};
} // namespace

bool PCurrency::getTemplateVariable(PString& out, const char* name) const
{
    for (const auto& variable : templateVariables)
        if (PString::compareIgnoreCase(name, variable.name) == 0) {
            htmlEscapeMultiline(out, (data->*variable.text).c_str());
            return true;
        }
    return false;
}

void PCurrency::decorate(PString& out, unsigned mode, const char* number) const
{
    i18nDecorateAmount(*data, out, i18nCurrentLocale, mode, number);
}
