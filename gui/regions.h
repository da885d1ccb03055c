#ifndef gui_regions_h_included
#define gui_regions_h_included

#include <cstdint>
#include <span>

#include "gui/countries.h"

// The regions of the countries that have them (AU, BE, BR, CA, CZ, DE, GR, IE, IN, IT, PT, US),
// rows in the order of their names; a localised table holds the rows of the English (or only) one.
// The table of that country for the locale; empty for a country without regions.
std::span<const NameCodeRow> regionTable(const char* countryCode, uint32_t locale);

// Lookups in the tables of the current locale. No text is null: "" when there is none.
const char* regionNameByIndex(uint32_t index, const char* countryCode);
const char* regionCodeByIndex(uint32_t index, const char* countryCode);
// The name of the region whose code equals code exactly.
const char* regionNameByCode(const char* code, const char* countryCode);
// The code of the first region whose name or code equals text in any letter case.
const char* regionCodeByNameOrCode(const char* text, const char* countryCode);

#endif
