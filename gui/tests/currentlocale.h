#ifndef gui_tests_currentlocale_h_included
#define gui_tests_currentlocale_h_included

#include <cstdint>

#include "gui/i18n/i18n_str.h"

// Sets the current locale for a scope.
class CurrentLocale
{
public:
    explicit CurrentLocale(uint32_t locale) : saved(i18nCurrentLocale) { i18nCurrentLocale = locale; }
    ~CurrentLocale() { i18nCurrentLocale = saved; }
    CurrentLocale(const CurrentLocale&) = delete;
    CurrentLocale& operator=(const CurrentLocale&) = delete;

private:
    uint32_t saved;
};

#endif
