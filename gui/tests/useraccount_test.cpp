#include "gui/useraccount.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/fairplaycomponent.h"
#include "gui/tests/appmoduletestutil.h"
#include "gui/tests/wiretestutil.h"
#include "gui/useraccountsettings.h"
#include "plib/perror.h"

namespace
{
// A complete real-money record of a man born 4 March 1985, living in France.
UserAccount completeAccount()
{
    UserAccount a;
    a.userId = "anna";
    a.firstName = "Anna";
    a.lastName = "Dovuv";
    a.dateOfBirth = CommSrvDate{1985, 3, 4};
    a.gender = "M";
    a.street = "12 rue de Rivoli";
    a.city = "Paris";
    a.country = "FR";
    a.postalCode = "75001";
    a.email = "anna@kestrune.local";
    a.nationalRegNumber = "85030412311";
    a.details.placeOfBirth = "Lyon";
    a.homePhone.set(1, "33", "140000000", "");
    a.mobilePhone.set(1, "33", "612345678", "");
    return a;
}

void setPicture(PBlock& picture, const char* bytes, size_t size)
{
    memcpy(picture.alloc(size), bytes, size);
}

// Records the values handed to the fair-play component.
class RecordingComponent : public FairPlayComponent
{
public:
    explicit RecordingComponent(std::vector<uint32_t>& values_) : values(values_) {}
    void notify(uint32_t value) override { values.push_back(value); }

private:
    std::vector<uint32_t>& values;
};

class UserAccountTest : public AppModuleTest
{
protected:
    void TearDown() override
    {
        UserAccountSettings::reset();
        AppModuleTest::TearDown();
    }

    // The bytes composeUserInfo appends for the edited record against the current one.
    std::string compose(const UserAccount& edited, const UserAccount& current, uint32_t mask, int32_t* count = nullptr)
    {
        CommMsgBody out;
        const int32_t n = composeUserInfo(out, edited, current, mask);
        if (count)
            *count = n;
        return bodyBytes(out);
    }

    std::string snapshotOf(const UserAccount& edited) { return compose(edited, edited, 0); }
};

// Every text of the snapshot differs, so that a field out of its place shows.
TEST_F(UserAccountTest, SnapshotHoldsEveryFieldInItsOrderAndAMaskOfZeroSendsOnlyIt)
{
    UserAccount a = completeAccount();
    a.state = "IDF";
    a.details.documentNumber = "DOC1";
    a.details.profession = "Chemist";
    module->setPinLogIn(true);
    module->setUserFlags(0x1000000001ull);
    const Wire snapshot = Wire()
                              .str("Anna").str("Dovuv").str("M").str("12 rue de Rivoli").str("Paris").str("IDF")
                              .str("FR").str("75001").date(1985, 3, 4).str("Lyon").str("").str("").str("")
                              .str("33612345678").str("anna@kestrune.local").str("85030412311").i32(0).str("DOC1")
                              .date(1985, 3, 4).str("").i32(0).i32(AppModule::logInFlagPin).i64(0x1000000001ull)
                              .str("Chemist");
    int32_t count = 0;
    EXPECT_EQ(compose(a, completeAccount(), 0, &count), Wire().item(0x10000, snapshot).bytes);
    EXPECT_EQ(count, 1);
}

struct ItemCase
{
    const char* name;
    uint32_t mask;
    std::function<void(UserAccount& edited, UserAccount& current)> change;
    Wire items; // before the snapshot
};

class ComposeUserInfoItem : public UserAccountTest, public testing::WithParamInterface<ItemCase>
{
};

TEST_P(ComposeUserInfoItem, AppendsTheItemsThatTheMaskSelectsAndThatChangedThenTheSnapshot)
{
    const ItemCase& c = GetParam();
    UserAccount current = completeAccount();
    UserAccount edited = current;
    c.change(edited, current);
    int32_t count = 0;
    const std::string bytes = compose(edited, current, c.mask, &count);
    EXPECT_EQ(bytes, c.items.bytes + snapshotOf(edited));
    size_t items = 0;
    for (size_t at = 0; at < c.items.bytes.size(); ++items)
        at += 4 + 5 + ((uint8_t(c.items.bytes[at + 5]) << 24) | (uint8_t(c.items.bytes[at + 6]) << 16) |
                       (uint8_t(c.items.bytes[at + 7]) << 8) | uint8_t(c.items.bytes[at + 8]));
    EXPECT_EQ(count, static_cast<int32_t>(items) + 1);
}

const Wire noItems;

const ItemCase itemCases[] = {
    ItemCase{"AddressWhenTheCityChanged", 0x1, [](UserAccount& e, UserAccount&) { e.city = "Lille"; },
                 Wire().item(0x1, Wire().str("12 rue de Rivoli").str("").str("Lille").str("").str("FR").str("75001"))},
        ItemCase{"AddressUnchangedIsNotSent", 0x1, [](UserAccount&, UserAccount&) {}, noItems},
        ItemCase{"AddressChangedButNotInTheMask", 0x2, [](UserAccount& e, UserAccount&) { e.city = "Lille"; },
                 noItems},
        ItemCase{"Email", 0x2, [](UserAccount& e, UserAccount&) { e.email = "new@kestrune.local"; },
                 Wire().item(0x2, Wire().str("new@kestrune.local"))},
        ItemCase{"NewPasswordWithoutComparison", 0x4, [](UserAccount& e, UserAccount& c) {
                     e.newPassword = "s3cret";
                     c.newPassword = "s3cret";
                 },
                 Wire().item(0x4, Wire().str("s3cret"))},
        ItemCase{"EmptyNewPasswordSendsNothing", 0x4, [](UserAccount&, UserAccount&) {}, noItems},
        ItemCase{"ChallengeAnswersAlwaysWithTheNationalNumber", 0x800000,
                 [](UserAccount& e, UserAccount& c) {
                     e.details.challengeAnswer1 = "blue";
                     c.details.challengeAnswer1 = "blue";
                 },
                 Wire().item(0x800000, Wire().str("blue").str("").str("85030412311"))},
        ItemCase{"NewPicture", 0x8, [](UserAccount& e, UserAccount&) { setPicture(e.picture, "\x01\x02\x03", 3); },
                 Wire().item(0x8, Wire().byte(2).i32(3).raw("\x01\x02\x03"))},
        ItemCase{"PictureRemoved", 0x8, [](UserAccount&, UserAccount& c) { setPicture(c.picture, "\x01", 1); },
                 Wire().item(0x8, Wire().byte(0).i32(0))},
        ItemCase{"PictureOfTheSameSizeWithOtherBytes", 0x8,
                 [](UserAccount& e, UserAccount& c) {
                     setPicture(e.picture, "\x01", 1);
                     setPicture(c.picture, "\x02", 1);
                 },
                 Wire().item(0x8, Wire().byte(2).i32(1).raw("\x01"))},
        ItemCase{"HomePhoneChanged", 0x20, [](UserAccount& e, UserAccount&) { e.homePhone.set(1, "33", "140000001", "7"); },
                 Wire().item(0x20, Wire().str("33140000001 7"))},
        ItemCase{"UnchangedStructuredHomePhoneIsNotSent", 0x20, [](UserAccount&, UserAccount&) {}, noItems},
        ItemCase{"UnchangedFreeTextHomePhoneIsSentAgain", 0x20,
                 [](UserAccount& e, UserAccount& c) {
                     e.homePhone.setFreeText("01 40 00 00 00");
                     c.homePhone.setFreeText("01 40 00 00 00");
                 },
                 Wire().item(0x20, Wire().str("01 40 00 00 00"))},
        ItemCase{"HomePhoneWithAFiveDigitCountryCodeIsNeverSent", 0x20,
                 [](UserAccount& e, UserAccount&) { e.homePhone.set(1, "12345", "4000000", ""); }, noItems},
        ItemCase{"FreeTextHomePhoneOfFourDigitsIsNeverSent", 0x20,
                 [](UserAccount& e, UserAccount&) { e.homePhone.setFreeText("12-34"); }, noItems},
        ItemCase{"MobilePhoneChangedWithoutPhoneCheck", 0x2000,
                 [](UserAccount& e, UserAccount&) { e.mobilePhone.set(1, "12345", "1", ""); },
                 Wire().item(0x2000, Wire().str("123451"))},
        ItemCase{"UnchangedFreeTextMobilePhoneIsSentAgain", 0x2000,
                 [](UserAccount& e, UserAccount& c) {
                     e.mobilePhone.setFreeText("0612");
                     c.mobilePhone.setFreeText("0612");
                 },
                 Wire().item(0x2000, Wire().str("0612"))},
        ItemCase{"MobileFlag", 0x100000, [](UserAccount& e, UserAccount&) { e.mobileFlag = true; },
                 Wire().item(0x100000, Wire().byte(1))},
        ItemCase{"DateOfBirth", 0x400, [](UserAccount& e, UserAccount&) { e.dateOfBirth._day = 5; },
                 Wire().item(0x400, Wire().date(1985, 3, 5))},
        ItemCase{"Gender", 0x1000, [](UserAccount& e, UserAccount&) { e.gender = "F"; },
                 Wire().item(0x1000, Wire().str("F"))},
        ItemCase{"EmptyItemAlways", 0x40, [](UserAccount&, UserAccount&) {}, Wire().item(0x40, Wire())},
        ItemCase{"NamesChanged", 0x80, [](UserAccount& e, UserAccount&) { e.lastName = "Li"; },
                 Wire().item(0x80, Wire().str("Anna").str("Li"))},
        ItemCase{"UnchangedNamesWithTheNamesFlag", 0x80, [](UserAccount&, UserAccount& c) { c.namesFlag = 1; },
                 Wire().item(0x80, Wire().str("Anna").str("Dovuv"))},
        ItemCase{"UnchangedNamesWithoutTheNamesFlag", 0x80, [](UserAccount&, UserAccount&) {}, noItems},
        ItemCase{"UnchangedEmptyNameWithTheNamesFlag", 0x80,
                 [](UserAccount& e, UserAccount& c) {
                     c.namesFlag = 1;
                     e.lastName.clear();
                     c.lastName.clear();
                 },
                 noItems},
        ItemCase{"PersonalDetailsInTheirOrderCountedOnce", 0x200,
                 [](UserAccount& e, UserAccount&) {
                     e.details.detailsText53 = "x53";
                     e.details.profession = "Chemist";
                     e.details.documentNumber = "DOC1";
                     e.details.placeOfBirth = "Nice";
                     e.details.detailsText9 = "x9";
                     e.details.detailsText11 = "x11";
                     e.details.challengeQuestion1 = 3;
                     e.details.challengeQuestion2 = 4;
                     e.details.challengeAnswer1 = "blue";
                     e.details.challengeAnswer2 = "cat";
                 },
                 Wire().item(0x200, Wire().i32(8)
                                        .i32(11).i32(0).str("x11").zeroTime()
                                        .i32(9).i32(0).str("x9").zeroTime()
                                        .i32(11).i32(0).str("Nice").zeroTime()
                                        .i32(33).i32(0).str("DOC1").zeroTime()
                                        .i32(43).i32(0).str("Chemist").zeroTime()
                                        .i32(29).i32(3).str("blue").zeroTime()
                                        .i32(30).i32(4).str("cat").zeroTime()
                                        .i32(53).i32(0).str("x53").zeroTime())},
        ItemCase{"PersonalDetailsSkipEmptiedTextsButSendAnEmptiedTextFiftyThree", 0x200,
                 [](UserAccount&, UserAccount& c) {
                     c.details.profession = "Chemist";
                     c.details.detailsText53 = "x53";
                 },
                 Wire().item(0x200, Wire().i32(1).i32(53).i32(0).str("").zeroTime())},
        ItemCase{"PersonalDetailsUnchangedAreNotSent", 0x200, [](UserAccount&, UserAccount&) {}, noItems},
        ItemCase{"ContactPreferencesOfTheLastThree", 0x1000000,
                 [](UserAccount& e, UserAccount&) { e.contactPreferences[2] = false; },
                 Wire().item(0x1000000, Wire().byte(1).byte(0).byte(1))},
        ItemCase{"FirstContactPreferenceAloneIsNotSent", 0x1000000,
                 [](UserAccount& e, UserAccount&) { e.contactPreferences[0] = false; }, noItems},
        ItemCase{"NationalRegistrationNumber", 0x100,
                 [](UserAccount& e, UserAccount&) { e.nationalRegNumber = "85030412410"; },
                 Wire().item(0x100, Wire().str("85030412410"))},
};

INSTANTIATE_TEST_SUITE_P(Cases, ComposeUserInfoItem, testing::ValuesIn(itemCases),
                         [](const testing::TestParamInfo<ItemCase>& info) { return info.param.name; });

TEST_F(UserAccountTest, ItemsFollowTheirOrderWhateverTheBitOrder)
{
    UserAccount current = completeAccount();
    UserAccount edited = current;
    edited.street = "1 Main";
    edited.email = "e@kestrune.local";
    edited.newPassword = "pw";
    setPicture(edited.picture, "p", 1);
    edited.homePhone.set(1, "33", "140000002", "");
    edited.mobilePhone.set(1, "33", "612345679", "");
    edited.mobileFlag = true;
    edited.dateOfBirth._year = 1986;
    edited.gender = "F";
    edited.firstName = "Zoe";
    edited.details.profession = "Chemist";
    edited.contactPreferences[3] = false;
    edited.nationalRegNumber = "1";
    CommMsgBody out;
    EXPECT_EQ(composeUserInfo(out, edited, current, 0xFFFFFFFF), 16);
    std::vector<uint32_t> bits;
    CommMsgParser parser(out);
    while (!parser.parseEnded()) {
        uint32_t bit;
        parser.parseUINT32(bit).skipMsgBody();
        bits.push_back(bit);
    }
    const std::vector<uint32_t> order = {0x1,   0x2,  0x4,  0x800000, 0x8,       0x20,  0x2000, 0x100000,
                                         0x400, 0x1000, 0x40, 0x80,     0x200, 0x1000000, 0x100,  0x10000};
    EXPECT_EQ(bits, order);
}

struct RealMoneyCase
{
    const char* name;
    std::function<void(UserAccount&)> change;
    const char* logLine; // empty: the record is complete
};

class InvalidRmUser : public UserAccountTest, public testing::WithParamInterface<RealMoneyCase>
{
};

TEST_P(InvalidRmUser, LogsEachFlagAfterItsOwnLabel)
{
    const RealMoneyCase& c = GetParam();
    UserAccount account = completeAccount();
    c.change(account);
    const bool complete = *c.logLine == 0;
    EXPECT_EQ(invalidRmUser(account), complete);
    if (complete)
        EXPECT_EQ(log.count("invalidRmUser"), 0u);
    else
        EXPECT_TRUE(log.has(c.logLine)) << log.text();
}

#define RM_LINE(n, d, g, a, c, nr, b)                                                                              \
    "invalidRmUser: nameErr=" #n "  dobErr=" #d " genderErr=" #g " addressErr=" #a " countryErr=" #c                \
    " nationalRegNumErr=" #nr " birthPlaceEr=" #b

const RealMoneyCase realMoneyCases[] = {
    RealMoneyCase{"Complete", [](UserAccount&) {}, ""},
        RealMoneyCase{"NameOfSymbolsOnly", [](UserAccount& a) { a.lastName = "123"; }, RM_LINE(1, 0, 0, 0, 0, 0, 0)},
        RealMoneyCase{"NoBirthYear", [](UserAccount& a) { a.dateOfBirth._year = 0; }, RM_LINE(0, 1, 0, 0, 0, 1, 0)},
        RealMoneyCase{"UnknownGenderSkipsTheParityRule", [](UserAccount& a) { a.gender = "U"; },
                      RM_LINE(0, 0, 1, 0, 0, 0, 0)},
        RealMoneyCase{"ShortCity", [](UserAccount& a) { a.city = " P "; }, RM_LINE(0, 0, 0, 1, 0, 0, 0)},
        RealMoneyCase{"WrongPostalCode", [](UserAccount& a) { a.postalCode = "7500"; }, RM_LINE(0, 0, 0, 1, 0, 0, 0)},
        RealMoneyCase{"ShortStreet", [](UserAccount& a) { a.street = "1 a"; }, RM_LINE(0, 0, 0, 1, 0, 0, 0)},
        RealMoneyCase{"StateMissingWhereTheCountryHasStates",
                      [](UserAccount& a) {
                          a.country = "US";
                          a.street = "1 Main St";
                          a.postalCode = "10001";
                      },
                      RM_LINE(0, 0, 0, 1, 0, 0, 0)},
        RealMoneyCase{"StateGivenWhereTheCountryHasStates",
                      [](UserAccount& a) {
                          a.country = "US";
                          a.state = "NY";
                          a.street = "1 Main St";
                          a.postalCode = "10001";
                      },
                      ""},
        RealMoneyCase{"PostalCodeOfAPatternWithItsSpace",
                      [](UserAccount& a) {
                          a.country = "GB";
                          a.street = "10 Downing Street";
                          a.postalCode = "SW1A 2AA";
                      },
                      ""},
        RealMoneyCase{"NoCountry", [](UserAccount& a) { a.country.clear(); }, RM_LINE(0, 0, 0, 1, 1, 0, 0)},
        RealMoneyCase{"NoPlaceOfBirth", [](UserAccount& a) { a.details.placeOfBirth.clear(); },
                      RM_LINE(0, 0, 0, 0, 0, 0, 1)},
        RealMoneyCase{"NoNationalNumberNorDocument", [](UserAccount& a) { a.nationalRegNumber.clear(); },
                      RM_LINE(0, 0, 0, 0, 0, 1, 0)},
        RealMoneyCase{"NonResidentWithADocumentOnly",
                      [](UserAccount& a) {
                          a.nationalRegNumber.clear();
                          a.details.documentNumber = "X1234567";
                      },
                      ""},
        RealMoneyCase{"WrongNationalNumberDespiteADocument",
                      [](UserAccount& a) {
                          a.nationalRegNumber = "85030412312";
                          a.details.documentNumber = "X1234567";
                      },
                      RM_LINE(0, 0, 0, 0, 0, 1, 0)}};

INSTANTIATE_TEST_SUITE_P(Cases, InvalidRmUser, testing::ValuesIn(realMoneyCases),
    [](const testing::TestParamInfo<RealMoneyCase>& info) { return info.param.name; });

TEST_F(UserAccountTest, ValidateRealMoneyGivesTheSevenFlagsInItsOwnOrder)
{
    UserAccount account = completeAccount();
    account.details.placeOfBirth.clear();
    bool flags[7];
    account.validateRealMoney(flags[0], flags[1], flags[2], flags[3], flags[4], flags[5], flags[6]);
    const bool expected[7] = {false, false, false, false, false, true, false};
    EXPECT_TRUE(std::equal(flags, flags + 7, expected));
    account = completeAccount();
    account.nationalRegNumber = "1";
    account.validateRealMoney(flags[0], flags[1], flags[2], flags[3], flags[4], flags[5], flags[6]);
    EXPECT_TRUE(flags[6]);
    EXPECT_FALSE(flags[5]);
}

struct NationalNumberCase
{
    const char* name;
    const char* number;
    CommSrvDate birth;
    const char* gender;
    bool valid;
};

class NationalNumber : public testing::TestWithParam<NationalNumberCase>
{
};

TEST_P(NationalNumber, FitsTheBirthDateTheGenderAndTheCheckDigits)
{
    const NationalNumberCase& c = GetParam();
    EXPECT_EQ(isValidNationalRegNumber(c.number, c.birth, c.gender), c.valid);
}

const NationalNumberCase nationalNumberCases[] = {
    NationalNumberCase{"ManWithAnOddNinthDigit", "85030412311", {1985, 3, 4}, "M", true},
                    NationalNumberCase{"LowerCaseManStillNeedsAnOddDigit", "85030412410", {1985, 3, 4}, "m", false},
                    NationalNumberCase{"WomanWithAnEvenNinthDigit", "85030412410", {1985, 3, 4}, "F", true},
                    NationalNumberCase{"WomanWithAnOddNinthDigit", "85030412311", {1985, 3, 4}, "f", false},
                    NationalNumberCase{"EmptyGenderSkipsTheParity", "85030412410", {1985, 3, 4}, "", true},
                    NationalNumberCase{"TenDigits", "8503041231", {1985, 3, 4}, "M", false},
                    NationalNumberCase{"TwelveDigits", "850304123110", {1985, 3, 4}, "M", false},
                    NationalNumberCase{"WrongCheckDigits", "85030412312", {1985, 3, 4}, "M", false},
                    NationalNumberCase{"OtherBirthDay", "85030412311", {1985, 3, 5}, "M", false},
                    NationalNumberCase{"LeapDayOfALeapYear", "00022900116", {2000, 2, 29}, "M", true},
                    NationalNumberCase{"LeapDayOfACenturyYear", "00022900116", {1900, 2, 29}, "M", false},
                    NationalNumberCase{"NoBirthYear", "00030412311", {0, 3, 4}, "M", false},
                    NationalNumberCase{"LettersInTheBody", "8503041A311", {1985, 3, 4}, "", false}};

INSTANTIATE_TEST_SUITE_P(Cases, NationalNumber, testing::ValuesIn(nationalNumberCases),
    [](const testing::TestParamInfo<NationalNumberCase>& info) { return info.param.name; });

TEST_F(UserAccountTest, AccountCodeDecodesOverTheAlphabetSettingAndGoesToTheFairPlayComponent)
{
    std::vector<uint32_t> handed;
    module->replaceFairPlayComponent(
        std::unique_ptr<FairPlayComponent, AppModule::FairPlayComponentDeleter>(new RecordingComponent(handed)));
    struct
    {
        const char* code;
        uint32_t value;
        const char* number;
    } const cases[] = {
        {"", 0, ""},
        {"E", 1, "1"},
        {"EK", 26, "26"},
        {"ZZZZZZZ", 3736842879u, "3736842879"}, // 26^7 - 1 kept to 32 bits
        {"EKKKKKKK", 0, ""},                    // eight letters
        {"e", 0, ""},                           // outside the alphabet
    };
    for (const auto& c : cases) {
        UserAccount account;
        account.accountNumber = "stale";
        account.accountCode = c.code;
        account.decodeAccountCode();
        EXPECT_STREQ(account.accountNumber.c_str(), c.number) << c.code;
        ASSERT_FALSE(handed.empty());
        EXPECT_EQ(handed.back(), c.value) << c.code;
    }
    EXPECT_EQ(handed.size(), std::size(cases));
    ASSERT_TRUE(UserAccountSettings::set("accountcodealphabet", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    EXPECT_EQ(UserAccount::accountCodeValue("BA"), 26u);
    EXPECT_FALSE(UserAccountSettings::set("accountcodealphabet", "ABCDEFGHIJKLMNOPQRSTUVWXYA"));
    EXPECT_FALSE(UserAccountSettings::set("accountcodealphabet", "abcdefghijklmnopqrstuvwxyz"));
}

TEST_F(UserAccountTest, ClearKeepsStateCountryAndContactPreferencesOnly)
{
    UserAccount account = completeAccount();
    account.stateBytes[1] = 1;
    account.contactPreferences[1] = false;
    account.newPassword = "s3cret";
    account.currency = "USD";
    account.migrationText = "m";
    account.homePhone.set(1, "1", "5551234", "9");
    account.clear();
    EXPECT_EQ(account.stateBytes[1], 1);
    EXPECT_STREQ(account.country.c_str(), "FR");
    EXPECT_FALSE(account.contactPreferences[1]);
    EXPECT_TRUE(account.contactPreferences[0]);
    EXPECT_STREQ(account.currency.c_str(), "EUR");
    for (const PhoneNumber* phone : {&account.homePhone, &account.mobilePhone}) {
        EXPECT_EQ(phone->form, 0);
        EXPECT_TRUE(phone->countryCode.isEmpty() && phone->number.isEmpty() && phone->text.isEmpty());
    }
    EXPECT_TRUE(account.newPassword.isEmpty());
    EXPECT_TRUE(account.firstName.isEmpty());
    EXPECT_TRUE(account.migrationText.isEmpty());
    EXPECT_EQ(account.dateOfBirth._year, 0);
}

TEST_F(UserAccountTest, ContactPreferencesFollowThePrivilegeWords)
{
    struct
    {
        uint32_t privileges;
        uint64_t third;
        bool expected[4];
    } const cases[] = {
        {0, 0, {true, true, true, true}},
        {0, 0x5, {true, false, true, false}},
        {0x20, 0, {false, false, false, false}},
        {0x20, 0x2, {false, false, false, false}},
        {0x1F, 0x2, {true, true, false, true}},
    };
    for (const auto& c : cases) {
        module->setAccountFlags(c.privileges);
        module->setMailFlags(c.third);
        UserAccount account;
        account.setContactPreferences();
        EXPECT_TRUE(std::equal(account.contactPreferences, account.contactPreferences + 4, c.expected))
            << c.privileges << " " << c.third;
    }
}

TEST_F(UserAccountTest, PictureIdIsWrittenToUserIniAndShownOnlyWithItsPrivilege)
{
    start();
    UserAccount account;
    account.setPictureId(17);
    EXPECT_EQ(module->getUserIniInt("User", "Image", 0), 17);
    EXPECT_EQ(account.pictureId(), 0);
    module->setAccountFlags(0x4);
    EXPECT_EQ(account.pictureId(), 17);
    setPicture(account.picture, "p", 1);
    account.clearPicture();
    EXPECT_EQ(account.picture.size(), 0u);
    EXPECT_EQ(account.pictureId(), 0);
}

TEST_F(UserAccountTest, ClearMigrationZeroesTheMigrationMembers)
{
    UserAccount account;
    account.createAccountSiteFlag = 0x200;
    account.migrationSiteFlag = 0x10;
    account.migrationFlags = 3;
    account.migrationText = "to";
    account.clearMigration();
    EXPECT_EQ(account.createAccountSiteFlag | account.migrationSiteFlag | account.migrationFlags, 0u);
    EXPECT_TRUE(account.migrationText.isEmpty());
}

TEST_F(UserAccountTest, UserAddressJoinsItsPartsAndNamesTheCountry)
{
    struct
    {
        const char* state;
        const char* postalCode;
        const char* country;
        const char* expected;
    } const cases[] = {
        {"", "75001", "FR", "12 rue de Rivoli\nParis, 75001\nFrance"},
        {"IDF", "", "FR", "12 rue de Rivoli\nParis, IDF\nFrance"},
        {"IDF", "75001", "", "12 rue de Rivoli\nParis, IDF, 75001"},
        {"", "", "", "12 rue de Rivoli\nParis"},
    };
    const UserAccount saved = currentUserAccount;
    for (const auto& c : cases) {
        currentUserAccount = completeAccount();
        currentUserAccount.state = c.state;
        currentUserAccount.postalCode = c.postalCode;
        currentUserAccount.country = c.country;
        PString out("old");
        formatUserAddress(out);
        EXPECT_STREQ(out.c_str(), c.expected);
    }
    currentUserAccount = saved;
}

TEST(UserAccountRecordTest, ConstructedRecordHoldsEuroAndEveryContactPreference)
{
    const UserAccount account;
    EXPECT_STREQ(account.currency.c_str(), "EUR");
    EXPECT_TRUE(std::all_of(account.contactPreferences, account.contactPreferences + 4, [](bool b) { return b; }));
    EXPECT_FALSE(hasSecurityQuestions(account));
    UserAccount asked;
    asked.details.challengeQuestion1 = 1;
    EXPECT_FALSE(hasSecurityQuestions(asked));
    asked.details.challengeQuestion2 = 2;
    EXPECT_TRUE(hasSecurityQuestions(asked));
}

Wire property(int32_t id, int32_t number, const char* text)
{
    return Wire().i32(static_cast<uint32_t>(id)).i32(static_cast<uint32_t>(number)).str(text).zeroTime();
}

TEST(UserAccountDetailsTest, ReadsEveryKnownPropertyFlatOrNestedAfterAReset)
{
    const Wire properties[] = {property(9, 0, "t9"),   property(10, 0, "t10"), property(11, 0, "Lyon"),
                               property(33, 0, "D1"),  property(43, 0, "P"),   property(29, 5, "ignored"),
                               property(30, 6, ""),    property(53, 0, "t53"), property(59, 42, ""),
                               property(77, 1, "skipped")};
    for (bool nested : {false, true}) {
        Wire body;
        body.i32(std::size(properties));
        for (const Wire& p : properties)
            nested ? body.nested(p) : body.raw(p.bytes);
        UserAccountDetails details;
        details.profession = "old";
        details.challengeAnswer1 = "old answer";
        const CommMsgBody msg = bodyOf(body);
        CommMsgParser parser(msg);
        details.parse(parser, nested);
        EXPECT_TRUE(parser.parseEnded());
        EXPECT_STREQ(details.detailsText9.c_str(), "t9");
        EXPECT_STREQ(details.detailsText10.c_str(), "t10");
        EXPECT_STREQ(details.detailsText11.c_str(), "Lyon");
        EXPECT_STREQ(details.placeOfBirth.c_str(), "Lyon");
        EXPECT_STREQ(details.documentNumber.c_str(), "D1");
        EXPECT_STREQ(details.profession.c_str(), "P");
        EXPECT_STREQ(details.detailsText53.c_str(), "t53");
        EXPECT_EQ(details.challengeQuestion1, 5);
        EXPECT_EQ(details.challengeQuestion2, 6);
        EXPECT_EQ(details.detailsNumber59, 42);
        EXPECT_TRUE(details.challengeAnswer1.isEmpty());
    }
}

TEST(UserAccountDetailsTest, ACountBeyondTheDataIsAParseError)
{
    const CommMsgBody msg = bodyOf(Wire().i32(0xFFFFFFFF).raw(property(9, 0, "t9").bytes));
    CommMsgParser parser(msg);
    UserAccountDetails details;
    EXPECT_THROW(details.parse(parser, false), PParserError);
}

TEST(AccountAuthenticationStatusTest, ReadsStateDaysAndTimeFrameInThisOrder)
{
    const CommMsgBody msg = bodyOf(Wire().i32(2).i32(30).i32(90));
    CommMsgParser parser(msg);
    AccountAuthenticationStatus status;
    status.parse(parser);
    EXPECT_EQ(status.state, 2u);
    EXPECT_EQ(status.days, 30u);
    EXPECT_EQ(status.timeFrame, 90u);
    const CommMsgBody shortBody = bodyOf(Wire().i32(2).i32(30));
    CommMsgParser shortParser(shortBody);
    EXPECT_THROW(status.parse(shortParser), PParserError);
}
}
