#include "html/htmlescape.h"

#include <string>

#include <gtest/gtest.h>

#include "gui/i18n/tests/i18ntestutil.h"

namespace
{
std::string escaped(const char* text, const char* end = nullptr)
{
    PString out("=");
    htmlEscapeMultiline(out, text, end);
    return out.c_str();
}

struct EscapeCase
{
    const char* name;
    const char* text;
    const char* expected; // the output, which held "=" before
};

class HtmlEscapeMultiline : public testing::TestWithParam<EscapeCase>
{
};
}

TEST_P(HtmlEscapeMultiline, AppendsTheTextSafeForAPage)
{
    EXPECT_EQ(escaped(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    , HtmlEscapeMultiline,
    testing::Values(EscapeCase{"MarkUpCharacters", "a<b & \"word\" 'x'>",
                               "=a&lt;b &amp; &quot;word&quot; &apos;x&apos;&gt;"},
                    EscapeCase{"CrLfIsOneBreak", "first\r\nsecond", "=first<br>second"},
                    EscapeCase{"TabAndOtherControlsStay", "a\tb\x01", "=a\tb\x01"},
                    EscapeCase{"CodePageBytesDecode", "\x80 \xe9", "=\x80 \xe9"},
                    EscapeCase{"UndefinedCodePageByteIsSkipped", "a\x81z", "=az"},
                    EscapeCase{"MarkedUtf8Decodes", "\x10\xc3\xa9<", "=\xe9&lt;"},
                    EscapeCase{"CutUtf8EndsTheText", "\x10\xc3", "="},
                    EscapeCase{"BadContinuationGivesNothingAndGoesOn", "\x10" "a\xc3(b", "=ab"},
                    EscapeCase{"CharacterOutsideTheCodePageSwitchesToUtf8", "\x10\xe2\x82\xac\xc4\x80&",
                               "\x10=\xe2\x82\xac\xc4\x80&amp;"},
                    EscapeCase{"Empty", "", "="},
                    EscapeCase{"ZeroFirst", "\0abc", "="}),
    [](const testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

TEST(HtmlEscapeMultilineRange, StopsAtTheEndOrTheZeroAndANullTextAppendsNothing)
{
    const char text[] = "a<b\0c";
    EXPECT_EQ(escaped(text, text + 2), "=a&lt;");
    EXPECT_EQ(escaped(text, text + sizeof(text)), "=a&lt;b");
    EXPECT_EQ(escaped(nullptr), "=");
    const char utf8[] = "\x10\xc3\xa9\xc3\xa9";
    EXPECT_EQ(escaped(utf8, utf8 + 4), "=\xe9");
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
