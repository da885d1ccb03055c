#include "gui/modalstateguard.h"

#include "gui/wyxpoker.h"

namespace
{
int32_t modalStateCount = 0;
}

ModalStateGuard::ModalStateGuard(bool active_) : active(active_)
{
    if (!active)
        return;
    const int32_t before = modalStateCount++;
    if (before != -1)
        AppModule::instance().setModalState(true);
}

ModalStateGuard::~ModalStateGuard()
{
    if (!active)
        return;
    const int32_t before = modalStateCount--;
    AppModule* module = AppModule::instanceOrNull();
    if (module)
        module->setModalState(before != 1);
}

int32_t ModalStateGuard::activeCount()
{
    return modalStateCount;
}
