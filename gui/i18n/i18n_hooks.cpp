#include "gui/i18n/i18n_hooks.h"

namespace
{
const I18nHooks* installed = nullptr;
}

const I18nHooks* i18nHooks()
{
    return installed;
}

void i18nSetHooks(const I18nHooks* hooks)
{
    installed = hooks;
}
