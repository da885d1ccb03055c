#include "gui/addresslistdialog.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/addressreplies.h"
#include "gui/i18n/i18n_str.h"
#include "gui/tests/logindialogtestutil.h"
#include "plib/perror.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
// The list template over sections of its own instead of "help.html".
class ListTemplate : public AddressListTemplate
{
public:
    explicit ListTemplate(const std::vector<FoundAddress>& addresses) : AddressListTemplate(addresses)
    {
        sections.parse(PString("<MAGIC.CASHIER-ADDRESS-LIST><ul><SPELL.address-entry></ul></MAGIC.CASHIER-ADDRESS-LIST>"
                               "<MAGIC.ADDRESS-LIST.ENTRY>[<SPELL.ADDRESS-ID>|<SPELL.Street>|<SPELL.CITY>|"
                               "<SPELL.PROVINCE>|<SPELL.ZIP>|<SPELL.COUNTRY><SPELL.OTHER>]</MAGIC.ADDRESS-LIST.ENTRY>"),
                       false, '<', '>');
    }
    std::string rendered()
    {
        PString out;
        render(out);
        return out.c_str();
    }
};

const FoundAddress brussels{"Main 1", "Brussels", "BRU", "BE", "1000"};

struct ListCase
{
    const char* name;
    std::vector<FoundAddress> addresses;
    std::string expected;
};

class AddressListRendering : public testing::TestWithParam<ListCase>
{
};
} // namespace

TEST_P(AddressListRendering, ShowsEachEntryWithItsIdAndTheNamesOfStateAndCountry)
{
    const ListCase& c = GetParam();
    const uint32_t locale = i18nCurrentLocale;
    i18nCurrentLocale = 0;
    EXPECT_EQ(ListTemplate(c.addresses).rendered(), c.expected);
    i18nCurrentLocale = locale;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddressListRendering,
    testing::Values(
        ListCase{"Empty", {}, "<ul></ul>"},
        ListCase{"OneAddressHasNoId", {brussels}, "<ul>[|Main 1|Brussels|Brussels|1000|Belgium]</ul>"},
        ListCase{"ThreeAddressesNumberTheLaterOnes",
                 {brussels, {"A", "B", "", "BE", "1"}, {"C", "D", "", "BE", "2"}},
                 "<ul>[|Main 1|Brussels|Brussels|1000|Belgium][:1|A|B||1|Belgium][:2|C|D||2|Belgium]</ul>"},
        ListCase{"AStateCodeOfTheCountryByName", {{"1 Sun St", "LA", "CA", "US", "90001"}},
                 "<ul>[|1 Sun St|LA|California|90001|United States]</ul>"},
        ListCase{"AStateTextThatIsNoCodeAsStored", {{"1 Sun St", "LA", "Sunny", "US", "90001"}},
                 "<ul>[|1 Sun St|LA|Sunny|90001|United States]</ul>"},
        ListCase{"AnUnknownCountryIsEmpty", {{"S", "C", "P", "ZZ", "Z"}}, "<ul>[|S|C|P|Z|]</ul>"},
        ListCase{"TheServersTextsAreEscaped", {{"<b>1</b>", "A&B", "", "", "1"}},
                 "<ul>[|&lt;b&gt;1&lt;/b&gt;|A&amp;B||1|]</ul>"}),
    [](const testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

TEST(AddressReplies, MatchesAreReadWholeAndACountNeverRunsAheadOfThem)
{
    CommMsgBody entry;
    entry.composeString("Main 1").composeString("Brussels").composeString("BRU").composeString("BE").composeString(
        "1000");
    CommMsgBody two;
    two.composeUINT32(2).composeMsgBody(entry).composeMsgBody(entry);
    CommMsgParser parser(two);
    AddressMatchesReply reply;
    reply.parse(parser);
    ASSERT_EQ(reply.matches.size(), 2u);
    EXPECT_EQ(reply.matches[1].province, PString("BRU"));
    EXPECT_EQ(reply.matches[1].zip, PString("1000"));
    EXPECT_TRUE(parser.parseEnded());

    CommMsgBody shortEntry;
    shortEntry.composeString("Main 1").composeString("Brussels");
    CommMsgBody bad[3];
    bad[0].composeUINT32(0xFFFFFFFF).composeMsgBody(entry); // a count far beyond the data
    bad[1].composeUINT32(1).composeMsgBody(shortEntry);     // an entry that ends early
    bad[2].composeUINT32(1);                                 // no entry at all
    for (const CommMsgBody& body : bad) {
        CommMsgParser badParser(body);
        AddressMatchesReply partial;
        EXPECT_THROW(partial.parse(badParser), PParserError);
    }
}

TEST(AddressReplies, TheLastFinderEntryWinsAndOtherEntriesAreSkipped)
{
    const auto finder = [](bool enabled, uint32_t mask) {
        CommMsgBody body;
        body.composeBOOL(enabled).composeUINT32(mask);
        return body;
    };
    CommMsgBody other;
    other.composeString("other type");
    CommMsgBody reply;
    reply.composeUINT32(3).composeUINT32(1).composeMsgBody(finder(false, 4)).composeUINT32(7).composeMsgBody(other);
    reply.composeUINT32(1).composeMsgBody(finder(true, 0x14));
    CommMsgParser parser(reply);
    AddressConfigReply config;
    config.parse(parser);
    EXPECT_TRUE(parser.parseEnded());
    EXPECT_TRUE(config.finderOn(4));
    EXPECT_TRUE(config.finderOn(0x10));
    EXPECT_FALSE(config.finderOn(8));

    CommMsgBody none;
    none.composeUINT32(0);
    CommMsgParser noneParser(none);
    AddressConfigReply empty;
    empty.parse(noneParser);
    EXPECT_FALSE(empty.finderOn(0xFFFFFFFF));

    CommMsgBody cut;
    cut.composeUINT32(1).composeUINT32(1).composeMsgBody(CommMsgBody().composeBOOL(true));
    CommMsgParser cutParser(cut);
    AddressConfigReply partial;
    EXPECT_THROW(partial.parse(cutParser), PParserError);
}

namespace
{
class AddressListDialogTest : public LogInDialogTest
{
protected:
    AddressListDialog& showList()
    {
        return show(std::make_unique<AddressListDialog>(
            &owner, std::vector<FoundAddress>{brussels, {"Side 2", "Ghent", "", "BE", "9000"}},
            AddressListDialog::dialogIdValue));
    }
};
} // namespace

TEST_F(AddressListDialogTest, PickingAnAddressReportsItsIndexAndOkAndCancelTheirResults)
{
    AddressListDialog& list = showList();
    EXPECT_STREQ(list.getTemplateId(), "ADDRESS-LIST");
    EXPECT_EQ(list.getSelectedAddress(), -1);
    EXPECT_THROW(list.selectedAddressRecord(), PAssert);

    tick("address", 1);
    click("address");
    EXPECT_EQ(owner.results, std::vector<int32_t>{256});
    EXPECT_EQ(list.getSelectedAddress(), 1);
    EXPECT_EQ(list.selectedAddressRecord().street, PString("Side 2"));

    click("ok");
    click("cancel");
    click("other");
    EXPECT_EQ(owner.results, (std::vector<int32_t>{256, 1, 0}));
}
