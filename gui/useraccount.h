#ifndef gui_useraccount_h_included
#define gui_useraccount_h_included

#include <cstddef>
#include <cstdint>

#include "gui/phonenumber.h"
#include "gui/secrettext.h"
#include "plib/commsrvtime.h"
#include "plib/pblock.h"
#include "plib/pstring.h"

class CommMsgBody;
class CommMsgParser;

// The additional personal details of an account, each carried under its server property id.
struct UserAccountDetails
{
    PString detailsText9;
    PString detailsText10;
    PString detailsText11;
    PString placeOfBirth; // property 11 as well
    PString detailsText53;
    int32_t detailsNumber59 = 0;
    PString documentNumber; // identity document of a non-resident (property 33)
    PString profession;     // property 43
    SecretText challengeAnswer1;
    SecretText challengeAnswer2;
    int32_t challengeQuestion1 = 0; // property 29
    int32_t challengeQuestion2 = 0; // property 30

    // Empties every text and zeroes the numbers.
    void clear();
    // The record reset, then UINT32 count and count properties {INT32 id, INT32 number, STRING text,
    // CommSrvTime}, each in a nested body of its own when nested is set; unknown ids are skipped.
    // PParserError on a short body (the count sizes nothing).
    void parse(CommMsgParser& parser, bool nested);
};

// The bits of the item mask of an account update: each selects one item of composeUserInfo.
enum UserInfoItem : uint32_t
{
    userInfoAddress = 0x1,
    userInfoEmail = 0x2,
    userInfoNewPassword = 0x4,
    userInfoPicture = 0x8,
    userInfoHomePhone = 0x20,
    userInfoEmpty = 0x40,
    userInfoNames = 0x80,
    userInfoNationalRegNumber = 0x100,
    userInfoPersonalDetails = 0x200,
    userInfoDateOfBirth = 0x400,
    userInfoGender = 0x1000,
    userInfoMobilePhone = 0x2000,
    userInfoSnapshot = 0x10000, // always sent
    userInfoMobileFlag = 0x100000,
    userInfoChallengeAnswers = 0x800000,
    userInfoContactPreferences = 0x1000000,
};

// The logged-in user's account profile. One global record (currentUserAccount) holds the current
// user; dialogs and requests work on copies. Main thread only.
class UserAccount
{
public:
    uint8_t stateBytes[2] = {0, 0}; // the second is 1 once filled from a cashier reply
    PString userId;
    SecretText newPassword; // only in edited copies
    PBlock picture;
    PString accountCode;   // one to seven letters from the server
    PString accountNumber; // decimal form of the decoded account code
    PString currency;      // "EUR" after construction and clear
    PString firstName;
    PString lastName;
    uint8_t namesFlag = 0; // the names are sent again even when unchanged
    CommSrvDate dateOfBirth; // year 0 = not given
    PString gender;          // "M" or "F"
    PString street;
    PString city;
    PString state;
    PString country; // country code
    PString postalCode;
    PString nationalRegNumber;
    PString email;
    // From the lobby's log-in reply; the targeting rules test them.
    PString webId;
    PString internalId;           // decimal
    CommSrvDate registrationDate; // year 0 = unknown
    PhoneNumber homePhone;
    PhoneNumber mobilePhone;
    bool mobileFlag = false;
    UserAccountDetails details;
    bool contactPreferences[4] = {true, true, true, true};
    // Written by the player-status check: the four offer flags, an account text and value, two
    // server times with their cached display texts (emptied when a time is stored) and the lobby
    // time of the application module beside the first; then the migration members.
    bool promoCodeOffered = false;          // the promotional-code entry is offered
    bool securityQuestionsOffered = false;
    bool securityQuestionsLocked = false;   // their set-up is locked
    bool offerFlag4 = false;                // stored only
    PString accountText;
    uint64_t accountValue = 0;
    CommSrvTime serverTime1;
    PString serverTime1Text;
    CommSrvTime lobbyTimeAtServerTime1;
    CommSrvTime serverTime2;
    PString serverTime2Text;
    // The migration members, written by the player-status check.
    uint32_t createAccountSiteFlag = 0;
    uint32_t migrationSiteFlag = 0;
    uint32_t migrationFlags = 0;
    PString migrationText;

    UserAccount() : currency("EUR") {}

    // Back to the constructed values but the state bytes, the country and the contact preferences.
    void clear();
    // Stores the gallery picture id and writes it as key "Image" of section "User" of user.ini.
    void setPictureId(int32_t id);
    // The stored id while the privileges word (W5) has bit 0x4, else 0.
    int32_t pictureId() const;
    void clearPicture();
    void clearMigration();
    // From the privileges word W5 (bit 0x20) and the third privileges word W7 (bits 0x1, 0x2, 0x4).
    void setContactPreferences();
    // accountNumber := the decimal form of the decoded account code (empty for 0); the number goes to
    // the fair-play component (AppModule::notifyDefender), also when it is 0.
    void decodeAccountCode();
    // The account code as a number: each letter's place in the alphabet setting, base 26, kept to 32
    // bits; 0 for an empty code, more than seven letters or a letter outside the alphabet.
    static uint32_t accountCodeValue(const char* code);
    // The seven completeness flags of a real-money account (true = that part is wrong).
    void validateRealMoney(bool& nameErr, bool& dobErr, bool& genderErr, bool& addressErr, bool& countryErr,
                           bool& birthPlaceErr, bool& nationalRegNumErr) const;

private:
    int32_t pictureIdValue = 0;
};

// The account-authentication state the lobby connection receives.
struct AccountAuthenticationStatus
{
    uint32_t state = 0;
    uint32_t days = 0; // left to complete the account authentication
    uint32_t timeFrame = 0;

    // UINT32 state, UINT32 days, UINT32 time frame; PParserError on a short body.
    void parse(CommMsgParser& parser);
};

// The current user's account, from start to exit, and its authentication state.
extern UserAccount currentUserAccount;
extern AccountAuthenticationStatus accountAuthenticationStatus;

// Both challenge question numbers are set.
bool hasSecurityQuestions(const UserAccount& account);
// Appends the items of an account update that the mask selects and that differ between the edited
// and the current record, then the snapshot of the edited record; the number of items (at least 1).
int32_t composeUserInfo(CommMsgBody& out, const UserAccount& edited, const UserAccount& current, uint32_t mask);
// True when the record is complete for a real-money account; otherwise logs the failing flags.
bool invalidRmUser(const UserAccount& account);
// The national registration number fits the date of birth and the gender and carries its check digits.
bool isValidNationalRegNumber(const char* number, const CommSrvDate& dateOfBirth, const char* gender);
// out := the current user's address: street, city, state, postal code and the country's name.
void formatUserAddress(PString& out);

#endif
