#include "gui/i18n/i18n_str.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "gui/i18n/tests/i18ntestutil.h"
#include "plib/pstreamencoding.h"
#include "plib/perror.h"
#include "plib/pstring.h"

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

namespace
{
class I18nStrTest : public I18nTablesTest
{
};

TEST_F(I18nStrTest, KeysAreFoundInTheTableOfTheirPrefix)
{
    struct Row
    {
        const char* name;
        const char* key;
        CliMsgId id;
    };
    const Row rows[] = {
        {"ClientKey", "TXTCLI_Sir", {&i18nClientTable, 2}},
        {"ReservedStubHasIndexZero", "TXTCLI_EMPTY_STUB", {&i18nClientTable, 0}},
        {"InternalKey", "TXTINT_AM", {&i18nInternalTable, 1}},
        {"OtherLetterCase", "TXTCLI_sir", {}},
        {"UnknownName", "TXTCLI_Missing", {}},
        {"KeyOfAnotherTablesPrefix", "TXTINT_Sir", {}},
        {"UnknownPrefix", "TXTXYZ_Sir", {}},
        {"ShorterThanAPrefix", "TXT", {}},
        {"Empty", "", {}},
        {"Null", nullptr, {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.id, CliMsgId::find(row.key));
        EXPECT_EQ(row.id, CliMsgId(row.key));
        CliMsgId found(&i18nClientTable, 3);
        EXPECT_EQ(row.id.table != nullptr, CliMsgId::find(found, row.key));
        EXPECT_EQ(row.id, found);
    }
}

TEST_F(I18nStrTest, FormatAppendsTheLocalesTextWithItsArguments)
{
    struct Row
    {
        const char* name;
        uint32_t locale;
        const char* key;
        const char* out;
    };
    const Row rows[] = {
        {"OwnText", french, "TXTCLI_Hello_N0", ">Bonjour A !"},
        {"BorrowedAlongTheParents", 28, "TXTCLI_Hello_N0", ">Hello A!"},
        {"ReservedStubAppendsNothing", 0, "TXTCLI_EMPTY_STUB", ">"},
        {"NullIdAppendsNothing", 0, "TXTCLI_Missing", ">"},
        {"NullArgumentsAreEmptyAndPlaceholderFiveVanishes", 0, "TXTCLI_Pair", ">[A|B||||]"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        PString out(">");
        i18nFormat(out, row.locale, CliMsgId(row.key), "A", "B");
        EXPECT_STREQ(row.out, out.c_str());
    }
}

TEST_F(I18nStrTest, LocalisedIsTheCurrentLocalesTextOrTheKey)
{
    PString text;
    i18nFormat(text, i18nCurrentLocale, CliMsgId("TXTCLI_Hello_N0"), "A");
    ASSERT_NE(std::string(text.c_str()), "");
    EXPECT_STREQ(text.c_str(), localised("TXTCLI_Hello_N0", "A").c_str());
    EXPECT_STREQ("TXTCLI_Missing", localised("TXTCLI_Missing").c_str());
}

TEST_F(I18nStrTest, AttributeIsTheCurrentLocalesFlags)
{
    EXPECT_EQ(1, i18nMessageFlags(CliMsgId("TXTCLI_Bold")));
    EXPECT_EQ(0, i18nMessageFlags(CliMsgId("TXTCLI_Sir")));
    EXPECT_EQ(0, i18nMessageFlags(CliMsgId()));
    i18nCurrentLocale = french;
    EXPECT_EQ(4, i18nMessageFlags(CliMsgId("TXTCLI_Sir")));
    i18nCurrentLocale = 40;
    EXPECT_EQ(0, i18nMessageFlags(CliMsgId("TXTCLI_Sir")));
}
}

namespace
{
TEST_F(I18nStrTest, LazyIdSearchesItsKeyOnce)
{
    LazyCliMsgId found{"TXTCLI_Bold", {}};
    EXPECT_EQ(CliMsgId(&i18nClientTable, 4), found.get());
    EXPECT_EQ(nullptr, found.key);
    EXPECT_FALSE(found.isNull());
    EXPECT_EQ(1, found.flags());

    LazyCliMsgId missing{"TXTCLI_Missing", {}};
    EXPECT_TRUE(missing.isNull());
    EXPECT_EQ(nullptr, missing.key) << "a missing key is searched once only";
    EXPECT_EQ(CliMsgId(), missing.get());
}

TEST_F(I18nStrTest, FromTextFindsTheFirstSlotWithThatText)
{
    CliMsgId id(&i18nClientTable, 1);
    EXPECT_TRUE(CliMsgId::fromText(id, i18nLocaleTable(), i18nClientTable, PString("Monsieur")));
    EXPECT_EQ(CliMsgId(&i18nClientTable, 2), id);
    EXPECT_FALSE(CliMsgId::fromText(id, i18nLocaleTable(), i18nClientTable, PString("Nobody")));
    EXPECT_EQ(CliMsgId(), id);
}
}

TEST(I18nBuiltInTablesTest, KeyIndexesAreStrictlySortedWithTheStubAtIndexZero)
{
    for (const I18nKeyIndex& index : i18nKeyIndexes())
    {
        SCOPED_TRACE(index.prefix);
        const std::span<const PMsgKey> keys = index.keys();
        ASSERT_FALSE(keys.empty());
        std::set<uint32_t> numbers;
        for (size_t i = 0; i < keys.size(); ++i)
        {
            if (i > 0)
            {
                EXPECT_LT(strcmp(keys[i - 1].name, keys[i].name), 0) << keys[i].name;
            }
            EXPECT_EQ(0, strncmp(index.prefix, keys[i].name, 6));
            numbers.insert(keys[i].id.index);
        }
        EXPECT_EQ(keys.size(), numbers.size());
        EXPECT_EQ(keys.size() - 1, *numbers.rbegin()) << "a permutation of 0 to count - 1";
        EXPECT_EQ(keys.size(), keys.front().id.table->count);
        const std::string stub = std::string(index.prefix) + "_EMPTY_STUB";
        EXPECT_EQ(0u, CliMsgId(stub.c_str()).index);
        EXPECT_NE(nullptr, CliMsgId(stub.c_str()).table);
    }
    EXPECT_EQ(536u, i18nHandHistoryTable.count);
    EXPECT_EQ(224u + 8u, i18nInternalTable.count);
    EXPECT_NE(nullptr, CliMsgId("TXTHHY_X040Halvor").table);
    EXPECT_NE(nullptr, CliMsgId("TXTHHY_X040Flop").table);
}

TEST(I18nBuiltInTablesTest, InternalTextsAreBuiltInWithEnglishFallback)
{
    const struct
    {
        uint32_t locale;
        const char* key;
        const char* text;
    } rows[] = {
        {0, "TXTINT_May_1", "May"},      {0, "TXTINT_FORMAT_Nth", "7th"}, {0, "TXTINT_CurrSign_EUR", "\x80"},
        {0, "TXTINT_DecimalPoint", "."}, {3, "TXTINT_DecimalPoint", ","}, {3, "TXTINT_DigitsSeparator", " "},
        {4, "TXTINT_DigitsSeparator", "."}, {28, "TXTINT_DigitsSeparator", "."}, {31, "TXTINT_DecimalPoint", ","},
        {16, "TXTINT_DecimalPoint", "."}, {3, "TXTINT_January", "January"}, {8, "TXTINT_Format_Negative_Amount", "-7"},
        {0, "TXTINT_Lang_Portuguese_XBrazilX", "Portuguese (Brazil)"},
    };
    for (const auto& row : rows)
    {
        PString out;
        i18nFormat(out, row.locale, CliMsgId(row.key), "7");
        EXPECT_STREQ(row.text, out.c_str()) << row.key << " in " << row.locale;
    }
}

TEST(I18nBuiltInTablesTest, ClientTextsBeforeAnyAreInstalledAreAnAssertion)
{
    ASSERT_EQ(nullptr, i18nClientTable.slots);
    PString out;
    EXPECT_THROW(i18nFormat(out, 0, CliMsgId("TXTCLI_OK")), PAssert);
    EXPECT_STREQ("TXTCLI_OK", localised("TXTCLI_OK").c_str());
    i18nInstallHandHistoryTexts();
    i18nFormat(out, 3, CliMsgId("TXTHHY_FLOP"), "a", "b");
    EXPECT_STREQ(("LC_3_MSG_" + std::to_string(CliMsgId("TXTHHY_FLOP").index) + " a b    ").c_str(), out.c_str());
}
