#ifndef gui_termsofservicedialog_h_included
#define gui_termsofservicedialog_h_included

#include <cstdint>

#include "gui/dialog.h"

class RegulatorConnection;

// The user must accept this site's licence terms and privacy policy before going on in the lobby.
// While it holds the regulator connection the player-status check counts it as showing the terms
// (the connection's onTermsDialogOpened at construction, onTermsDialogClosed at destruction).
// Results: 1 "next" (both accepted), 0 "cancel". Needs the application module.
class TermsOfServiceDialog : public SimpleDialog
{
public:
    static constexpr int32_t dialogIdValue = 4430;
    static constexpr int32_t thisSiteFlag = 512;

    // regulator: not owned; must outlive the dialog unless detached first.
    TermsOfServiceDialog(HtmlSignalInterface* owner, RegulatorConnection* regulator, int32_t dialogId);
    ~TermsOfServiceDialog() override;

    bool ProcessDialogEvent(int32_t event, const char* element) override;
    // "THIS_SITE": the display name of this site.
    void resolveVariable(PString& out, const char* name, const void* context) override;

    // The owner accepted the terms: the connection is no longer told when the dialog goes.
    RegulatorConnection* detachRegulator();
    RegulatorConnection* getRegulator() const { return regulator; }
    bool isEulaAccepted() const { return eulaAccepted; }
    bool isPrivacyAccepted() const { return privacyAccepted; }

private:
    RegulatorConnection* regulator;
    bool eulaAccepted = false;
    bool privacyAccepted = false;
};

#endif
