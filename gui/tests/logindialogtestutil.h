#ifndef gui_tests_logindialogtestutil_h_included
#define gui_tests_logindialogtestutil_h_included

#include <memory>
#include <string>
#include <vector>

#include "gui/dialog.h"
#include "gui/tests/appmoduletestutil.h"

// The owner of a dialog under test: keeps the results it posts, in order.
class ResultRecorder : public HtmlSignalInterface
{
public:
    bool postSignal(int32_t, void*) override { return true; }
    void postMessage(HtmlSignalMessage**) override {}
    void postDialogSignal(HtmlDialog*, int32_t code) override { results.push_back(code); }
    void postTimerSignal(HtmlTimer*) override {}
    void postMenuSignal(HtmlMenu*) override {}

    std::vector<int32_t> results;
};

// A log-in dialog in a headless window of a started application module, filled and clicked as
// the user would; its window goes before the module.
class LogInDialogTest : public AppModuleTest
{
protected:
    void SetUp() override
    {
        AppModuleTest::SetUp();
        start();
    }

    void TearDown() override
    {
        close();
        AppModuleTest::TearDown();
    }

    template<class D>
    D& show(std::unique_ptr<D> made)
    {
        close();
        dialog = std::move(made);
        EXPECT_TRUE(engine().createWindow(dialog.get(), std::make_unique<HtmlDialogCreateParam>()));
        return static_cast<D&>(*dialog);
    }

    void close()
    {
        if (dialog)
            engine().destroyDialog(dialog.get());
        dialog.reset();
    }

    int32_t id() const { return dialog->getDialogId(); }
    void type(const char* element, const char* text) { engine().setItemText(id(), element, text); }
    void click(const char* element) { engine().click(id(), element); }
    void tick(const char* element, int32_t state) { engine().setItemCheck(id(), element, state); }
    void link(const char* element) { dialog->onElementEvent(11, element); }
    bool enabled(const char* element) { return engine().isItemEnabled(id(), element); }
    std::string focused() { return engine().focusedItem(id()).c_str(); }
    std::string text(const char* element)
    {
        PString out;
        dialog->itemMessage(element, 0, &out);
        return out.c_str();
    }

    ResultRecorder owner;
    std::unique_ptr<Dialog> dialog;
};

#endif
