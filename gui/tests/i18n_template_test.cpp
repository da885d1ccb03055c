#include "gui/i18n/i18n_template.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/i18n/i18ntemplateprocessor.h"
#include "plib/pstringencoding.h"

namespace
{
using Items = I18nTemplate::Items;

Items items(std::initializer_list<const char*> texts)
{
    // "$name" is a variable, anything else literal text.
    Items result;
    for (const char* t : texts)
        result.push_back(t[0] == '$' ? I18nTemplate::Item{PString(t + 1), true} : I18nTemplate::Item{PString(t), false});
    return result;
}

std::string describe(const Items& list)
{
    std::string text;
    for (const I18nTemplate::Item& item : list)
        text += std::string(text.empty() ? "" : ",") + (item.isVariable ? "$" : "") + item.text.c_str();
    return text;
}

// "name=items;...;top=items"
std::string describe(const I18nTemplate& t)
{
    std::string text;
    for (const auto& [name, list] : t.sections())
        text += name + "=" + describe(list) + ";";
    return text + "top=" + describe(t.topSection());
}

// Writes each variable as {name}.
class BraceProcessor : public I18nTemplateProcessor
{
public:
    void processVariable(PString& out, const char* name, const char* defaultValue) override
    {
        out.append("{").append(name).append(defaultValue).append("}");
    }
};

I18nTemplate sample(const PStringEncoding* encoding = nullptr)
{
    I18nTemplate t(encoding);
    t.addSectionCopy("b", items({"B1", "$v", "B2"}));
    t.addSectionCopy("a", items({"A"}));
    t.addSectionCopy("B", items({"upper"}));
    t.topSection() = items({"T", "$w"});
    return t;
}

TEST(I18nTemplateTest, AddSectionKeepsTheFirstSectionOfAName)
{
    I18nTemplate t;
    const auto first = t.addSection("HEADER.X", 6, items({"one"}));
    EXPECT_TRUE(first.second);
    EXPECT_EQ("HEADER", first.first->first);
    const auto again = t.addSectionCopy("HEADER", items({"two"}));
    EXPECT_FALSE(again.second);
    EXPECT_EQ(first.first, again.first);
    t.addSection("Z\0hidden", 8, items({"z"}));
    EXPECT_EQ("HEADER=one;Z=z;top=", describe(t));
}

TEST(I18nTemplateTest, ExpandSection)
{
    struct Row
    {
        const char* name;
        const char* section;
        bool withProcessor;
        bool found;
        const char* out;
    };
    const Row rows[] = {
        {"NamedSection", "b", true, true, ">B1{v}B2"},
        {"NamedSectionWithoutProcessorDropsVariables", "b", false, true, ">B1B2"},
        {"NullNameIsTheTopSection", nullptr, true, true, ">T{w}"},
        {"EmptyNameIsTheTopSection", "", false, true, ">T"},
        {"UnknownNameLeavesOutUntouched", "c", true, false, ">"},
        {"NamesAreCaseSensitive", "A", true, false, ">"},
    };
    const I18nTemplate t = sample();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        BraceProcessor processor;
        PString out(">");
        EXPECT_EQ(row.found, t.expandSection(row.withProcessor ? &processor : nullptr, out, row.section));
        EXPECT_STREQ(row.out, out.c_str());
    }
}

TEST(I18nTemplateTest, ExpandAllGoesInNameOrderThenTheTopSection)
{
    BraceProcessor processor;
    PString out;
    sample().expandAll(&processor, out);
    EXPECT_STREQ("upperAB1{v}B2T{w}", out.c_str());
}

TEST(I18nTemplateTest, LiteralTextGoesThroughTheEncoding)
{
    const PStringEncodingUtf8 utf8;
    I18nTemplate withEncoding(&utf8), bytes;
    withEncoding.topSection() = items({"caf\xE9"});
    bytes.topSection() = items({"caf\xE9"});
    PString encoded, raw;
    withEncoding.expandSection(nullptr, encoded, nullptr);
    bytes.expandSection(nullptr, raw, nullptr);
    EXPECT_STREQ("caf\xC3\xA9", encoded.c_str());
    EXPECT_STREQ("caf\xE9", raw.c_str());
}

TEST(I18nTemplateTest, Merge)
{
    struct Row
    {
        const char* name;
        Items thisTop;
        Items otherTop;
        bool replace;
        const char* thisAfter;
        const char* otherAfter;
    };
    // This template holds a=mine and s=shared-mine; the other holds n=new and s=shared-other.
    const Row rows[] = {
        {"KeepsOwnSectionsAndTop", items({"t"}), items({"o"}), false, "a=mine;n=new;s=shared-mine;top=t",
         "n=;s=shared-other;top=o"},
        {"ReplaceExchangesSectionsAndTop", items({"t"}), items({"o"}), true, "a=mine;n=new;s=shared-other;top=o",
         "n=;s=shared-mine;top=t"},
        {"EmptyOtherTopIsKeptOutEvenWithReplace", items({"t"}), {}, true, "a=mine;n=new;s=shared-other;top=t",
         "n=;s=shared-mine;top="},
        {"EmptyTopTakesOthersTop", {}, items({"o"}), false, "a=mine;n=new;s=shared-mine;top=o",
         "n=;s=shared-other;top="},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        I18nTemplate mine, other;
        mine.addSectionCopy("a", items({"mine"}));
        mine.addSectionCopy("s", items({"shared-mine"}));
        mine.topSection() = row.thisTop;
        other.addSectionCopy("n", items({"new"}));
        other.addSectionCopy("s", items({"shared-other"}));
        other.topSection() = row.otherTop;

        mine.merge(other, row.replace);

        EXPECT_EQ(row.thisAfter, describe(mine));
        EXPECT_EQ(row.otherAfter, describe(other));
    }
}

TEST(I18nTemplateTest, ClearEmptiesSectionsAndTop)
{
    I18nTemplate t = sample();
    t.clear();
    EXPECT_EQ("top=", describe(t));
}
}
