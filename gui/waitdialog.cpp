#include "gui/waitdialog.h"

#include <strings.h>

#include "gui/i18n/i18n_enc.h"
#include "gui/i18n/i18n_textforms.h"

namespace
{
constexpr const char* templateName = "WAIT";
constexpr int32_t progressTimerId = 0;

bool isEmptyText(const CliMsgIdOrString& text)
{
    return text.getKey().isEmpty() && !(text.getId().table && text.getId().index != 0) && text.getLiteral().isEmpty();
}
}

WaitDialog::WaitDialog(HtmlSignalInterface* owner_, const CliMsgIdOrString& message_,
                       const CliMsgIdOrString& caption_, int32_t dialogId_)
    : SimpleDialog(owner_, templateName, dialogId_), message(message_), caption(caption_)
{
}

WaitDialog::~WaitDialog()
{
    stopProgress();
}

bool WaitDialog::ProcessDialogEvent(int32_t event, const char* element)
{
    if (event == 0) {
        stopProgress();
        timer = std::make_unique<Timer>(this, progressTimerId);
        tick();
        startTimer(timer.get(), tickIntervalMs);
    } else if (event == 1) {
        stopProgress();
    }
    return SimpleDialog::ProcessDialogEvent(event, element);
}

bool WaitDialog::ProcessTimerSignal(Timer* signalled)
{
    if (!Timer::isAlive(signalled))
        return true;
    if (signalled != timer.get())
        return false;
    tick();
    return true;
}

void WaitDialog::tick()
{
    ++ticks;
    itemMessage("progress", progressStateMessage, reinterpret_cast<void*>(static_cast<intptr_t>(ticks)));
}

void WaitDialog::stopProgress()
{
    if (!timer)
        return;
    // A timer that died meanwhile is only forgotten; a live one is stopped (when a window still
    // runs it) and deleted, which also drops what the platform still keeps of it.
    if (!Timer::isAlive(timer.get())) {
        (void)timer.release();
        return;
    }
    if (getImpl())
        stopTimer(timer.get());
    timer.reset();
}

void WaitDialog::resolveVariable(PString& out, const char* name, const void*)
{
    if (!name)
        return;
    if (strcasecmp(name, "MSG") == 0) {
        if (isEmptyText(message))
            return;
        message.getText(out);
        out.append("<br>");
    } else if (strcasecmp(name, "CAPTION") == 0) {
        PUniString units;
        caption.resolveKey(units);
        PString text;
        i18nAppendUniString(text, units.c_str());
        i18nStripTags(out, text.c_str(), false);
    }
}

void WaitDialog::summarize(HtmlDialogSummary& out) const
{
    SimpleDialog::summarize(out);
    message.describe(out.text);
    caption.describe(out.caption);
}
