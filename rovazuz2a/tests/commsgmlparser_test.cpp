#include "rovazuz2a/commsgmlparser.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "plib/pstringencoding.h"
#include "plib/punistream.h"

namespace
{
std::vector<uint16_t> unitsOf(const std::string& text)
{
    std::vector<uint16_t> units(text.begin(), text.end());
    units.push_back(0);
    return units;
}

// Writes every callback as one line: text runs with their unit count, tags with their attribute
// lists ("-" for none), the end, each with the line number it came at.
class RecordingParser : public CommSgmlParser
{
public:
    explicit RecordingParser(const PStringEncoding* enc, uint32_t mode = 1) : CommSgmlParser(enc, mode, this) {}

    std::vector<std::string> events;
    std::vector<int> lines;

    void run(const std::string& input)
    {
        std::vector<uint16_t> units = unitsOf(input);
        PUniInputStreamFromUniString stream(units.data());
        parse(stream);
    }

protected:
    void processText(const char* begin, const char* end) override
    {
        _add("text8 " + std::to_string(end - begin) + " " + std::string(begin, end));
    }
    void processUnicodeText(const uint16_t* begin, const uint16_t* end) override
    {
        std::string text;
        for (const uint16_t* u = begin; u < end; ++u) {
            if (*u >= 0x20 && *u < 0x7F) {
                text += static_cast<char>(*u);
            } else {
                char hex[8];
                std::snprintf(hex, sizeof(hex), "\\u%04x", *u);
                text += hex;
            }
        }
        _add("text " + std::to_string(end - begin) + " " + text);
    }
    void processTag(const char* name, AttributeList* attributes) override
    {
        std::string event = std::string("tag '") + name + "' ";
        if (!attributes) {
            _add(event + "-");
            return;
        }
        event += "[";
        for (const Attribute& a : *attributes) {
            event += " " + std::string(a.name.c_str());
            if (const char* v = a.valueOrNull())
                event += "=\"" + std::string(v) + "\"";
            EXPECT_FALSE(a.used);
        }
        _add(event + " ]");
    }
    void processEnd() override { _add("end"); }

private:
    void _add(const std::string& event)
    {
        events.push_back(event);
        lines.push_back(getLine());
    }
};

struct SgmlRow
{
    const char* name;
    std::string input;
    std::vector<std::string> events;
};

const PStringEncodingAscii ascii;

const SgmlRow sgmlRows[] = {
    {"NamedReference", "a &amp; b", {"text 5 a & b", "end"}},
    {"NamedReferenceInCapitals", "&AMP;", {"text 1 &", "end"}},
    {"LongestWholeNameWins", "&ampx", {"text 2 &x", "end"}},
    {"UnfinishedNameStaysText", "&am;", {"text 4 &am;", "end"}},
    {"EveryNamedReference", "&lt;&gt;&quot;&apos;&copy;&reg;&nbsp;&zwsp;",
     {"text 8 <>\"'\\u00a9\\u00ae\\u00a0\\u200b", "end"}},
    {"DecimalReference", "&#65;", {"text 1 A", "end"}},
    {"HexReference", "&#x41;&#X4a", {"text 2 AJ", "end"}},
    {"HexMarkWithoutDigitStaysText", "&#xZ", {"text 4 &#xZ", "end"}},
    {"HashWithoutDigitStaysText", "&#;", {"text 3 &#;", "end"}},
    {"DigitPastLimitEndsTheReference", "&#70000;", {"text 3 \\u1b580;", "end"}},
    {"LeadingZerosOfAnyLength", "&#00000000000065;&#x000000000042z", {"text 3 ABz", "end"}},
    {"AmpersandAtTheEnd", "x&", {"text 2 x&", "end"}},
    {"TagWithoutAttributePart", "<b>", {"tag 'b' -", "end"}},
    {"TagWithEmptyAttributePart", "<b >", {"tag 'b' [ ]", "end"}},
    {"UnquotedAndQuotedValues", "<a href=x.html title='a b'>", {"tag 'a' [ href=\"x.html\" title=\"a b\" ]", "end"}},
    {"AttributeWithoutValue", "<input checked>", {"tag 'input' [ checked ]", "end"}},
    {"BlanksAroundEquals", "<a x = \"1\" y z>", {"tag 'a' [ x=\"1\" y z ]", "end"}},
    {"QuotedValueEndsAtGreaterThan", "<a title=\"x>y\">", {"tag 'a' [ title=\"x\" ]", "text 3 y\">", "end"}},
    {"EmptyValueIsNotNull", "<a x=>", {"tag 'a' [ x=\"\" ]", "end"}},
    {"ReferencesInValues", "<a t=\"&amp;x&am;&#66;\">", {"tag 'a' [ t=\"&x&am;B\" ]", "end"}},
    {"LeadingZerosInValues", "<a t=\"&#x0000000000043;\">", {"tag 'a' [ t=\"C\" ]", "end"}},
    {"SelfClosingSlashBelongsToTheName", "<br/>", {"tag 'br/' -", "end"}},
    {"EndTag", "<b>x</b>", {"tag 'b' -", "text 1 x", "tag '/b' -", "end"}},
    {"CommentWithDoubleHyphen", "<!-- a -- b -->z", {"text 1 z", "end"}},
    {"Declaration", "<!DOCTYPE html>z", {"text 1 z", "end"}},
    {"SingleHyphenDeclaration", "<!-x>z", {"text 1 z", "end"}},
    {"ShortCommentRunsToTheNextClose", "<!-->x-->y", {"text 1 y", "end"}},
    {"UnclosedCommentRunsToTheEnd", "a<!-- b", {"text 1 a", "end"}},
    {"LessThanInTextStartsATag", "x < y", {"text 2 x ", "tag '' [ y ]", "end"}},
    {"LessThanEndsTheNameOfATag", "<a<b>", {"tag 'a' -", "tag 'b' -", "end"}},
    {"LessThanEndsTheAttributePart", "<a <b>", {"tag 'a' [ ]", "tag 'b' -", "end"}},
    {"LessThanEndsAnAttributeName", "<a x<b>", {"tag 'a' [ x ]", "tag 'b' -", "end"}},
    {"LessThanEndsAValue", "<a x=1<b>", {"tag 'a' [ x=\"1\" ]", "tag 'b' -", "end"}},
    {"EndOfInputInsideATag", "<a href=x", {"tag 'a' [ href=\"x\" ]", "end"}},
    {"EndOfInputAfterTheName", "t<b", {"text 1 t", "tag 'b' -", "end"}},
    {"EmptyInput", "", {"end"}},
};

class SgmlTokenizer : public testing::TestWithParam<SgmlRow>
{
};

TEST_P(SgmlTokenizer, DeliversTheCallbacks)
{
    RecordingParser parser(&ascii);
    parser.run(GetParam().input);
    EXPECT_EQ(parser.events, GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(Cases, SgmlTokenizer, testing::ValuesIn(sgmlRows),
                         [](const testing::TestParamInfo<SgmlRow>& info) { return info.param.name; });

TEST(SgmlTokenizerText, LongTextArrivesInRunsOfTheBufferSize)
{
    RecordingParser parser(&ascii);
    parser.run(std::string(600, 'q'));
    ASSERT_EQ(parser.events.size(), 4u);
    EXPECT_EQ(parser.events[0], "text 256 " + std::string(256, 'q'));
    EXPECT_EQ(parser.events[1], "text 256 " + std::string(256, 'q'));
    EXPECT_EQ(parser.events[2], "text 88 " + std::string(88, 'q'));
}

TEST(SgmlTokenizerText, TextModeZeroDeliversEightBitText)
{
    RecordingParser parser(&ascii, 0);
    parser.run("a&amp;b<i>");
    EXPECT_EQ(parser.events, (std::vector<std::string>{"text8 3 a&b", "tag 'i' -", "end"}));
}

TEST(SgmlTokenizerText, ZeroUnitThrows)
{
    RecordingParser parser(&ascii);
    EXPECT_THROW(parser.run("a&#0;"), PAssert);
}

TEST(SgmlTokenizerLines, EveryConsumedLineFeedCountsOnce)
{
    RecordingParser parser(&ascii);
    // LFs in text, in an attribute name's trailing blanks, around "=" and inside a value; the LF
    // that stops "&am" is pushed back and counted only when read again as text.
    parser.run("one\n<t a\n=\n'v\nw'>&am\nx");
    ASSERT_EQ(parser.events.size(), 4u);
    EXPECT_EQ(parser.lines, (std::vector<int>{2, 5, 6, 6}));
}

// An encoding whose comparisons are its own: "-" and "_" are the same character, and only the
// ignore-case form folds letters.
class OwnComparisonEncoding : public PStringEncoding
{
public:
    OwnComparisonEncoding() : PStringEncoding(0, 0, 0) {}
    std::unique_ptr<PStringEncoding> clone() const override { return std::make_unique<OwnComparisonEncoding>(); }
    void _createParser(StringParser& holder) const override { plain._createParser(holder); }
    void append(PString& out, unsigned ch) const override { plain.append(out, ch); }
    int charLength(const char* text) const override { return plain.charLength(text); }
    void format(PString& out, const char* fmt, int argc, const char* const* argv) const override
    {
        plain.format(out, fmt, argc, argv);
    }
    int compare(const char* a, const char* b) const override { return _compare(a, b, false); }
    int compareIgnoreCase(const char* a, const char* b) const override { return _compare(a, b, true); }

private:
    static int _fold(char c, bool ignoreCase)
    {
        if (c == '-')
            c = '_';
        return ignoreCase && c >= 'A' && c <= 'Z' ? c + 32 : c;
    }
    static int _compare(const char* a, const char* b, bool ignoreCase)
    {
        for (; *a && _fold(*a, ignoreCase) == _fold(*b, ignoreCase); ++a, ++b) {
        }
        return _fold(*a, ignoreCase) - _fold(*b, ignoreCase);
    }
    PStringEncodingAscii plain;
};

struct FindRow
{
    const char* name;
    bool ownComparison;
    bool exact;
    const char* wanted;
    bool found;
    const char* value; // null: no value
};

const FindRow findRows[] = {
    {"AsciiIgnoreCaseFoldsLetters", false, false, "HREF", true, "x"},
    {"AsciiIgnoreCaseKeepsHyphens", false, false, "data_x", false, nullptr},
    {"AsciiExactIsByteWise", false, true, "Href", false, nullptr},
    {"AsciiExactFindsTheSameBytes", false, true, "href", true, "x"},
    {"AsciiFindsAnAttributeWithoutValue", false, false, "Checked", true, nullptr},
    {"OwnIgnoreCaseComparison", true, false, "DATA_X", true, "1"},
    {"OwnExactComparison", true, true, "data_x", true, "1"},
    {"OwnExactComparisonKeepsCase", true, true, "HREF", false, nullptr},
    {"MissingName", false, false, "title", false, nullptr},
};

class SgmlFindAttribute : public testing::TestWithParam<FindRow>
{
};

TEST_P(SgmlFindAttribute, FindsByTheEncodingsComparison)
{
    const FindRow& row = GetParam();
    OwnComparisonEncoding own;
    const PStringEncoding* encoding = row.ownComparison ? static_cast<const PStringEncoding*>(&own) : &ascii;
    CommSgmlParser::AttributeList attributes;
    CommSgmlParser::addAttribute(attributes, "href", "x");
    CommSgmlParser::addAttribute(attributes, "data-x", "1");
    CommSgmlParser::addAttribute(attributes, "checked", nullptr);
    const char* value = "untouched";
    bool found = row.exact ? CommSgmlParser::findAttributeExact(&attributes, row.wanted, value, encoding)
                           : CommSgmlParser::findAttribute(&attributes, row.wanted, value, encoding);
    EXPECT_EQ(found, row.found);
    int used = 0;
    for (const auto& a : attributes)
        used += a.used;
    EXPECT_EQ(used, row.found ? 1 : 0);
    if (row.found && row.value) {
        EXPECT_STREQ(value, row.value);
    }
    if (row.found && !row.value) {
        EXPECT_EQ(value, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SgmlFindAttribute, testing::ValuesIn(findRows),
                         [](const testing::TestParamInfo<FindRow>& info) { return info.param.name; });

class RecordingSink : public CommSgmlWarningSink
{
public:
    std::vector<std::pair<int, std::string>> warnings;
    void warning(int code, const char* text) override { warnings.emplace_back(code, text); }
};

TEST(SgmlAttributes, UnusedAttributesAreReportedByName)
{
    CommSgmlParser::AttributeList attributes;
    CommSgmlParser::addAttribute(attributes, "href", "x");
    CommSgmlParser::addAttribute(attributes, "Bogus", nullptr);
    const char* value = nullptr;
    ASSERT_TRUE(CommSgmlParser::findAttribute(&attributes, "href", value, &ascii));
    RecordingSink sink;
    CommSgmlParser::reportUnusedAttributes(&attributes, &sink, 17);
    ASSERT_EQ(sink.warnings.size(), 1u);
    EXPECT_EQ(sink.warnings[0].first, 17);
    EXPECT_EQ(sink.warnings[0].second, "unused attribute 'Bogus' - ignored");
    CommSgmlParser::reportUnusedAttributes(nullptr, &sink, 17);
    CommSgmlParser::reportUnusedAttributes(&attributes, nullptr, 17);
    EXPECT_EQ(sink.warnings.size(), 1u);
}

TEST(SgmlAttributes, CopiesKeepNamesAndValues)
{
    CommSgmlParser::AttributeList attributes;
    CommSgmlParser::addAttribute(attributes, "a", "1");
    CommSgmlParser::addAttribute(attributes, "b", nullptr);
    std::vector<std::pair<const char*, const char*>> pointers;
    CommSgmlParser::copyAttributes(&attributes, pointers);
    ASSERT_EQ(pointers.size(), 2u);
    EXPECT_STREQ(pointers[0].second, "1");
    EXPECT_EQ(pointers[1].second, nullptr);
    std::vector<std::pair<PString, PString>> strings;
    CommSgmlParser::copyAttributes(&attributes, strings);
    ASSERT_EQ(strings.size(), 2u);
    EXPECT_STREQ(strings[0].first.c_str(), "a");
    EXPECT_STREQ(strings[1].second.c_str(), "");
}

struct EscapeRow
{
    uint16_t ch;
    bool escapeQuote;
    const char* expected;
};

TEST(SgmlAttributes, AppendEscapedWritesTheMarkupCharactersAsEntities)
{
    const EscapeRow rows[] = {
        {'&', false, "&amp;"}, {'<', false, "&lt;"}, {'>', true, "&gt;"}, {'"', true, "&quot;"},
        {'"', false, "\""},    {'\'', true, "'"},    {0, true, ""},       {'z', false, "z"},
    };
    for (const EscapeRow& row : rows) {
        PString out;
        CommSgmlParser::appendEscaped(out, row.ch, row.escapeQuote, &ascii);
        EXPECT_STREQ(out.c_str(), row.expected) << row.ch;
    }
}
}
