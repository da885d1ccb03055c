#ifndef gui_i18n_i18n_curr_h_included
#define gui_i18n_i18n_curr_h_included

#include <cstdint>
#include <map>
#include <string>

#include "plib/pstring.h"

// One currency's record: its ISO code and the texts of one locale. Never copied once in its set,
// so handles stay valid for the life of the process. Main thread only.
struct PCurrencyData
{
    PString code;       // the ISO code, the key of its set
    int32_t number = 0; // 10 USD, 20 EUR, 30 GBP, 40 CAD, 50 INR; 0 for a code not in the table
    PString codeText;
    PString name;
    PString sign;
    PString sign2;
    PString tableSign;
    PString tableSign2;
    int32_t index = -1; // list index; -1 for a code not in the table
};

// Records by ISO code: the current-locale set (refilled at every locale switch) and the
// locale-independent set (filled in locale 0 once).
using PCurrencySet = std::map<std::string, PCurrencyData>;
PCurrencySet& i18nCurrentLocaleCurrencies();
PCurrencySet& i18nLocaleIndependentCurrencies();

// The record of the code in the set (an empty or null code is "EUR"), inserted and filled for
// the locale when missing.
PCurrencyData& i18nFindCurrency(PCurrencySet& set, const char* code, uint32_t locale);

// Appends the number text dressed as money by the display mode (0 and above 14: unchanged;
// 1 to 7: the record's signs and code; 8 to 14: loyalty-point units).
void i18nDecorateAmount(const PCurrencyData& currency, PString& out, uint32_t locale, unsigned mode,
                        const char* number);

// Refills the current-locale records with the texts of the current locale. Called by the locale
// switch once the new locale and its client texts are in place.
void i18nReloadCurrencies();

// A currency: a handle on its record, copied as a pointer. An empty or null code means "EUR".
// Amount operations format in the current locale unless a locale is passed.
class PCurrency
{
public:
    explicit PCurrency(const char* code);
    explicit PCurrency(const PString& code);
    PCurrency(const char* code, bool localeIndependent);
    PCurrency(const PCurrency& other);
    PCurrency& operator=(const PCurrency& other);

    const char* getCode() const { return data->code.c_str(); }
    const char* getCodeText() const { return data->codeText.c_str(); }
    const char* getName() const { return data->name.c_str(); }
    const char* getSign() const { return data->sign.c_str(); }
    const char* getTableSign() const { return data->tableSign.c_str(); }
    int32_t getNumber() const { return data->number; }
    // -1 for dollars (euros), else the list index.
    int32_t getIndexUnlessUsd() const;
    int32_t getIndexUnlessEur() const;

    // Same record.
    bool operator==(const PCurrency& other) const { return data == other.data; }
    // By currency number: two codes the table does not know never differ.
    bool isSameNumber(const PCurrency& other) const { return data->number == other.data->number; }
    bool operator!=(const PCurrency& other) const { return !isSameNumber(other); }
    bool operator<(const PCurrency& other) const { return data->number < other.data->number; }
    bool operator>(const PCurrency& other) const { return data->number > other.data->number; }
    bool equalsCode(const char* code) const;

    // "CODE", "NAME", "SIGN" and "TSIGN" (any letter case): the text HTML-escaped and appended,
    // true; any other name appends nothing.
    bool getTemplateVariable(PString& out, const char* name) const;

    // The number text dressed by the mode in the current locale, appended.
    void decorate(PString& out, unsigned mode, const char* number) const;

    // The amount forms (i18n_amount.h has their free twins on a record).
    void formatAmount(PString& out, int64_t cents, unsigned mode, bool forceCents, bool grouping) const;
    void formatAmountWithCents(PString& out, int64_t amount, unsigned mode, bool isCents, bool grouping) const;
    void formatAmountForLocale(PString& out, uint32_t locale, int64_t amount, unsigned mode, bool isCents,
                               bool grouping) const;
    void formatAmountOptSign(PString& out, int64_t amount, bool noSign, bool isCents, bool grouping) const;
    void formatAmountAutoShort(PString& out, int64_t amount, bool compact, bool isCents, bool grouping) const;
    void formatAmountOrShort(PString& out, int64_t amount, bool isShort, bool isCents, bool grouping) const;
    void formatShortAmount(PString& out, uint32_t locale, int64_t amount, unsigned mode, bool isCents, bool mid,
                           bool high) const;
    void formatCompact(PString& out, int64_t amount, bool isShort, bool isCents, bool showZero) const;
    void formatCoins(PString& out, int64_t cents, int64_t coins, bool plain) const;

private:
    PCurrencyData* data;
};

#endif
