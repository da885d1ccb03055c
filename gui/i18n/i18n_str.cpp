#include "gui/i18n/i18n_str.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "plib/perror.h"
#include "plib/pstring.h"

namespace
{
constexpr size_t keyPrefixLength = 6;

constexpr const char* clientKeyNames[] = {
#include "gui/i18n/data/txtcli_keys.inc"
};
constexpr const char* internalKeyNames[] = {
#include "gui/i18n/data/txtint_keys.inc"
};
constexpr const char* handHistoryKeyNames[] = {
#include "gui/i18n/data/txthhy_keys.inc"
};

struct BuiltInText
{
    uint32_t locale;
    const char* key;
    const char* text;
};
constexpr BuiltInText internalTexts[] = {
#include "gui/i18n/data/txtint_texts.inc"
};

constexpr uint32_t localeCount = 34;

// The key index of sorted names: the table's reserved "…_EMPTY_STUB" is message 0, every other
// key is numbered from 1 in key order.
std::vector<PMsgKey> buildIndex(const PMsgDataTable& table, std::span<const char* const> names)
{
    std::vector<PMsgKey> keys;
    keys.reserve(names.size());
    uint32_t next = 1;
    for (const char* name : names)
    {
        const bool stub = strcmp(name + keyPrefixLength, "_EMPTY_STUB") == 0;
        keys.push_back({CliMsgId(&table, stub ? 0 : next++), name});
    }
    return keys;
}

struct BuiltInIndexes
{
    std::vector<PMsgKey> client = buildIndex(i18nClientTable, clientKeyNames);
    std::vector<PMsgKey> internal = buildIndex(i18nInternalTable, internalKeyNames);
    std::vector<PMsgKey> handHistory = buildIndex(i18nHandHistoryTable, handHistoryKeyNames);
};

const BuiltInIndexes& builtInIndexes()
{
    static const BuiltInIndexes indexes;
    return indexes;
}

std::vector<PMsgTextSlot> internalSlots()
{
    std::vector<PMsgTextSlot> slots(static_cast<size_t>(localeCount) * std::size(internalKeyNames), {nullptr, 0});
    const std::vector<PMsgKey>& keys = builtInIndexes().internal;
    for (const BuiltInText& row : internalTexts)
    {
        CliMsgId id = PMsgFindKey(keys, row.key);
        PASSERT(id.table && row.locale < localeCount);
        slots[id.index + static_cast<size_t>(row.locale) * std::size(internalKeyNames)].text = row.text;
    }
    return slots;
}

// The internal texts are there before any other code of the client runs.
const bool internalTextsInstalled = [] {
    static std::vector<PMsgTextSlot> slots = internalSlots();
    i18nInternalTable.slots = slots.data();
    return true;
}();
}

uint32_t i18nCurrentLocale = 0;

PMsgDataTable i18nClientTable{nullptr, static_cast<uint32_t>(std::size(clientKeyNames)), false};
PMsgDataTable i18nInternalTable{nullptr, static_cast<uint32_t>(std::size(internalKeyNames)), false};
PMsgDataTable i18nHandHistoryTable{nullptr, static_cast<uint32_t>(std::size(handHistoryKeyNames)), false};

std::span<I18nKeyIndex, 3> i18nKeyIndexes()
{
    static I18nKeyIndex indexes[] = {{"TXTCLI", builtInIndexes().client},
                                     {"TXTINT", builtInIndexes().internal},
                                     {"TXTHHY", builtInIndexes().handHistory}};
    return indexes;
}

std::span<const PMsgKey> i18nBuiltInKeys(const PMsgDataTable& table)
{
    if (&table == &i18nInternalTable)
        return builtInIndexes().internal;
    if (&table == &i18nHandHistoryTable)
        return builtInIndexes().handHistory;
    return builtInIndexes().client;
}

void i18nInstallHandHistoryTexts()
{
    // The hand-history texts come with their subsystem; until then every slot is empty and each
    // message shows its placeholder.
    static std::vector<PMsgTextSlot> slots(static_cast<size_t>(localeCount) * std::size(handHistoryKeyNames),
                                           {nullptr, 0});
    i18nHandHistoryTable.slots = slots.data();
    i18nHandHistoryTable.ownsSlots = false;
}

CliMsgId::CliMsgId(const char* const& key) : CliMsgId(key && *key ? find(key) : CliMsgId()) {}

CliMsgId CliMsgId::find(const char* key)
{
    if (!key)
        return CliMsgId();
    const size_t length = strlen(key);
    if (length < keyPrefixLength)
        return CliMsgId();
    for (const I18nKeyIndex& index : i18nKeyIndexes())
        if (memcmp(key, index.prefix, keyPrefixLength) == 0)
            return index.keyHash().find(key, length);
    return CliMsgId();
}

bool CliMsgId::find(CliMsgId& id, const char* key)
{
    id = find(key);
    return id.table != nullptr;
}

bool CliMsgId::fromText(CliMsgId& out, const LocaleTable& locales, PMsgDataTable& table, const PString& text)
{
    out = CliMsgId();
    if (!table.slots || table.count == 0)
        return false;
    const size_t slotCount = static_cast<size_t>(locales.count) * table.count;
    for (size_t slot = 0; slot < slotCount; ++slot)
    {
        const char* candidate = table.slots[slot].text;
        if (candidate && *candidate && strcmp(candidate, text.c_str()) == 0)
        {
            out = CliMsgId(&table, static_cast<uint32_t>(slot % table.count));
            return true;
        }
    }
    return false;
}

const CliMsgId& LazyCliMsgId::get()
{
    const bool usable = id.table && id.index != 0 && id.index < id.table->count;
    if (!usable && key && *key)
    {
        id = CliMsgId::find(key);
        key = nullptr; // a missing key is searched once only
    }
    return id;
}

bool LazyCliMsgId::isNull()
{
    const CliMsgId& found = get();
    return !found.table || found.index == 0;
}

int32_t LazyCliMsgId::flags()
{
    return i18nMessageFlags(get());
}

void i18nFormat(PString& out, uint32_t locale, const CliMsgId& id, const char* a0, const char* a1, const char* a2,
                const char* a3, const char* a4)
{
    PMsg5(out, i18nLocaleTable(), locale, id, a0, a1, a2, a3, a4);
}

int32_t i18nMessageFlags(const CliMsgId& id)
{
    // The string tables hold slots for the table's locales only.
    if (i18nCurrentLocale >= i18nLocaleTable().count)
        return 0;
    return static_cast<int32_t>(PMsgFlags(i18nCurrentLocale, id));
}

PString localised(const char* key, const char* a0)
{
    PString out;
    if (i18nClientTable.slots) // formatting a client text before the switch is an assertion
        i18nFormat(out, i18nCurrentLocale, CliMsgId(key), a0);
    if (!*out.c_str())
        out.assign(key);
    return out;
}

const LocaleTable& i18nLocaleTable()
{
    return clientLocaleTable();
}
