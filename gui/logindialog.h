#ifndef gui_logindialog_h_included
#define gui_logindialog_h_included

#include <cstdint>

#include "gui/dialog.h"
#include "gui/dialogsections.h"
#include "gui/modalstateguard.h"
#include "gui/usernamepass.h"

// The log-in prompt of the authenticated connections: the user types the user id and the password.
// The dialog never sends them: its owner reads them (getUserName, getPassword, isRemember) when the
// result arrives. Results: 0 "cancel", 1 "ok" (credentials read and the user id normalised),
// 256 "create", 257 "reset" (the user id as typed), 258 guest credentials arrived, 259
// "social-media-user". Needs the application module. Main thread only.
class LogInDialog : public SimpleDialog, public UserNamePass
{
public:
    static constexpr int32_t dialogIdValue = 4102;
    static constexpr int32_t landingScreenDialogId = 4275;

    LogInDialog(HtmlSignalInterface* owner, bool modal, bool guestAllowed, uint8_t moneyMode, int32_t dialogId);

    bool ProcessDialogEvent(int32_t event, const char* element) override;
    // Signal 0: the guest request has written guest credentials into the user name and password.
    bool ProcessSignal(int32_t id, void* data) override;
    // The sections the variables "USER", "GUEST" and "SOCIAL-MEDIA-USER" include.
    void includedSections(const char* variable, DialogSections& out);

    bool isRemember() const { return remember; }
    bool isGuestAllowed() const { return guestAllowed; }
    bool isLandingScreenOpen() const { return landingScreenOpen; }
    // 0 or 1; copied into the current user's record when the user chooses to create an account.
    uint8_t getMoneyMode() const { return moneyMode; }

    // Trims the user id and leaves one space between its words; undecodable characters go.
    static void normalizeUserName(PString& name);

private:
    void enableOkIfFilled();
    void reportShown();
    // The event with both texts URL-encoded, an empty label and value 0.
    static void trackEncodedEvent(const char* category, const char* action);

    ModalStateGuard modalGuard;
    const bool guestAllowed;
    const bool landingScreenOpen;
    const uint8_t moneyMode;
    bool remember = false;
};

#endif
