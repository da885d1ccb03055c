#include "gui/i18n/i18n_keyhash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gui/i18n/i18n_str.h"

namespace
{
CliMsgId findText(const I18nKeyHash& hash, const char* key)
{
    return hash.find(key, strlen(key));
}

TEST(I18nKeyHashTest, FindsEveryRowOfTheBuiltInTables)
{
    for (const PMsgDataTable* table : {&i18nClientTable, &i18nInternalTable, &i18nHandHistoryTable})
    {
        const std::span<const PMsgKey> rows = i18nBuiltInKeys(*table);
        const I18nKeyHash hash(rows);
        for (const PMsgKey& row : rows)
            EXPECT_EQ(row.id, findText(hash, row.name)) << row.name;
    }
}

TEST(I18nKeyHashTest, NamesThatOnlyShareBytesWithARowAreNotFound)
{
    PMsgDataTable table{nullptr, 3, false};
    const std::vector<PMsgKey> rows = {{{&table, 1}, "TXTCLI_Seat"}, {{&table, 2}, "TXTCLI_Seat_Open_Twelve"}};
    const I18nKeyHash hash(rows);
    struct Case
    {
        const char* key;
        size_t length;
        CliMsgId expected;
    };
    const Case cases[] = {
        {"TXTCLI_Sea", 10, {}},                            // a row's prefix
        {"TXTCLI_Seats", 12, {}},                          // a row and one more byte
        {"TXTCLI_Seat_Open_Twelve", 11, {&table, 1}},      // only the counted bytes are the key
        {"TXTCLI_Seat_Open_Twelve", 23, {&table, 2}},      // longer than one word
        {"TXTCLI_Seat_Open_Twelvf", 23, {}},               // differs in the last byte
        {"", 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, hash.find(c.key, c.length)) << std::string(c.key, c.length);
}

TEST(I18nKeyHashTest, ARepeatedNameFindsItsFirstRowAndNoRowsFindNothing)
{
    PMsgDataTable table{nullptr, 3, false};
    const std::vector<PMsgKey> rows = {{{&table, 1}, "TXTCLI_Twice"}, {{&table, 2}, "TXTCLI_Twice"}};
    EXPECT_EQ(CliMsgId(&table, 1), findText(I18nKeyHash(rows), "TXTCLI_Twice"));
    EXPECT_EQ(CliMsgId(), findText(I18nKeyHash(), "TXTCLI_Twice"));
    EXPECT_EQ(CliMsgId(), findText(I18nKeyHash(std::span<const PMsgKey>()), "TXTCLI_Twice"));
}

TEST(I18nKeyHashTest, ManyRowsWithLongCommonPrefixesAreAllFound)
{
    PMsgDataTable table{nullptr, 0, false};
    std::vector<std::string> names;
    for (uint32_t i = 0; i < 20000; ++i)
        names.push_back("TXTCLI_Tournament_Table_Seat_" + std::to_string(i));
    std::vector<PMsgKey> rows;
    for (uint32_t i = 0; i < names.size(); ++i)
        rows.push_back({{&table, i}, names[i].c_str()});
    const I18nKeyHash hash(rows);
    for (uint32_t i = 0; i < names.size(); ++i)
        ASSERT_EQ(CliMsgId(&table, i), findText(hash, names[i].c_str())) << names[i];
    EXPECT_EQ(CliMsgId(), findText(hash, "TXTCLI_Tournament_Table_Seat_20000"));
}
}
