#include "gui/i18n/i18n_markup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/i18n/i18n_enc.h"
#include "gui/i18n/i18n_hooks.h"
#include "gui/i18n/i18n_str.h"
#include "gui/i18n/tests/i18ntextsinstaller.h"
#include "gui/i18n/ustring.h"
#include "plib/stringroutines.h"
#include "plib/tests/pcompresstestutil.h"

namespace
{
// U+20B9 in UTF-8, and the marker of a UTF-8 client text.
#define RUPEE "\xe2\x82\xb9"
#define UTF8 "\x10"

constexpr uint32_t english = 0;
constexpr uint32_t french = 3;

// What the resolver was handed: "content@locale", in order.
std::vector<std::string> resolved;

void recordingResolver(PString& out, const char* link, uint32_t locale)
{
    resolved.push_back(std::string(link) + "@" + std::to_string(locale));
    // "pl" resolves to a text only the UTF-8 form holds, anything else to "<content@locale>".
    if (std::string(link) == "pl")
        out.append(UTF8 "\xc5\x82");
    else
        out.append(("<" + resolved.back() + ">").c_str());
}

// The units as UTF-8, surrogate pairs joined.
std::string utf8Of(const ustring& units)
{
    std::u32string chars;
    for (size_t i = 0; i < units.length(); ++i) {
        const uint32_t u = units[i];
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.length())
            chars.push_back(0x10000 + ((u - 0xD800) << 10) + (units[++i] - 0xDC00u));
        else
            chars.push_back(u);
    }
    PString out;
    for (const char32_t c : chars)
        PUtf8::appendChar(out, c);
    return out.c_str();
}

std::string utf8Of(const PString& clientText)
{
    PString out;
    i18nToUtf8(out, clientText.c_str());
    return out.c_str();
}

// Rupee texts per locale, the recording resolver installed, English the current locale.
class CurrencyMarkupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        resolved.clear();
        hooks.resolveLinkText = recordingResolver;
        savedHooks = i18nHooks();
        i18nSetHooks(&hooks);
        savedLocale = i18nCurrentLocale;
        i18nCurrentLocale = english;
    }
    void TearDown() override
    {
        i18nSetHooks(savedHooks);
        i18nCurrentLocale = savedLocale;
    }

    I18nTextsInstaller texts{{
        {english, "TXTCLI_CurrSign_INR", 0, "Rs."},
        {french, "TXTCLI_CurrSign_INR", 0, "Rs-fr"},
    }};
    I18nHooks hooks;

private:
    const I18nHooks* savedHooks = nullptr;
    uint32_t savedLocale = 0;
};

struct MarkupCase
{
    const char* name;
    const char* text;     // a client text
    const char* expanded; // in UTF-8
    std::vector<std::string> resolved;
};

const MarkupCase markupCases[] = {
    {"NoMarkup", "plain [x] # ] #] text", "plain [x] # ] #] text", {}},
    {"Null", nullptr, "", {}},
    {"Empty", "", "", {}},
    {"RupeeAloneIsTheCurrentLocalesText", UTF8 RUPEE, "Rs.", {}},
    {"RupeeInAText", UTF8 "Pay " RUPEE "5 now", "Pay Rs.5 now", {}},
    {"BracketWithoutHashStays", "[x", "[x", {}},
    {"BracketAtTheEndStays", "a[", "a[", {}},
    {"BracketTakesTheNextCharacterAsItIs", "[[#a#]", "[[#a#]", {}},
    {"MarkupGoesToTheResolverWithTheLocale", "a[#?Brand#]b", "a<?Brand@3>b", {"?Brand@3"}},
    {"EmptyMarkup", "[##]", "<@3>", {"@3"}},
    {"TwoMarkups", "[#one#] and [#two#]", "<one@3> and <two@3>", {"one@3", "two@3"}},
    {"UnterminatedMarkupVanishesTextBeforeStays", "before [#never closed", "before ", {}},
    {"UnterminatedMarkupAfterAHash", "x[#abc#", "x", {}},
    {"TwoHashesAndBracketDoNotClose", "[#a##]b#]", "<a##]b@3>", {"a##]b@3"}},
    {"HashBracketRightAfterContentCloses", "[#abc#]d", "<abc@3>d", {"abc@3"}},
    {"HashPairWithoutBracketKeepsBoth", "[#a#b#]", "<a#b@3>", {"a#b@3"}},
    {"NonAsciiLettersInsideMarkupAreDropped", UTF8 "[#a\xc3\xa9" "b\xc5\x82" "c#]", "<abc@3>", {"abc@3"}},
    {"CodePageLettersInsideMarkupAreDropped", "[#a\xe9" "b#]", "<ab@3>", {"ab@3"}},
    {"NonAsciiAfterAHashIsDropped", UTF8 "[#a#\xc3\xa9" "b#]", "<a#b@3>", {"a#b@3"}},
    {"ControlCharactersInsideMarkupAreDropped", "[#a\tb\n#]", "<ab@3>", {"ab@3"}},
    {"RupeeInsideMarkupIsItsText", UTF8 "[#x" RUPEE "y#]", "<xRs.y@3>", {"xRs.y@3"}},
    {"CodePageText", "caf\xe9 [#k#] \x80", "caf\xc3\xa9 <k@3> \xe2\x82\xac", {"k@3"}},
    {"RupeeBytesOfACodePageTextAreNoRupee", "x" RUPEE, "x\xc3\xa2\xe2\x80\x9a\xc2\xb9", {}},
    {"Utf8TextOutsideTheCodePage", UTF8 "\xc5\x82 " RUPEE, "\xc5\x82 Rs.", {}},
    {"ResolverResultInTheUtf8Form", "\xe9[#pl#]", "\xc3\xa9\xc5\x82", {"pl@3"}},
    {"CharacterAboveTheBasicPlane", UTF8 "a\xf0\x9f\x98\x80" RUPEE, "a\xf0\x9f\x98\x80Rs.", {}},
    {"UndefinedCodePageByteIsSkipped", "a\x81[#b#]", "a<b@3>", {"b@3"}},
};

class CurrencyMarkupCases : public CurrencyMarkupTest, public testing::WithParamInterface<MarkupCase>
{
};

TEST_P(CurrencyMarkupCases, ExpandsRupeesAndHandsMarkupToTheResolver)
{
    const MarkupCase& c = GetParam();
    ustring units;
    expandCurrencySigns(units, c.text, french);
    EXPECT_EQ(utf8Of(units), c.expanded);
    EXPECT_EQ(resolved, c.resolved);

    resolved.clear();
    PString text;
    appendWithCurrencyMarkup(text, c.text, french);
    EXPECT_EQ(utf8Of(text), c.expanded);
    EXPECT_EQ(resolved, c.resolved);

    resolved.clear();
    PString assigned;
    assignWithCurrencyMarkup(assigned, c.text, french);
    EXPECT_EQ(utf8Of(assigned), c.expanded);

    PString applied(c.text);
    applyCurrencyMarkup(applied, french);
    EXPECT_EQ(utf8Of(applied), c.expanded);
}

INSTANTIATE_TEST_SUITE_P(Texts, CurrencyMarkupCases, testing::ValuesIn(markupCases),
                         [](const testing::TestParamInfo<MarkupCase>& info) { return info.param.name; });

TEST_F(CurrencyMarkupTest, TextsWithoutMarkupAreAssignedAndLeftUndecoded)
{
    // Bytes no decoder reads would be lost by a scan.
    for (const char* text : {"a\x81" "b [x", UTF8 "a\xff\xfe" "b", "#] [ #"}) {
        PString assigned;
        assignWithCurrencyMarkup(assigned, text, french);
        EXPECT_STREQ(assigned.c_str(), text);
        PString applied(text);
        applyCurrencyMarkup(applied, french);
        EXPECT_STREQ(applied.c_str(), text);
    }
    PString assigned("old");
    assignWithCurrencyMarkup(assigned, nullptr, french);
    EXPECT_STREQ(assigned.c_str(), "") << "a null text is assigned too";
}

TEST_F(CurrencyMarkupTest, TheRupeeIsTheCurrentLocalesTextWhicheverLocaleIsPassed)
{
    i18nCurrentLocale = french;
    PString text;
    appendWithCurrencyMarkup(text, UTF8 RUPEE "[#a#]", english);
    EXPECT_STREQ(text.c_str(), "Rs-fr<a@0>");
}

TEST_F(CurrencyMarkupTest, ExpansionAppendsToWhatIsThere)
{
    ustring units;
    units.assignAscii("x:");
    expandCurrencySigns(units, UTF8 RUPEE, french);
    EXPECT_EQ(utf8Of(units), "x:Rs.");

    PString text(UTF8 "\xc5\x82:");
    appendWithCurrencyMarkup(text, "\xe9" "[#k#]", french);
    EXPECT_EQ(utf8Of(text), "\xc5\x82:\xc3\xa9<k@3>");
}

TEST_F(CurrencyMarkupTest, LocalizedTextLosesItsTagsAndTakesTheCurrentLocale)
{
    i18nCurrentLocale = french;
    const PString text = localizedCurrencyText(UTF8 "<b>Pay</b> " RUPEE "5\n[#k#]");
    EXPECT_EQ(utf8Of(text), "Pay Rs-fr5 <k@3>");
    EXPECT_STREQ(localizedCurrencyText(nullptr).c_str(), "");
}

TEST_F(CurrencyMarkupTest, WithoutAResolverMarkupResolvesToNothingAndIsLoggedOnce)
{
    hooks.resolveLinkText = nullptr;
    LogCapture log;
    PString text;
    appendWithCurrencyMarkup(text, "a[#one#]b[#two#]", french);
    ustring units;
    expandCurrencySigns(units, "c[#three#]", french);
    EXPECT_STREQ(text.c_str(), "ab");
    EXPECT_EQ(utf8Of(units), "c");

    const std::string lines = log.text();
    const std::string line = "the link resolver not available\n";
    const size_t first = lines.find(line);
    EXPECT_NE(first, std::string::npos) << lines;
    EXPECT_EQ(lines.find(line, first + 1), std::string::npos) << "told once: " << lines;
}
}
