#ifndef gui_i18n_i18n_currency_h_included
#define gui_i18n_i18n_currency_h_included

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

// Refills the current-locale records with the texts of the locale. Called by the locale switch
// once the new client texts are in place.
void i18nReloadCurrencies(uint32_t locale);

// A currency: a handle on its record. An empty or null code means "EUR".
class PCurrency
{
public:
    explicit PCurrency(const char* code);
    PCurrency(const char* code, bool localeIndependent);

    const char* getCode() const { return data->code.c_str(); }
    const char* getCodeText() const { return data->codeText.c_str(); }
    const char* getName() const { return data->name.c_str(); }
    const char* getSign() const { return data->sign.c_str(); }
    const char* getTableSign() const { return data->tableSign.c_str(); }
    int32_t getNumber() const { return data->number; }
    bool operator==(const PCurrency& other) const { return data == other.data; }
    bool isSameNumber(const PCurrency& other) const { return data->number == other.data->number; }

    // The number text dressed by the mode in the current locale, appended.
    void decorate(PString& out, unsigned mode, const char* number) const;
    // In the current locale: with compact, an amount above 999,999,999 in the short form without
    // currency; otherwise the amount without currency (compact) or with its sign, cents shown
    // only when not zero. An amount in units unless isCents.
    void formatAmountAutoShort(PString& out, int64_t amount, bool compact, bool isCents, bool grouping) const;

private:
    PCurrencyData* data;
};

#endif
