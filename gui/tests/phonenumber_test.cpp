#include "gui/phonenumber.h"

#include <gtest/gtest.h>

#include <string>

#include "gui/tests/wiretestutil.h"
#include "plib/perror.h"

namespace
{
PhoneNumber phone(int32_t form, const char* code, const char* number, const char* text)
{
    PhoneNumber p;
    p.set(form, code, number, text);
    return p;
}

struct FormatCase
{
    const char* name;
    PhoneNumber phone;
    const char* formatted;
    const char* digits;
    const char* numberDigits;
};

class PhoneNumberFormat : public testing::TestWithParam<FormatCase>
{
};

TEST_P(PhoneNumberFormat, FormatsTheNumberItsDigitsAndItsNumberDigits)
{
    const FormatCase& c = GetParam();
    PString out("old");
    EXPECT_STREQ(c.phone.format(out), c.formatted);
    EXPECT_STREQ(c.phone.formatDigits().c_str(), c.digits);
    EXPECT_STREQ(c.phone.formatNumberDigits().c_str(), c.numberDigits);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PhoneNumberFormat,
    testing::Values(FormatCase{"StructuredWithExtension", phone(1, "44", "2079460000", "12"), "442079460000 12",
                               "442079460000", "2079460000"},
                    FormatCase{"StructuredWithoutNumber", phone(1, "44", "", ""), "44", "44", ""},
                    FormatCase{"FreeTextWithNumber", phone(0, "32", "475123456", ""), "32475123456", "32475123456",
                               "32475123456"},
                    FormatCase{"FreeTextOnly", phone(0, "", "", "+44 (20) 7946-0000 ext 123456"),
                               "+44 (20) 7946-0000 ext 123456", "44207946000012", "44207946000012"},
                    FormatCase{"FreeTextOfAReceivedFormTwo", phone(2, "", "", "555 1234"), "555 1234", "5551234",
                               "5551234"},
                    FormatCase{"ReceivedFormTwoWithNumberKeepsOnlyTheText", phone(2, "1", "5551234", "x"), "x", "",
                               ""},
                    FormatCase{"Empty", PhoneNumber(), "", "", ""}),
    [](const testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

TEST(PhoneNumberTest, EqualNumbersAreThoseWhoseFormattedTextsAreEqual)
{
    EXPECT_TRUE(phone(1, "44", "2079460000", "") == phone(0, "", "", "442079460000"));
    EXPECT_FALSE(phone(1, "44", "2079460000", "") == phone(1, "44", "2079460001", ""));
    EXPECT_FALSE(phone(1, "44", "2079460000", "1") == phone(1, "44", "2079460000", ""));
}

TEST(PhoneNumberTest, FreeTextEmptiesCodeAndNumberAndAreaNumberAppends)
{
    PhoneNumber p = phone(1, "44", "2079460000", "1");
    PString out("Tel: ");
    EXPECT_STREQ(p.formatAreaNumber(out), "Tel: (44) 2079460000");
    p.setFreeText("555 1234");
    EXPECT_EQ(p.form, 0);
    EXPECT_TRUE(p.countryCode.isEmpty());
    EXPECT_TRUE(p.number.isEmpty());
    EXPECT_STREQ(p.text.c_str(), "555 1234");
    out.clear();
    EXPECT_STREQ(p.formatAreaNumber(out), "");
}

struct ParseCase
{
    const char* name;
    Wire body;
    int32_t form;
    const char* countryCode;
    const char* number;
    const char* text;
};

class PhoneNumberParse : public testing::TestWithParam<ParseCase>
{
};

TEST_P(PhoneNumberParse, StoresWhatItsFormSays)
{
    const ParseCase& c = GetParam();
    PhoneNumber p = phone(1, "9", "99999", "old");
    const CommMsgBody body = bodyOf(c.body);
    CommMsgParser parser(body);
    p.parse(parser);
    EXPECT_EQ(p.form, c.form);
    EXPECT_STREQ(p.countryCode.c_str(), c.countryCode);
    EXPECT_STREQ(p.number.c_str(), c.number);
    EXPECT_STREQ(p.text.c_str(), c.text);
    EXPECT_TRUE(parser.parseEnded());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PhoneNumberParse,
    testing::Values(
        ParseCase{"StructuredOfThreeTexts", Wire().byte(1).str("44").str("2079460000").str("12"), 1, "44",
                  "2079460000", "12"},
        ParseCase{"StructuredOfFourTexts", Wire().byte(1).str("44").str("2079460000").str("12").str("free"), 1, "44",
                  "2079460000", "12"},
        ParseCase{"FreeTextTakesTheFourthText", Wire().byte(0).str("44").str("1").str("2").str("555 1234"), 0, "", "",
                  "555 1234"},
        ParseCase{"FreeTextTakesTheThirdWhenThereIsNoFourth", Wire().byte(0).str("44").str("1").str("555 1234"), 0,
                  "", "", "555 1234"},
        ParseCase{"FormTwoIsFreeTextThatKeepsItsForm", Wire().byte(2).str("").str("").str("555 1234"), 2, "", "",
                  "555 1234"},
        ParseCase{"FormThreeIsFreeTextThatKeepsItsForm", Wire().byte(3).str("").str("").str("a").str("b"), 3, "", "",
                  "b"},
        ParseCase{"AnUnknownFormChangesNothing", Wire().byte(4).str("1").str("2").str("3"), 1, "9", "99999", "old"},
        ParseCase{"AnEmptyBodyChangesNothing", Wire(), 1, "9", "99999", "old"}),
    [](const testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

TEST(PhoneNumberTest, ABodyThatEndsEarlyIsAParseError)
{
    const CommMsgBody body = bodyOf(Wire().byte(1).str("44"));
    CommMsgParser parser(body);
    PhoneNumber p;
    EXPECT_THROW(p.parse(parser), PParserError);
}
}
