#include "gui/i18n/i18n_msgfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/i18n/i18n_locale.h"
#include "gui/i18n/i18n_settings.h"
#include "gui/i18n/i18n_str.h"
#include "gui/i18n/tests/i18nmsgfilefixture.h"
#include "plib/pblock.h"
#include "plib/pstream.h"
#include "plib/pstring.h"
#include "plib/tests/pcompresstestutil.h"
#include "plib/tests/perrortestutil.h"

namespace
{
PBlock blockOf(const std::string& text)
{
    PBlock b(text.size());
    std::copy(text.begin(), text.end(), b.ptr());
    return b;
}

// Loads text into a table of the program's client keys.
class I18nLoaderTest : public testing::Test
{
protected:
    ~I18nLoaderTest() override { i18nUnloadTable(table, table.count); }

    int32_t load(const std::string& text, I18nLoadFilter filter = nullptr, uint32_t current = 0)
    {
        PBlock input = blockOf(text);
        PMemInputStream stream(input);
        return i18nLoadDynamicTable(i18nLocaleTable(), table, i18nBuiltInKeys(i18nClientTable), stream, error, filter,
                                    current);
    }
    const char* text(uint32_t locale, const char* key) const
    {
        const CliMsgId id = PMsgFindKey(i18nBuiltInKeys(i18nClientTable), key);
        return table.slots[id.index + static_cast<size_t>(locale) * table.count].text;
    }
    int32_t flags(uint32_t locale, const char* key) const
    {
        const CliMsgId id = PMsgFindKey(i18nBuiltInKeys(i18nClientTable), key);
        return table.slots[id.index + static_cast<size_t>(locale) * table.count].flags;
    }

    PMsgDataTable table{nullptr, 0, false};
    PString error;
    LogCapture log;
};

TEST_F(I18nLoaderTest, LinesAreCutAtEveryLineEndAndCountedWhenNotEmpty)
{
    const std::string lines = "# comment\r\n"
                             "en TXTCLI_OK 0 Okay\r\n"
                             "   \n"
                             "xx TXTCLI_OK 0 unknown code\n"
                             "en TXTCLI_Nothing_Here 0 unknown key\n"
                             "en\tTXTCLI_Cancel   1   Cancel it\n"
                             "en TXTCLI_Yes 0    three blanks kept\n"
                             "en TXTCLI_No 0 a\\rb\\nc\\td";
    EXPECT_EQ(8, load(lines));
    EXPECT_TRUE(table.ownsSlots);
    EXPECT_STREQ("Okay", text(0, "TXTCLI_OK"));
    EXPECT_STREQ("  Cancel it", text(0, "TXTCLI_Cancel"));
    EXPECT_EQ(1, flags(0, "TXTCLI_Cancel"));
    EXPECT_STREQ("   three blanks kept", text(0, "TXTCLI_Yes"));
    EXPECT_STREQ("a\rb\nc\\td", text(0, "TXTCLI_No"));
}

TEST_F(I18nLoaderTest, LineEndingTooEarlyAbortsAndKeepsThePreviousTexts)
{
    ASSERT_EQ(1, load("en TXTCLI_OK 0 Okay\n"));
    const PMsgTextSlot* before = table.slots;
    const struct
    {
        const char* name;
        const char* text;
    } rows[] = {
        {"NothingAfterTheFlags", "en TXTCLI_OK 0"},
        {"NothingAfterTheBlankOfTheFlags", "en TXTCLI_OK 0 "},
        {"NoFlags", "en TXTCLI_OK"},
        {"CodeOnly", "en"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(-1, load(std::string("# one\r\n\r\nen TXTCLI_Yes 0 Yes\n") + row.text + "\n"));
        EXPECT_STREQ("unexpected EOL on line 3", error.c_str());
        EXPECT_TRUE(log.has("i18nLoadDynamicTable aborted: unexpected EOL on line 3"));
        EXPECT_EQ(before, table.slots);
        EXPECT_STREQ("Okay", text(0, "TXTCLI_OK"));
    }
}

TEST_F(I18nLoaderTest, ALineLongerThanAChunkIsReadWhole)
{
    const std::string longText(10000, 'x');
    EXPECT_EQ(2, load("en TXTCLI_OK 0 " + longText + "\nen TXTCLI_Yes 0 Yes"));
    EXPECT_EQ(longText, text(0, "TXTCLI_OK"));
    EXPECT_STREQ("Yes", text(0, "TXTCLI_Yes"));
}

TEST_F(I18nLoaderTest, TextsAcrossChunkEndsAndLargerThanATextBlockAreKeptWhole)
{
    // Lines of growing length put line ends, escapes and blanks at every place of a chunk.
    const std::vector<PMsgKey> keys(i18nBuiltInKeys(i18nClientTable).begin(), i18nBuiltInKeys(i18nClientTable).end());
    std::string lines;
    std::vector<std::string> expected;
    for (size_t i = 1; i < keys.size(); ++i)
    {
        const std::string filler(i * 7 % 500, static_cast<char>('a' + i % 26));
        lines += std::string("en ") + keys[i].name + " 0 " + filler + "\\n" + std::to_string(i) + "\n";
        expected.push_back(filler + "\n" + std::to_string(i));
    }
    const std::string huge(70000, 'h');
    lines += "fr TXTCLI_OK 0 " + huge + "\nfr TXTCLI_Yes 0 after";
    ASSERT_EQ(static_cast<int32_t>(keys.size() + 1), load(lines));
    for (size_t i = 1; i < keys.size(); ++i)
        ASSERT_EQ(expected[i - 1], text(0, keys[i].name)) << keys[i].name;
    EXPECT_EQ(huge, text(3, "TXTCLI_OK"));
    EXPECT_STREQ("after", text(3, "TXTCLI_Yes"));
}

TEST_F(I18nLoaderTest, AZeroByteEndsTheLinesText)
{
    using namespace std::string_literals;
    EXPECT_EQ(2, load("en TXTCLI_OK 0 Okay\0junk\nen TXTCLI_Yes 0 Yes\n"s));
    EXPECT_STREQ("Okay", text(0, "TXTCLI_OK"));
    EXPECT_STREQ("Yes", text(0, "TXTCLI_Yes"));
}

TEST_F(I18nLoaderTest, ChainFilterKeepsTheFirstLineOfTheNearestLocale)
{
    // Current locale 28 (pt-BR, parent 7 pt, then 0 en).
    const std::string lines = "en TXTCLI_OK 0 en-before\n"
                             "pt-BR TXTCLI_OK 0 br\n"
                             "pt TXTCLI_OK 0 pt-after\n"
                             "en TXTCLI_Yes 0 en-yes\n"
                             "pt TXTCLI_Yes 4 pt-yes\n"
                             "fr TXTCLI_Yes 0 fr-yes\n"
                             "fr TXTCLI_No 2 fr-always\n";
    EXPECT_EQ(7, load(lines, i18nChainFilter, 28));
    EXPECT_STREQ("br", text(28, "TXTCLI_OK"));
    EXPECT_STREQ("en-before", text(0, "TXTCLI_OK"));
    EXPECT_EQ(nullptr, text(7, "TXTCLI_OK")) << "refused after the pt-BR line";
    EXPECT_STREQ("en-yes", text(0, "TXTCLI_Yes"));
    EXPECT_STREQ("pt-yes", text(7, "TXTCLI_Yes"));
    EXPECT_EQ(4, flags(28, "TXTCLI_Yes")) << "the borrowed text's flags in the current locale";
    EXPECT_EQ(nullptr, text(3, "TXTCLI_Yes"));
    EXPECT_STREQ("fr-always", text(3, "TXTCLI_No"));
}

TEST_F(I18nLoaderTest, ALocaleShowingTheDefaultTextsKeepsEveryEnglishLine)
{
    const std::string lines = "ja TXTCLI_OK 0 ja-ok\nen TXTCLI_OK 0 en-ok\n";
    EXPECT_EQ(2, load(lines, i18nMessageFilter, 16));
    EXPECT_STREQ("ja-ok", text(16, "TXTCLI_OK"));
    EXPECT_STREQ("en-ok", text(0, "TXTCLI_OK"));
    EXPECT_EQ(-1, load("ja TXTCLI_OK 0 ja-ok\nen TXTCLI_OK 0 en-ok\nen", i18nChainFilter, 16));
    EXPECT_EQ(2, load(lines, i18nChainFilter, 16));
    EXPECT_EQ(nullptr, text(0, "TXTCLI_OK")) << "the plain chain rule refuses it";
}

TEST(I18nReadLineTest, LinesEndAtEveryLineEndAndTheirTextsAtAZeroByte)
{
    const struct
    {
        const char* name;
        std::string input;
        std::vector<std::string> lines;
    } rows[] = {
        {"CarriageReturnAndLineFeedLeaveAnEmptyLine", "a\r\nb\rc", {"a", "", "b", "c"}},
        {"ZeroByteInsideALine", std::string("ab\0cd\nef", 8), {"ab", "ef"}},
        {"OnlyZeroBytesAfterTheLastLineEnd", std::string("ab\n\0\0", 5), {"ab"}},
        {"LineCrossingAChunkEnd", std::string(4090, 'a') + "\n" + std::string(20, 'b') + "\n",
         {std::string(4090, 'a'), std::string(20, 'b')}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        PBlock input = blockOf(row.input);
        PMemInputStream stream(input);
        I18nLineReader reader(stream);
        PString line;
        std::vector<std::string> lines;
        for (int64_t n; (n = i18nReadLine(reader, line)) >= 0;)
        {
            EXPECT_EQ(static_cast<int64_t>(line.length()), n);
            lines.push_back(line.c_str());
        }
        EXPECT_EQ(row.lines, lines);
    }
}

// The switch against a signed file written at test time.
class I18nSetLocaleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        files.hooks.localeChanged = [](uint32_t locale) { told.push_back(locale); };
        told.clear();
    }

    PString formatted(const char* key)
    {
        PString out;
        i18nFormat(out, i18nCurrentLocale, CliMsgId(key));
        return out;
    }

    LogCapture log;
    I18nMessageFileFixture files;
    static inline std::vector<uint32_t> told;
};

TEST_F(I18nSetLocaleTest, ForcedSwitchReadsTheFileAndTellsTheNewLocale)
{
    files.write({{"en", "TXTCLI_Cancel", 0, "Cancel"}, {"fr", "TXTCLI_Cancel", 0, "Annuler"}});
    ASSERT_TRUE(i18nSetLocale(3, true));
    EXPECT_TRUE(log.has("setting locale to 3..."));
    EXPECT_TRUE(log.has("loaded 2 localized messages"));
    EXPECT_EQ(3u, i18nCurrentLocale);
    EXPECT_EQ((std::vector<uint32_t>{3}), told);
    EXPECT_STREQ("Annuler", formatted("TXTCLI_Cancel").c_str());

    ASSERT_TRUE(i18nSetLocale(4, false));
    EXPECT_TRUE(log.has("switching locale from 3 to 4..."));
    EXPECT_STREQ("Cancel", formatted("TXTCLI_Cancel").c_str());

    files.writeBytes("x"); // the file is not read again
    EXPECT_TRUE(i18nSetLocale(4, false));
    EXPECT_TRUE(log.has("locale set to 4"));
    EXPECT_FALSE(i18nSetLocale(4, true));
    EXPECT_TRUE(log.has("localized message file is corrupted"));
}

TEST_F(I18nSetLocaleTest, LocalesThatAreNoClientLanguage)
{
    files.write({{"en", "TXTCLI_OK", 0, "OK"}});
    for (uint32_t locale : {1u, 2u, 30u, 32u, 33u, 34u})
    {
        SCOPED_TRACE(locale);
        i18nCurrentLocale = 3;
        EXPECT_FALSE(i18nSetLocale(locale, false));
        EXPECT_TRUE(log.has("invalid locale " + std::to_string(locale) + ", ignored"));
        EXPECT_EQ(3u, i18nCurrentLocale);
        EXPECT_TRUE(i18nSetLocale(locale, true));
        EXPECT_EQ(0u, i18nCurrentLocale);
    }
}

TEST_F(I18nSetLocaleTest, FailuresBeforeTheSignatureLeaveEverythingAsItWas)
{
    ASSERT_TRUE(files.install({{"en", "TXTCLI_OK", 0, "OK"}}, 3));
    const PMsgTextSlot* slots = i18nClientTable.slots;
    const std::string good = I18nMessageFileFixture::fileBytes(files.signedText("en TXTCLI_OK 0 OK\n"));
    const struct
    {
        const char* name;
        std::string bytes;
        const char* line;
    } rows[] = {
        {"Empty", "", "zero size localized message file"},
        {"OneByte", "\x80", "localized message file is corrupted"},
        {"OtherSignatureBytes", "\x80\xFD" + good.substr(2), "localized message file is corrupted"},
        {"AboveTheSizeLimit", good, "error reading localized message file"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        files.writeBytes(row.bytes);
        if (std::string(row.name) == "AboveTheSizeLimit")
            I18nSettings::set("msgfilemaxsize", std::to_string(good.size() - 1).c_str());
        EXPECT_FALSE(i18nSetLocale(4, false));
        EXPECT_TRUE(log.has(row.line));
        EXPECT_EQ(3u, i18nCurrentLocale);
        EXPECT_EQ(slots, i18nClientTable.slots);
    }
}

TEST_F(I18nSetLocaleTest, WithoutHooksThereIsNoFile)
{
    i18nSetHooks(nullptr);
    EXPECT_FALSE(i18nSetLocale(3, true));
    EXPECT_TRUE(log.has("error opening localized message file"));
    EXPECT_EQ(0u, i18nCurrentLocale);
}

TEST_F(I18nSetLocaleTest, FailedSignatureRaisesTheVerifiersErrorAndKeepsTheTexts)
{
    ASSERT_TRUE(files.install({{"en", "TXTCLI_OK", 0, "OK"}}, 3));
    std::string tampered = files.signedText("en TXTCLI_OK 0 OK\n");
    tampered.back() = ' ';
    files.writeBytes(I18nMessageFileFixture::fileBytes(tampered));
    EXPECT_THROW(i18nSetLocale(4, false), PError);
    EXPECT_EQ(3u, i18nCurrentLocale);
    EXPECT_STREQ("OK", formatted("TXTCLI_OK").c_str());

    I18nSettings::set("msgfilexor", "3D"); // another constant: the signature line does not decode
    files.write({{"en", "TXTCLI_OK", 0, "OK"}});
    I18nSettings::set("msgfilexor", "3C");
    EXPECT_THROW(i18nSetLocale(4, false), PError);
    EXPECT_EQ(3u, i18nCurrentLocale);
}

TEST_F(I18nSetLocaleTest, AFileWithoutLinesLeavesEveryTextAPlaceholder)
{
    files.writeBody("");
    EXPECT_FALSE(i18nSetLocale(5, true));
    EXPECT_TRUE(log.has("error loading localized messages"));
    EXPECT_EQ(5u, i18nCurrentLocale);
    const CliMsgId ok("TXTCLI_OK");
    EXPECT_EQ("LC_5_MSG_" + std::to_string(ok.index) + "      ", formatted("TXTCLI_OK").c_str());
}

TEST_F(I18nSetLocaleTest, EachUsableLocaleKeepsExactlyItsChain)
{
    const LocaleTable& locales = i18nLocaleTable();
    std::vector<I18nMessageFileFixture::Line> lines;
    for (uint32_t locale = 0; locale < locales.count; ++locale)
    {
        lines.push_back({locales.locales[locale].code, "TXTCLI_OK", 0, std::string("ok-") + locales.locales[locale].code});
        lines.push_back({locales.locales[locale].code, "TXTCLI_No", 2, std::string("no-") + locales.locales[locale].code});
    }
    files.write(lines);
    int usable = 0;
    for (LocaleChoice choice; choice.locale < locales.count; choice.next())
    {
        const uint32_t locale = choice.locale;
        SCOPED_TRACE(locales.locales[locale].code);
        ++usable;
        ASSERT_TRUE(i18nSetLocale(locale, true));
        const CliMsgId ok("TXTCLI_OK");
        const CliMsgId no("TXTCLI_No");
        for (uint32_t other = 0; other < locales.count; ++other)
        {
            // The file lists the locales by number, so every ancestor's line comes before the
            // locale's own and is kept too.
            const bool inChain = other == locale || other == 0 || other == locales.locales[locale].parent;
            const char* okText = i18nClientTable.slots[ok.index + static_cast<size_t>(other) * i18nClientTable.count].text;
            EXPECT_EQ(inChain, okText != nullptr) << "ok of " << locales.locales[other].code;
            EXPECT_NE(nullptr, i18nClientTable.slots[no.index + static_cast<size_t>(other) * i18nClientTable.count].text)
                << "flag bit 1 keeps every line";
        }
    }
    EXPECT_EQ(29, usable);
}

TEST(I18nSettingsTest, SettingsTakeOnlyTheirForms)
{
    EXPECT_TRUE(I18nSettings::set("msgfilexor", "a5"));
    EXPECT_EQ(0xA5, I18nSettings::scrambleByte());
    EXPECT_FALSE(I18nSettings::set("msgfilexor", "5"));
    EXPECT_FALSE(I18nSettings::set("msgfilexor", "zz"));
    EXPECT_FALSE(I18nSettings::set("msgfilemaxsize", "0"));
    EXPECT_FALSE(I18nSettings::set("nosuch", "1"));
    EXPECT_EQ(nullptr, I18nSettings::get("nosuch"));
    I18nSettings::reset();
    EXPECT_STREQ("67108864", I18nSettings::get("msgfilemaxsize"));
    EXPECT_EQ(uint64_t{64} << 20, I18nSettings::maxFileSize());
}
}
