#include "gui/countries.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "gui/i18n/i18n_str.h"

namespace
{

// Sorted code lists; searched with exact comparison.
const char* const migrationCheckCountries[] = {"BE", "DK", "EE", "ES", "FR", "IT"};
const char* const frenchTerritories[] = {"BL", "FR", "GF", "GP", "MF", "MQ", "RE", "TF"};
const char* const diffAddressCountries[] = {"AR", "BR", "CL", "NO", "TR"};
const char* const addressCheckCountries[] = {
    "AD", "AL", "AM", "AR", "AS", "AT", "AU", "AX", "AZ", "BA", "BB", "BD", "BE", "BG", "BN", "BR", "BY", "CA", "CH",
    "CL", "CN", "CO", "CR", "CV", "CY", "CZ", "DE", "DK", "DZ", "EC", "EE", "EG", "ES", "FI", "FK", "FM", "FR", "GB",
    "GE", "GG", "GN", "GR", "GS", "GU", "HR", "HU", "ID", "IL", "IM", "IN", "IO", "IQ", "IR", "IS", "IT", "JE", "JP",
    "KH", "KR", "KZ", "LI", "LK", "LT", "LU", "LV", "MA", "MC", "MD", "ME", "MH", "MP", "MT", "MU", "MX", "MY", "NI",
    "NL", "NO", "NZ", "PA", "PE", "PH", "PK", "PL", "PN", "PR", "PT", "PW", "RO", "RS", "RU", "SA", "SE", "SG", "SH",
    "SK", "SL", "SM", "SO", "TC", "TH", "TL", "TN", "TR", "TW", "UA", "US", "VA", "VG", "VI", "VN"};

// The names that countryCodeByName takes besides the English names and the codes.
const NameCodeRow countryAliases[] = {
    {"US", "US"},    {"U S", "US"},    {"USA", "US"},      {"USA.", "US"},           {"U S A", "US"},
    {"U.S.A", "US"}, {"U.S.A.", "US"}, {"U. S. A.", "US"}, {"U.S", "US"},            {"U.S.", "US"},
    {"U. S.", "US"}, {"United States", "US"}, {"UK", "GB"}, {"U.K", "GB"},           {"U.K.", "GB"},
    {"England", "GB"}, {"Scotland", "GB"}, {"The Netherlands", "NL"}};

const char* const withdrawnCountryCodes[] = {"AN", "TP", "YU"};

template <size_t N>
bool isListed(const char* const (&list)[N], const char* code)
{
    if (!code)
        return false;
    return std::binary_search(std::begin(list), std::end(list), code,
                              [](const char* a, const char* b) { return strcmp(a, b) < 0; });
}

const char* nameByCode(CountryTable table, const char* code)
{
    if (!code || !*code)
        return "";
    for (const NameCodeRow& row : table)
        if (strcmp(row.code, code) == 0)
            return row.name;
    return "";
}

} // namespace

CountryTable countryTableForLocale(uint32_t locale)
{
    switch (locale) {
    case 3:
        return CountryTable(countriesFrench);
    case 5:
        return CountryTable(countriesSpanish);
    case 9:
        return CountryTable(countriesItalian);
    default:
        return CountryTable(countriesEnglish);
    }
}

CountryTable countryTableAltForLocale(uint32_t locale)
{
    const CountryTable table = countryTableForLocale(locale);
    return table.data() == countriesEnglish ? CountryTable(countriesEnglishAlt) : table;
}

const char* countryNameByIndex(uint32_t index)
{
    return index < countryCount ? countryTableForLocale(i18nCurrentLocale)[index].name : "";
}

const char* countryCodeByIndex(uint32_t index)
{
    return index < countryCount ? countryTableForLocale(i18nCurrentLocale)[index].code : "";
}

const char* countryNameByCode(const char* code)
{
    return nameByCode(countryTableForLocale(i18nCurrentLocale), code);
}

const char* countryNameByCodeAlt(const char* code)
{
    return nameByCode(countryTableAltForLocale(i18nCurrentLocale), code);
}

const char* countryCodeByName(const char* name)
{
    if (!name || !*name)
        return "";
    for (const NameCodeRow& row : countriesEnglish)
        if (strcasecmp(name, row.name) == 0 || strcasecmp(name, row.code) == 0)
            return row.code;
    for (const NameCodeRow& alias : countryAliases)
        if (strcasecmp(name, alias.name) == 0)
            return alias.code;
    return "";
}

bool isCurrentCountryCode(const char* code)
{
    if (!code)
        return true;
    return std::none_of(std::begin(withdrawnCountryCodes), std::end(withdrawnCountryCodes),
                        [code](const char* withdrawn) { return strcasecmp(code, withdrawn) == 0; });
}

bool isMigrationCheckCountry(const char* code)
{
    return isListed(migrationCheckCountries, code);
}

bool isFrenchTerritory(const char* code)
{
    return isListed(frenchTerritories, code);
}

bool isDiffAddressCountry(const char* code)
{
    return isListed(diffAddressCountries, code);
}

bool isAddressCheckCountry(const char* code)
{
    return isListed(addressCheckCountries, code);
}
