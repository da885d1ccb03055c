#ifndef gui_i18n_tests_i18ntestutil_h_included
#define gui_i18n_tests_i18ntestutil_h_included

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gui/i18n/i18n_str.h"
#include "gui/i18n/tests/i18ntextsinstaller.h"
#include "plib/ppmsg.h"

// Installs small client and internal string tables for one test and puts the program's tables,
// key indexes and locale back afterwards. Client messages by index: 0 the reserved stub, 1 "Pair" showing its
// five arguments and placeholder 5, 2 "Sir" (French "Monsieur"; flags 4 in French only),
// 3 "Hello_N0", 4 "Bold" (mark-up, flags 1).
class I18nTablesTest : public testing::Test
{
protected:
    static constexpr uint32_t clientCount = 5;
    static constexpr uint32_t french = 3;

    void SetUp() override
    {
        savedClient = i18nClientTable;
        savedInternal = i18nInternalTable;
        savedLocale = i18nCurrentLocale;
        const uint32_t locales = i18nLocaleTable().count;
        clientTexts.assign(static_cast<size_t>(locales) * clientCount, PMsgTextSlot{nullptr, 0});
        setText(0, 1, "[%0|%1|%2|%3|%4|%5]", 0);
        setText(0, 2, "Sir", 0);
        setText(french, 2, "Monsieur", 4);
        setText(0, 3, "Hello %0!", 0);
        setText(french, 3, "Bonjour %0 !", 0);
        setText(0, 4, "<b>%0</b>", 1);
        internalTexts.assign(static_cast<size_t>(locales) * 2, PMsgTextSlot{nullptr, 0});
        internalTexts[1] = {"AM", 0};

        clientKeys = {
            {{&i18nClientTable, 4}, "TXTCLI_Bold"},      {{&i18nClientTable, 0}, "TXTCLI_EMPTY_STUB"},
            {{&i18nClientTable, 3}, "TXTCLI_Hello_N0"},  {{&i18nClientTable, 1}, "TXTCLI_Pair"},
            {{&i18nClientTable, 2}, "TXTCLI_Sir"},
        };
        internalKeys = {{{&i18nInternalTable, 1}, "TXTINT_AM"}};

        i18nClientTable = {clientTexts.data(), clientCount, false};
        i18nInternalTable = {internalTexts.data(), 2, false};
        i18nKeyIndexes()[0].setKeys(clientKeys);
        i18nKeyIndexes()[1].setKeys(internalKeys);
    }

    void TearDown() override
    {
        i18nKeyIndexes()[0].setKeys(i18nBuiltInKeys(i18nClientTable));
        i18nKeyIndexes()[1].setKeys(i18nBuiltInKeys(i18nInternalTable));
        i18nClientTable = savedClient;
        i18nInternalTable = savedInternal;
        i18nCurrentLocale = savedLocale;
    }

private:
    void setText(uint32_t locale, uint32_t index, const char* text, int32_t flags)
    {
        clientTexts[index + static_cast<size_t>(locale) * clientCount] = {text, flags};
    }

    std::vector<PMsgTextSlot> clientTexts;
    std::vector<PMsgTextSlot> internalTexts;
    std::vector<PMsgKey> clientKeys;
    std::vector<PMsgKey> internalKeys;
    PMsgDataTable savedClient{};
    PMsgDataTable savedInternal{};
    uint32_t savedLocale = 0;
};

#endif
