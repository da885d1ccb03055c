#ifndef gui_accountrevalidationdialogs_h_included
#define gui_accountrevalidationdialogs_h_included

#include <cstdint>
#include <vector>

#include "gui/dialog.h"
#include "gui/regulatorreplies.h"

// The choice of proof when the server asks the user to prove the account again: security
// questions (1), an SMS code (2) or the last payment card (4), as the server offers them. Results:
// 0 give up, 1 proceed with getChosenMethod. Giving up while logged in (dlgType 1) asks first.
class AccountRevalidationDialog : public SimpleDialog
{
public:
    static constexpr int32_t confirmCancelBoxId = 0x8000060;

    AccountRevalidationDialog(HtmlSignalInterface* owner, int32_t dialogId, const char* userId, int32_t methods,
                              const char* phoneMask, int32_t dlgType);

    bool ProcessDialogEvent(int32_t event, const char* element) override;
    bool ProcessDialogSignal(Dialog* child, int32_t code) override;
    void resolveVariable(PString& out, const char* name, const void* context) override;

    // The owner's step on result 0: true when the dialog may go (the user confirmed giving up);
    // else the confirmation box opens over it.
    bool confirmCancel();

    int32_t getDlgType() const { return dlgType; }
    const PString& getUserId() const { return userId; }
    int32_t getMethods() const { return methods; }
    const PString& getPhoneMask() const { return phoneMask; }
    int32_t getChosenMethod() const { return chosenMethod; }

private:
    const int32_t dlgType;
    const PString userId;
    const int32_t methods;
    const PString phoneMask;
    int32_t chosenMethod = 0;
    bool cancelConfirmed;
};

// The code the server sent by SMS. Results: 0 cancelled, 1 submit (the code in getCode).
class AccountRevalidationSMSDialog : public SimpleDialog
{
public:
    AccountRevalidationSMSDialog(HtmlSignalInterface* owner, const char* userId, int32_t dialogId);
    ~AccountRevalidationSMSDialog() override;

    bool ProcessDialogEvent(int32_t event, const char* element) override;
    static bool filterCharacter(const char* element, uint16_t& character);

    const PString& getUserId() const { return userId; }
    const PString& getCode() const { return code; }

private:
    const PString userId;
    PString code;
};

// The number of a payment card used before. Keeps the regulator's unauthenticated connection
// open while it lives. Results: 0 cancelled, 1 submit (the number in getCardNumber).
class AccountRevalidationFIDialog : public SimpleDialog
{
public:
    AccountRevalidationFIDialog(HtmlSignalInterface* owner, const char* userId, int32_t dialogId,
                                const std::vector<PreviousCard>& cards);
    ~AccountRevalidationFIDialog() override;

    bool ProcessDialogEvent(int32_t event, const char* element) override;
    static bool filterCharacter(const char* element, uint16_t& character);

    const PString& getUserId() const { return userId; }
    const PString& getCardNumber() const { return cardNumber; }
    const std::vector<PreviousCard>& getCards() const { return cards; }

private:
    const PString userId;
    PString cardNumber;
    const std::vector<PreviousCard> cards;
};

#endif
