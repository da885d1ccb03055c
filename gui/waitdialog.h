#ifndef gui_waitdialog_h_included
#define gui_waitdialog_h_included

#include <cstdint>
#include <memory>

#include "gui/climsgidorstring.h"
#include "gui/dialog.h"
#include "gui/simplesignal.h"

// The small modeless wait window ("WAIT"): a caption, a message and a progress element that
// advances every 100 ms from the moment the window is shown until it is torn down.
class WaitDialog : public SimpleDialog
{
public:
    static constexpr uint32_t tickIntervalMs = 100;
    static constexpr int32_t progressStateMessage = 3;

    WaitDialog(HtmlSignalInterface* owner, const CliMsgIdOrString& message, const CliMsgIdOrString& caption,
               int32_t dialogId);
    ~WaitDialog() override;

    // Event 0 starts the progress timer, event 1 stops it; every event is left to the base too.
    bool ProcessDialogEvent(int32_t event, const char* element) override;
    bool ProcessTimerSignal(Timer* timer) override;
    // "MSG" and "CAPTION"; "BUTTONS" and any other name give nothing (a plain wait window has no
    // buttons section).
    void resolveVariable(PString& out, const char* name, const void* context) override;
    void summarize(HtmlDialogSummary& out) const override;

    int32_t getTicks() const { return ticks; }

private:
    void tick();
    void stopProgress();

    CliMsgIdOrString message;
    CliMsgIdOrString caption;
    std::unique_ptr<Timer> timer;
    int32_t ticks = 0;
};

#endif
