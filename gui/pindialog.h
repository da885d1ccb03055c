#ifndef gui_pindialog_h_included
#define gui_pindialog_h_included

#include <cstdint>

#include "gui/dialog.h"
#include "gui/dialogsections.h"
#include "gui/secrettext.h"

// The account's log-in PIN, typed on a keypad whose keys are shuffled each time it is drawn.
// Results: 1 "ok" (the PIN in getPin), 0 "cancel", 256 the link "recover". Needs the application
// module. Main thread only.
class PinDialog : public SimpleDialog
{
public:
    static constexpr int32_t dialogIdValue = 4109;
    static constexpr int32_t minPinLength = 4;
    static constexpr int32_t maxPinLength = 7;

    // showError: the server refused the PIN typed before.
    PinDialog(HtmlSignalInterface* owner, bool showError, int32_t dialogId);

    bool ProcessDialogEvent(int32_t event, const char* element) override;
    // "KEY" inside a "PIN.KEY" section: context is that DialogSection, whose value is the digit.
    void resolveVariable(PString& out, const char* name, const void* context) override;
    // "KEYPAD": the ten keys in a new order (the C library's rand()), a row break before the sixth;
    // "ERROR": the error section when showError, then the once-only warning, whose key in user.ini
    // is removed when it shows.
    void includedSections(const char* variable, DialogSections& out);

    bool isShowError() const { return showError; }
    const SecretText& getPin() const { return pin; }

private:
    void showPin();
    // A key's digit appended or, for "clear", the last one removed; false when nothing changed.
    bool editPin(const char* element);

    const bool showError;
    SecretText pin;
};

#endif
