#include <gtest/gtest.h>

#include <memory>

#include "gui/str_utils.h"
#include "plib/perror.h"

namespace
{
struct SuffixCase
{
    const char* name;
    const char* a;
    const char* b;
    bool aFirst;
    bool bFirst;
};

class SuffixOrder : public testing::TestWithParam<SuffixCase>
{
};

TEST_P(SuffixOrder, ComparesFromTheLastByteBackwards)
{
    const SuffixCase& c = GetParam();
    EXPECT_EQ(suffixOrderLess(c.a, c.b), c.aFirst);
    EXPECT_EQ(suffixOrderLess(c.b, c.a), c.bFirst);
}

const SuffixCase suffixCases[] = {
    {"FirstDifferenceFromTheEnd", "abc", "xbc", true, false},
    {"ProperSuffixFirst", "bc", "abc", true, false},
    {"EqualTextsNeitherWay", "abc", "abc", false, false},
    {"HighByteOrdersBeforeAscii", "caf\xE9", "cafe", true, false},
    {"CaseCounts", "aB", "ab", true, false},
    {"EmptyFirst", "", "a", true, false},
    {"LastByteDecidesFirst", "za", "ab", true, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, SuffixOrder, testing::ValuesIn(suffixCases),
                         [](const testing::TestParamInfo<SuffixCase>& info) { return info.param.name; });

TEST(SuffixOrderTest, MissingTextIsAnAssertionOfItsLine)
{
    try {
        suffixOrderLess(nullptr, "a");
        FAIL() << "no assertion";
    } catch (const PAssert& e) {
        EXPECT_STREQ(e.message(), "Assertion failed: , file gui/str_utils, line 151");
    }
    EXPECT_THROW(suffixOrderLess("a", nullptr), PAssert);
}

struct Rule
{
    explicit Rule(int id_, int* destroyed_) : id(id_), destroyed(destroyed_) {}
    ~Rule() { ++*destroyed; }
    int id;
    int* destroyed;
};

TEST(RuleTableTest, NamesIgnoringCaseShareOneListInTheOrderAdded)
{
    int destroyed = 0;
    RuleTable<Rule> table;
    table.append("PromoA", std::make_unique<Rule>(1, &destroyed));
    table.append("promoa", std::make_unique<Rule>(2, &destroyed));
    table.append("Banner", std::make_unique<Rule>(3, &destroyed));
    const RuleTable<Rule>::List* list = table.find("PROMOA");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0]->id, 1);
    EXPECT_EQ((*list)[1]->id, 2);
    EXPECT_EQ(table.all().size(), 2u);
    EXPECT_STREQ(table.all().begin()->first.c_str(), "Banner");
    EXPECT_EQ(table.find("promo"), nullptr);
    table.clear();
    EXPECT_EQ(destroyed, 3);
    EXPECT_TRUE(table.empty());
}
} // namespace
