#include "commextlib/commextobject.h"

#include <string>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/tests/commsrvconntest.h"

namespace
{
CommMsgBody composed(const CommExtObjectEx& obj)
{
    CommMsgBody body;
    obj.compose(body);
    return body;
}

void parse(CommExtObjectEx& obj, const CommMsgBody& body)
{
    CommMsgParser parser(body);
    obj.parse(parser);
}

// Knows one UINT32 member "iCount" and one list member "ids".
class Known : public CommExtObjectEx
{
public:
    class CountHandler : public _MemberHandler
    {
    public:
        void parse(CommExtObjectEx& obj, CommMsgParser& parser) const override
        {
            parser.parseUINT32(static_cast<Known&>(obj).count);
        }
        void compose(const CommExtObjectEx& obj, CommMsgBody& body) const override
        {
            body.composeUINT32(static_cast<const Known&>(obj).count);
        }
    };

    const Members& getMembers() const override
    {
        static const CountHandler handler;
        static const Members members{{"iCount", &handler}};
        return members;
    }
    const IntVectors& getIntVectors() const override
    {
        static const IntVectors lists{{"ids", intVector(&Known::ids)}};
        return lists;
    }

    uint32_t count = 0;
    std::vector<uint32_t> ids;
};

TEST(CommExtObjectEx, UnknownMembersOfEveryTypeComposeAgainInReadingOrder)
{
    CommSrvTime time;
    time._year = 2026;
    time._month = 12;
    time._day = 17;
    time._hour = 8;
    time._minute = 30;
    time._second = 5;
    CommSrvDate date;
    date._year = 1999;
    date._month = 2;
    date._day = 28;
    const uint8_t block[] = {0, 1, 2, 0xFF};
    CommMsgBody body;
    body.composeString("iFirst").composeUINT32(0xDEADBEEF);
    body.composeString("sName").composeString("text");
    body.composeString("tWhen").composeSrvTime(time);
    body.composeString("aBig").composeUINT64(0x0102030405060708ull);
    body.composeString("bData").composePBlock(block, sizeof(block));
    body.composeString("dDay").composeSrvDate(date);
    body.composeString("");

    CommExtObjectEx obj;
    parse(obj, body);
    ASSERT_EQ(obj.unknownMembers().size(), 6u);
    EXPECT_EQ(obj.unknownMembers()[0]->name, "iFirst");
    EXPECT_EQ(static_cast<const CommExtObjectEx::_CommExtObjectUnknownMemberUINT32&>(*obj.unknownMembers()[0]).value,
              0xDEADBEEFu);
    EXPECT_EQ(static_cast<const CommExtObjectEx::_CommExtObjectUnknownMemberTime&>(*obj.unknownMembers()[2]).value,
              time);
    EXPECT_EQ(bodyBytes(composed(obj)), bodyBytes(body));
}

TEST(CommExtObjectEx, BodyEndingWithoutTheEmptyNameIsReadToItsEnd)
{
    CommMsgBody body;
    body.composeString("iA").composeUINT32(1).composeString("sB").composeString("b");
    CommExtObjectEx obj;
    parse(obj, body);
    EXPECT_EQ(obj.unknownMembers().size(), 2u);

    CommMsgBody empty;
    CommExtObjectEx none;
    parse(none, empty);
    EXPECT_EQ(bodyBytes(composed(none)), std::string(1, '\0'));
}

TEST(CommExtObjectEx, ParsingAppendsToWhatWasReadBefore)
{
    CommMsgBody body;
    body.composeString("iA").composeUINT32(1).composeString("");
    CommExtObjectEx obj;
    parse(obj, body);
    parse(obj, body);
    EXPECT_EQ(obj.unknownMembers().size(), 2u);
}

TEST(CommExtObjectEx, KnownMembersAndListsComeFirstInTableOrder)
{
    CommMsgBody body;
    body.composeString("sExtra").composeString("x");
    body.composeString("ids").composeUINT32(2).composeUINT32(5).composeUINT32(6);
    body.composeString("iCount").composeUINT32(3);
    body.composeString("");
    Known obj;
    parse(obj, body);
    EXPECT_EQ(obj.count, 3u);
    EXPECT_EQ(obj.ids, (std::vector<uint32_t>{5, 6}));
    ASSERT_EQ(obj.unknownMembers().size(), 1u);

    CommMsgBody expected;
    expected.composeString("iCount").composeUINT32(3);
    expected.composeString("ids").composeUINT32(2).composeUINT32(5).composeUINT32(6);
    expected.composeString("sExtra").composeString("x");
    expected.composeString("");
    EXPECT_EQ(bodyBytes(composed(obj)), bodyBytes(expected));
}

TEST(CommExtObjectEx, EmptyListComposesAsItsNameAndAZeroCount)
{
    Known obj;
    CommMsgBody expected;
    expected.composeString("iCount").composeUINT32(0).composeString("ids").composeUINT32(0).composeString("");
    EXPECT_EQ(bodyBytes(composed(obj)), bodyBytes(expected));
}

TEST(CommExtObjectEx, ListCountLargerThanTheBodyFailsAsAShortBody)
{
    CommMsgBody body;
    body.composeString("ids").composeUINT32(0xFFFFFFFF).composeUINT32(1);
    Known obj;
    EXPECT_THROW(parse(obj, body), PParserError);
    EXPECT_EQ(obj.ids, (std::vector<uint32_t>{1}));
}

TEST(CommExtObjectEx, RefusedNamesFailAnAssertionAndKeepWhatWasRead)
{
    struct Row
    {
        const char* name;
        const char* member;
    };
    for (const Row& row : {Row{"unknown type letter", "xWhat"}, Row{"the reserved name", "idObject"}}) {
        CommMsgBody body;
        body.composeString("iKept").composeUINT32(4).composeString(row.member).composeUINT32(1);
        CommExtObjectEx obj;
        EXPECT_THROW(parse(obj, body), PAssert) << row.name;
        EXPECT_EQ(obj.unknownMembers().size(), 1u) << row.name;
    }
}

TEST(CommExtObjectEx, ShortValueRaisesAParserErrorAndKeepsEarlierMembers)
{
    CommMsgBody body;
    body.composeString("iA").composeUINT32(1).composeString("aB").composeUINT32(2);
    CommExtObjectEx obj;
    EXPECT_THROW(parse(obj, body), PParserError);
    EXPECT_EQ(obj.unknownMembers().size(), 1u);
}
} // namespace
