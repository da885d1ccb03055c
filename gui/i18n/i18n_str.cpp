#include "gui/i18n/i18n_str.h"

#include <cstring>

namespace
{
constexpr size_t keyPrefixLength = 6;
}

uint32_t i18nCurrentLocale = 0;

PMsgDataTable i18nClientTable{nullptr, 0};
PMsgDataTable i18nInternalTable{nullptr, 0};
PMsgDataTable i18nHandHistoryTable{nullptr, 0};

std::span<I18nKeyIndex, 3> i18nKeyIndexes()
{
    static I18nKeyIndex indexes[] = {{"TXTCLI", {}}, {"TXTINT", {}}, {"TXTHHY", {}}};
    return indexes;
}

CliMsgId::CliMsgId(const char* const& key) : CliMsgId(find(key)) {}

CliMsgId CliMsgId::find(const char* key)
{
    if (!key || !*key)
        return CliMsgId();
    for (const I18nKeyIndex& index : i18nKeyIndexes())
        if (strncmp(key, index.prefix, keyPrefixLength) == 0)
            return PMsgFindKey(index.keys, key);
    return CliMsgId();
}

bool CliMsgId::find(CliMsgId& id, const char* key)
{
    id = find(key);
    return id.table != nullptr;
}

void i18nFormat(PString& out, uint32_t locale, const CliMsgId& id, const char* a0, const char* a1, const char* a2,
                const char* a3, const char* a4)
{
    PMsg5(out, i18nLocaleTable(), locale, id, a0, a1, a2, a3, a4);
}

int32_t i18nMessageAttribute(const CliMsgId& id)
{
    // The string tables hold entries for the table's locales only.
    if (i18nCurrentLocale >= i18nLocaleTable().count)
        return 0;
    return static_cast<int32_t>(PMsgFlags(i18nCurrentLocale, id));
}

const LocaleTable& i18nLocaleTable()
{
    return clientLocaleTable();
}
