#ifndef gui_vizuguestmessagedialog_h_included
#define gui_vizuguestmessagedialog_h_included

#include <cstdint>

#include "gui/dialog.h"

// A message to a guest who tried something a guest may not do. Results: 1 "ok", 256
// "exit-lobby" (any letter case); the owner decides what follows.
class VizuGuestMessageDialog : public SimpleDialog
{
public:
    VizuGuestMessageDialog(HtmlSignalInterface* owner, const char* templateId, int32_t dialogId);

    bool ProcessDialogEvent(int32_t event, const char* element) override;
};

// The feature asked for is closed to guests, or guest accounts are limited to limit (when not 0).
class VizuGuestFNAMessageDialog : public VizuGuestMessageDialog
{
public:
    static constexpr int32_t dialogIdValue = 4103;
    static constexpr int32_t tableDialogIdValue = 4106;

    VizuGuestFNAMessageDialog(HtmlSignalInterface* owner, uint32_t limit, int32_t dialogId);

    // "MESSAGE" (any letter case): the localised text of the limit.
    void resolveVariable(PString& out, const char* name, const void* context) override;
    // The message as the window shows it.
    void summarize(HtmlDialogSummary& out) const override;

    uint32_t getLimit() const { return limit; }

private:
    void appendMessage(PString& out) const;

    const uint32_t limit;
};

#endif
