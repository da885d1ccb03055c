#ifndef gui_secondfactordialogs_h_included
#define gui_secondfactordialogs_h_included

#include <cstdint>

#include "gui/dialog.h"
#include "gui/dialogsections.h"
#include "gui/secrettext.h"
#include "plib/commsrvtime.h"

// The pass code of the hardware security token: a 4-digit token PIN followed by the 6-digit code
// the token shows. Results: 1 "ok" (getTokenPin, getTokenCode), 256 "lost", 0 "cancel". A code
// already accepted once is refused here and the dialog stays open. Needs the application module.
class PassCodeDialog : public SimpleDialog
{
public:
    static constexpr int32_t dialogIdValue = 4107;
    enum Mode : int32_t
    {
        modeFirstRequest = 0,
        modeWrongPassCode = 1,
        modeNextCode = 2,
    };

    PassCodeDialog(HtmlSignalInterface* owner, int32_t mode, int32_t dialogId);

    bool ProcessDialogEvent(int32_t event, const char* element) override;
    // "MESSAGE": the section of the mode.
    void includedSections(const char* variable, DialogSections& out);
    // "passcode" takes digits only.
    static bool filterCharacter(const char* element, uint16_t& character);

    int32_t getMode() const { return mode; }
    const SecretText& getTokenPin() const { return tokenPin; }
    const SecretText& getTokenCode() const { return tokenCode; }

    // The token code of the last pass code any dialog accepted in this process (empty at start).
    static SecretText& lastTokenCode();

private:
    const int32_t mode;
    SecretText tokenPin;
    SecretText tokenCode;
};

// A one-time password that stands in for a lost token, with the token PIN. Results: 1 "ok"
// (getPin, getPassword), 256 "sms" (have one sent), 257 "limited" (a log-in with limited rights),
// 0 "cancel". Needs the application module.
class OneTimePassDialog : public SimpleDialog
{
public:
    static constexpr int32_t dialogIdValue = 4108;
    static constexpr uint64_t userFlagValidatedMobile = 1ull << 16;

    OneTimePassDialog(HtmlSignalInterface* owner, bool showError, int32_t dialogId);

    bool ProcessDialogEvent(int32_t event, const char* element) override;
    // "ERROR": the error section when showError; "SMS": the SMS section when the account has a
    // validated mobile number.
    void includedSections(const char* variable, DialogSections& out);
    // "pin" takes digits only.
    static bool filterCharacter(const char* element, uint16_t& character);

    bool isShowError() const { return showError; }
    const SecretText& getPin() const { return pin; }
    const SecretText& getPassword() const { return password; }

private:
    const bool showError;
    SecretText pin;
    SecretText password;
};

// The date of birth as an extra identity check. Results: 1 "ok" once the date passes the checks
// (getDate), 0 "cancel". Needs the application module.
class DateOfBirthDialog : public SimpleDialog
{
public:
    static constexpr int32_t dialogIdValue = 4110;
    static constexpr uint32_t minimumAge = 18;
    static constexpr uint32_t maximumAge = 110;

    // The date starts as the one given at the previous attempt of this process.
    DateOfBirthDialog(HtmlSignalInterface* owner, bool showError, int32_t dialogId);

    bool ProcessDialogEvent(int32_t event, const char* element) override;
    // "ERROR": the error section when showError; "DOB": the date section of the locale's field order.
    void includedSections(const char* variable, DialogSections& out);
    // "day", "month" and "year" take digits only.
    static bool filterCharacter(const char* element, uint16_t& character);

    bool isShowError() const { return showError; }
    const CommSrvDate& getDate() const { return date; }
    // The date as the application module keeps it: bits 0-15 year, 16-23 month, 24-31 day.
    uint32_t getPackedDate() const;

private:
    bool checkDate();
    void advanceFocus(char letter, size_t length, size_t needed);

    const bool showError;
    CommSrvDate date;
};

// The code sent by SMS that validates a new installation of the client. "ok" and "resend" go to
// the lobby's connection and leave the dialog open; the lobby closes it when the code is
// accepted. Result: 0 "cancel". Needs the application module.
class ValidationInstallId_SMS : public SimpleDialog
{
public:
    static constexpr int32_t dialogIdValue = 4128;

    ValidationInstallId_SMS(HtmlSignalInterface* owner, int32_t dialogId);

    bool ProcessDialogEvent(int32_t event, const char* element) override;
    // "validation-code" takes digits only.
    static bool filterCharacter(const char* element, uint16_t& character);
};

// The user id or the password was wrong. Results: 1 "ok" (try again), 256 "reset", 0 "cancel".
class AuthErrorDialog : public SimpleDialog
{
public:
    static constexpr int32_t dialogIdValue = 4111;

    AuthErrorDialog(HtmlSignalInterface* owner, int32_t dialogId);

    bool ProcessDialogEvent(int32_t event, const char* element) override;
};

#endif
