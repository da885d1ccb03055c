#ifndef gui_dialog_h_included
#define gui_dialog_h_included

#include <cstdint>
#include <vector>

#include "gui/dialogparent.h"
#include "html/htmldialog.h"

class Timer;

// The base of every window built from a template: an HtmlDialog whose signals arrive through its
// own window, and a parent that child windows can be opened over. Owned by the application
// module once opened. Main thread only.
class Dialog : public HtmlDialog, public DialogParent
{
public:
    Dialog(HtmlSignalInterface* owner, int32_t dialogId);
    ~Dialog() override;

    int32_t getDialogId() const { return dialogId; }
    DialogParentReference getParentReference() { return DialogParentReference(this); }

    void onElementEvent(int32_t event, const char* id) override;
    void onSignal(int32_t id, void* data) override;
    void onMessage(HtmlSignalMessage* msg) override;
    // An unhandled child is destroyed and deleted when the application still knows it.
    void onDialogSignal(HtmlDialog* child, int32_t code) override;
    // An unhandled timer fires once: it is stopped and deleted.
    void onTimerSignal(HtmlTimer* timer) override;
    void onMenuSignal(HtmlMenu* menu) override;
    void summarize(HtmlDialogSummary& out) const override;

    // A child window of this dialog (the first option goes into the options).
    std::unique_ptr<HtmlDialogCreateParam> createChildParam(int32_t firstOption, int32_t showMode, bool flag,
                                                            const void* opaque, const int32_t& placement) override;

    virtual const char* getTemplateId() const = 0;
    // Asked before the dialog is opened through initAndOpenDialog; classes opened that way answer
    // it, the base asserts.
    virtual bool shouldOpen();
    // 1 an ordinary dialog; frames answer their own kinds (the lobby frame 0).
    virtual int32_t getWindowKind() const { return 1; }
    // What a re-created lobby does with this dialog: 2 rebuild it in place, 3 open it again over a
    // top-most parent, any other value leave it.
    virtual int32_t getRecreationKind() const { return 0; }

    virtual bool ProcessDialogEvent(int32_t event, const char* element);
    virtual bool preProcessDialogEvent(int32_t event, const char* element);
    virtual void postProcessDialogEvent(int32_t event, const char* element, bool handled);
    virtual bool ProcessSignal(int32_t id, void* data);
    virtual bool ProcessMessage(HtmlSignalMessage* msg);
    virtual bool ProcessDialogSignal(Dialog* child, int32_t code);
    // True when the timer is no longer alive.
    virtual bool ProcessTimerSignal(Timer* timer);
    virtual bool ProcessMenuSignal(HtmlMenu* menu);

    // Hears that the page of a web-form dialog reported its form complete, before the dialog closes.
    class CompletionListener
    {
    public:
        virtual ~CompletionListener() = default;
        virtual void onDialogCompleted(Dialog* dialog) = 0;
    };
    // Not owned: a listener that goes before the dialog removes itself first.
    void addCompletionListener(CompletionListener* listener);
    void removeCompletionListener(CompletionListener* listener);
    // Tells the listeners in the order they were added.
    void notifyCompletion();

private:
    const int32_t dialogId;
    std::vector<CompletionListener*> completionListeners;
};

// A dialog rendered from a named template section; its template variables come from
// resolveVariable.
class SimpleDialog : public Dialog
{
public:
    SimpleDialog(HtmlSignalInterface* owner, const char* templateId, int32_t dialogId);

    const char* getTemplateId() const override { return templateId; }
    // Writes the value of a template variable (nothing by default).
    virtual void resolveVariable(PString& out, const char* name, const void* context);

private:
    const char* const templateId;
};

#endif
