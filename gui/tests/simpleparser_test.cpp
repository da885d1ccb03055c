#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/i18n/i18n_enc.h"
#include "gui/simpleparser.h"
#include "plib/perror.h"
#include "plib/punireader.h"
#include "plib/punistream.h"

namespace
{
struct Record
{
    int32_t width = -7;
    int64_t big = -7;
    PString title{"old"};
    PString upper;
    bool optional = false;
    bool hidden = true;
    SimpleParser::TextSet names;
    SimpleParser::SuffixSet endings;
    std::vector<int32_t> columns;
    std::vector<int64_t> bigColumns;
    SimpleParser::Intervals32 ranges;
    SimpleParser::Intervals64 bigRanges;
};

using P = SimpleParser;

constexpr SimpleParser::Property recordTable[] = {
    simpleProperty<P::kindInt64, &Record::big>("big"),
    simpleProperty<P::kindIntervals64, &Record::bigRanges>("big-ranges"),
    simpleProperty<P::kindVector64, &Record::bigColumns>("bigcolumns"),
    simpleProperty<P::kindVector32, &Record::columns>("columns"),
    simpleProperty<P::kindSuffixSet, &Record::endings>("endings"),
    simpleProperty<P::kindTextSet, &Record::names>("names"),
    simpleProperty<P::kindTrue, &Record::optional>("optional"),
    simpleProperty<P::kindIntervals32, &Record::ranges>("ranges"),
    simpleProperty<P::kindText, &Record::title>("title"),
    simpleProperty<P::kindUpperText, &Record::upper>("upper"),
    simpleProperty<P::kindFalse, &Record::hidden>("visible"),
    simpleProperty<P::kindInt32, &Record::width>("width"),
};
static_assert(SimpleParser::isSorted(recordTable));

int parse(const char* text, Record& record)
{
    PUniInputStreamFromString stream(text, &i18nClientEncoding);
    PUniReader reader(&stream);
    return SimpleParser::parseStyleDeclarations(reader, &record, recordTable);
}

template <class Set>
std::vector<std::string> texts(const Set& set)
{
    std::vector<std::string> out;
    for (const PString& s : set)
        out.emplace_back(s.c_str());
    return out;
}

using Strings = std::vector<std::string>;
using Ranges32 = SimpleParser::Intervals32;

TEST(SimpleParserTest, FillsTheFieldsOfTheTable)
{
    Record r;
    EXPECT_EQ(parse("width: 120; title: Hand; optional", r), SimpleParser::resultOk);
    EXPECT_EQ(r.width, 120);
    EXPECT_STREQ(r.title.c_str(), "Hand");
    EXPECT_TRUE(r.optional);
}

TEST(SimpleParserTest, UnknownNameInTheMiddleIsSkipped)
{
    Record r;
    EXPECT_EQ(parse("width: 1; colour: 'a;b' red; title: 'T'", r), SimpleParser::resultUnknownName);
    EXPECT_EQ(r.width, 1);
    EXPECT_STREQ(r.title.c_str(), "T");
    Record atTheEnd;
    EXPECT_EQ(parse("width: 2; colour: red", atTheEnd), SimpleParser::resultUnknownName);
    EXPECT_EQ(atTheEnd.width, 2);
}

TEST(SimpleParserTest, ColonAfterATrueFlagStopsTheParse)
{
    Record r;
    EXPECT_EQ(parse("optional: 1; width: 5", r), SimpleParser::resultSyntaxError);
    EXPECT_FALSE(r.optional);
    EXPECT_EQ(r.width, -7);
}

TEST(SimpleParserTest, SyntaxErrorAfterAnUnknownNameStillGivesThree)
{
    Record r;
    EXPECT_EQ(parse("colour: red; width 5", r), SimpleParser::resultSyntaxError);
}

TEST(SimpleParserTest, RangesAndIntervals)
{
    Record r;
    EXPECT_EQ(parse("columns: 1-3, 7; ranges: 1-3, 4-6", r), SimpleParser::resultOk);
    EXPECT_EQ(r.columns, (std::vector<int32_t>{1, 2, 3, 7}));
    EXPECT_EQ(r.ranges, (Ranges32{{1, 6}}));
}

TEST(SimpleParserTest, TextSetsKeepOneOfEqualTexts)
{
    Record r;
    EXPECT_EQ(parse("names: abc, ABC; endings: 'abc', 'ABC'", r), SimpleParser::resultOk);
    EXPECT_EQ(r.names.size(), 1u);
    EXPECT_EQ(r.endings.size(), 1u);
    Record order;
    EXPECT_EQ(parse("endings: 'zc', 'yb', 'xa'; names: 'b', 'A', 'c'", order), SimpleParser::resultOk);
    EXPECT_EQ(texts(order.endings), (Strings{"xa", "yb", "zc"}));
    EXPECT_EQ(texts(order.names), (Strings{"A", "b", "c"}));
}

struct DeclarationCase
{
    const char* name;
    const char* text;
    int result;
    int32_t width;
    int64_t big;
    const char* title;
};

class SimpleParserDeclarations : public testing::TestWithParam<DeclarationCase>
{
};

TEST_P(SimpleParserDeclarations, ReadsIntegersAndTexts)
{
    const DeclarationCase& c = GetParam();
    Record r;
    EXPECT_EQ(parse(c.text, r), c.result);
    EXPECT_EQ(r.width, c.width);
    EXPECT_EQ(r.big, c.big);
    EXPECT_STREQ(r.title.c_str(), c.title);
}

const DeclarationCase declarationCases[] = {
    {"Empty", "", 0, -7, -7, "old"},
    {"OnlySeparatorsAndBlanks", " ;; ;\n", 0, -7, -7, "old"},
    {"LoneStarIsSkipped", "*; width: 3; * ", 0, 3, -7, "old"},
    {"StarWithSomethingIsAnError", "* width: 3", 3, -7, -7, "old"},
    {"NameAloneLeavesTheField", "width; title", 0, -7, -7, "old"},
    {"MissingColonIsAnError", "width 3", 3, -7, -7, "old"},
    {"PlusSign", "width: +12", 0, 12, -7, "old"},
    {"MinusSign", "width: -12; big: -5", 0, -12, -5, "old"},
    {"SignSeparatedFromTheNumberIsAnError", "width: - 12", 3, -7, -7, "old"},
    {"FractionRoundsUp", "width: 1.5", 0, 2, -7, "old"},
    {"NegativeFractionTruncates", "width: -1.5", 0, -1, -7, "old"},
    {"WideNumbersLoseTheirLastDigits", "width: 32767; big: 123456789", 0, 32760, 123450000, "old"},
    {"TrailingZerosStayExact", "width: 2000000", 0, 2000000, -7, "old"},
    {"PercentageIsAnError", "width: 5%", 3, -7, -7, "old"},
    {"DimensionIsAnError", "width: 5px", 3, -7, -7, "old"},
    {"TextInDoubleQuotes", "title: \"a;b\"", 0, -7, -7, "a;b"},
    {"UnquotedTextRunsToTheSemicolon", "title:  two words ; width: 1", 0, 1, -7, "two words"},
    {"LineBreakInATextIsAnError", "title: two\nwords", 3, -7, -7, ""},
    {"CommaAfterATextIsAnError", "title: 'a', 'b'", 3, -7, -7, "a"},
    {"TwoValuesAreAnError", "width: 1 2", 3, 1, -7, "old"},
    {"CommentsAreSkipped", "/* c */ width /* c */ : /* c */ 4 /* c */", 0, 4, -7, "old"},
    {"NameCaseIsIgnored", "WIDTH: 9", 0, 9, -7, "old"},
    {"StartingWithANumberIsAnError", "9: 1", 3, -7, -7, "old"},
    {"NonAsciiNameIsUnknown", "w\xE9: 1; width: 2", 2, 2, -7, "old"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SimpleParserDeclarations, testing::ValuesIn(declarationCases),
                         [](const testing::TestParamInfo<DeclarationCase>& info) { return info.param.name; });

TEST(SimpleParserTest, FlagsAndUpperCase)
{
    Record r;
    EXPECT_EQ(parse("visible; upper: 'gr\xFC\xDF' ", r), SimpleParser::resultOk);
    EXPECT_FALSE(r.hidden);
    EXPECT_STREQ(r.upper.c_str(), "GR\xDC\xDF");
}

TEST(SimpleParserTest, VectorsAppendAndIntervalsMerge)
{
    Record r;
    r.columns = {9};
    EXPECT_EQ(parse("columns: 3-1, 4; bigcolumns: 5-6; ranges: 10-12, 1, 14, 3-2, 13; big-ranges: 5000000000, 1-2",
                    r),
              SimpleParser::resultOk);
    EXPECT_EQ(r.columns, (std::vector<int32_t>{9, 4}));
    EXPECT_EQ(r.bigColumns, (std::vector<int64_t>{5, 6}));
    EXPECT_EQ(r.ranges, (Ranges32{{1, 3}, {10, 14}}));
    EXPECT_EQ(r.bigRanges, (SimpleParser::Intervals64{{1, 2}, {5000000000, 5000000000}}));
}

TEST(SimpleParserTest, IntervalsBeyondTheLimitsNeverWrap)
{
    Record r;
    r.ranges = {{INT32_MIN, -5}, {INT32_MAX, INT32_MAX}};
    EXPECT_EQ(parse("ranges: 0", r), SimpleParser::resultOk);
    EXPECT_EQ(r.ranges, (Ranges32{{INT32_MIN, -5}, {0, 0}, {INT32_MAX, INT32_MAX}}));
}

TEST(SimpleParserTest, AVectorRangeTooLongIsASyntaxError)
{
    Record r;
    EXPECT_EQ(parse("columns: 1-2000000000", r), SimpleParser::resultSyntaxError);
    EXPECT_TRUE(r.columns.empty());
}

TEST(SimpleParserTest, ParseOneFillsTheGivenField)
{
    PUniInputStreamFromString stream("Count: 42", &i18nClientEncoding);
    PUniReader reader(&stream);
    int32_t count = 0;
    EXPECT_EQ(SimpleParser::parseOne(reader, &count, "count", SimpleParser::kindInt32), SimpleParser::resultOk);
    EXPECT_EQ(count, 42);
}

TEST(SimpleParserTest, MissingTargetOrEmptyTableIsAnAssertion)
{
    PUniInputStreamFromString stream("width: 1", &i18nClientEncoding);
    PUniReader reader(&stream);
    Record r;
    EXPECT_THROW(SimpleParser::parseStyleDeclarations(reader, nullptr, recordTable), PAssert);
    EXPECT_THROW(SimpleParser::parseStyleDeclarations(reader, &r, {}), PAssert);
}

TEST(SimpleParserTest, SuffixOrderIgnoresCaseAndPutsProperSuffixesFirst)
{
    const PStringSuffixIgnoreCaseLess less;
    EXPECT_TRUE(less(PString("xa"), PString("YB")));
    EXPECT_TRUE(less(PString("bc"), PString("ABC")));
    EXPECT_FALSE(less(PString("ABC"), PString("abc")));
    EXPECT_FALSE(less(PString("abc"), PString("ABC")));
}
} // namespace
