#ifndef gui_clientmismatcherrordialog_h_included
#define gui_clientmismatcherrordialog_h_included

#include <cstdint>

#include "gui/dialog.h"

// Tells the user that the account belongs to another regulated site and offers that site's
// client. The texts are shown as given (already formatted). Results: 1 "ok" (fetch the package),
// 0 "cancel".
class ClientMismatchErrorDialog : public SimpleDialog
{
public:
    static constexpr int32_t dialogIdValue = 4119;

    ClientMismatchErrorDialog(HtmlSignalInterface* owner, const char* packageName, const char* caption,
                              const char* message, const char* buttonText, int32_t dialogId);

    bool ProcessDialogEvent(int32_t event, const char* element) override;
    void resolveVariable(PString& out, const char* name, const void* context) override;
    // Caption and message as the window shows them, the update button as answer 1.
    void summarize(HtmlDialogSummary& out) const override;

    const PString& getCaption() const { return caption; }
    const PString& getMessage() const { return message; }
    const PString& getButtonText() const { return buttonText; }
    // The other site's client, for the owner's fetch.
    const PString& getPackageName() const { return packageName; }

private:
    const PString caption;
    const PString message;
    const PString buttonText;
    const PString packageName;
};

#endif
