#include "plib/ptextutils.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "plib/pstring.h"

namespace {

struct StripCase
{
    const char* name;
    const char* text;
    const char* expected;
};

const StripCase stripCases[] = {
    {"LettersAroundTwoTags", "ab<b>cd</b>ef", "abcdef"},
    {"NoTagCopiedWhole", "plain > text", "plain > text"},
    {"UnclosedTagDropsTheRest", "ab<i>cd<e f", "abcd"},
    {"TagsOnly", "<a><b>", ""},
    {"Empty", "", ""},
    // Windows-1252 euro and e-acute stay single bytes.
    {"CodePageBytesKept", "\x80<b>\xE9</b>", "\x80\xE9"},
    // A text in the UTF-8 form keeps its marker and sequences.
    {"Utf8FormKept", "\x10\xE2\x82\xAC<br>\xC3\xA9", "\x10\xE2\x82\xAC\xC3\xA9"},
};

class StripTagsTest : public ::testing::TestWithParam<StripCase>
{
};

TEST_P(StripTagsTest, RemovesTagsAndReplacesOut)
{
    const StripCase& c = GetParam();
    PString out("old");
    stripTags(c.text, out);
    EXPECT_EQ(std::string(c.expected), out.c_str());
}

INSTANTIATE_TEST_SUITE_P(StripTags, StripTagsTest, ::testing::ValuesIn(stripCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct KeyValueCase
{
    const char* name;
    const char* text;
    std::map<std::string, std::string> expected;
};

const KeyValueCase keyValueCases[] = {
    {"KeyWithoutValue", "a;b:c", {{"a", ""}, {"b", "c"}}},
    {"LaterKeyReplaces", "size:10;size:12", {{"size", "12"}}},
    {"ValueKeepsLaterColons", "url:http://x:80/", {{"url", "http://x:80/"}}},
    {"FinalSemicolonGivesEmptyKey", "a:1;", {{"a", "1"}, {"", ""}}},
    {"EmptyTextGivesEmptyKey", "", {{"", ""}}},
    {"LaterEmptySegmentReplacesEmptyKey", ":v;;w", {{"", ""}, {"w", ""}}},
};

class ParseKeyValueListTest : public ::testing::TestWithParam<KeyValueCase>
{
};

TEST_P(ParseKeyValueListTest, SplitsSegments)
{
    const KeyValueCase& c = GetParam();
    auto entries = parseKeyValueList(c.text);
    std::map<std::string, std::string> sorted(entries.begin(), entries.end());
    EXPECT_EQ(c.expected, sorted);
    EXPECT_EQ(1.0f, entries.max_load_factor());
}

INSTANTIATE_TEST_SUITE_P(ParseKeyValueList, ParseKeyValueListTest, ::testing::ValuesIn(keyValueCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
