#include "html/htmlheadlessdialogengine.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>

#include "html/htmlguarded.h"
#include "html/htmlplatformtimers.h"
#include "platform/core/mainrunloop.h"
#include "plib/plog.h"

namespace
{
HtmlHeadlessDialogEngine* currentEngine = nullptr;

PString templateOf(HtmlDialog* dialog)
{
    HtmlDialogSummary summary;
    if (dialog)
        dialog->summarize(summary);
    return summary.templateId;
}
}

class HtmlHeadlessDialogEngine::Window : public HtmlDialogImpl
{
public:
    Window(HtmlHeadlessDialogEngine& engine_, HtmlDialog* dialog_) : HtmlDialogImpl(dialog_), engine(engine_)
    {
        dialog->summarize(summary);
    }

    ~Window() override
    {
        *alive = false;
        HtmlPlatformTimers::dropSide(this);
    }

    bool postSignal(int32_t id, void* data) override
    {
        return deliverLater([=, this] { dialog->onSignal(id, data); },
                            [=, this](PError& err) { return engine.onSignalError(dialog, err, id, data); });
    }

    bool postMessage(HtmlSignalMessage** msg) override
    {
        std::shared_ptr<HtmlSignalMessage> owned(*msg);
        *msg = nullptr;
        return deliverLater([=, this] { dialog->onMessage(owned.get()); },
                            [=, this](PError& err) { return engine.onSignalError(dialog, err, owned->id, owned.get()); });
    }

    bool postDialogSignal(HtmlDialog* from, int32_t code) override
    {
        return deliverLater([=, this] { dialog->onDialogSignal(from, code); },
                            [=, this](PError& err) { return engine.onDialogSignalError(dialog, err, from, code); });
    }

    bool postTimerSignal(HtmlTimer* timer) override
    {
        return deliverLater([=, this] { dialog->onTimerSignal(timer); },
                            [=, this](PError& err) { return engine.onTimerSignalError(dialog, err, timer); });
    }

    bool postMenuSignal(HtmlMenu* menu) override
    {
        return deliverLater([=, this] { dialog->onMenuSignal(menu); },
                            [=, this](PError& err) { return engine.onMenuSignalError(dialog, err, menu); });
    }

    bool startTimer(HtmlTimer* timer, uint32_t intervalMs) override
    {
        HtmlPlatformTimers::start(timer, this, intervalMs);
        return true;
    }

    bool stopTimer(HtmlTimer* timer) override
    {
        return HtmlPlatformTimers::stop(timer, this);
    }

    std::unique_ptr<HtmlDialogCreateParam> createChildParam(int32_t showKind, int32_t style, bool resizable,
                                                            const void*, uint32_t options) override
    {
        auto param = std::make_unique<HtmlDialogCreateParam>();
        param->showKind = showKind;
        param->style = style;
        param->resizable = resizable;
        param->options = options & 0xFFFFFF;
        param->parent = this;
        return param;
    }

    void show(int32_t kind) override
    {
        switch (kind) {
        case 0:
            state = 0;
            break;
        case 3:
        case 5:
            state = 3;
            break;
        case 6:
            showContent();
            state = 6;
            PLog("Headless dialog %d (%s) to front", summary.dialogId, summary.templateId.c_str());
            break;
        default:
            showContent();
            if (state != 6)
                state = 1;
            break;
        }
    }

    int32_t visibleState() override { return state; }

    void windowProperty(int32_t code, PString& value) override
    {
        switch (code) {
        case 0: value.assign(title); break;
        case 1: title.assign(value); break;
        case 2: value.append(placement); break;
        case 3: placement.assign(value); break;
        default: break;
        }
    }

    // Item messages 0 to 5 over the window's element values; an element not yet set reads as an
    // empty text, as the state the last press gave its check box, and as no chosen option (an
    // empty value). Messages 6 (masked), 8
    // (enabled) and 9 (focus) are kept for the caller to look at.
    bool itemMessage(const char* id, int32_t code, void* param) override
    {
        const std::string element(id ? id : "");
        switch (code) {
        case 0: {
            if (!param)
                return false;
            auto found = texts.find(element);
            static_cast<PString*>(param)->assign(found == texts.end() ? "" : found->second.c_str());
            return true;
        }
        case 1:
            texts[element].assign(param ? static_cast<const char*>(param) : "");
            return true;
        case 2: {
            if (!param)
                return false;
            auto found = checks.find(element);
            *static_cast<int32_t*>(param) = found != checks.end() ? found->second : checkBoxTicked ? 1 : 0;
            return true;
        }
        case 3:
            checks[element] = static_cast<int32_t>(reinterpret_cast<intptr_t>(param));
            return true;
        case 4: {
            if (!param)
                return false;
            auto found = selected.find(element);
            static_cast<PString*>(param)->assign(found == selected.end() ? "" : found->second.c_str());
            return true;
        }
        case 5:
            selected[element].assign(param ? static_cast<const char*>(param) : "");
            return true;
        case 6:
            masked[element] = param != nullptr;
            return true;
        case 8:
            enabled[element] = param != nullptr;
            return true;
        case 9:
            focused = element;
            return true;
        default:
            return false;
        }
    }

    bool isEnabled(const char* element) const
    {
        auto found = enabled.find(element);
        return found == enabled.end() || found->second;
    }

    bool isMasked(const char* element) const
    {
        auto found = masked.find(element);
        return found != masked.end() && found->second;
    }

    const std::string& focusedElement() const { return focused; }

    void press(int32_t buttonId, bool ticked)
    {
        checkBoxTicked = ticked;
        char element[16];
        snprintf(element, sizeof element, "%x", static_cast<unsigned>(buttonId));
        dialog->onElementEvent(6, element);
    }

    void type(const char* element, const char* text)
    {
        texts[element].assign(text ? text : "");
        dialog->onElementEvent(8, element);
    }

    void check(const char* element, int32_t state) { checks[element] = state; }

    void select(const char* element, const char* value)
    {
        selected[element].assign(value ? value : "");
        dialog->onElementEvent(6, element);
    }

    void rebuildContent()
    {
        summary = HtmlDialogSummary();
        dialog->summarize(summary);
    }

    const HtmlDialogSummary& description() const { return summary; }

private:
    // Delivered on the main run loop while the window still exists; errors go to the engine's hook.
    template<class Call, class Hook>
    bool deliverLater(Call call, Hook hook)
    {
        std::shared_ptr<bool> token = alive;
        platform::mainQueueAsync([token, call, hook] {
            if (*token)
                htmlDeliverGuarded(call, hook);
        });
        return true;
    }

    // The window's content is built the first time it is shown (element event 0).
    void showContent()
    {
        if (shown)
            return;
        shown = true;
        PLog("Headless dialog %d (%s) shown: text '%s', caption '%s', buttons %s, icon %u", summary.dialogId,
             summary.templateId.c_str(), summary.text.c_str(), summary.caption.c_str(), summary.buttons.c_str(),
             summary.icon);
        dialog->onElementEvent(0, nullptr);
    }

    HtmlHeadlessDialogEngine& engine;
    HtmlDialogSummary summary;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    int32_t state = 0;
    PString title;
    PString placement; // the placement text as last restored: a headless window has no frame
    bool shown = false;
    bool checkBoxTicked = false;
    std::map<std::string, PString> texts;
    std::map<std::string, int32_t> checks;
    std::map<std::string, PString> selected; // the chosen option's value of a select box
    std::map<std::string, bool> masked;
    std::map<std::string, bool> enabled;
    std::string focused;
};

HtmlHeadlessDialogEngine::HtmlHeadlessDialogEngine()
{
    currentEngine = this;
}

HtmlHeadlessDialogEngine::~HtmlHeadlessDialogEngine()
{
    while (!windows.empty())
        destroy(windows.back());
    if (currentEngine == this)
        currentEngine = nullptr;
}

HtmlHeadlessDialogEngine* HtmlHeadlessDialogEngine::current()
{
    return currentEngine;
}

bool HtmlHeadlessDialogEngine::createWindow(HtmlDialog* dialog, std::unique_ptr<HtmlDialogCreateParam> param)
{
    if (!dialog || !param || dialog->getImpl())
        return false;
    Window* window = new Window(*this, dialog);
    windows.push_back(window);
    const int32_t kind = param->showKind;
    if (kind == 1 || kind == 3 || kind == 4)
        window->show(kind);
    return true;
}

bool HtmlHeadlessDialogEngine::rebuild(HtmlDialogImpl* impl)
{
    auto it = std::find(windows.begin(), windows.end(), impl);
    if (it == windows.end())
        return false;
    (*it)->rebuildContent();
    return true;
}

bool HtmlHeadlessDialogEngine::destroy(HtmlDialogImpl* impl)
{
    auto it = std::find(windows.begin(), windows.end(), impl);
    if (it == windows.end())
        return false;
    Window* window = *it;
    windows.erase(it);
    PLog("Headless dialog %d (%s) destroyed", window->description().dialogId,
         window->description().templateId.c_str());
    delete window;
    return true;
}

bool HtmlHeadlessDialogEngine::onSignalError(HtmlDialog* dialog, PError& err, int32_t id, void* data)
{
    PLog("catch '%s' in %s ProcessSignal(%i,%X)", err.message(), templateOf(dialog).c_str(), id,
         static_cast<unsigned>(reinterpret_cast<uintptr_t>(data)));
    return true;
}

bool HtmlHeadlessDialogEngine::onDialogSignalError(HtmlDialog* dialog, PError& err, HtmlDialog* from, int32_t code)
{
    HtmlDialogSummary child;
    if (from)
        from->summarize(child);
    PLog("catch '%s' in %s ProcessDialogSignal(%s:%i,%i)", err.message(), templateOf(dialog).c_str(),
         child.templateId.c_str(), child.dialogId, code);
    return true;
}

bool HtmlHeadlessDialogEngine::onTimerSignalError(HtmlDialog* dialog, PError& err, HtmlTimer* timer)
{
    PLog("catch '%s' in %s ProcessTimerSignal(%X:%i)", err.message(), templateOf(dialog).c_str(),
         static_cast<unsigned>(reinterpret_cast<uintptr_t>(timer)), timer ? timer->timerId() : -1);
    return true;
}

bool HtmlHeadlessDialogEngine::onMenuSignalError(HtmlDialog* dialog, PError& err, HtmlMenu* menu)
{
    PLog("catch '%s' in %s ProcessMenuSignal(%s)", err.message(), templateOf(dialog).c_str(),
         menu ? menu->name.c_str() : "(null)");
    return true;
}

bool HtmlHeadlessDialogEngine::isItemEnabled(int32_t dialogId, const char* element) const
{
    Window* window = element ? newestWindow(dialogId) : nullptr;
    return window && window->isEnabled(element);
}

bool HtmlHeadlessDialogEngine::isItemMasked(int32_t dialogId, const char* element) const
{
    Window* window = element ? newestWindow(dialogId) : nullptr;
    return window && window->isMasked(element);
}

PString HtmlHeadlessDialogEngine::focusedItem(int32_t dialogId) const
{
    Window* window = newestWindow(dialogId);
    return PString(window ? window->focusedElement().c_str() : "");
}

HtmlHeadlessDialogEngine::Window* HtmlHeadlessDialogEngine::newestWindow(int32_t dialogId) const
{
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if ((*it)->description().dialogId == dialogId)
            return *it;
    return nullptr;
}

bool HtmlHeadlessDialogEngine::press(int32_t dialogId, int32_t buttonId, bool checkBoxTicked)
{
    Window* window = newestWindow(dialogId);
    if (window)
        window->press(buttonId, checkBoxTicked);
    return window != nullptr;
}

bool HtmlHeadlessDialogEngine::setItemText(int32_t dialogId, const char* element, const char* text)
{
    Window* window = element ? newestWindow(dialogId) : nullptr;
    if (window)
        window->type(element, text);
    return window != nullptr;
}

bool HtmlHeadlessDialogEngine::setItemCheck(int32_t dialogId, const char* element, int32_t state)
{
    Window* window = element ? newestWindow(dialogId) : nullptr;
    if (window)
        window->check(element, state);
    return window != nullptr;
}

bool HtmlHeadlessDialogEngine::selectItemOption(int32_t dialogId, const char* element, const char* value)
{
    Window* window = element ? newestWindow(dialogId) : nullptr;
    if (window)
        window->select(element, value);
    return window != nullptr;
}

bool HtmlHeadlessDialogEngine::click(int32_t dialogId, const char* element)
{
    Window* window = element ? newestWindow(dialogId) : nullptr;
    if (window)
        window->dialog->onElementEvent(6, element);
    return window != nullptr;
}

std::vector<HtmlDialog*> HtmlHeadlessDialogEngine::dialogs() const
{
    std::vector<HtmlDialog*> out;
    for (Window* window : windows)
        out.push_back(window->dialog);
    return out;
}
