#include "gui/i18n/i18n_str.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "plib/pstreamencoding.h"

namespace
{
TEST(I18nLocaleTableTest, EveryLocaleIsConsistent)
{
    const LocaleTable& table = i18nLocaleTable();
    ASSERT_EQ(34u, table.count);
    ASSERT_NE(nullptr, table.encoding);
    std::set<std::string> codes;
    for (uint32_t i = 0; i < table.count; ++i)
    {
        const LocaleEntry& e = table.locales[i];
        SCOPED_TRACE(e.code);
        EXPECT_LE(e.parent, i) << "a parent never has a higher number";
        EXPECT_TRUE(codes.insert(e.code).second) << "codes are unique";
        const bool utf8 = (e.flags & 0x40) != 0;
        EXPECT_EQ(utf8 ? static_cast<const PStreamEncoding*>(&PStreamEncodingUtf8::instance())
                       : &PStreamEncodingWin1252::instance(),
                  e.streamEncoding);
        EXPECT_STREQ("", e.extra);
    }
}

TEST(I18nLocaleTableTest, FallbackChains)
{
    struct Row
    {
        const char* code;
        uint32_t locale;
        uint32_t parent;
    };
    const Row rows[] = {
        {"en", 0, 0}, {"fr", 3, 0}, {"pt-BR", 28, 7}, {"es-419", 31, 5}, {"en-IN", 33, 0},
    };
    const LocaleTable& table = i18nLocaleTable();
    for (const Row& row : rows)
    {
        EXPECT_STREQ(row.code, table.locales[row.locale].code);
        EXPECT_EQ(row.parent, table.locales[row.locale].parent) << row.code;
    }
}
}
