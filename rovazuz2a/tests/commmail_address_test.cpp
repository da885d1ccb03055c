#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rovazuz2a/commmail.h"

namespace
{
struct AddressListRow
{
    const char* name;
    const char* input;
    std::vector<std::string> texts;
    std::vector<std::string> addrs;
};

const AddressListRow addressListRows[] = {
    {"QuotedNameKeepsItsSpaces", "\"John  Smith\" <JOHN@Example.COM>", {"\"John  Smith\" <JOHN@Example.COM>"},
     {"john@example.com"}},
    {"BareAddressTwice", "Joe@Example.com", {"Joe@Example.com"}, {"joe@example.com"}},
    {"CommaSeparated", "a@b.c, d@e.f", {"a@b.c", "d@e.f"}, {"a@b.c", "d@e.f"}},
    {"SpaceSeparated", "a@b.c d@e.f", {"a@b.c", "d@e.f"}, {"a@b.c", "d@e.f"}},
    {"NameWithoutAnglesWordByWord", "John Smith", {"John", "Smith"}, {"john", "smith"}},
    {"PlainNameAndAngleAddress", "John Smith <js@x.org>", {"John Smith <js@x.org>"}, {"js@x.org"}},
    {"DomainLiteral", "user@[10.0.0.1]", {"user@[10.0.0.1]"}, {"user@[10.0.0.1]"}},
    {"GroupOfTwo", "team: a@b.c, d@e.f;", {"team a@b.c", "d@e.f"}, {"a@b.c", "d@e.f"}},
    {"EmptyText", "", {}, {}},
    {"CommentsOnly", "(one) (two (nested))", {}, {}},
    {"EmptyGroup", "nobody: ;", {}, {}},
    {"EscapedCommaInAtom", "a\\,b@c.d", {"\"a,b\"@c.d"}, {"\"a,b\"@c.d"}},
    // A comment moves behind the address it stands in and still counts as a word for spacing.
    {"CommentDropped", "a@b.c (Alice)", {"a@b.c "}, {"a@b.c"}},
    {"CommentInsideAddressDropped", "a(x)@b.c", {"a@b.c "}, {"a@b.c"}},
    {"QuotedLocalPart", "\"a b\"@c.d", {"\"a b\"@c.d"}, {"\"a b\"@c.d"}},
    {"QuotedStringEscapesBackslashAndQuote", "\"a\\\\b\\\"c\" <x@y>", {"\"a\\\\b\\\"c\" <x@y>"}, {"x@y"}},
    {"UnterminatedQuoteRunsToTheEnd", "\"open <a@b>", {"\"open <a@b>\""}, {"\"open <a@b>\""}},
    {"TrailingTokensAfterAngleAddress", "A <a@b.c> d@e.f", {"A <a@b.c>", "d@e.f"}, {"a@b.c", "d@e.f"}},
    {"EmptyEntriesSkipped", ",, a@b.c ,", {"a@b.c"}, {"a@b.c"}},
    {"SemicolonSeparatesInListToo", "a@b.c; d@e.f", {"a@b.c", "d@e.f"}, {"a@b.c", "d@e.f"}},
    {"SourceRouteCutAtTheComma", "<@r1,@r2:a@b.c>", {"<@r1>"}, {"@r1"}},
    {"AngleWithoutName", "<A@B.C>", {"<A@B.C>"}, {"a@b.c"}},
    {"TabsInQuotedNameBecomeSpaces", "\"a\tb\" <x@y>", {"\"a b\" <x@y>"}, {"x@y"}},
};

TEST(CommAddressListTest, ParsesEachListIntoFullTextsAndBareAddresses)
{
    for (const AddressListRow& row : addressListRows) {
        SCOPED_TRACE(row.name);
        std::vector<PString> texts, addrs;
        commParseAddressList(texts, addrs, row.input);
        std::vector<std::string> gotTexts, gotAddrs;
        for (const PString& t : texts)
            gotTexts.push_back(t.c_str());
        for (const PString& a : addrs)
            gotAddrs.push_back(a.c_str());
        EXPECT_EQ(gotTexts, row.texts);
        EXPECT_EQ(gotAddrs, row.addrs);
    }
}

TEST(CommAddressListTest, SingleAddressIsTheFirstMailboxOrTwoEmptyTexts)
{
    for (const AddressListRow& row : addressListRows) {
        SCOPED_TRACE(row.name);
        PString text("old"), addr("old");
        commParseAddress(text, addr, row.input);
        // The first address of a list is the first mailbox when that address has one.
        if (row.texts.empty()) {
            EXPECT_STREQ(text.c_str(), "");
            EXPECT_STREQ(addr.c_str(), "");
        } else if (std::string(row.name) != "EmptyEntriesSkipped") {
            EXPECT_EQ(text.c_str(), row.texts[0]);
            EXPECT_EQ(addr.c_str(), row.addrs[0]);
        }
    }
}

TEST(CommAddressListTest, AListAppendsToWhatTheOutputsHold)
{
    std::vector<PString> texts{"x"}, addrs{"y"};
    commParseAddressList(texts, addrs, "a@b");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_STREQ(texts[1].c_str(), "a@b");
    EXPECT_STREQ(addrs[1].c_str(), "a@b");
}

TEST(CommAddressListTest, TokenizerGroupsBareAddressesUnderAddressGroups)
{
    const auto list = _commTokenizeAddresses("Ann <a@b>, c@d");
    ASSERT_TRUE(list);
    std::vector<int> types;
    for (const _CommAddrToken* t = list->first; t; t = t->next)
        types.push_back(t->type);
    const std::vector<int> expected = {_CommAddrToken::typeAtom, '<', _CommAddrToken::typeAddressGroup, '>', ',',
                                       _CommAddrToken::typeAddressGroup};
    EXPECT_EQ(types, expected);
    EXPECT_EQ(_commTokenizeAddresses("  \t "), nullptr);
}

TEST(CommAddressListTest, FormatAddressReturnsTheTokenAfterTheSeparator)
{
    const auto list = _commTokenizeAddresses("a@b, c@d");
    ASSERT_TRUE(list);
    PString full("keep"), addr("keep");
    const _CommAddrToken* next = _commFormatAddress(full, addr, list->first, 0);
    EXPECT_STREQ(full.c_str(), "keepa@b");
    EXPECT_STREQ(addr.c_str(), "keepa@b");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(_commFormatAddress(full, addr, next, commFormatAddressClearFirst), nullptr);
    EXPECT_STREQ(full.c_str(), "c@d");
}

TEST(CommAddressListTest, DeeplyNestedCommentsAreReadAsTextBeyondTheLimit)
{
    const std::string deep = "a@b (" + std::string(100000, '(') + std::string(100000, ')') + ") c@d";
    std::vector<PString> texts, addrs;
    commParseAddressList(texts, addrs, deep.c_str());
    ASSERT_EQ(addrs.size(), 2u);
    EXPECT_STREQ(addrs[0].c_str(), "a@b");
    EXPECT_STREQ(addrs[1].c_str(), "c@d");
}
} // namespace
