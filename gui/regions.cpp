#include "gui/regions.h"

#include <cstring>
#include <strings.h>

#include "gui/i18n/i18n_str.h"
#include "gui/regions_names.h"

namespace
{

using Rows = std::span<const NameCodeRow>;

// A country's regions: the English (or only) table and up to two localised ones.
struct RegionChoice
{
    const char* country;
    Rows english;
    struct Variant
    {
        uint32_t locales[2];
        Rows rows;
    } variants[2];
};

constexpr uint32_t none = UINT32_MAX;

const RegionChoice regionChoices[] = {
    {"AU", regionsAUEnglish, {}},
    {"BE", regionsBEEnglish, {{{3, none}, regionsBEFrench}, {{8, none}, regionsBEDutch}}},
    {"BR", regionsBRPlain, {{{7, 28}, regionsBRPortuguese}}},
    {"CA", regionsCAEnglish, {}},
    {"CZ", regionsCZEnglish, {{{20, none}, regionsCZCzech}}},
    {"DE", regionsDEEnglish, {{{4, none}, regionsDEGerman}}},
    {"GR", regionsGREnglish, {{{24, none}, regionsGRGreek}}},
    {"IE", regionsIEEnglish, {}},
    {"IN", regionsINEnglish, {}},
    {"IT", regionsITEnglish, {{{9, none}, regionsITItalian}}},
    {"PT", regionsPTEnglish, {{{7, none}, regionsPTPortuguese}}},
    {"US", regionsUSEnglish, {}},
};

Rows currentRegions(const char* countryCode)
{
    return regionTable(countryCode, i18nCurrentLocale);
}

} // namespace

std::span<const NameCodeRow> regionTable(const char* countryCode, uint32_t locale)
{
    if (!countryCode)
        return {};
    for (const RegionChoice& choice : regionChoices) {
        if (strcmp(choice.country, countryCode) != 0)
            continue;
        for (const RegionChoice::Variant& variant : choice.variants)
            if (!variant.rows.empty() && (variant.locales[0] == locale || variant.locales[1] == locale))
                return variant.rows;
        return choice.english;
    }
    return {};
}

const char* regionNameByIndex(uint32_t index, const char* countryCode)
{
    const Rows rows = currentRegions(countryCode);
    return index < rows.size() ? rows[index].name : "";
}

const char* regionCodeByIndex(uint32_t index, const char* countryCode)
{
    const Rows rows = currentRegions(countryCode);
    return index < rows.size() ? rows[index].code : "";
}

const char* regionNameByCode(const char* code, const char* countryCode)
{
    if (!code)
        return "";
    for (const NameCodeRow& row : currentRegions(countryCode))
        if (strcmp(row.code, code) == 0)
            return row.name;
    return "";
}

const char* regionCodeByNameOrCode(const char* text, const char* countryCode)
{
    if (!text)
        return "";
    for (const NameCodeRow& row : currentRegions(countryCode))
        if (strcasecmp(row.name, text) == 0 || strcasecmp(row.code, text) == 0)
            return row.code;
    return "";
}
