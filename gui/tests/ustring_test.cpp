#include "gui/ustring.h"

#include <gtest/gtest.h>

#include <string>

#include "gui/i18n/tests/i18ntestutil.h"
#include "gui/tests/appmoduletestutil.h"
#include "plib/perror.h"

namespace
{
struct NameCase
{
    const char* name;
    const char* text;
    size_t words;
    bool valid;
};

class NameCharacters : public testing::TestWithParam<NameCase>
{
};

TEST_P(NameCharacters, CountsWordsOfTheLengthThatAreNoTitles)
{
    EXPECT_EQ(validateNameCharacters(GetParam().text, GetParam().words), GetParam().valid);
}

const NameCase nameCases[] = {
    {"OneLetter", "J", 1, true},
    {"TitleAlone", "Mr", 1, false},
    {"TitleWithFullStop", "mr.", 1, false},
    {"TitleInBlanks", "  mr  ", 1, false},
    {"RomanTitle", "V", 1, false},
    {"DigitsVanish", "123", 1, false},
    {"HyphenIsDropped", "Voz-Marie", 1, true},
    {"Empty", "", 1, false},
    {"TwoShortWords", "Jo Li", 2, true},
    {"InitialIsTooShort", "J. Dovuv", 2, false},
    {"TitleDoesNotCount", "Dr John Dovuv", 2, true},
    {"OnlyTitles", "II III", 2, false},
    {"SeparatorsInARow", "Jo,,;Li", 2, true},
    {"NonLatinLetters", "\x10\xC3\x89lo\xC3\xAFse Na", 2, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, NameCharacters, testing::ValuesIn(nameCases),
                         [](const testing::TestParamInfo<NameCase>& info) { return info.param.name; });

TEST(FormChecksTest, SingleFullAndFirstAndLastNames)
{
    EXPECT_FALSE(validateSingleName("  mr  "));
    EXPECT_TRUE(validateSingleName("Voz-Marie"));
    EXPECT_TRUE(validateFirstAndLastName("J", "Li"));
    EXPECT_FALSE(validateFirstAndLastName("J", "Dr"));
    PString full("II III");
    EXPECT_FALSE(validateFullName(full, false));
    EXPECT_TRUE(validateFullName(full, true));
    full = "  Li Na ";
    EXPECT_TRUE(validateFullName(full, false));
    EXPECT_STREQ(full.c_str(), "Li Na");
    full = " L ";
    EXPECT_FALSE(validateFullName(full, true));
}

TEST(FormChecksTest, PersonNamesTrimAndReportTheirMessage)
{
    I18nTextsInstaller texts;
    PString first("  Anna "), last;
    CliMsgId error;
    EXPECT_FALSE(validatePersonNames(error, first, last, true));
    EXPECT_EQ(error, CliMsgId("TXTCLI_Total_length_of_XFirst_nameX_a_ELL"));
    EXPECT_STREQ(first.c_str(), "Anna");
    last = "Mr";
    EXPECT_TRUE(validatePersonNames(error, first, last, true));
    EXPECT_FALSE(validatePersonNames(error, first, last, false));
    EXPECT_EQ(error, CliMsgId("TXTCLI_First_and_last_names_must_not__ELL"));
    PString out("old");
    EXPECT_FALSE(checkPersonNames(out, first, last));
    EXPECT_STREQ(out.c_str(), "TXTCLI_First_and_last_names_must_not__ELL");
    last = " Li ";
    out = "kept";
    EXPECT_TRUE(checkPersonNames(out, first, last));
    EXPECT_STREQ(out.c_str(), "kept");
    EXPECT_STREQ(last.c_str(), "Li");
}

TEST(FormChecksTest, MinimumLengthCountsNonBlankCharactersAndCityOfBirthSaysWhichMessage)
{
    I18nTextsInstaller texts;
    PString text;
    EXPECT_TRUE(validateMinLength(text, 0));
    text = "\t a b \r\n";
    EXPECT_TRUE(validateMinLength(text, 2));
    EXPECT_STREQ(text.c_str(), "a b");
    EXPECT_FALSE(validateMinLength(text, 3));
    PString out, city(" P ");
    EXPECT_FALSE(validateCityOfBirth(out, city, true));
    EXPECT_STREQ(out.c_str(), "TXTCLI_Please_provide_city_of_birthX");
    EXPECT_FALSE(validateCityOfBirth(out, city, false));
    EXPECT_STREQ(out.c_str(), "TXTCLI_City_must_be_at_least_2_charac_ELL");
    city = "\x10\xC3\x89u";
    EXPECT_TRUE(validateCityOfBirth(out, city, false));
}

struct AddressCase
{
    const char* name;
    const char* line;
    const char* country;
    const char* error; // empty: accepted
};

class AddressLine : public testing::TestWithParam<AddressCase>
{
};

TEST_P(AddressLine, AcceptsOrNamesTheFailure)
{
    const AddressCase& c = GetParam();
    PString line(c.line);
    CliMsgId error;
    EXPECT_EQ(validateAddressLine(error, line, c.country), *c.error == 0);
    if (*c.error) {
        EXPECT_EQ(error, CliMsgId(c.error));
    }
}

const AddressCase addressCases[] = {
    {"GeneralDeliveryWithoutDigits", "General Delivery", "US", ""},
    {"PosteRestanteInCanada", " poste  restante ", "ca", ""},
    {"GeneralAloneIsNoDeliveryLine", "General Store", "US", "TXTCLI_The_street_address_entered_app_ELL"},
    {"StreetWithoutNumber", "Main Street", "US", "TXTCLI_The_street_address_entered_app_ELL"},
    {"SeparatorOnlyAtTheEnd", "12Main.", "US", "TXTCLI_The_street_address_entered_app_ELL"},
    {"NumberedStreet", "12 Main St", "US", ""},
    {"HyphenatedStreet", "12-B", "US", ""},
    {"ThreeCharacters", "12 B", "DE", "TXTCLI_Street_address_must_be_at_leas_ELL"},
    {"FourCharacters", "12 Bx", "DE", ""},
    {"ShortNorthAmericanLine", "1 A", "US", "TXTCLI_Street_address_must_be_at_leas_ELL"},
    {"NoCountry", "Hauptstr", nullptr, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, AddressLine, testing::ValuesIn(addressCases),
                         [](const testing::TestParamInfo<AddressCase>& info) { return info.param.name; });

TEST(FormChecksTest, CheckAddressLineFormatsItsMessage)
{
    I18nTextsInstaller texts;
    PString out, line(" Main Street ");
    EXPECT_FALSE(checkAddressLine(out, line, "US"));
    EXPECT_STREQ(out.c_str(), "TXTCLI_The_street_address_entered_app_ELL");
    EXPECT_STREQ(line.c_str(), "Main Street");
}

struct PostalCase
{
    const char* name;
    const char* code;
    const char* country;
    bool normalise;
    bool valid;
    const char* written;
};

class PostalCode : public testing::TestWithParam<PostalCase>
{
};

TEST_P(PostalCode, MatchesTheCountrysPatternsAndWritesTheCodeBack)
{
    const PostalCase& c = GetParam();
    PString code(c.code);
    EXPECT_EQ(validatePostalCode(code, c.country, true, c.normalise), c.valid);
    EXPECT_STREQ(code.c_str(), c.written);
}

const PostalCase postalCases[] = {
    {"CorsicanCodeUpperCased", "2a123", "FR", false, true, "2A123"},
    {"ZipPlusFour", "12345-6789", "US", false, true, "12345-6789"},
    {"PortugueseSevenDigits", "1234567", "PT", false, true, "1234567"},
    {"PortugueseWithHyphen", "1234-567", "PT", false, true, "1234-567"},
    {"PortugueseLeadingZero", "0234567", "PT", false, false, "0234567"},
    {"BritishNormalisedGetsItsSpace", "sw1a1aa", "GB", true, true, "SW1A 1AA"},
    {"CanadianNormalisedGetsItsSpace", "k1a0b1", "CA", true, true, "K1A 0B1"},
    {"BritishWithItsSpaceUnnormalisedFails", "SW1A 1AA", "GB", false, false, "SW1A 1AA"},
    {"StrayPunctuationGoesWhenNormalised", " 750.01 ", "FR", true, true, "75001"},
    {"HyphenIsKeptWhereAPatternHasOne", "1234 - 567", "PT", true, true, "1234-567"},
    {"TooShort", "7", "FR", false, false, "7"},
    {"OutsideTheTableAnyForm", "ab", "NL", false, true, "ab"},
    {"OutsideTheTableTooShort", "a", "NL", false, false, "a"},
    {"WrongLength", "7500", "FR", false, false, "7500"},
};

INSTANTIATE_TEST_SUITE_P(Cases, PostalCode, testing::ValuesIn(postalCases),
                         [](const testing::TestParamInfo<PostalCase>& info) { return info.param.name; });

TEST_F(AppModuleTest, PostalCodeOfACountryWithoutCodesPassesUnlessAlwaysChecked)
{
    PString code("x");
    EXPECT_TRUE(validatePostalCode(code, "IE", false, false));
    EXPECT_FALSE(validatePostalCode(code, "IE", true, false));
    code = "7500";
    EXPECT_FALSE(validatePostalCode(code, "FR", false, false));
}

TEST(FormChecksTest, PostalCodeListOfCountriesNeedsTheModule)
{
    PString code("75001");
    EXPECT_THROW(validatePostalCode(code, "FR", false, false), PAssert);
    EXPECT_TRUE(validatePostalCode(code, "FR", true, false));
}

TEST(FormChecksTest, FullNameSplitsAtItsLastSpace)
{
    struct
    {
        const char* text;
        const char* first;
        const char* last;
    } const cases[] = {
        {"Anna Maria Dovuv", "Anna Maria", "Dovuv"},
        {"Cher", "Cher", ""},
        {" Cher", "Cher", ""},
        {"Anna ", "Anna", ""},
        // Each part in the client encoding of its own characters.
        {"\x10\xC3\x89lo\xC3\xAFse Na\xC3\xAFm", "\xC9lo\xEFse", "Na\xEFm"},
    };
    for (const auto& c : cases) {
        PString first("old"), last("old");
        splitFullName(c.text, first, last);
        EXPECT_STREQ(first.c_str(), c.first) << c.text;
        EXPECT_STREQ(last.c_str(), c.last) << c.text;
    }
}

TEST(FormChecksTest, NonEmptyTextDecodesAPositiveFirstCharacter)
{
    EXPECT_TRUE(isNonEmptyText("a"));
    EXPECT_TRUE(isNonEmptyText("\x10\xC3\x89"));
    EXPECT_FALSE(isNonEmptyText(""));
    EXPECT_FALSE(isNonEmptyText(nullptr));
    EXPECT_FALSE(isNonEmptyText("\x10"));
}
}
