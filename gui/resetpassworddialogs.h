#ifndef gui_resetpassworddialogs_h_included
#define gui_resetpassworddialogs_h_included

#include <cstdint>
#include <vector>

#include "gui/dialog.h"
#include "gui/passwordresetparam.h"

// The second step of a password reset when the account has no questions: the post code and
// address on record, or (where offered) the mobile number an SMS goes to. Results: 0 cancelled,
// 1 submit.
class ResetPasswordByAddrDialog : public SimpleDialog
{
public:
    ResetPasswordByAddrDialog(HtmlSignalInterface* owner, const char* userId, const char* email, bool smsAllowed,
                              int32_t dialogId);

    bool ProcessDialogEvent(int32_t event, const char* element) override;
    // Whether a typed character is taken into the item (post codes in capitals).
    static bool filterCharacter(const char* element, uint16_t& character);

    bool isSmsAllowed() const { return smsAllowed; }
    bool isSendBySms() const { return sendBySms; }
    const PString& getUserId() const { return userId; }
    const PString& getEmail() const { return email; }
    const PString& getAddress() const { return address; }
    const PString& getPostCode() const { return postCode; }
    const PString& getPhone() const { return phone; }

private:
    void readText(const char* element, PString& out);
    bool readPhone();

    const bool smsAllowed;
    const PString userId;
    const PString email;
    PString address;
    PString postCode;
    bool sendBySms = false;
    PString phone; // country and number digits as typed
};

// The security questions of an account with the user's answers, for a password reset (modes 0,
// 1), a password change (2), a log-in verification (3) or a revalidation (4 and above). Results:
// 0 cancelled, 1 submit (the answers in getAnswers).
class ResetPasswordByQuestionsDialog : public SimpleDialog
{
public:
    // Takes the answers over (the caller's vector is left empty).
    ResetPasswordByQuestionsDialog(HtmlSignalInterface* owner, const char* userId, const char* email,
                                   std::vector<ChallengeAnswer>& answers, int32_t dialogId, int32_t mode,
                                   int32_t noRequest);

    bool ProcessDialogEvent(int32_t event, const char* element) override;
    void resolveVariable(PString& out, const char* name, const void* context) override;

    const PString& getUserId() const { return userId; }
    const PString& getEmail() const { return email; }
    std::vector<ChallengeAnswer>& getAnswers() { return answers; }
    const PString& getNote() const { return note; }
    int32_t getMode() const { return mode; }
    int32_t getNoRequest() const { return noRequest; }

private:
    const PString userId;
    const PString email;
    std::vector<ChallengeAnswer> answers;
    PString note;
    const int32_t mode;
    const int32_t noRequest;
};

// Where the one-field reset sent its instructions, or why it sent none. Results: 1 done, 2 retry.
class EnhancedPasswordResultDialog : public SimpleDialog
{
public:
    // kind is kept only when it is 1, 2 or 3 and error is 0; else 1.
    EnhancedPasswordResultDialog(const DialogParentReference& parentRef, HtmlSignalInterface* owner,
                                 int32_t dialogId, uint32_t kind, const char* email, int32_t error);

    bool ProcessDialogEvent(int32_t event, const char* element) override;
    void resolveVariable(PString& out, const char* name, const void* context) override;

    uint32_t getKind() const { return kind; }
    const PString& getEmailShown() const { return email; }
    int32_t getError() const { return error; }

private:
    const DialogParentReference parentRef;
    const uint32_t kind;
    const PString email;
    const int32_t error;
};

#endif
