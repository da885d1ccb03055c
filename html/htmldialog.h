#ifndef html_htmldialog_h_included
#define html_htmldialog_h_included

#include <cstdint>
#include <memory>

#include "html/htmlsignal.h"
#include "plib/pstring.h"

class HtmlDialogImpl;
class PError;

// The parameters a dialog's window is created with; platforms derive their own.
class HtmlDialogCreateParam
{
public:
    virtual ~HtmlDialogCreateParam() = default;

    static constexpr int32_t defaultPlacement = INT32_MIN; // 0x80000000

    int32_t showKind = 1; // 1 shown, 3 minimised, 4 maximised, other values hidden
    int32_t style = 0;
    bool resizable = false;
    uint32_t options = 0; // low 24 bits
    void* opaque = nullptr;
    int32_t placement = defaultPlacement;
    HtmlDialogImpl* parent = nullptr; // the window the child belongs to; null for a top-level one
};

// What a window shows of its dialog, as a platform asks for it: the dialog's id and template, and
// for a message box its texts (a key or a literal each), buttons ("id:key" joined by ",") and icon.
struct HtmlDialogSummary
{
    int32_t dialogId = 0;
    PString templateId;
    PString text;
    PString caption;
    PString buttons;
    uint32_t icon = 0;
};

// The portable half of a window: a receiver whose posts travel through its platform part, and
// whose platform part is made by an HtmlDialogEngine. Main thread, except the posts.
class HtmlDialog : public HtmlSignalInterface
{
public:
    // owner: told of the dialog's events; null or the null signal for none.
    explicit HtmlDialog(HtmlSignalInterface* owner);
    // The window must already be gone.
    ~HtmlDialog() override;

    // Handed to the platform part; dropped while there is none.
    bool postSignal(int32_t id, void* data) override;
    void postMessage(HtmlSignalMessage** msg) override;
    void postDialogSignal(HtmlDialog* from, int32_t code) override;
    void postTimerSignal(HtmlTimer* timer) override;
    void postMenuSignal(HtmlMenu* menu) override;

    // Entry of element events (0 built, 1 dropped, 6 command, ...).
    virtual void onElementEvent(int32_t event, const char* id) = 0;
    // Parameters of a child window of this one; null without a platform part.
    virtual std::unique_ptr<HtmlDialogCreateParam> createChildParam(int32_t showKind, int32_t style, bool resizable,
                                                                    const void* position, uint32_t options);
    virtual int32_t horizontalSizeMode(bool relayout) { return relayout ? 2 : 0; }
    virtual int32_t verticalSizeMode(bool relayout) { return relayout ? 2 : 0; }
    virtual void loadSettings() {}
    virtual void saveSettings() {}
    virtual void summarize(HtmlDialogSummary& out) const;

    // The five deliveries, on the main thread, as the platform part receives them.
    virtual void onSignal(int32_t id, void* data) = 0;
    virtual void onMessage(HtmlSignalMessage* msg) = 0;
    virtual void onDialogSignal(HtmlDialog* from, int32_t code) = 0;
    virtual void onTimerSignal(HtmlTimer* timer) = 0;
    virtual void onMenuSignal(HtmlMenu* menu) = 0;

    // An item's message (code 2 reads a check box's state into an int32_t); false without a window
    // or without the item.
    bool itemMessage(const char* id, int32_t code, void* param);
    // The timer must be this dialog's and a window must exist (else PAssert).
    void startTimer(HtmlTimer* timer, uint32_t intervalMs);
    // False for a null or foreign timer; PAssert without a window.
    bool stopTimer(HtmlTimer* timer);

    // The window's title and placement text (opaque, kept by the window); without a window the
    // texts are not touched. getWindowState appends.
    void getTitle(PString& out);
    void setTitle(const char* title);
    void getWindowState(PString& out);
    void setWindowState(const char* state);

    HtmlDialogImpl* getImpl() const { return impl; }
    HtmlSignalInterface* getOwner() const { return owner; }

protected:
    HtmlSignalReference owner = nullptr;

private:
    friend class HtmlDialogImpl;
    HtmlDialogImpl* impl = nullptr;
    std::unique_ptr<HtmlMenu> menu;
};

// The platform part of a dialog: one window. Made by an engine; its destruction clears the dialog's
// link to it.
class HtmlDialogImpl
{
public:
    explicit HtmlDialogImpl(HtmlDialog* dialog);
    virtual ~HtmlDialogImpl();
    HtmlDialogImpl(const HtmlDialogImpl&) = delete;
    HtmlDialogImpl& operator=(const HtmlDialogImpl&) = delete;

    // Any thread: queued to the main thread and delivered to the dialog later.
    virtual bool postSignal(int32_t id, void* data) = 0;
    virtual bool postMessage(HtmlSignalMessage** msg) = 0;
    virtual bool postDialogSignal(HtmlDialog* from, int32_t code) = 0;
    virtual bool postTimerSignal(HtmlTimer* timer) = 0;
    virtual bool postMenuSignal(HtmlMenu* menu) = 0;
    virtual bool startTimer(HtmlTimer* timer, uint32_t intervalMs) = 0;
    virtual bool stopTimer(HtmlTimer* timer) = 0;
    virtual std::unique_ptr<HtmlDialogCreateParam> createChildParam(int32_t showKind, int32_t style, bool resizable,
                                                                    const void* position, uint32_t options) = 0;
    // 0 hide; 1 show; 2 restore and show; 3 minimise; 4 maximise; 5 hide as minimised; 6 show and
    // bring to the front; other values as 2.
    virtual void show(int32_t kind) = 0;
    // 0 hidden, 3 minimised, 6 visible and frontmost, 1 otherwise visible.
    virtual int32_t visibleState() = 0;
    // Code 0 reads the title into value, 1 sets it from value, 2 appends the placement text, 3
    // restores the window from it; other codes do nothing.
    virtual void windowProperty(int32_t code, PString& value) = 0;
    // The window's item by id (the document's boxes).
    virtual bool itemMessage(const char* id, int32_t code, void* param) = 0;

    // When the dialog has an owner: the owner's postDialogSignal (dialog, code).
    void notifyOwner(int32_t code);

    HtmlDialog* const dialog;
};

// Makes, rebuilds and destroys the platform parts of dialogs.
class HtmlDialogEngine
{
public:
    virtual ~HtmlDialogEngine() = default;

    // Takes the parameters over; false when no window was made.
    virtual bool createWindow(HtmlDialog* dialog, std::unique_ptr<HtmlDialogCreateParam> param) = 0;
    // False when the dialog has no window.
    bool rebuildDialog(HtmlDialog* dialog);
    bool destroyDialog(HtmlDialog* dialog);

    // Asked when a dialog's delivery throws; true when handled.
    virtual bool onSignalError(HtmlDialog*, PError&, int32_t, void*) { return false; }
    virtual bool onDialogSignalError(HtmlDialog*, PError&, HtmlDialog*, int32_t) { return false; }
    virtual bool onTimerSignalError(HtmlDialog*, PError&, HtmlTimer*) { return false; }
    virtual bool onMenuSignalError(HtmlDialog*, PError&, HtmlMenu*) { return false; }

    // False for a null part.
    virtual bool rebuild(HtmlDialogImpl* impl) = 0;
    // Tears the window down and deletes the part; false for a null part.
    virtual bool destroy(HtmlDialogImpl* impl) = 0;
};

#endif
