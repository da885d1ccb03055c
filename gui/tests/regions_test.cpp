#include "gui/regions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/tests/currentlocale.h"

namespace
{

// Each country's region codes in the order of its English (or only) table.
struct RegionCodes
{
    const char* country;
    std::vector<std::string> codes;
};

const RegionCodes regionCodes[] = {
    {"AU", {"ACT", "NSW", "NT", "QLD", "SA", "TAS", "VIC", "WA"}},
    {"BE", {"VAN", "BRU", "VOV", "VBR", "WHT", "WLG", "VLI", "WLX", "WNA", "WBR", "VWV"}},
    {"BR", {"AC", "AL", "AP", "AM", "BA", "CE", "ES", "DF", "GO", "MA", "MT", "MS", "MG", "PA",
            "PB", "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"}},
    {"CA", {"AB", "BC", "MB", "NB", "NL", "NT", "NS", "NU", "ON", "PE", "QC", "SK", "YT"}},
    {"CZ", {"ST", "VY", "KR", "KA", "LI", "MO", "OL", "PA", "PL", "PR", "JC", "JM", "US", "ZL"}},
    {"DE", {"BW", "BY", "BE", "BB", "HB", "HH", "HE", "NI", "MV", "NW", "RP", "SL", "SN", "ST", "SH", "TH"}},
    {"GR", {"I", "H", "B", "M", "A", "D", "F", "K", "J", "L", "E", "G", "C"}},
    {"IE", {"CW", "CN", "CE", "CK", "DL", "DN", "GY", "KY", "KE", "KK", "LS", "LM", "LK",
            "LD", "LH", "MO", "MH", "MN", "OY", "RN", "SO", "TY", "WD", "WH", "WX", "WW"}},
    {"IN", {"AN", "AP", "AR", "AS", "BR", "CH", "CR", "DN", "DD", "DL", "GA", "GJ", "HR", "HP", "JK", "JH", "KA", "KL",
            "LD", "MP", "MH", "MN", "ML", "MZ", "NL", "OR", "PY", "PB", "RJ", "SK", "TN", "TG", "TR", "UT", "UP", "WB"}},
    {"IT", {"AG", "AL", "AN", "AO", "AR", "AP", "AT", "AV", "BA", "BT", "BL", "BN", "BG", "BI", "BO", "BZ", "BS", "BR",
            "CA", "CL", "CB", "CI", "CE", "CT", "CZ", "CH", "CO", "CS", "CR", "KR", "CN", "EN", "FM", "FE", "FI", "FG",
            "FC", "FR", "GE", "GO", "GR", "IM", "IS", "AQ", "SP", "LT", "LE", "LC", "LI", "LO", "LU", "MC", "MN", "MS",
            "MT", "VS", "ME", "MI", "MO", "MB", "NA", "NO", "NU", "OG", "OT", "OR", "PD", "PA", "PR", "PV", "PG", "PU",
            "PE", "PC", "PI", "PT", "PN", "PZ", "PO", "RG", "RA", "RC", "RE", "RI", "RN", "RM", "RO", "SA", "SS", "SV",
            "SI", "SO", "SR", "TA", "TE", "TR", "TP", "TN", "TV", "TS", "TO", "UD", "VA", "VE", "VB", "VC", "VR", "VV",
            "VI", "VT"}},
    {"PT", {"01", "20", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "30", "12", "13", "14", "15", "16",
            "17", "18"}},
    {"US", {"AL", "AK", "AZ", "AR", "AA", "AE", "AP", "CA", "CO", "CT", "DE", "DC", "FL", "GA", "HI", "ID", "IL", "IN",
            "IA", "KS", "KY", "LA", "ME", "MD", "MA", "MI", "MN", "MS", "MO", "MT", "NE", "NV", "NH", "NJ", "NM", "NY",
            "NC", "ND", "OH", "OK", "OR", "PA", "RI", "SC", "SD", "TN", "TX", "UT", "VT", "VA", "WA", "WV", "WI", "WY"}},
};

// The locales with a table of their own, by country.
struct LocalisedTable
{
    const char* country;
    uint32_t locale;
};
const LocalisedTable localisedTables[] = {{"BE", 3}, {"BE", 8}, {"BR", 7},  {"BR", 28}, {"CZ", 20},
                                          {"DE", 4}, {"GR", 24}, {"IT", 9}, {"PT", 7}};

std::vector<std::string> codesOf(std::span<const NameCodeRow> rows)
{
    std::vector<std::string> codes;
    for (const NameCodeRow& row : rows)
        codes.push_back(row.code);
    return codes;
}

} // namespace

TEST(RegionTables, EnglishTablesHoldTheCodesInOrder)
{
    for (const RegionCodes& country : regionCodes)
        EXPECT_EQ(codesOf(regionTable(country.country, 0)), country.codes) << country.country;
}

TEST(RegionTables, LocalisedTablesHoldTheSameCodesUnderOtherNames)
{
    for (const LocalisedTable& localised : localisedTables) {
        const auto english = regionTable(localised.country, 0);
        const auto own = regionTable(localised.country, localised.locale);
        EXPECT_NE(own.data(), english.data()) << localised.country << " " << localised.locale;
        std::vector<std::string> ownCodes = codesOf(own);
        std::vector<std::string> englishCodes = codesOf(english);
        std::sort(ownCodes.begin(), ownCodes.end());
        std::sort(englishCodes.begin(), englishCodes.end());
        EXPECT_EQ(ownCodes, englishCodes) << localised.country << " " << localised.locale;
    }
    // Locale 7 chooses Portuguese names only where a country has them.
    EXPECT_EQ(regionTable("DE", 7).data(), regionTable("DE", 0).data());
}

TEST(RegionTables, CountriesWithoutRegionsHaveNone)
{
    for (const char* country : {"FR", "GB", "us", "", static_cast<const char*>(nullptr)})
        EXPECT_TRUE(regionTable(country, 0).empty()) << (country ? country : "null");
    EXPECT_STREQ(regionNameByIndex(0, "FR"), "");
    EXPECT_STREQ(regionCodeByIndex(0, nullptr), "");
}

TEST(RegionTables, IndexLookupsFollowTheLocale)
{
    struct Case
    {
        uint32_t locale;
        const char* country;
        uint32_t index;
        const char* name;
        const char* code;
    };
    const Case cases[] = {
        {3, "BE", 0, "Brabant flamand", "VBR"},
        {0, "BE", 0, "Antwerp", "VAN"},
        {8, "BE", 0, "Antwerpen", "VAN"},
        {0, "US", 53, "Wyoming", "WY"},
        {0, "US", 54, "", ""},
        {0, "AU", 0, "Australian Capital Territory", "ACT"},
        {0, "AU", 7, "Western Australia", "WA"},
        {7, "PT", 0, "A\xE7ores", "20"},
        {0, "PT", 1, "Azores", "20"},
        {28, "BR", 24, "S\xE3o Paulo", "SP"},
        {0, "BR", 24, "Sao Paulo", "SP"},
    };
    for (const Case& c : cases) {
        CurrentLocale locale(c.locale);
        EXPECT_STREQ(regionNameByIndex(c.index, c.country), c.name) << c.country << " " << c.index;
        EXPECT_STREQ(regionCodeByIndex(c.index, c.country), c.code) << c.country << " " << c.index;
    }
}

TEST(RegionTables, NameByCodeComparesExactly)
{
    CurrentLocale english(0);
    EXPECT_STREQ(regionNameByCode("AA", "US"), "Armed Forces AA");
    EXPECT_STREQ(regionNameByCode("AE", "US"), "Armed Forces AE");
    EXPECT_STREQ(regionNameByCode("AP", "US"), "Armed Forces AP");
    EXPECT_STREQ(regionNameByCode("DC", "US"), "District Of Columbia");
    EXPECT_STREQ(regionNameByCode("30", "PT"), "Madeira");
    EXPECT_STREQ(regionNameByCode("wy", "US"), "");
    EXPECT_STREQ(regionNameByCode(nullptr, "US"), "");
    EXPECT_STREQ(regionNameByCode("WY", "CA"), "");
}

TEST(RegionTables, CodeByNameOrCodeIgnoresCase)
{
    struct Case
    {
        uint32_t locale;
        const char* text;
        const char* country;
        const char* code;
    };
    const Case cases[] = {
        {0, "new york", "US", "NY"},     {0, "ny", "US", "NY"},           {0, "Roma", "IT", ""},
        {9, "roma", "IT", "RM"},         {0, "ROME", "IT", "RM"},         {0, "rm", "IT", "RM"},
        {9, "Viterbo", "IT", "VT"},      {0, "Wyoming", "CA", ""},        {0, "", "US", ""},
        {3, "brabant wallon", "BE", "WBR"},
    };
    for (const Case& c : cases) {
        CurrentLocale locale(c.locale);
        EXPECT_STREQ(regionCodeByNameOrCode(c.text, c.country), c.code) << c.text;
    }
    EXPECT_STREQ(regionCodeByNameOrCode(nullptr, "US"), "");
}
