#include "gui/useraccount.h"

#include <cstring>

#include "gui/countries.h"
#include "gui/datefields.h"
#include "gui/gendercode.h"
#include "gui/i18n/i18n_enc.h"
#include "gui/i18n/i18n_str.h"
#include "gui/phonecheck.h"
#include "gui/regions.h"
#include "gui/useraccountsettings.h"
#include "gui/userinfoupdate.h"
#include "gui/ustring.h"
#include "gui/wyxpoker.h"
#include "plib/plog.h"
#include "rovazuz2a/commguard.h"
#include "rovazuz2a/commmsgbody.h"

UserAccount currentUserAccount;
AccountAuthenticationStatus accountAuthenticationStatus;

namespace
{
constexpr size_t maxAccountCodeLength = 7;
constexpr uint32_t noContactPrivilege = 0x20; // of W5
constexpr uint32_t pictureIdPrivilege = 0x4;  // of W5

bool differs(const PString& a, const PString& b)
{
    return strcmp(a.c_str(), b.c_str()) != 0;
}

bool hasText(const PString& text)
{
    return isNonEmptyText(text.c_str());
}

bool differs(const CommSrvDate& a, const CommSrvDate& b)
{
    return a._year != b._year || a._month != b._month || a._day != b._day;
}

// INT32 bit, then the item's fields as one nested body; the item body is wiped afterwards since
// some items carry what the user typed as secrets.
void composeFormatted(CommMsgBody& body, const PhoneNumber& phone)
{
    PString text;
    body.composeString(phone.format(text));
}

void composeProperty(CommMsgBody& body, int32_t id, int32_t number, const PString& text)
{
    body.composeINT32(id).composeINT32(number).composeString(text.c_str()).composeSrvTime(CommSrvTime());
}

// The personal-details properties that changed, in their order; their count.
int32_t composeDetails(CommMsgBody& properties, const UserAccountDetails& edited, const UserAccountDetails& current)
{
    struct TextProperty
    {
        int32_t id;
        const PString UserAccountDetails::*member;
    };
    static constexpr TextProperty changedTexts[] = {
        {11, &UserAccountDetails::detailsText11}, {9, &UserAccountDetails::detailsText9},
        {11, &UserAccountDetails::placeOfBirth},  {33, &UserAccountDetails::documentNumber},
        {43, &UserAccountDetails::profession},
    };
    int32_t count = 0;
    for (const TextProperty& row : changedTexts) {
        const PString& text = edited.*row.member;
        if (hasText(text) && differs(text, current.*row.member)) {
            composeProperty(properties, row.id, 0, text);
            ++count;
        }
    }
    if (!edited.challengeAnswer1.isEmpty()) {
        composeProperty(properties, 29, edited.challengeQuestion1, edited.challengeAnswer1);
        composeProperty(properties, 30, edited.challengeQuestion2, edited.challengeAnswer2);
        count += 2;
    }
    if (differs(edited.detailsText53, current.detailsText53)) {
        composeProperty(properties, 53, 0, edited.detailsText53);
        ++count;
    }
    return count;
}

void composeSnapshot(CommMsgBody& body, const UserAccount& edited)
{
    const AppModule* module = AppModule::instanceOrNull();
    const UserAccountDetails& details = edited.details;
    body.composeString(edited.firstName.c_str()).composeString(edited.lastName.c_str());
    body.composeString(edited.gender.c_str()).composeString(edited.street.c_str()).composeString(edited.city.c_str());
    body.composeString(edited.state.c_str()).composeString(edited.country.c_str());
    body.composeString(edited.postalCode.c_str()).composeSrvDate(edited.dateOfBirth);
    body.composeString(details.placeOfBirth.c_str()).composeString("").composeString("").composeString("");
    composeFormatted(body, edited.mobilePhone);
    body.composeString(edited.email.c_str()).composeString(edited.nationalRegNumber.c_str()).composeINT32(0);
    body.composeString(details.documentNumber.c_str()).composeSrvDate(edited.dateOfBirth).composeString("");
    body.composeINT32(0).composeINT32(static_cast<int32_t>(module ? module->getLogInFlags() : 0));
    body.composeINT64(static_cast<int64_t>(module ? module->getUserFlags() : 0));
    body.composeString(details.profession.c_str());
}

// The decimal value of count digits; false when one is no digit.
bool readDigits(const char* text, size_t count, uint64_t& value)
{
    value = 0;
    for (size_t i = 0; i < count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    return true;
}

bool hasStateList(const char* country)
{
    return !regionTable(country, i18nCurrentLocale).empty();
}

bool isCompleteAddress(const UserAccount& account)
{
    if (!hasText(account.country) || (hasStateList(account.country.c_str()) && !hasText(account.state)))
        return false;
    // The stored code keeps its space: the pattern check compares it normalised.
    PString postalCode(account.postalCode);
    PString city(account.city);
    PString street(account.street);
    CliMsgId error;
    return validatePostalCode(postalCode, account.country.c_str(), false, true) && validateMinLength(city, 2) &&
           validateAddressLine(error, street, account.country.c_str());
}
}

void UserAccountDetails::clear()
{
    *this = UserAccountDetails();
}

void UserAccountDetails::parse(CommMsgParser& parser, bool nested)
{
    clear();
    uint32_t count;
    parser.parseUINT32(count);
    for (uint32_t i = 0; i < count; ++i) {
        CommMsgBody body;
        CommMsgParser inner(body);
        if (nested)
            parser.parseMsgBody(body);
        CommMsgParser& reader = nested ? inner : parser;
        int32_t id, number;
        const char* text;
        CommSrvTime time;
        reader.parseINT32(id).parseINT32(number).parseString(text).parseSrvTime(time);
        switch (id) {
        case 9: detailsText9.assign(text); break;
        case 10: detailsText10.assign(text); break;
        case 11:
            detailsText11.assign(text);
            placeOfBirth.assign(text);
            break;
        case 29: challengeQuestion1 = number; break;
        case 30: challengeQuestion2 = number; break;
        case 33: documentNumber.assign(text); break;
        case 43: profession.assign(text); break;
        case 53: detailsText53.assign(text); break;
        case 59: detailsNumber59 = number; break;
        default: break;
        }
    }
}

void UserAccount::clear()
{
    UserAccount fresh;
    memcpy(fresh.stateBytes, stateBytes, sizeof(stateBytes));
    fresh.country = country;
    memcpy(fresh.contactPreferences, contactPreferences, sizeof(contactPreferences));
    *this = fresh;
}

void UserAccount::setPictureId(int32_t id)
{
    pictureIdValue = id;
    AppModule::instance().setUserIniInt("User", "Image", id);
}

int32_t UserAccount::pictureId() const
{
    const AppModule* module = AppModule::instanceOrNull();
    return module && (module->getAccountFlags() & pictureIdPrivilege) ? pictureIdValue : 0;
}

void UserAccount::clearPicture()
{
    picture = PBlock();
    pictureIdValue = 0;
}

void UserAccount::clearMigration()
{
    createAccountSiteFlag = 0;
    migrationSiteFlag = 0;
    migrationFlags = 0;
    migrationText.clear();
}

void UserAccount::setContactPreferences()
{
    const AppModule& module = AppModule::instance();
    const bool noContact = (module.getAccountFlags() & noContactPrivilege) != 0;
    const uint64_t third = module.getMailFlags();
    contactPreferences[0] = !noContact;
    for (int i = 0; i < 3; ++i)
        contactPreferences[i + 1] = !noContact && !(third & (1ull << i));
}

uint32_t UserAccount::accountCodeValue(const char* code)
{
    const size_t length = code ? strlen(code) : 0;
    if (length == 0 || length > maxAccountCodeLength)
        return 0;
    const char* alphabet = UserAccountSettings::get("accountcodealphabet");
    uint32_t value = 0;
    for (const char* p = code; *p; ++p) {
        const char* at = strchr(alphabet, *p);
        if (!at)
            return 0;
        value = value * 26 + static_cast<uint32_t>(at - alphabet);
    }
    return value;
}

void UserAccount::decodeAccountCode()
{
    commGuardWipe(accountNumber);
    const uint32_t value = accountCodeValue(accountCode.c_str());
    if (value)
        accountNumber.appendUint(value);
    if (AppModule* module = AppModule::instanceOrNull())
        module->notifyDefender(value);
}

void UserAccount::validateRealMoney(bool& nameErr, bool& dobErr, bool& genderErr, bool& addressErr, bool& countryErr,
                                    bool& birthPlaceErr, bool& nationalRegNumErr) const
{
    nameErr = !validateFirstAndLastName(firstName.c_str(), lastName.c_str());
    dobErr = dateOfBirth._year == 0;
    genderErr = !isKnownGender(gender.c_str());
    addressErr = !isCompleteAddress(*this);
    countryErr = !hasText(country);
    birthPlaceErr = !hasText(details.placeOfBirth);
    if (!hasText(nationalRegNumber))
        nationalRegNumErr = !hasText(details.documentNumber);
    else
        nationalRegNumErr = !isValidNationalRegNumber(nationalRegNumber.c_str(), dateOfBirth, gender.c_str());
}

void AccountAuthenticationStatus::parse(CommMsgParser& parser)
{
    parser.parseUINT32(state).parseUINT32(days).parseUINT32(timeFrame);
}

bool hasSecurityQuestions(const UserAccount& account)
{
    return account.details.challengeQuestion1 != 0 && account.details.challengeQuestion2 != 0;
}

int32_t composeUserInfo(CommMsgBody& out, const UserAccount& edited, const UserAccount& current, uint32_t mask)
{
    int32_t count = 0;
    CommMsgBody item;
    if ((mask & userInfoAddress) &&
        (differs(edited.street, current.street) || differs(edited.city, current.city) ||
         differs(edited.state, current.state) || differs(edited.country, current.country) ||
         differs(edited.postalCode, current.postalCode))) {
        item.composeString(edited.street.c_str()).composeString("").composeString(edited.city.c_str());
        item.composeString(edited.state.c_str()).composeString(edited.country.c_str());
        item.composeString(edited.postalCode.c_str());
        appendUserInfoItem(out, userInfoAddress, item, count);
    }
    if ((mask & userInfoEmail) && differs(edited.email, current.email)) {
        item.composeString(edited.email.c_str());
        appendUserInfoItem(out, userInfoEmail, item, count);
    }
    if ((mask & userInfoNewPassword) && hasText(edited.newPassword)) {
        item.composeString(edited.newPassword.c_str());
        appendUserInfoItem(out, userInfoNewPassword, item, count);
    }
    if (mask & userInfoChallengeAnswers) {
        item.composeString(edited.details.challengeAnswer1.c_str());
        item.composeString(edited.details.challengeAnswer2.c_str());
        item.composeString(edited.nationalRegNumber.c_str());
        appendUserInfoItem(out, userInfoChallengeAnswers, item, count);
    }
    if ((mask & userInfoPicture) &&
        (edited.picture.size() != current.picture.size() ||
         (edited.picture.size() && memcmp(edited.picture.ptr(), current.picture.ptr(), edited.picture.size()) != 0))) {
        item.composeBYTE(edited.picture.size() ? 2 : 0).composePBlock(edited.picture);
        appendUserInfoItem(out, userInfoPicture, item, count);
    }
    if ((mask & userInfoHomePhone) && (!(edited.homePhone == current.homePhone) || current.homePhone.form != 1) &&
        isValidPhoneNumber(edited.homePhone)) {
        composeFormatted(item, edited.homePhone);
        appendUserInfoItem(out, userInfoHomePhone, item, count);
    }
    if ((mask & userInfoMobilePhone) &&
        (!(edited.mobilePhone == current.mobilePhone) || current.mobilePhone.form != 1)) {
        composeFormatted(item, edited.mobilePhone);
        appendUserInfoItem(out, userInfoMobilePhone, item, count);
    }
    if ((mask & userInfoMobileFlag) && edited.mobileFlag != current.mobileFlag) {
        item.composeBOOL(edited.mobileFlag);
        appendUserInfoItem(out, userInfoMobileFlag, item, count);
    }
    if ((mask & userInfoDateOfBirth) && differs(edited.dateOfBirth, current.dateOfBirth)) {
        item.composeINT16(static_cast<int16_t>(edited.dateOfBirth._year));
        item.composeBYTE(edited.dateOfBirth._month).composeBYTE(edited.dateOfBirth._day);
        appendUserInfoItem(out, userInfoDateOfBirth, item, count);
    }
    if ((mask & userInfoGender) && differs(edited.gender, current.gender)) {
        item.composeString(edited.gender.c_str());
        appendUserInfoItem(out, userInfoGender, item, count);
    }
    if (mask & userInfoEmpty)
        appendUserInfoItem(out, userInfoEmpty, item, count);
    if (mask & userInfoNames) {
        const bool changed = differs(edited.firstName, current.firstName) || differs(edited.lastName, current.lastName);
        if (changed || (current.namesFlag && hasText(edited.firstName) && hasText(edited.lastName))) {
            item.composeString(edited.firstName.c_str()).composeString(edited.lastName.c_str());
            appendUserInfoItem(out, userInfoNames, item, count);
        }
    }
    if (mask & userInfoPersonalDetails) {
        CommMsgBody properties;
        const int32_t propertyCount = composeDetails(properties, edited.details, current.details);
        if (propertyCount > 0) {
            item.composeINT32(propertyCount).appendContent(properties);
            commGuardWipe(properties);
            appendUserInfoItem(out, userInfoPersonalDetails, item, count);
        }
    }
    if (mask & userInfoContactPreferences) {
        const bool* mine = edited.contactPreferences;
        const bool* theirs = current.contactPreferences;
        if (mine[1] != theirs[1] || mine[2] != theirs[2] || mine[3] != theirs[3]) {
            item.composeBOOL(mine[1]).composeBOOL(mine[2]).composeBOOL(mine[3]);
            appendUserInfoItem(out, userInfoContactPreferences, item, count);
        }
    }
    if ((mask & userInfoNationalRegNumber) && differs(edited.nationalRegNumber, current.nationalRegNumber)) {
        item.composeString(edited.nationalRegNumber.c_str());
        appendUserInfoItem(out, userInfoNationalRegNumber, item, count);
    }
    composeSnapshot(item, edited);
    appendUserInfoItem(out, userInfoSnapshot, item, count);
    return count;
}

bool isValidNationalRegNumber(const char* number, const CommSrvDate& dateOfBirth, const char* gender)
{
    if (!isValidDate(dateOfBirth) || !number || strlen(number) != 11)
        return false;
    char birth[16];
    snprintf(birth, sizeof(birth), "%02u%02u%02u", dateOfBirth._year % 100u, static_cast<unsigned>(dateOfBirth._month),
             static_cast<unsigned>(dateOfBirth._day));
    if (memcmp(number, birth, 6) != 0)
        return false;
    uint64_t body, check;
    if (!readDigits(number, 9, body) || !readDigits(number + 9, 2, check))
        return false;
    const bool odd = (number[8] - '0') % 2 == 1;
    if ((isGenderMale(gender) && !odd) || (isGenderFemale(gender) && odd))
        return false;
    return 97 - body % 97 == check;
}

bool invalidRmUser(const UserAccount& account)
{
    bool nameErr, dobErr, genderErr, addressErr, countryErr, birthPlaceErr, nationalRegNumErr;
    account.validateRealMoney(nameErr, dobErr, genderErr, addressErr, countryErr, birthPlaceErr, nationalRegNumErr);
    if (!(nameErr || dobErr || genderErr || addressErr || countryErr || birthPlaceErr || nationalRegNumErr))
        return true;
    PLog("invalidRmUser: nameErr=%d  dobErr=%d genderErr=%d addressErr=%d countryErr=%d nationalRegNumErr=%d "
         "birthPlaceEr=%d",
         nameErr, dobErr, genderErr, addressErr, countryErr, nationalRegNumErr, birthPlaceErr);
    return false;
}

void formatUserAddress(PString& out)
{
    const UserAccount& user = currentUserAccount;
    out.clear();
    i18nAppendString(out, user.street.c_str());
    i18nAppendChar(out, '\n');
    i18nAppendString(out, user.city.c_str());
    for (const PString* part : {&user.state, &user.postalCode}) {
        if (hasText(*part)) {
            i18nAppendAscii(out, ", ");
            i18nAppendString(out, part->c_str());
        }
    }
    if (hasText(user.country)) {
        i18nAppendChar(out, '\n');
        i18nAppendString(out, countryNameByCode(user.country.c_str()));
    }
}
