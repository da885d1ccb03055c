#include "html/htmldialog.h"

#include "plib/perror.h"

namespace
{
const char* const sourceName = "html/htmldialog";
}

HtmlDialog::HtmlDialog(HtmlSignalInterface* owner_)
{
    htmlAttachReference(owner, owner_);
}

HtmlDialog::~HtmlDialog()
{
    menu.reset();
    htmlDetachReference(owner);
}

bool HtmlDialog::postSignal(int32_t id, void* data)
{
    return impl && impl->postSignal(id, data);
}

void HtmlDialog::postMessage(HtmlSignalMessage** msg)
{
    if (impl)
        impl->postMessage(msg);
}

void HtmlDialog::postDialogSignal(HtmlDialog* from, int32_t code)
{
    if (impl)
        impl->postDialogSignal(from, code);
}

void HtmlDialog::postTimerSignal(HtmlTimer* timer)
{
    if (impl)
        impl->postTimerSignal(timer);
}

void HtmlDialog::postMenuSignal(HtmlMenu* menu_)
{
    if (impl)
        impl->postMenuSignal(menu_);
}

std::unique_ptr<HtmlDialogCreateParam> HtmlDialog::createChildParam(int32_t showKind, int32_t style, bool resizable,
                                                                    const void* position, uint32_t options)
{
    if (!impl)
        return nullptr;
    return impl->createChildParam(showKind, style, resizable, position, options);
}

void HtmlDialog::summarize(HtmlDialogSummary&) const {}

void HtmlDialog::getTitle(PString& out)
{
    if (impl)
        impl->windowProperty(0, out);
}

void HtmlDialog::setTitle(const char* title)
{
    PString value(title ? title : "");
    if (impl)
        impl->windowProperty(1, value);
}

void HtmlDialog::getWindowState(PString& out)
{
    if (impl)
        impl->windowProperty(2, out);
}

void HtmlDialog::setWindowState(const char* state)
{
    PString value(state ? state : "");
    if (impl)
        impl->windowProperty(3, value);
}

bool HtmlDialog::itemMessage(const char* id, int32_t code, void* param)
{
    return impl && id && impl->itemMessage(id, code, param);
}

void HtmlDialog::startTimer(HtmlTimer* timer, uint32_t intervalMs)
{
    if (!timer || timer->owner() != this || !impl)
        throw PAssert("", sourceName, 231);
    impl->startTimer(timer, intervalMs);
}

bool HtmlDialog::stopTimer(HtmlTimer* timer)
{
    if (!timer || timer->owner() != this)
        return false;
    if (!impl)
        throw PAssert("", sourceName, 243);
    return impl->stopTimer(timer);
}

HtmlDialogImpl::HtmlDialogImpl(HtmlDialog* dialog_) : dialog(dialog_)
{
    dialog->impl = this;
}

HtmlDialogImpl::~HtmlDialogImpl()
{
    dialog->impl = nullptr;
}

void HtmlDialogImpl::notifyOwner(int32_t code)
{
    if (dialog->getOwner())
        dialog->getOwner()->postDialogSignal(dialog, code);
}

bool HtmlDialogEngine::rebuildDialog(HtmlDialog* dialog)
{
    return dialog && dialog->getImpl() && rebuild(dialog->getImpl());
}

bool HtmlDialogEngine::destroyDialog(HtmlDialog* dialog)
{
    return dialog && dialog->getImpl() && destroy(dialog->getImpl());
}
