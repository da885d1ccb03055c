#include "gui/phonecheck.h"

#include <gtest/gtest.h>

#include "gui/gendercode.h"
#include "gui/i18n/tests/i18ntestutil.h"
#include "gui/phonenumber.h"

namespace
{
struct PhoneCase
{
    const char* name;
    int32_t form;
    const char* countryCode;
    const char* number;
    const char* text;
    bool valid;
    bool optional;
    bool strict;
    bool numberPart;
};

class PhoneChecks : public testing::TestWithParam<PhoneCase>
{
};

TEST_P(PhoneChecks, EachCheckAcceptsItsShapes)
{
    const PhoneCase& c = GetParam();
    PhoneNumber phone;
    phone.set(c.form, c.countryCode, c.number, c.text);
    EXPECT_EQ(isValidPhoneNumber(phone), c.valid);
    EXPECT_EQ(isValidOptionalPhoneNumber(phone), c.optional);
    EXPECT_EQ(isValidPhoneNumberStrict(phone), c.strict);
    EXPECT_EQ(hasPhoneNumberPart(phone), c.numberPart);
}

const PhoneCase phoneCases[] = {
    {"TenDigitNumber", 1, "44", "2079460000", "", true, true, true, true},
    {"FiveDigitCountryCode", 1, "12345", "2079460", "", false, false, false, true},
    {"FourDigitCountryCodeFailsOnlyTheStrictCheck", 1, "1234", "20794", "", true, true, false, true},
    {"ThreeDigitNumber", 1, "44", "123", "", false, false, false, false},
    {"FourDigitNumberFailsOnlyTheStrictCheck", 1, "44", "1234", "", true, true, false, true},
    {"SixteenDigitsTogether", 1, "44", "20794600001234", "", false, false, false, true},
    {"FreeTextOfFiveDigits", 0, "", "", "(0) 12-345", true, true, true, false},
    {"FreeTextOfFourDigits", 0, "", "", "12-34", false, true, false, false},
    {"NothingEntered", 0, "", "", "", false, true, false, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, PhoneChecks, testing::ValuesIn(phoneCases),
                         [](const testing::TestParamInfo<PhoneCase>& info) { return info.param.name; });

TEST(PhoneChecksTest, DigitCountIgnoresEveryOtherCharacter)
{
    EXPECT_TRUE(isPhoneDigitCountValid("+44 (20) 7946"));
    EXPECT_TRUE(isPhoneDigitCountValid("123456789012345"));
    EXPECT_FALSE(isPhoneDigitCountValid("1234567890123456"));
    EXPECT_FALSE(isPhoneDigitCountValid("12 34"));
    EXPECT_FALSE(isPhoneDigitCountValid(nullptr));
}

TEST(GenderCodeTest, CodesIgnoreLetterCaseAndNameTheirText)
{
    EXPECT_TRUE(isGenderMale("m"));
    EXPECT_TRUE(isGenderFemale("F"));
    EXPECT_FALSE(isGenderMale("F"));
    EXPECT_TRUE(isKnownGender("f"));
    EXPECT_FALSE(isKnownGender("U"));
    EXPECT_FALSE(isKnownGender(""));
    EXPECT_FALSE(isKnownGender(nullptr));
    EXPECT_FALSE(isKnownGender("MF"));
    I18nTextsInstaller texts;
    PString out("kept");
    genderText(out, "U");
    EXPECT_STREQ(out.c_str(), "kept");
    genderText(out, "M");
    EXPECT_STREQ(out.c_str(), "TXTCLI_Male");
    genderText(out, "F");
    EXPECT_STREQ(out.c_str(), "TXTCLI_Female");
}
}
