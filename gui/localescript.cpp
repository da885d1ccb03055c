#include "gui/localescript.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "gui/i18n/i18n_str.h"

namespace
{

// Russian, Japanese, Simplified and Traditional Chinese, Bulgarian, Ukrainian, Greek.
constexpr uint32_t nonLatinLocales[] = {6, 16, 17, 18, 19, 23, 24};

} // namespace

bool isLatinScriptLocale()
{
    return std::find(std::begin(nonLatinLocales), std::end(nonLatinLocales), i18nCurrentLocale) ==
           std::end(nonLatinLocales);
}
