#ifndef html_htmlheadlessdialogengine_h_included
#define html_htmlheadlessdialogengine_h_included

#include <cstdint>
#include <vector>


#include "html/htmldialog.h"

// A dialog engine whose windows live in memory: it creates, shows, hides, brings to the front,
// rebuilds and destroys them, logging each, and lets a caller answer an open dialog as the user
// would. It never answers by itself: a shown dialog stays open until answered or destroyed.
// Signals to its windows are delivered on the main run loop. Main thread only.
class HtmlHeadlessDialogEngine : public HtmlDialogEngine
{
public:
    HtmlHeadlessDialogEngine();
    // Destroys the windows still open.
    ~HtmlHeadlessDialogEngine() override;

    // The engine while one exists, else null.
    static HtmlHeadlessDialogEngine* current();

    bool createWindow(HtmlDialog* dialog, std::unique_ptr<HtmlDialogCreateParam> param) override;
    bool rebuild(HtmlDialogImpl* impl) override;
    bool destroy(HtmlDialogImpl* impl) override;

    // Errors of a window's deliveries are logged with the dialog's template and handled.
    bool onSignalError(HtmlDialog* dialog, PError& err, int32_t id, void* data) override;
    bool onDialogSignalError(HtmlDialog* dialog, PError& err, HtmlDialog* from, int32_t code) override;
    bool onTimerSignalError(HtmlDialog* dialog, PError& err, HtmlTimer* timer) override;
    bool onMenuSignalError(HtmlDialog* dialog, PError& err, HtmlMenu* menu) override;

    // Answers the newest open window of that dialog id as the user would: ticks or clears its check
    // box, then presses the button. False when no window has that id.
    bool press(int32_t dialogId, int32_t buttonId, bool checkBoxTicked);
    // The newest open window of that dialog id as a user fills it: the element's text (then its
    // change event 8), its check state, or a click on it (event 6). False when no window has that
    // id. Element texts are never logged: password and PIN fields pass through here.
    bool setItemText(int32_t dialogId, const char* element, const char* text);
    bool setItemCheck(int32_t dialogId, const char* element, int32_t state);
    // The option of that value chosen in a select box (then its event 6).
    bool selectItemOption(int32_t dialogId, const char* element, const char* value);
    bool click(int32_t dialogId, const char* element);
    // What the dialog made of an element of its newest window: enabled (until it disables it),
    // masked, and the element it gave the focus ("" none). False and "" without such a window.
    bool isItemEnabled(int32_t dialogId, const char* element) const;
    bool isItemMasked(int32_t dialogId, const char* element) const;
    PString focusedItem(int32_t dialogId) const;
    // The dialogs whose windows exist, oldest first.
    std::vector<HtmlDialog*> dialogs() const;

private:
    class Window;
    Window* newestWindow(int32_t dialogId) const;
    std::vector<Window*> windows;
};

#endif
