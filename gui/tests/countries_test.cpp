#include "gui/countries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "gui/tests/currentlocale.h"

namespace
{

// The codes of every country table, in the English order.
const char* const englishOrder[] = {
    "AF", "AX", "AL", "DZ", "AS", "AD", "AO", "AI", "AQ", "AG", "AR", "AM", "AW", "AU", "AT", "AZ", "BS", "BH",
    "BD", "BB", "BY", "BE", "BZ", "BJ", "BM", "BT", "BO", "BQ", "BA", "BW", "BV", "BR", "IO", "BN", "BG", "BF",
    "BI", "KH", "CM", "CA", "CV", "KY", "CF", "TD", "CL", "CN", "CX", "CC", "CO", "KM", "CG", "CD", "CK", "CR",
    "CI", "HR", "CU", "CW", "CY", "CZ", "DK", "DJ", "DM", "DO", "TP", "EC", "EG", "SV", "GQ", "ER", "EE", "ET",
    "FK", "FO", "FJ", "FI", "FR", "GF", "PF", "TF", "GA", "GM", "GE", "DE", "GH", "GI", "GR", "GL", "GD", "GP",
    "GU", "GT", "GG", "GN", "GW", "GY", "HT", "HM", "HN", "HK", "HU", "IS", "IN", "ID", "IR", "IQ", "IE", "IM",
    "IL", "IT", "JM", "JP", "JE", "JO", "KZ", "KE", "KI", "KW", "KG", "LA", "LV", "LB", "LS", "LR", "LY", "LI",
    "LT", "LU", "MO", "MK", "MG", "MW", "MY", "MV", "ML", "MT", "MH", "MQ", "MR", "MU", "YT", "MX", "FM", "MD",
    "MC", "MN", "ME", "MS", "MA", "MZ", "MM", "NA", "NR", "NP", "NL", "AN", "NC", "NZ", "NI", "NE", "NG", "NU",
    "NF", "MP", "KP", "NO", "OM", "PK", "PW", "PS", "PA", "PG", "PY", "PE", "PH", "PN", "PL", "PT", "PR", "QA",
    "RE", "RO", "RU", "RW", "BL", "SH", "KN", "LC", "MF", "PM", "VC", "WS", "SM", "ST", "SA", "SN", "RS", "SC",
    "SL", "SG", "SX", "SK", "SI", "SB", "SO", "ZA", "GS", "KR", "SS", "ES", "LK", "SD", "SR", "SJ", "SZ", "SE",
    "CH", "SY", "TW", "TJ", "TZ", "TH", "TL", "TG", "TK", "TO", "TT", "TN", "TR", "TM", "TC", "TV", "UM", "UG",
    "UA", "AE", "GB", "US", "UY", "UZ", "VU", "VA", "VE", "VN", "VG", "VI", "WF", "EH", "YE", "YU", "ZM", "ZW"};

// The address forms' check list.
const char* const addressCheckList[] = {
    "AD", "AL", "AM", "AR", "AS", "AT", "AU", "AX", "AZ", "BA", "BB", "BD", "BE", "BG", "BN", "BR", "BY", "CA",
    "CH", "CL", "CN", "CO", "CR", "CV", "CY", "CZ", "DE", "DK", "DZ", "EC", "EE", "EG", "ES", "FI", "FK", "FM",
    "FR", "GB", "GE", "GG", "GN", "GR", "GS", "GU", "HR", "HU", "ID", "IL", "IM", "IN", "IO", "IQ", "IR", "IS",
    "IT", "JE", "JP", "KH", "KR", "KZ", "LI", "LK", "LT", "LU", "LV", "MA", "MC", "MD", "ME", "MH", "MP", "MT",
    "MU", "MX", "MY", "NI", "NL", "NO", "NZ", "PA", "PE", "PH", "PK", "PL", "PN", "PR", "PT", "PW", "RO", "RS",
    "RU", "SA", "SE", "SG", "SH", "SK", "SL", "SM", "SO", "TC", "TH", "TL", "TN", "TR", "TW", "UA", "US", "VA",
    "VG", "VI", "VN"};

// The names by which the second English table differs.
const NameCodeRow altNames[] = {{"F.Y.R.O.M", "MK"},
                                {"South Georgia / South Sandwich Islands", "GS"},
                                {"US Minor Outlying Islands", "UM"},
                                {"Virgin Islands, British", "VG"},
                                {"Virgin Islands, U.S.", "VI"}};

std::vector<std::string> codesOf(CountryTable table)
{
    std::vector<std::string> codes;
    for (const NameCodeRow& row : table)
        codes.push_back(row.code);
    return codes;
}

// A name's place in a list of names: Latin-1 accents dropped, letter case ignored, only letters
// and digits counted.
std::string collationKey(const char* name)
{
    static const char folded[] = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYPsaaaaaaaceeeeiiiidnooooo/ouuuuypy";
    std::string key;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        char c = *p >= 0xC0 ? folded[*p - 0xC0] : static_cast<char>(*p);
        if (std::isalnum(static_cast<unsigned char>(c)))
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (*p == 0xE6 || *p == 0xC6)
            key += 'e';
    }
    return key;
}

} // namespace

TEST(CountryTables, EveryTableHoldsTheSame252Codes)
{
    const std::vector<std::string> expected(std::begin(englishOrder), std::end(englishOrder));
    ASSERT_EQ(expected.size(), countryCount);
    EXPECT_EQ(codesOf(CountryTable(countriesEnglish)), expected);
    std::vector<std::string> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    for (CountryTable table : {CountryTable(countriesEnglishAlt), CountryTable(countriesFrench),
                               CountryTable(countriesSpanish), CountryTable(countriesItalian)}) {
        std::vector<std::string> codes = codesOf(table);
        std::sort(codes.begin(), codes.end());
        EXPECT_EQ(codes, sorted);
    }
}

TEST(CountryTables, LocalisedTablesAreInTheOrderOfTheirNames)
{
    for (CountryTable table :
         {CountryTable(countriesFrench), CountryTable(countriesSpanish), CountryTable(countriesItalian)}) {
        for (size_t i = 1; i < table.size(); ++i)
            EXPECT_LT(collationKey(table[i - 1].name), collationKey(table[i].name)) << table[i].name;
    }
}

TEST(CountryTables, EnglishNamesTheClientQuotes)
{
    const NameCodeRow quoted[] = {{"Afghanistan", "AF"},    {"Aland Islands", "AX"},  {"Zambia", "ZM"},
                                  {"Zimbabwe", "ZW"},       {"Isle Of Man", "IM"},    {"Macedonia", "MK"},
                                  {"United Kingdom", "GB"}, {"United States", "US"}};
    CurrentLocale english(0);
    for (const NameCodeRow& row : quoted)
        EXPECT_STREQ(countryNameByCode(row.code), row.name);
    EXPECT_STREQ(countryNameByIndex(0), "Afghanistan");
    EXPECT_STREQ(countryNameByIndex(251), "Zimbabwe");
}

TEST(CountryTables, SecondEnglishTableDiffersInFiveNamesOnly)
{
    CurrentLocale english(0);
    for (const NameCodeRow& row : altNames)
        EXPECT_STREQ(countryNameByCodeAlt(row.code), row.name);
    for (const NameCodeRow& row : countriesEnglish) {
        const bool renamed = std::any_of(std::begin(altNames), std::end(altNames),
                                         [&](const NameCodeRow& alt) { return std::string(alt.code) == row.code; });
        if (!renamed) {
            EXPECT_STREQ(countryNameByCodeAlt(row.code), row.name);
        }
    }
    // Renamed rows move to their new names' places.
    EXPECT_STREQ(countriesEnglishAlt[80].code, "MK");
    EXPECT_STREQ(countriesEnglishAlt[79].name, "French Southern Territories");
}

TEST(CountryTables, LocaleChoosesTheTable)
{
    struct Case
    {
        uint32_t locale;
        const char* nameOfDE;
        const char* altNameOfMK;
    };
    const Case cases[] = {{0, "Germany", "F.Y.R.O.M"},         {3, "Allemagne", "Mac\xE9" "doine"},
                          {4, "Germany", "F.Y.R.O.M"},         {5, "Alemania", "Macedonia"},
                          {9, "Germania", "Macedonia"},        {28, "Germany", "F.Y.R.O.M"}};
    for (const Case& c : cases) {
        CurrentLocale locale(c.locale);
        EXPECT_STREQ(countryNameByCode("DE"), c.nameOfDE) << c.locale;
        EXPECT_STREQ(countryNameByCodeAlt("MK"), c.altNameOfMK) << c.locale;
    }
    CurrentLocale french(3);
    EXPECT_STREQ(countryNameByIndex(0), "Afghanistan");
    EXPECT_STREQ(countryCodeByIndex(1), "ZA"); // Afrique du Sud
}

TEST(CountryTables, IndexAndCodeLookupsAnswerEmptyOutsideTheTable)
{
    CurrentLocale english(0);
    EXPECT_STREQ(countryCodeByIndex(251), "ZW");
    EXPECT_STREQ(countryNameByIndex(252), "");
    EXPECT_STREQ(countryCodeByIndex(252), "");
    EXPECT_STREQ(countryCodeByIndex(UINT32_MAX), "");
    EXPECT_STREQ(countryNameByCode(nullptr), "");
    EXPECT_STREQ(countryNameByCode(""), "");
    EXPECT_STREQ(countryNameByCode("de"), "");
    EXPECT_STREQ(countryNameByCode("XX"), "");
    EXPECT_STREQ(countryNameByCodeAlt(nullptr), "");
}

TEST(CountryTables, CodeByNameTakesNamesCodesAndAliases)
{
    const std::pair<const char*, const char*> cases[] = {
        {"usa.", "US"},      {"germany", "DE"},  {"Deutschland", ""},  {"de", "DE"},
        {"U S", "US"},       {"u. s. a.", "US"}, {"U.S.A", "US"},      {"U. S.", "US"},
        {"uk", "GB"},        {"U.K.", "GB"},     {"england", "GB"},    {"SCOTLAND", "GB"},
        {"the netherlands", "NL"}, {"Netherlands", "NL"}, {"isle of man", "IM"}, {"F.Y.R.O.M", ""},
        {"", ""},            {"United States ", ""}};
    for (const auto& [name, code] : cases)
        EXPECT_STREQ(countryCodeByName(name), code) << name;
    EXPECT_STREQ(countryCodeByName(nullptr), "");
}

TEST(CountryTables, WithdrawnCodesAreNotCurrent)
{
    for (const char* code : {"AN", "an", "Tp", "YU", "yu"})
        EXPECT_FALSE(isCurrentCountryCode(code)) << code;
    for (const char* code : {"US", "TL", "RS", ""})
        EXPECT_TRUE(isCurrentCountryCode(code)) << code;
}

TEST(CountryTables, MembershipListsMatchExactCodes)
{
    const std::set<std::string> addressCheck(std::begin(addressCheckList), std::end(addressCheckList));
    ASSERT_EQ(addressCheck.size(), 111u);
    for (const char* code : englishOrder)
        EXPECT_EQ(isAddressCheckCountry(code), addressCheck.count(code) == 1) << code;

    struct List
    {
        bool (*test)(const char*);
        std::set<std::string> members;
    };
    const List lists[] = {{isMigrationCheckCountry, {"BE", "DK", "EE", "ES", "FR", "IT"}},
                          {isFrenchTerritory, {"BL", "FR", "GF", "GP", "MF", "MQ", "RE", "TF"}},
                          {isDiffAddressCountry, {"AR", "BR", "CL", "NO", "TR"}}};
    for (const List& list : lists)
        for (const char* code : englishOrder)
            EXPECT_EQ(list.test(code), list.members.count(code) == 1) << code;

    for (const List& list : lists) {
        EXPECT_FALSE(list.test(nullptr));
        EXPECT_FALSE(list.test("fr"));
    }
    EXPECT_FALSE(isAddressCheckCountry("us"));
    EXPECT_FALSE(isAddressCheckCountry(nullptr));
}
