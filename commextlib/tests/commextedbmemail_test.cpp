#include <string>

#include <gtest/gtest.h>

#include "commextlib/commextedbmemail.h"
#include "plib/perror.h"
#include "commextlib/tests/commextedbmemailtest.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/tests/commmailtest.h"

namespace
{
void expectSameRecord(const CommExtEdbmEmail& a, const CommExtEdbmEmail& b)
{
    CommMsgBody x, y;
    a.compose(x);
    b.compose(y);
    EXPECT_EQ(contentOf(x), contentOf(y));
}

TEST(CommExtEdbmEmailTest, RecordWithOnlyRawTextComposesAsFlagsTextAndFiveZeroCounts)
{
    CommExtEdbmEmail r;
    r.flags = CommExtEdbmEmail::hasRawText;
    r.rawText = "mail";
    EXPECT_EQ(composed([&](CommMsgBody& b) { r.compose(b); }),
              Wire().u32(0x4000).str("mail").u32(0).u32(0).u32(0).u32(0).u32(0).bytes);
}

TEST(CommExtEdbmEmailTest, FullFormRoundTrips)
{
    const CommExtEdbmEmail r = sampleRecord();
    CommMsgBody body;
    r.compose(body);
    CommExtEdbmEmail back;
    CommMsgParser parser(body);
    back.parse(parser);
    EXPECT_TRUE(parser.parseEnded());
    expectSameRecord(r, back);
    EXPECT_EQ(back.recipients.size(), 4u);
    EXPECT_STREQ(back.recipients[3].auxTextD.c_str(), "td");
    EXPECT_EQ(bytesOf(back.textParts[2].data), std::string("a\0b", 3));
    EXPECT_EQ(back.stamps[0].time, r.stamps[0].time);
}

TEST(CommExtEdbmEmailTest, FullFormLayout)
{
    CommExtEdbmEmail r;
    r.flags = 0x1 | 0x10 | 0x40 | 0x200 | 0x10000;
    r.id = 9;
    r.from = address(3, "F", "f@x");
    r.subject = "S";
    r.auxNumberA = 4;
    r.errorCode = 1;
    r.textParts = {textPart(0, "text/plain", "", "t", 7)};
    r.headers = {{"N", "V"}};
    EXPECT_EQ(composed([&](CommMsgBody& b) { r.compose(b); }),
              Wire()
                  .u32(0x10251)
                  .u32(9)
                  .address(3, "F", "f@x")
                  .str("S")
                  .u32(4)
                  .u32(1)
                  .u32(0)
                  .u32(1)
                  .u32(0x1F)
                  .u32(0)
                  .str("text/plain")
                  .str("")
                  .u32(7)
                  .byte(0)
                  .str("t")
                  .u32(0)
                  .u32(0)
                  .u32(1)
                  .str("N")
                  .str("V")
                  .bytes);
}

TEST(CommExtEdbmEmailTest, ParseResetsFieldsWithoutTheirBitsButKeepsRawTextAndAddresses)
{
    CommExtEdbmEmail r = sampleRecord();
    const CommMsgBody body = bodyOf(Wire().u32(0).u32(0).u32(0).u32(0).u32(0).u32(0).bytes);
    CommMsgParser parser(body);
    r.parse(parser);
    EXPECT_EQ(r.id, 0u);
    EXPECT_TRUE(r.subject.isEmpty());
    EXPECT_TRUE(r.auxTextC.isEmpty());
    EXPECT_EQ(r.errorCode, 0u);
    EXPECT_EQ(r.mailTime._year, 0);
    EXPECT_STREQ(r.rawText.c_str(), "raw");
    EXPECT_STREQ(r.from.addr.c_str(), "ann@x");
    EXPECT_EQ(r.recipients.size(), 4u); // list entries are appended to what was there
}

TEST(CommExtEdbmEmailTest, TextPartWithZeroMailFlagsLosesItsBit)
{
    const CommMsgBody body =
        bodyOf(Wire().u32(0).u32(0).u32(1).u32(0x1F).u32(0).str("text/plain").str("").u32(0).byte(0).str("x").u32(0).u32(0).u32(0).bytes);
    CommExtEdbmEmail r;
    CommMsgParser parser(body);
    r.parse(parser);
    ASSERT_EQ(r.textParts.size(), 1u);
    EXPECT_EQ(r.textParts[0].flags, 0xFu);
}

TEST(CommExtEdbmEmailTest, ShortBodiesAreParserErrors)
{
    const std::string full = composed([](CommMsgBody& b) { sampleRecord().compose(b); });
    for (size_t cut : {size_t(0), size_t(3), full.size() / 2, full.size() - 1}) {
        SCOPED_TRACE(cut);
        const CommMsgBody body = bodyOf(full.substr(0, cut));
        CommExtEdbmEmail r;
        CommMsgParser parser(body);
        EXPECT_THROW(r.parse(parser), PParserError);
    }
}

class CommExtEdbmImportTest : public MailClockTest
{
protected:
    void SetUp() override
    {
        MailClockTest::SetUp();
        clock.setWallTime(1797332400); // Tue 15 Dec 2026 11:00:00 UTC
    }
    static CommExtEdbmEmail imported(const std::string& text)
    {
        CommExtEdbmEmail r;
        r.flags = CommExtEdbmEmail::hasRawText;
        r.rawText = text.c_str();
        r.importMail();
        return r;
    }

    const CommSrvTime now{2026, 12, 15, 11, 0, 0, 2};
};

TEST_F(CommExtEdbmImportTest, ImportGivesTheFieldsAndBits)
{
    const CommExtEdbmEmail r = imported("From: Ann <ANN@x.org>\r\nReply-To: Help <help@x.org>\r\nTo: a@x, b@x\r\n"
                                        "Cc: c@x\r\nSubject: Hello\r\nDate: Mon, 14 Dec 2026 08:30:00 +0000\r\n"
                                        "X-Mailer: m\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
                                        "--b\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nbody\r\n"
                                        "--b\r\nContent-Type: text/csv; name=t.csv\r\n\r\na,b\r\n--b--\r\n");
    EXPECT_EQ(r.flags, 0x4000u | 0x2 | 0x4 | 0x10 | 0x20 | 0x40 | 0x3700);
    EXPECT_EQ(r.createdTime, now);
    EXPECT_EQ(r.mailTime, (CommSrvTime{2026, 12, 14, 8, 30, 0, 1}));
    EXPECT_EQ(r.mailTime._wday, 1);
    EXPECT_EQ(r.from.kind, 3u);
    EXPECT_EQ(r.from.flags, 0xDu);
    EXPECT_STREQ(r.from.text.c_str(), "Ann <ANN@x.org>");
    EXPECT_STREQ(r.from.addr.c_str(), "ann@x.org");
    EXPECT_STREQ(r.replyTo.addr.c_str(), "help@x.org");
    EXPECT_STREQ(r.subject.c_str(), "Hello");
    ASSERT_EQ(r.recipients.size(), 3u);
    EXPECT_EQ(r.recipients[2].kind, 1u);
    EXPECT_EQ(r.recipients[2].flags, 0xDu);
    ASSERT_EQ(r.headers.size(), 1u);
    EXPECT_STREQ(r.headers[0].name.c_str(), "X-Mailer");
    ASSERT_EQ(r.textParts.size(), 1u);
    EXPECT_EQ(r.textParts[0].flags, 0x1Fu);
    EXPECT_EQ(r.textParts[0].mailFlags, 0x40000000u);
    EXPECT_STREQ(r.textParts[0].text.c_str(), "body");
    ASSERT_EQ(r.attachments.size(), 1u);
    EXPECT_EQ(r.attachments[0].flags, 0x1Fu);
    EXPECT_FALSE(r.attachments[0].isText);
    EXPECT_EQ(bytesOf(r.attachments[0].data), "a,b");
    EXPECT_EQ(r.attachmentCount, 1u);
    EXPECT_EQ(r.auxNumberA, 1u);
    EXPECT_EQ(r.auxNumberB, 1u);
    EXPECT_EQ(r.auxNumberD, 0u);
    EXPECT_EQ(r.auxNumberE, 1u);
}

TEST_F(CommExtEdbmImportTest, ReplyToOnlyWhenItsBareAddressDiffers)
{
    struct Row
    {
        const char* name;
        const char* replyTo;
        bool kept;
    };
    const Row rows[] = {{"None", nullptr, false},
                        {"SameAddress", "a@x", false},
                        {"SameAddressOtherCase", "Ann <A@X>", false},
                        {"Different", "b@x", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string text = "From: ann <a@x>\r\n";
        if (row.replyTo)
            text += std::string("Reply-To: ") + row.replyTo + "\r\n";
        const CommExtEdbmEmail r = imported(text + "\r\nx");
        EXPECT_EQ((r.flags & 0x20) != 0, row.kept);
    }
}

TEST_F(CommExtEdbmImportTest, BadDateStillSetsTheMailTime)
{
    const CommExtEdbmEmail r = imported("Date: 32 Dec 2026 10:00:00 +0000\r\n\r\nx");
    EXPECT_TRUE(r.flags & 0x4);
    EXPECT_EQ(r.mailTime, now);
}

TEST_F(CommExtEdbmImportTest, UnparsableMailBecomesTheErrorMail)
{
    const CommExtEdbmEmail r = imported("no header end");
    EXPECT_TRUE(r.flags & 0x10000);
    EXPECT_EQ(r.errorCode, 1u);
    EXPECT_STREQ(r.from.text.c_str(), "Error");
    EXPECT_STREQ(r.from.addr.c_str(), "Error");
    EXPECT_STREQ(r.subject.c_str(), "Error parsing email");
    ASSERT_EQ(r.recipients.size(), 1u);
    EXPECT_STREQ(r.recipients[0].text.c_str(), "Error");
    EXPECT_STREQ(r.recipients[0].addr.c_str(), "error");
    ASSERT_EQ(r.textParts.size(), 1u);
    EXPECT_STREQ(r.textParts[0].text.c_str(), "CommMail: Unexpected end of message");
    EXPECT_STREQ(r.textParts[0].charset.c_str(), "us-ascii");
    EXPECT_EQ(r.mailTime, now);
}

TEST_F(CommExtEdbmImportTest, ImportWithoutRawTextIsAnAssertion)
{
    CommExtEdbmEmail r;
    EXPECT_THROW(r.importMail(), PAssert);
}

TEST(CommExtEdbmEmailTest, AddRecipientsFromList)
{
    CommExtEdbmEmail r;
    r.addRecipientsFromList(1, "A <a@X>, b@y");
    ASSERT_EQ(r.recipients.size(), 2u);
    EXPECT_EQ(r.recipients[0].flags, 0xDu);
    EXPECT_EQ(r.recipients[0].kind, 1u);
    EXPECT_STREQ(r.recipients[0].text.c_str(), "A <a@X>");
    EXPECT_STREQ(r.recipients[0].addr.c_str(), "a@x");
}
} // namespace
