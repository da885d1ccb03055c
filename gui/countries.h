#ifndef gui_countries_h_included
#define gui_countries_h_included

#include <cstddef>
#include <cstdint>
#include <span>

// A row of a country or region table: the name in the table's language (client text form) and the
// code.
struct NameCodeRow
{
    const char* name;
    const char* code;
};

constexpr size_t countryCount = 252;
using CountryTable = std::span<const NameCodeRow, countryCount>;

// The country tables, each in the order of its names; all hold the same 252 codes. The second
// English table renames five rows (and so moves them).
extern const NameCodeRow countriesEnglish[countryCount];
extern const NameCodeRow countriesEnglishAlt[countryCount];
extern const NameCodeRow countriesFrench[countryCount];
extern const NameCodeRow countriesSpanish[countryCount];
extern const NameCodeRow countriesItalian[countryCount];

// The table of a locale: French (3), Spanish (5), Italian (9), English for any other; the second
// set has the second English table in place of the first.
CountryTable countryTableForLocale(uint32_t locale);
CountryTable countryTableAltForLocale(uint32_t locale);

// Lookups in the tables of the current locale. No text is null: "" when there is none.
const char* countryNameByIndex(uint32_t index);
const char* countryCodeByIndex(uint32_t index);
// The first row whose code equals code exactly.
const char* countryNameByCode(const char* code);
const char* countryNameByCodeAlt(const char* code);
// The code of an English name or of a code, either in any letter case, or of a common alias
// ("USA", "U.K.", "England", ...).
const char* countryCodeByName(const char* name);
// False for the codes no longer issued (AN, TP, YU in any letter case).
bool isCurrentCountryCode(const char* code);

// Memberships, exact codes.
bool isMigrationCheckCountry(const char* code);
bool isFrenchTerritory(const char* code);
bool isDiffAddressCountry(const char* code);
// The address forms check their texts only for these countries.
bool isAddressCheckCountry(const char* code);

#endif
