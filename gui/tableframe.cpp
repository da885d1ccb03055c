#include "gui/tableframe.h"

#include <set>

#include "gui/hotkeycontainer.h"
#include "gui/wyxpoker.h"
#include "html/htmldialog.h"
#include "platform/core/mainrunloop.h"

namespace
{
std::set<const TableFrame*>& windows()
{
    static std::set<const TableFrame*> all;
    return all;
}
}

// The table window as the dialog engine keeps it: a record with the window's name and show state.
// The table's own signals travel through the Table, so the record delivers nothing.
class TableFrame::Window : public HtmlDialog
{
public:
    Window() : HtmlDialog(nullptr) {}
    ~Window() override
    {
        AppModule* module = AppModule::instanceOrNull();
        HtmlDialogEngine* engine = module ? module->getDialogEngine() : nullptr;
        if (getImpl() && engine)
            engine->destroyDialog(this);
    }

    void onElementEvent(int32_t, const char*) override {}
    void onSignal(int32_t, void*) override {}
    void onMessage(HtmlSignalMessage*) override {}
    void onDialogSignal(HtmlDialog*, int32_t) override {}
    void onTimerSignal(HtmlTimer*) override {}
    void onMenuSignal(HtmlMenu*) override {}
    void summarize(HtmlDialogSummary& out) const override { out.templateId = "WYXTableFrameWindow"; }
};

size_t LayoutManager::windowCount()
{
    return windows().size();
}

bool LayoutManager::manages(const TableFrame* frame)
{
    return windows().count(frame) != 0;
}

TableFrame::TableFrame(const TableInfo& info) : table(std::make_unique<Table>(*this, info)) {}

TableFrame::~TableFrame()
{
    windows().erase(this);
    if (HotKeyContainer* hotKeys = HotKeyContainer::instance())
        hotKeys->windowClosed(getViewHandle());
    if (AppModule* module = AppModule::instanceOrNull(); module && windowMade)
        module->removeTable(table.get());
    window.reset();
}

bool TableFrame::createWindow(uint64_t, bool show)
{
    AppModule* module = AppModule::instanceOrNull();
    HtmlDialogEngine* engine = module ? module->getDialogEngine() : nullptr;
    auto made = std::make_unique<Window>();
    auto param = std::make_unique<HtmlDialogCreateParam>();
    param->showKind = show ? 1 : showHidden;
    if (!engine || !engine->createWindow(made.get(), std::move(param)))
        return false;
    window = std::move(made);
    windows().insert(this);
    windowMade = true;
    return true;
}

int32_t TableFrame::windowState() const
{
    return window && window->getImpl() ? window->getImpl()->visibleState() : showHidden;
}

void TableFrame::showWindow(int32_t kind)
{
    if (window && window->getImpl())
        window->getImpl()->show(kind);
}

void TableFrame::deleteLater(TableFrame* frame)
{
    platform::mainQueueAsync([frame] {
        if (LayoutManager::manages(frame))
            delete frame;
    });
}
