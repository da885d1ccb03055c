#ifndef gui_i18n_tests_i18ntextsinstaller_h_included
#define gui_i18n_tests_i18ntextsinstaller_h_included

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "gui/i18n/i18n_str.h"
#include "plib/ppmsg.h"

// Installs client texts for a test or a benchmark without a message file, and puts the previous
// client table back when it goes. Every key of the program's client index shows itself as its
// English text, unless a row gives it another text in a locale.
class I18nTextsInstaller
{
public:
    struct Row
    {
        uint32_t locale;
        const char* key;
        int32_t flags;
        const char* text;
    };

    explicit I18nTextsInstaller(const std::vector<Row>& rows = {}) : saved(i18nClientTable)
    {
        const std::span<const PMsgKey> keys = i18nBuiltInKeys(i18nClientTable);
        const uint32_t count = i18nClientTable.count;
        slots.assign(static_cast<size_t>(i18nLocaleTable().count) * count, PMsgTextSlot{nullptr, 0});
        for (const PMsgKey& key : keys)
            if (key.id.index != 0)
                slots[key.id.index].text = key.name;
        texts.reserve(rows.size()); // the slots point into the kept texts
        for (const Row& row : rows)
        {
            const CliMsgId id = PMsgFindKey(keys, row.key);
            if (id.table)
                slots[id.index + static_cast<size_t>(row.locale) * count] = {texts.emplace_back(row.text).c_str(),
                                                                             row.flags};
        }
        i18nClientTable = {slots.data(), count, false};
    }
    ~I18nTextsInstaller() { i18nClientTable = saved; }
    // The magnitude symbols in English as "<number><letter>" (K, M, B, L for lakh, C for crore), then
    // more rows.
    static std::vector<Row> withMagnitudeSymbols(std::initializer_list<Row> more = {})
    {
        std::vector<Row> rows = {
            {0, "TXTCLI_THOUSAND_SYMBOL", 0, "%0K"},
            {0, "TXTCLI_MILLION_SYMBOL", 0, "%0M"},
            {0, "TXTCLI_BILLION_SYMBOL", 0, "%0B"},
            {0, "TXTCLI_LAKH_SYMBOL", 0, "%0L"},
            {0, "TXTCLI_CRORE_SYMBOL", 0, "%0C"},
        };
        rows.insert(rows.end(), more);
        return rows;
    }
    I18nTextsInstaller(const I18nTextsInstaller&) = delete;
    I18nTextsInstaller& operator=(const I18nTextsInstaller&) = delete;

private:
    PMsgDataTable saved;
    std::vector<PMsgTextSlot> slots;
    std::vector<std::string> texts;
};

#endif
