#include "gui/i18n/htmlescape.h"

#include <string>

#include <gtest/gtest.h>

#include "gui/i18n/tests/i18ntestutil.h"

namespace
{
using EscapeForm = void (*)(PString&, const char*, const char*);

std::string escaped(EscapeForm form, const char* text, const char* end = nullptr)
{
    PString out("=");
    form(out, text, end);
    return out.c_str();
}

// One text through the three forms; each result is the output, which held "=" before.
struct EscapeCase
{
    const char* name;
    const char* text;
    const char* singleLine;
    const char* multiline;
    const char* scriptString;
};

class HtmlEscapeForms : public testing::TestWithParam<EscapeCase>
{
};
}

TEST_P(HtmlEscapeForms, AppendTheTextSafeForAPage)
{
    const EscapeCase& c = GetParam();
    EXPECT_EQ(escaped(htmlEscape, c.text), c.singleLine);
    EXPECT_EQ(escaped(htmlEscapeMultiline, c.text), c.multiline);
    EXPECT_EQ(escaped(htmlEscapeScriptString, c.text), c.scriptString);
}

INSTANTIATE_TEST_SUITE_P(
    , HtmlEscapeForms,
    testing::Values(
        EscapeCase{"MarkUpCharacters", "a<b & \"word\" 'x'>", "=a&lt;b &amp; &quot;word&quot; &apos;x&apos;&gt;",
                   "=a&lt;b &amp; &quot;word&quot; &apos;x&apos;&gt;", "=a&lt;b &amp; \\\"word\\\" \\'x\\'&gt;"},
        EscapeCase{"CrLfIsOneBreakOnlyInMultiline", "first\r\nsecond", "=first\r\nsecond", "=first<br>second",
                   "=first second"},
        EscapeCase{"TabBackslashAndOtherControlsStay", "a\tb\x01\\", "=a\tb\x01\\", "=a\tb\x01\\", "=a\tb\x01\\"},
        EscapeCase{"CodePageBytesDecode", "\x80 \xe9", "=\x80 \xe9", "=\x80 \xe9", "=\x80 \xe9"},
        EscapeCase{"UndefinedCodePageByteIsSkipped", "a\x81z", "=az", "=az", "=az"},
        EscapeCase{"MarkedUtf8Decodes", "\x10\xc3\xa9<", "=\xe9&lt;", "=\xe9&lt;", "=\xe9&lt;"},
        EscapeCase{"CutUtf8EndsTheText", "\x10\xc3", "=", "=", "="},
        EscapeCase{"BadContinuationGivesNothingAndGoesOn", "\x10" "a\xc3(b", "=ab", "=ab", "=ab"},
        EscapeCase{"CharacterOutsideTheCodePageSwitchesToUtf8", "\x10\xe2\x82\xac\xc4\x80&",
                   "\x10=\xe2\x82\xac\xc4\x80&amp;", "\x10=\xe2\x82\xac\xc4\x80&amp;", "\x10=\xe2\x82\xac\xc4\x80&amp;"},
        EscapeCase{"Empty", "", "=", "=", "="},
        EscapeCase{"ZeroFirst", "\0abc", "=", "=", "="}),
    [](const testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

TEST(HtmlEscapeRange, StopsAtTheEndOrTheZeroAndANullTextAppendsNothing)
{
    for (EscapeForm form : {htmlEscape, htmlEscapeMultiline, htmlEscapeScriptString}) {
        const char text[] = "a<b\0c";
        EXPECT_EQ(escaped(form, text, text + 2), "=a&lt;");
        EXPECT_EQ(escaped(form, text, text + sizeof(text)), "=a&lt;b");
        EXPECT_EQ(escaped(form, nullptr), "=");
        const char utf8[] = "\x10\xc3\xa9\xc3\xa9";
        EXPECT_EQ(escaped(form, utf8, utf8 + 4), "=\xe9");
    }
}

using FormatMessageHtml = I18nTablesTest;

TEST_F(FormatMessageHtml, EscapesArgumentsUnlessTheMessageIsMarkUp)
{
    PString out;
    formatMessageHtml(out, CliMsgId("TXTCLI_Hello_N0"), "<Ann & \"Bo\">\nend");
    EXPECT_STREQ(out.c_str(), "Hello &lt;Ann &amp; &quot;Bo&quot;&gt;<br>end!");

    out.assign("");
    formatMessageHtml(out, CliMsgId("TXTCLI_Bold"), "<i>x</i>");
    EXPECT_STREQ(out.c_str(), "<b><i>x</i></b>");

    out.assign("kept ");
    formatMessageHtml(out, CliMsgId("TXTCLI_Pair"), "a", nullptr, "c", "d", "<");
    EXPECT_STREQ(out.c_str(), "kept [a||c|d|&lt;|]");
}
