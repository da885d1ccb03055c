#include "gui/i18n/i18n_locale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/i18n/i18n_str.h"
#include "plib/localetable.h"
#include "plib/pstring.h"

namespace
{
class I18nLocaleTest : public testing::Test
{
protected:
    ~I18nLocaleTest() override { i18nCurrentLocale = 0; }
};

TEST_F(I18nLocaleTest, UsableLocales)
{
    for (uint32_t locale : {1u, 2u, 30u, 32u, 33u, 34u})
        EXPECT_FALSE(i18nIsLocaleEnabled(locale)) << locale;
    for (uint32_t locale : {0u, 3u, 16u, 28u, 31u})
        EXPECT_TRUE(i18nIsLocaleEnabled(locale)) << locale;
    EXPECT_EQ(0u, i18nDefaultLocale(false));
    EXPECT_EQ(0u, i18nDefaultLocale(true));
}

TEST_F(I18nLocaleTest, ListOrderFromTheDefaultLocale)
{
    std::vector<std::string> codes;
    for (LocaleChoice choice; choice.locale < i18nLocaleTable().count; choice.next())
        codes.push_back(i18nLocaleTable().locales[choice.locale].code);
    const std::vector<std::string> expected = {"en", "cs", "da", "de", "el", "es", "es-419", "et", "fr", "hr",
                                               "it", "lv", "lt", "hu", "nl", "no", "pl", "pt", "pt-BR", "ro",
                                               "sl", "sv", "fi", "bg", "ru", "uk", "ja", "zh-CN", "zh-TW"};
    EXPECT_EQ(expected, codes);
}

TEST_F(I18nLocaleTest, ChoiceKeepsOnlyUsableLocales)
{
    LocaleChoice choice;
    choice.set(28, false);
    EXPECT_EQ(28u, choice.locale);
    choice.set(33, true);
    EXPECT_EQ(0u, choice.locale);
    EXPECT_EQ(0u, choice.setWithLevel(3, false)) << "a full translation's level";
    EXPECT_EQ(0x28u, choice.setWithLevel(25, false));
    PString out;
    choice.set(28, false);
    choice.appendNumber(out);
    out.appendChar(' ');
    choice.appendCodeUpper(out);
    out.appendChar(' ');
    choice.getName(out);
    EXPECT_STREQ("28 PT-BR Portuguese (Brazil)", out.c_str());
}

TEST_F(I18nLocaleTest, TextLocaleOfTheGameViews)
{
    i18nCurrentLocale = 3;
    EXPECT_EQ(3u, i18nTextLocale());
    i18nCurrentLocale = 16;
    EXPECT_EQ(0u, i18nTextLocale());
}

TEST_F(I18nLocaleTest, CodesAndResolution)
{
    EXPECT_EQ(28, i18nLocaleFromCode("PT-br"));
    EXPECT_EQ(-1, i18nLocaleFromCode("xx"));
    PString code;
    i18nAppendLocaleCode(31, code);
    i18nAppendLocaleCode(34, code);
    EXPECT_STREQ("es-419", code.c_str());

    const LocaleTable& table = i18nLocaleTable();
    const uint32_t portuguese[] = {7};
    const uint32_t french[] = {3};
    EXPECT_EQ(7u, i18nResolveLocale(table, 28, portuguese));
    EXPECT_EQ(0u, i18nResolveLocale(table, 28, french));
    EXPECT_EQ(3u, i18nResolveLocale(table, 3, french));
    EXPECT_EQ(0u, i18nResolveLocale(table, 40, french));
    EXPECT_EQ(0u, i18nResolveLocale(table, 5, {}));
}

TEST_F(I18nLocaleTest, LocalizedIniValueFollowsTheParents)
{
    _PIniSections ini;
    _PIniSections::Section* section = ini.getOrCreateSection("Links");
    section->setValue("url", "plain");
    section->setValue("url_pt", "pt");
    section->setValue("url_fr", "");
    const LocaleTable& table = i18nLocaleTable();
    const struct
    {
        uint32_t locale;
        const char* value;
    } rows[] = {{28, "pt"}, {7, "pt"}, {3, "plain"}, {0, "plain"}};
    for (const auto& row : rows)
    {
        PString out("old");
        i18nGetLocalizedIniValue(out, table, row.locale, *section, "url");
        EXPECT_STREQ(row.value, out.c_str()) << row.locale;
    }
    PString none("old");
    i18nGetLocalizedIniValue(none, table, 3, *section, "missing");
    EXPECT_STREQ("", none.c_str());
}
}
