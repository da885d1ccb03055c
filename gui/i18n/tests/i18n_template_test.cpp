#include "gui/i18n/i18n_template.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/i18n/i18ntemplateprocessor.h"
#include "gui/i18n/tests/i18ntestutil.h"
#include "plib/perror.h"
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

namespace
{
// Writes each variable as {name}, marked "raw" when the raw flag was set for the call.
class RecordingProcessor : public I18nTemplateProcessor
{
public:
    void processVariable(PString& out, const char* name, const char* defaultValue) override
    {
        out.append("{").append(name).append(defaultValue);
        if (flags & flagRaw)
            out.append(" raw");
        out.append("}");
    }
};

class MessageRefTest : public I18nTablesTest
{
};

TEST_F(MessageRefTest, FormatsTheMessageWithItsArguments)
{
    struct Row
    {
        const char* name;
        const char* reference;
        bool withProcessor;
        uint32_t locale;
        const char* out;
    };
    const Row rows[] = {
        {"NoColonNoArguments", "TXTCLI_Pair", true, 0, ">[|||||]"},
        {"EmptyRestNoArguments", "TXTCLI_Pair:", true, 0, ">[|||||]"},
        {"LiteralArguments", "TXTCLI_Pair:a;b c", true, 0, ">[a|b c||||]"},
        {"EmptyArgumentsKeepTheirPlace", "TXTCLI_Pair:;x;", true, 0, ">[|x||||]"},
        {"SixArgumentsUseTheFirstFive", "TXTCLI_Pair:1;2;3;4;5;6", true, 0, ">[1|2|3|4|5|]"},
        {"MessageKeyArgument", "TXTCLI_Pair:!TXTCLI_Sir;b", true, 0, ">[Sir|b||||]"},
        {"MessageKeyArgumentInTheCurrentLocale", "TXTCLI_Hello_N0:!TXTCLI_Sir", true, french,
         ">Bonjour Monsieur !"},
        {"UnknownMessageKeyArgumentIsEmpty", "TXTCLI_Pair:!TXTCLI_Nope;b", true, 0, ">[|b||||]"},
        {"VariableArgumentResolvedRaw", "TXTCLI_Pair:x;%who", true, 0, ">[x|{who raw}||||]"},
        {"VariableArgumentWithoutProcessorIsEmpty", "TXTCLI_Pair:x;%who;y", false, 0, ">[x||y|||]"},
        {"ReservedStubFormatsNothing", "TXTCLI_EMPTY_STUB:a", true, 0, ">"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        i18nCurrentLocale = row.locale;
        RecordingProcessor processor;
        PString out(">");
        int32_t attribute = -1;
        EXPECT_TRUE(
            I18nTemplate::formatMessageRef(row.withProcessor ? &processor : nullptr, out, row.reference, attribute));
        EXPECT_STREQ(row.out, out.c_str());
        EXPECT_EQ(0, attribute);
        EXPECT_EQ(0u, processor.flags);
    }
}

TEST_F(MessageRefTest, UnknownKeyLeavesOutAndAttributeUntouched)
{
    for (const char* reference : {"TXTCLI_Nope", "TXTCLI_Nope:a;%v", "", ":a"})
    {
        SCOPED_TRACE(reference);
        PString out(">");
        int32_t attribute = -1;
        EXPECT_FALSE(I18nTemplate::formatMessageRef(nullptr, out, reference, attribute));
        EXPECT_STREQ(">", out.c_str());
        EXPECT_EQ(-1, attribute);
    }
}

TEST_F(MessageRefTest, AttributeIsTheMessagesFlagsInTheCurrentLocale)
{
    PString out;
    int32_t attribute = 0;
    EXPECT_TRUE(I18nTemplate::formatMessageRef(nullptr, out, "TXTCLI_Bold:x", attribute));
    EXPECT_STREQ("<b>x</b>", out.c_str());
    EXPECT_EQ(1, attribute);
    i18nCurrentLocale = french;
    EXPECT_TRUE(I18nTemplate::formatMessageRef(nullptr, out, "TXTCLI_Sir", attribute));
    EXPECT_EQ(4, attribute);
}

TEST_F(MessageRefTest, VariableArgumentRestoresTheProcessorsFlags)
{
    class ThrowingProcessor : public I18nTemplateProcessor
    {
    public:
        void processVariable(PString&, const char*, const char*) override { throw PError("no value"); }
    };
    RecordingProcessor recording;
    recording.flags = 0x6;
    PString out;
    int32_t attribute;
    I18nTemplate::formatMessageRef(&recording, out, "TXTCLI_Pair:%v", attribute);
    EXPECT_STREQ("[{v raw}|||||]", out.c_str());
    EXPECT_EQ(0x6u, recording.flags);

    ThrowingProcessor throwing;
    throwing.flags = 0x4;
    EXPECT_THROW(I18nTemplate::formatMessageRef(&throwing, out, "TXTCLI_Pair:%v", attribute), PError);
    EXPECT_EQ(0x4u, throwing.flags);
}
}
